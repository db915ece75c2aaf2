/*
 * Seals token text with AES-256-GCM under a key kept in a private file, and opens it again.
 * protect_token goes through dpapi_transform, which loads the key (making it on first use) and
 * seals, then adds the prefix and Base64; unprotect_token undoes these steps in reverse and falls
 * back to the stored text when one fails. The key is read from disk for each call and wiped on
 * return, so the key file is the only state the calls share. Folder and file are checked for owner
 * and mode before the key is used.
 */
#include "services/tokens/token_protection.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "core/crypto.hpp"
#include "services/http/http.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// The first byte of a blob. open_blob refuses any other value, so a change of layout needs a new
// number and a way to read the old one.
constexpr unsigned char kBlobVersion = 1;
// Binds a blob to its purpose, so bytes sealed for anything else never open as a token.
constexpr std::string_view kAssociatedData = "quorvane token v1";
constexpr const char* kKeyFileName = "token.key";

using Key = std::array<unsigned char, kKeySize>;

// Wipes the key from memory when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { OPENSSL_cleanse(key.data(), key.size()); }
};

struct CipherDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// A variable set to the empty string counts as unset, so the next choice of folder is tried.
std::optional<std::filesystem::path> env_path(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return std::nullopt;
    return std::filesystem::path(v);
}

