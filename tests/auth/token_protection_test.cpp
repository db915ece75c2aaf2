/*
 * Checks how a token becomes stored text, "dpapi:" followed by Base64 of an encrypted blob, and
 * how it is opened again with a key kept in a file. The two directions fail differently:
 * protect_token gives no value when there is no usable key, while unprotect_token returns its
 * input unchanged when it cannot open it. The fixture points the key folder into a temporary
 * directory, and tests move that setting, the folder or its modes around between calls. The last
 * test covers the strict Base64 decoder that the stored form relies on.
 */
#include "services/tokens/token_protection.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "support/scoped_env.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::ScopedEnv;
using test::TempDir;

class TokenProtection : public ::testing::Test {
protected:
    TempDir dir;
    // Only names the folder; the first protect creates it. dir must be declared first because its
    // path is used here.
    ScopedEnv key_dir{kTokenKeyDirEnv, (dir.path() / "keys").string()};

    // Uses EXPECT because the ASSERT macros need a function returning void. On failure the test
    // carries on with an empty string.
    std::string protect(std::string_view token) {
        auto stored = protect_token(token);
        EXPECT_TRUE(stored.has_value());
        return stored.value_or("");
    }
};

TEST_F(TokenProtection, RoundTripKeepsTheStoredForm) {
    const std::string tokens[] = {
        "", "a", "ab", "abc", "eyJhbGciOiJSUzI1NiJ9.payload.signature", "ăîșț ĂÎȘȚ € 😀", std::string(5000, 'x')};
    for (const auto& token : tokens) {
        std::string stored = protect(token);
        ASSERT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;
        EXPECT_EQ(stored.find('\n'), std::string::npos);
        auto blob = base64_decode_strict(std::string_view(stored).substr(6));
        ASSERT_TRUE(blob);
        // Padded Base64 takes four characters for every three bytes, rounded up, plus six for the
        // prefix. A blob of 29 bytes gives 4 * ((29 + 2) / 3) = 40, so 46 characters in all.
        EXPECT_EQ(stored.size(), 6 + 4 * ((blob->size() + 2) / 3));
        // The clear token must not show through. Very short tokens are left out because a
        // character or two could turn up in the Base64 by chance.
        if (token.size() >= 8) {
            EXPECT_EQ(stored.find(token.substr(0, 8)), std::string::npos) << stored;
        }
        EXPECT_EQ(unprotect_token(stored), token);
    }
    // A fresh nonce every time: the same token never gives the same text twice.
    EXPECT_NE(protect("same"), protect("same"));
}

TEST_F(TokenProtection, TextsThatDoNotUnprotectComeBackUnchanged) {
    const std::string valid = protect("secret-token");
    const std::string rest = valid.substr(6);
    // The prefix must match exactly and stand at the very start. The case that cuts at the first
    // "=" adds an "x" when there is no padding, so its length is never a multiple of four,
    // whichever form the blob takes.
    const std::string cases[] = {
        "",
        "dpapi",
        "dpapi:",
        "plain-token-in-clear",
        "DPAPI:" + rest,
        " dpapi:" + rest,
        "dpapi:" + rest.substr(0, rest.find('=')) + (rest.find('=') == std::string::npos ? "x" : ""),
        "dpapi:" + rest.substr(0, 8) + "\n" + rest.substr(8),
        "dpapi:" + rest.substr(0, 4) + "-_" + rest.substr(6),
        "dpapi:AAAA",                     // valid Base64, not a blob of ours
        "dpapi:" + std::string(64, 'A'),  // long enough, still not ours
        "dpapi:QQ=A",                     // "=" inside
        "dpapi:QR==",                     // non-zero trailing bits
        "dpapi:" + rest + "=",            // too long
    };
    for (const auto& stored : cases) EXPECT_EQ(unprotect_token(stored), stored) << stored;
}

