/*
 * Drives the server that answers page requests from a table of compressed files. Each AssetServer
 * test builds a small table in memory, constructs the server over it and checks the key that
 * resolve finds or the status, body and headers that respond gives. The server reads the caller's
 * table and not a copy, so later changes to the table show in its answers and the table must
 * outlive it. The last test runs the same server over the files built into the executable and
 * recomputes the script hashes from the served bytes.
 */
#include "shell/assets.hpp"

#include <gtest/gtest.h>

#include "core/crypto.hpp"
#include "shell/config.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/ipc_envelope.hpp"
#include "shell/stand_in_assets.hpp"

namespace quorvane::shell {
namespace {

// Served bodies are compared with this text whole, so the server must hand the page out unaltered.
constexpr const char* kIndex =
    "<!doctype html><html lang=\"ro\"><head><script type=\"module\" crossorigin "
    "src=\"/assets/index-abc.js\"></script></head><body><div id=\"root\"></div></body></html>";
constexpr const char* kOrigin = "app://quorvane";

// script-src holds only 'self' here, so a hash that the server adds is easy to see in the policy
// it sends.
ContentSecurityPolicy configured_policy() {
    return ContentSecurityPolicy::parse("default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'");
}

std::string header(const AssetResponse& r, std::string_view name) {
    for (const auto& [k, v] : r.headers)
        if (k == name) return v;
    return "<none>";
}

struct Fixture {
    test::StandInAssets a;
    Fixture() {
        a.add("/index.html", kIndex);
        a.add("/assets/index-abc.js", "console.log('ui');");
        a.add("/assets/style.css", "body{}");
        a.add("/logo-brand.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
        a.add("/docs/index.html", "<p>docs</p>");
        a.add("/about.html", "<p>about</p>");
        a.add("/dir with space/ă.txt", "diacritic");
        a.add_corrupt("/broken.js", 50);
        // The policy test expects this text back verbatim, which shows that the hashes come from
        // the table and are not computed from the files while serving.
        a.add_script_hash("'sha256-HASH'");
    }
};

// A path is percent-decoded, then tried as a key, with ".html" and with "/index.html" added; what
// still names nothing gets /index.html. So /factura/12/editare opens the main page, and so does
// /missing.png, with no error. %C4%83 decodes to the two UTF-8 bytes of ă.
TEST(AssetServerTest, LookupAndFallbackTable) {
    Fixture f;
    AssetServer server(f.a.table, configured_policy(), kOrigin);
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/facturi", "/index.html"},
        {"/facturi/", "/index.html"},
        {"/factura/12/editare", "/index.html"},
        {"/incasari/7", "/index.html"},
        {"/assets/index-abc.js", "/assets/index-abc.js"},
        {"/logo-brand.png", "/logo-brand.png"},
        {"/missing.png", "/index.html"},
        {"/about", "/about.html"},      // the path followed by ".html"
        {"/docs", "/docs/index.html"},  // the path followed by "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/dir%20with%20space/%C4%83.txt", "/dir with space/ă.txt"},  // percent-decoded
        {"/broken.js", "/index.html"},                                // a corrupt entry counts as missing
        {"/%FF", "/index.html"},  // invalid UTF-8 becomes U+FFFD, which names nothing
    };
    for (const auto& c : cases) {
        auto found = server.resolve(c.path);
        // ASSERT and not EXPECT, because the next line dereferences the result.
        ASSERT_TRUE(found.has_value()) << c.path;
        EXPECT_EQ(found->first, c.key) << c.path;
    }
}

// prepare_page decodes the page and the files it names ahead of the requests. The test proves this
// by spoiling the table afterwards: what is still answered can only come from the prepared copies.
TEST(AssetServerTest, PreparedPageAndItsFilesAnswerOneRequestEach) {
    test::StandInAssets a;
    // The page names /app.js twice, yet one prepared answer is all it yields. It also names a file
    // that is corrupt from the start, which must not make the preparation fail.
    const std::string page =
        "<html><head><script type=\"module\" src=\"/app.js\"></script><link rel=\"stylesheet\" href=\"/app.css\">"
        "</head><body><a href=\"/facturi\">Facturi</a><img src=\"/broken.png\"><img src=\"/app.js\"></body></html>";
    a.add("/index.html", page);
    a.add("/app.js", "run();");
    a.add("/app.css", "body{}");
    a.add("/other.js", "other();");
    a.add_corrupt("/broken.png", 10);
    // Without a policy the server still works; std::nullopt is a valid argument.
    AssetServer server(a.table, std::nullopt, kOrigin);
    server.prepare_page("/");
    // From here on the table cannot give these files: what answers them must have been prepared.
    for (auto& e : a.table.entries)
        if (e.key != "/other.js") e.compressed = "\x1b\x03garbage";
    EXPECT_EQ(server.respond("/").body, page);
    EXPECT_EQ(server.respond("/app.js").body, "run();");
    EXPECT_EQ(server.respond("/app.css").body, "body{}");
    // Not named by the page and left intact in the table, so it shows that unprepared files are
    // still decoded on request.
    EXPECT_EQ(server.respond("/other.js").body, "other();");
    // Each prepared file answered once; the next request finds only the corrupt table.
    EXPECT_EQ(server.respond("/app.js").status, 500);
    // /index.html is spoiled by now as well, so the usual fallback has nothing to give and the
    // answer is 500 instead of the page.
    EXPECT_EQ(server.respond("/broken.png").status, 500);
}

TEST(AssetServerTest, HtmlAnswersCarryThePolicyWithTheScriptHash) {
    Fixture f;
    AssetServer server(f.a.table, configured_policy(), kOrigin);
    // The last two paths reach the page through the fallback and must carry the same headers as
    // "/".
    for (const char* path : {"/", "/facturi", "/incasari/3"}) {
        auto r = server.respond(path);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, kIndex);
        EXPECT_EQ(r.content_type, "text/html;charset=utf-8");
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kOrigin);
        // The hash goes to the end of script-src; the other directives keep their text and order.
        EXPECT_EQ(header(r, "Content-Security-Policy"),
                  "default-src 'self'; script-src 'self' 'sha256-HASH'; style-src 'self' 'unsafe-inline'");
    }
    auto png = server.respond("/logo-brand.png");
    EXPECT_EQ(png.content_type, "image/png");
    // Only HTML answers carry the policy, while the origin header is on images too.
    EXPECT_EQ(header(png, "Content-Security-Policy"), "<none>");
    EXPECT_EQ(header(png, "Access-Control-Allow-Origin"), kOrigin);
    // respond adds the charset to text types; content_type_for gives the bare type, as the
    // ContentTypes test shows.
    EXPECT_EQ(server.respond("/assets/index-abc.js").content_type, "text/javascript;charset=utf-8");
}