// Fills out only from a regular file of this user with exactly kKeySize bytes. On failure out may
// hold part of a key, which the caller's KeyHolder wipes.
bool read_key_file(const std::filesystem::path& file, Key& out) {
    // Without waiting: a FIFO in the key's place is refused by the check below, never waited on.
    Fd f{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    if (f.fd < 0) return false;
    struct stat st {};
    // Checks the open descriptor and not the path, so the file examined is the very file that is
    // read, even if the name is replaced meanwhile.
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size != static_cast<off_t>(kKeySize))
        return false;
    // A key others can read (a copy, a restore, a lax umask) is made private again before it is used, or
    // not used at all.
    if ((st.st_mode & 0077) != 0 && ::fchmod(f.fd, 0600) != 0) return false;
    std::size_t got = 0;
    // A read may return fewer bytes than asked or be interrupted, so it goes on until the key is
    // full. End of file before that is a failure.
    while (got < kKeySize) {
        ssize_t n = ::read(f.fd, out.data() + got, kKeySize - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The key's folder as it must be before its key is read or written: a folder of ours (not a link), its mode
// corrected to 0700 when others could list or enter it. False when it is missing, is not ours or cannot be
// corrected.
bool private_key_dir(const std::filesystem::path& dir) {
    Fd d{::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    if (d.fd < 0) return false;
    struct stat st {};
    if (::fstat(d.fd, &st) != 0 || st.st_uid != ::geteuid()) return false;
    if ((st.st_mode & 0077) != 0 && ::fchmod(d.fd, 0700) != 0) return false;
    return true;
}

// The folder of mode 0700, made when missing; false when it cannot be made ours.
bool ensure_key_dir(const std::filesystem::path& dir) {
    std::error_code ec;
    // The error code is not looked at: if the parents are still missing, the mkdir below fails and
    // reports it.
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // Something already at the name is no failure yet; private_key_dir then decides whether it is
    // a folder this user owns.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return private_key_dir(dir);
}

// Writes a new random key beside the final name and links it into place, so that two first uses at
// once (threads or processes) end with one key that both read back.
bool create_key_file(const std::filesystem::path& file) {
    KeyHolder fresh;
    try {
        secure_random(fresh.key.data(), fresh.key.size());
    } catch (const AppError&) {
        return false;
    }
    // The temporary file stands in the key's own folder because a hard link cannot cross file
    // systems.
    std::string tmp = (file.parent_path() / "token.key.XXXXXX").string();
    Fd f{::mkstemp(tmp.data())};  // mode 0600
    if (f.fd < 0) return false;
    bool ok = ::fchmod(f.fd, 0600) == 0;
    std::size_t put = 0;
    while (ok && put < kKeySize) {
        ssize_t n = ::write(f.fd, fresh.key.data() + put, kKeySize - put);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            put += static_cast<std::size_t>(n);
    }
    // The bytes are flushed before the final name exists, so that name does not point to a key
    // still waiting to be written.
    ok = ok && ::fsync(f.fd) == 0;
    // Unlike a rename, link does not replace an existing file. EEXIST means another creator came
    // first; its key stands, this one is discarded with the temporary file, and the result is
    // still true.
    if (ok && ::link(tmp.c_str(), file.c_str()) != 0 && errno != EEXIST) ok = false;
    ::unlink(tmp.c_str());
    return ok;
}

// Tries to read before it creates. After creating it reads the file again instead of using the new
// bytes, because another process may have won the link. A file that exists but is refused, say of
// the wrong size, is not replaced: the link finds it there, the second read fails too, and tokens
// sealed under it are not lost to a new key.
bool load_key(bool create, Key& out) {
    auto file = token_key_path();
    if (!file) return false;
    if (!(create ? ensure_key_dir(file->parent_path()) : private_key_dir(file->parent_path()))) return false;
    if (read_key_file(*file, out)) return true;
    if (!create) return false;
    if (!create_key_file(*file)) return false;
    return read_key_file(*file, out);
}

// Gives version (1 byte), nonce (12), ciphertext, tag (16). GCM adds no padding, so a 3-byte token
// makes a blob of 32 bytes.
std::optional<std::string> seal(std::string_view plain, const Key& key) {
    // GCM breaks down if a nonce repeats under one key, so each seal draws a new one and stores it
    // in the blob; it need not be secret.
    std::array<unsigned char, kNonceSize> nonce{};
    try {
        secure_random(nonce.data(), nonce.size());
    } catch (const AppError&) {
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    std::string out;
    out.resize(1 + kNonceSize + plain.size() + kTagSize);
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    o[0] = kBlobVersion;
    std::copy(nonce.begin(), nonce.end(), o + 1);
    int len = 0;
    // The order matters: the cipher first, then the nonce length, then key and nonce, and the
    // associated data before any plaintext. A null output marks the input as associated data,
    // which is authenticated but not stored.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                          static_cast<int>(kAssociatedData.size())) != 1)
        return std::nullopt;
    unsigned char* ct = o + 1 + kNonceSize;
    if (!plain.empty() && EVP_EncryptUpdate(ctx.get(), ct, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                                            static_cast<int>(plain.size())) != 1)
        return std::nullopt;
    // The tag exists only once the encryption is finished, so it is fetched last and placed right
    // behind the ciphertext.
    if (EVP_EncryptFinal_ex(ctx.get(), ct + plain.size(), &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, ct + plain.size()) != 1)
        return std::nullopt;
    return out;
}

// Reads the layout that seal writes and must give the same associated data, or the tag will not
// match.
std::optional<std::string> open_blob(std::string_view blob, const Key& key) {
    // The smallest blob is 29 bytes, that of an empty token. This also keeps the subtraction for
    // ct_len from wrapping below zero.
    if (blob.size() < 1 + kNonceSize + kTagSize || static_cast<unsigned char>(blob[0]) != kBlobVersion)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = b + 1;
    const unsigned char* ct = nonce + kNonceSize;
    const std::size_t ct_len = blob.size() - 1 - kNonceSize - kTagSize;
    std::array<unsigned char, kTagSize> tag{};
    std::copy(ct + ct_len, ct + ct_len + kTagSize, tag.begin());
    std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return std::nullopt;
    std::string plain(ct_len, '\0');
    auto* p = reinterpret_cast<unsigned char*>(plain.data());
    int len = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kAssociatedData.data()),
                          static_cast<int>(kAssociatedData.size())) != 1)
        return std::nullopt;
    // These bytes are not yet authenticated, so they stay in this function until the final call
    // accepts the tag.
    if (ct_len > 0 && EVP_DecryptUpdate(ctx.get(), p, &len, ct, static_cast<int>(ct_len)) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) return std::nullopt;
    // The tag check: a changed byte or another key ends here.
    if (EVP_DecryptFinal_ex(ctx.get(), p + ct_len, &len) != 1) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet, with -1 for any other character. That includes '=', so padding in the
// middle of a text is refused.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// The first usable choice wins. A relative XDG_DATA_HOME is passed over, since the key's place
// would then depend on the working directory.
std::optional<std::filesystem::path> token_key_path() {
    if (auto dir = env_path(kTokenKeyDirEnv)) return *dir / kKeyFileName;
    if (auto data = env_path("XDG_DATA_HOME"); data && data->is_absolute())
        return *data / "quorvane-keys" / kKeyFileName;
    if (auto home = env_path("HOME")) return *home / ".local" / "share" / "quorvane-keys" / kKeyFileName;
    return std::nullopt;
}

// Corrects the folder first and stops if that fails. The size is not tested as in read_key_file,
// because no key is taken from the file here.
void secure_token_key_files() {
    const auto file = token_key_path();
    if (!file || !private_key_dir(file->parent_path())) return;
    // Non-blocking: whatever stands at the key's name is only examined, never waited on.
    Fd f{::open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    if (f.fd < 0) return;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return;
    if ((st.st_mode & 0077) != 0) (void)::fchmod(f.fd, 0600);
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, cut into four groups of six from the top: "Man" gives 19, 22,
        // 5, 46, which is "TWFu".
        unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t rest = bytes.size() - i;
    // Left-over bytes keep their place at the top of the 24 bits and the rest is zero, so "M"
    // gives "TQ==". The decoder insists on those zero bits.
    if (rest == 1) {
        unsigned v = b[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        unsigned v = (b[i] << 16) | (b[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Empty text decodes to an empty string, not to none.
std::optional<std::string> base64_decode_strict(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    // Counts at most two signs. In "A===" the second character is therefore read as data and
    // refused.
    if (!text.empty() && text.back() == '=') pad = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        const std::size_t data_chars = last ? 4 - pad : 4;
        unsigned v = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            if (k < data_chars) {
                int s = sextet(text[i + k]);
                if (s < 0) return std::nullopt;
                v = (v << 6) | static_cast<unsigned>(s);
            } else {
                v <<= 6;  // a padding place; only the last group has them
            }
        }
        // "TQ==" makes v 0x4D0000 and gives "M". "TR==" makes 0x4D1000, whose stray bit is refused
        // below; otherwise two texts would stand for the same bytes.
        out += static_cast<char>((v >> 16) & 0xFF);
        if (data_chars >= 3) out += static_cast<char>((v >> 8) & 0xFF);
        if (data_chars == 4) out += static_cast<char>(v & 0xFF);
        // Bits that no output byte carries must be zero, or the text is not the canonical form.
        if (data_chars == 2 && (v & 0xFFFF) != 0) return std::nullopt;
        if (data_chars == 3 && (v & 0xFF) != 0) return std::nullopt;
    }
    return out;
}

// Only protecting may make a key. A new key could not open an old blob, so opening without one
// just fails.
std::optional<std::string> dpapi_transform(std::string_view bytes, ProtectDirection direction) {
    KeyHolder key;
    if (!load_key(direction == ProtectDirection::Protect, key.key)) return std::nullopt;
    return direction == ProtectDirection::Protect ? seal(bytes, key.key) : open_blob(bytes, key.key);
}

std::optional<std::string> protect_token(std::string_view token) {
    auto blob = dpapi_transform(token, ProtectDirection::Protect);
    if (!blob) return std::nullopt;
    return std::string(kProtectedPrefix) + base64_encode(*blob);
}

std::string unprotect_token(std::string_view stored) {
    if (stored.size() < kProtectedPrefix.size() || stored.substr(0, kProtectedPrefix.size()) != kProtectedPrefix)
        return std::string(stored);
    auto blob = base64_decode_strict(stored.substr(kProtectedPrefix.size()));
    if (!blob) return std::string(stored);
    auto plain = dpapi_transform(*blob, ProtectDirection::Unprotect);
    if (!plain) return std::string(stored);
    std::string text = http::utf8_lossy(*plain);
    // The opened bytes are wiped once the text is made from them; the returned string is the
    // caller's to look after.
    OPENSSL_cleanse(plain->data(), plain->size());
    return text;
}

}  // namespace quorvane