TEST_F(TokenProtection, AChangedByteAnywhereInTheBlobIsRefused) {
    const std::string stored = protect("secret-token");
    const std::string blob = *base64_decode_strict(std::string_view(stored).substr(6));
    // Flips the lowest bit of each byte in turn, so no part of the blob may go unchecked.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        std::string bad = blob;
        bad[i] = static_cast<char>(bad[i] ^ 0x01);
        // Encoding the changed bytes afresh keeps the text valid Base64, so the refusal has to
        // come from the blob check and not from the decoder.
        std::string tampered = "dpapi:" + base64_encode(bad);
        EXPECT_EQ(unprotect_token(tampered), tampered) << "byte " << i;
    }
    // Cut short or lengthened.
    std::string shorter = "dpapi:" + base64_encode(blob.substr(0, blob.size() - 1));
    EXPECT_EQ(unprotect_token(shorter), shorter);
}

TEST_F(TokenProtection, AnotherUsersKeyDoesNotOpenTheBlob) {
    const std::string stored = protect("secret-token");
    {
        // The key folder is looked up on each call, so this switches keys for the block only. Once
        // it ends, the first key is back and opens the token again.
        ScopedEnv other(kTokenKeyDirEnv, (dir.path() / "other-keys").string());
        EXPECT_TRUE(protect_token("x").has_value());  // makes the other key
        EXPECT_EQ(unprotect_token(stored), stored);
    }
    EXPECT_EQ(unprotect_token(stored), "secret-token");
}

TEST_F(TokenProtection, ClearBytesThatAreNotUtf8GetReplacementCharacters) {
    // The literal is split so that \xfe does not swallow the "c" as another hex digit. The length
    // of 7 counts a, b, two invalid bytes, c and the two bytes of a cut-off sequence.
    const std::string stored =
        protect(std::string("ab\xff\xfe"
                            "c\xe2\x82",
                            7));
    // Each invalid byte gets its own replacement character, but the cut-off sequence E2 82 gets
    // one for both bytes.
    EXPECT_EQ(unprotect_token(stored),
              "ab\xEF\xBF\xBD\xEF\xBF\xBD"
              "c\xEF\xBF\xBD");
}