TEST(AssetServerTest, NoIndexAnswers500) {
    test::StandInAssets a;
    a.add("/only.css", "x");
    AssetServer server(a.table, configured_policy(), kOrigin);
    auto r = server.respond("/nothing%20here");
    EXPECT_EQ(r.status, 500);
    // The message shows the decoded path: %20 has become a space.
    EXPECT_EQ(r.body, "asset not found: /nothing here");
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), kOrigin);
    EXPECT_EQ(server.respond("/only.css").body, "x");
}

// The decoded length must equal the stated size exactly. One byte fewer or more gives no value,
// not a cut or padded text.
TEST(AssetServerTest, BrotliDecodingChecksTheSize) {
    std::string plain(100000, 'q');
    auto packed = test::brotli_encode(plain);
    EXPECT_EQ(brotli_decode(packed, plain.size()), plain);
    EXPECT_FALSE(brotli_decode(packed, plain.size() - 1).has_value());
    EXPECT_FALSE(brotli_decode(packed, plain.size() + 1).has_value());
    EXPECT_FALSE(brotli_decode("garbage", 7).has_value());
    // Empty content is a success with an empty string, which differs from the missing value of a
    // failure.
    EXPECT_EQ(brotli_decode(test::brotli_encode(""), 0), "");
}

// An unknown extension such as .bin falls back to application/octet-stream.
TEST(AssetServerTest, ContentTypes) {
    struct Case {
        const char* key;
        const char* type;
    } cases[] = {{"/a.html", "text/html"},    {"/a.js", "text/javascript"}, {"/a.css", "text/css"},
                 {"/a.svg", "image/svg+xml"}, {"/a.png", "image/png"},      {"/a.jpg", "image/jpeg"},
                 {"/a.jpeg", "image/jpeg"},   {"/a.woff2", "font/woff2"},   {"/a.bin", "application/octet-stream"}};
    for (const auto& c : cases) EXPECT_EQ(content_type_for(c.key), c.type) << c.key;
}