TEST_F(TokenProtection, KeyIsMadeOnFirstProtectWithPrivateModes) {
    const auto key = dir.path() / "keys" / "token.key";
    // Opening comes before any protect on purpose: a key made at this point could not open
    // anything already stored.
    EXPECT_EQ(unprotect_token("dpapi:AAAA"), "dpapi:AAAA");
    EXPECT_FALSE(std::filesystem::exists(key)) << "unprotect must not make a key";
    protect("t");
    struct stat st {};
    ASSERT_EQ(::stat(key.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(key.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Later protects reuse the same key.
    std::ifstream in(key, std::ios::binary);
    std::string before((std::istreambuf_iterator<char>(in)), {});
    protect("u");
    std::ifstream again(key, std::ios::binary);
    std::string after((std::istreambuf_iterator<char>(again)), {});
    EXPECT_EQ(before, after);
}

TEST_F(TokenProtection, FirstUsesAtOnceAgreeOnOneKey) {
    constexpr int kThreads = 8;
    // Sized up front, so each thread writes only its own element and the vector never reallocates;
    // no lock is needed.
    std::vector<std::optional<std::string>> stored(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { stored[i] = protect_token("token-" + std::to_string(i)); });
    for (auto& t : threads) t.join();
    for (int i = 0; i < kThreads; ++i) {
        ASSERT_TRUE(stored[i]);
        // If two threads had each kept a key of their own, the tokens of one of them would not
        // open here.
        EXPECT_EQ(unprotect_token(*stored[i]), "token-" + std::to_string(i));
    }
    // Nothing but the key is left in its folder.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() / "keys")) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"token.key"});
}

// lstat describes a link itself, not its target. The mask keeps the setuid, setgid and sticky
// bits, so a stray one would also fail the comparison.
mode_t mode_of(const std::filesystem::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// A key found open to others (a copy, a restore, a lax umask) is made private before it is used, whether
// the use protects or opens a token.
TEST_F(TokenProtection, KeyOpenToOthersIsMadePrivateBeforeUse) {
    const auto folder = dir.path() / "keys";
    const auto key = folder / "token.key";
    const std::string stored = protect("t");
    // The first pair opens only the folder, the second only the key, and the rest open both to
    // differing degrees.
    struct Case {
        mode_t folder, key;
    } cases[] = {{0755, 0600}, {0700, 0644}, {0777, 0666}, {0711, 0604}, {0750, 0640}};
    for (const auto& c : cases) {
        // The modes are loosened again for each direction; otherwise the second pass would find
        // them already repaired by the first.
        for (bool protecting : {false, true}) {
            ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
            ASSERT_EQ(::chmod(key.c_str(), c.key), 0);
            if (protecting)
                EXPECT_EQ(unprotect_token(protect("u")), "u");
            else
                EXPECT_EQ(unprotect_token(stored), "t");
            EXPECT_EQ(mode_of(folder), 0700u) << std::oct << c.folder << " " << protecting;
            EXPECT_EQ(mode_of(key), 0600u) << std::oct << c.key << " " << protecting;
        }
    }
}

// A key folder that cannot be made private is not used: protecting fails (the caller then refuses to
// store the token) and a stored token does not open.
TEST_F(TokenProtection, KeyFolderThatCannotBeMadePrivateIsNotUsed) {
    const std::string stored = protect("t");
    // Reached through a link: whoever controls the link chooses the folder.
    std::filesystem::rename(dir.path() / "keys", dir.path() / "elsewhere");
    // The key behind the link is intact, so the link alone is what makes both calls fail.
    std::filesystem::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "keys");
    EXPECT_FALSE(protect_token("u").has_value());
    EXPECT_EQ(unprotect_token(stored), stored);
    // Owned by someone else (only root can set that up).
    if (::geteuid() == 0) {
        // This removes the link, not the folder it points to. The real folder is then put back and
        // shown to work before its owner changes.
        std::filesystem::remove(dir.path() / "keys");
        std::filesystem::rename(dir.path() / "elsewhere", dir.path() / "keys");
        ASSERT_EQ(unprotect_token(stored), "t");
        ASSERT_EQ(::chown((dir.path() / "keys").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(protect_token("u").has_value());
        EXPECT_EQ(unprotect_token(stored), stored);
    }
}

TEST_F(TokenProtection, NoUsableKeyMeansNoProtection) {
    // The key's folder cannot be made: a file stands where it should be.
    std::ofstream(dir.path() / "blocked") << "x";
    // Creating "keys" below a regular file must fail, whatever the user's rights.
    ScopedEnv blocked(kTokenKeyDirEnv, (dir.path() / "blocked" / "keys").string());
    EXPECT_FALSE(protect_token("t").has_value());

    // A damaged key file (wrong size) is never used.
    ScopedEnv damaged(kTokenKeyDirEnv, (dir.path() / "damaged").string());
    std::filesystem::create_directory(dir.path() / "damaged");
    // Five bytes where a key has 32. Protecting must fail instead of writing a new key over the
    // damaged one.
    std::ofstream(dir.path() / "damaged" / "token.key") << "short";
    EXPECT_FALSE(protect_token("t").has_value());
}

TEST(Base64, StrictDecoderAcceptsOnlyTheCanonicalForm) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    // Unused bits must be zero: "QQ==" ends in Q, 010000, whose last four bits are padding, while
    // R in "QR==" is 010001 and is refused. Empty text is valid and gives an empty string, not a
    // missing value.
    const Case cases[] = {
        {"", std::string()},         {"QQ==", "A"},          {"QUI=", "AB"},          {"QUJD", "ABC"},
        {"QQ", std::nullopt},        {"QQ=", std::nullopt},  {"Q===", std::nullopt},  {"QR==", std::nullopt},
        {"QUJ=", std::nullopt},      {"QU=D", std::nullopt}, {"QU\nJ", std::nullopt}, {"QU-_", std::nullopt},
        {"QUJD QQ==", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(base64_decode_strict(c.text), c.bytes) << c.text;
    // Lengths 0 to 6 go through each padding form at least twice: none, two signs and one.
    for (std::string s : {"", "f", "fo", "foo", "foob", "fooba", "foobar"})
        EXPECT_EQ(base64_decode_strict(base64_encode(s)), s);
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(base64_encode("fooba"), "Zm9vYmE=");
}

}  // namespace
}  // namespace quorvane