// The interface this executable embeds: the served policy admits exactly its script, by hash.
TEST(EmbeddedAssetsTest, PolicyHashEqualsTheServedBundle) {
    const AssetTable& table = embedded_assets();
    if (table.entries.empty()) GTEST_SKIP() << "no interface was built into this executable";
    ShellConfig config = generate_context(table);
    AssetServer server(table, config.csp, config.origin());

    auto page = server.respond("/");
    std::string policy;
    for (const auto& [k, v] : page.headers)
        if (k == "Content-Security-Policy") policy = v;
    auto served = ContentSecurityPolicy::parse(policy);
    const CspDirective* script_src = served.find("script-src");
    // find gives a null pointer for a directive that is not there, so the test must stop here
    // before reading its sources.
    ASSERT_NE(script_src, nullptr);
    EXPECT_EQ(script_src->sources.front(), "'self'");
    EXPECT_EQ(policy.find("'nonce-"), std::string::npos);

    std::vector<std::string> expected;
    for (const auto& e : table.entries) {
        // The length test comes first because size() - 3 is unsigned and would wrap round for a
        // shorter key.
        if (e.key.size() < 3 || e.key.substr(e.key.size() - 3) != ".js") continue;
        auto bundle = server.respond(std::string(e.key));
        ASSERT_EQ(bundle.status, 200);
        ASSERT_EQ(bundle.body.size(), e.plain_size);
        // A browser hashes the script text it receives, so the digest is taken over the decoded
        // body, not the compressed entry.
        auto digest = sha256(bundle.body);
        expected.push_back(
            "'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) +
            "'");
    }
    ASSERT_FALSE(expected.empty()) << "the interface has no script";
    // Then the page's own inline scripts (index.html carries the first screen and the script that guards it).
    for (std::size_t at = page.body.find("<script"); at != std::string::npos; at = page.body.find("<script", at + 1)) {
        const std::size_t open_end = page.body.find('>', at);
        const std::size_t close = page.body.find("</script>", open_end);
        ASSERT_NE(close, std::string::npos);
        // A script with a src attribute has no inline text to hash; the bundle files were covered
        // by the loop above.
        if (page.body.substr(at, open_end - at).find(" src=") != std::string::npos) continue;
        // Takes exactly what lies between the tags, white space included, since one differing byte
        // changes the hash. For "<script>ab</script>" open_end is 7 and close is 10, so two
        // characters are read from position 8.
        auto digest = sha256(page.body.substr(open_end + 1, close - open_end - 1));
        expected.push_back(
            "'sha256-" + base64_encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size())) +
            "'");
    }
    // Skips the leading 'self', which was checked above.
    std::vector<std::string> hashes(script_src->sources.begin() + 1, script_src->sources.end());
    // Comparing whole vectors also fixes the order, script files in table order and then inline
    // scripts in page order, and leaves no room for an extra hash.
    EXPECT_EQ(hashes, expected);
}

}  // namespace
}  // namespace quorvane::shell
