/*
 * Checks the HTTP layer from pure helpers, such as charset decoding, address rules and the wording
 * of durations, up to real exchanges over loopback. Most exchanges go to a FakeHttpServer that is
 * given a reply for a path, receives http::send and, where it matters, is asked what arrived.
 * Limits and service addresses are taken from environment variables, so tests set them through
 * ScopedEnv objects that must outlive the calls they affect. Failures are told apart by exception
 * type: TransportError, with or without a status, NoAnswer when a time limit ends the exchange,
 * and TooLarge when the body exceeds its bound.
 */
#include "services/http/http.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "fakes/fake_http_server.hpp"
#include "services/http/service_hosts.hpp"
#include "support/scoped_env.hpp"

namespace quorvane {
namespace {

using test::FakeHttpServer;
using test::FakeReply;
using test::ScopedEnv;

TEST(Http, StatusTexts) {
    // Codes without a known reason, such as 299 and 599, keep their number and get a placeholder
    // text.
    const std::pair<int, const char*> cases[] = {
        {200, "200 OK"},
        {401, "401 Unauthorized"},
        {404, "404 Not Found"},
        {500, "500 Internal Server Error"},
        {503, "503 Service Unavailable"},
        {299, "299 <unknown status code>"},
        {599, "599 <unknown status code>"},
    };
    for (const auto& [code, text] : cases) {
        http::Response response;
        response.status = code;
        EXPECT_EQ(response.status_text(), text);
    }
}

// Decoding never fails: malformed input turns into U+FFFD. A valid beginning cut short, E2 82,
// gives one replacement, while bytes that can't form a sequence give one each, so the surrogate ED
// A0 80 gives three.
TEST(Http, BodyDecodingByCharset) {
    struct Case {
        const char* content_type;
        std::string body;
        std::string text;
    };
    // The literals around \xFF are split because a hex escape would otherwise take the following b
    // as another digit. The UTF-16 bodies pass an explicit length because they contain zero bytes;
    // with three bytes, the lone last one becomes U+FFFD. An unknown charset is read as UTF-8.
    const Case cases[] = {
        {"", "ș ok", "ș ok"},
        {"application/json",
         "a\xFF"
         "b",
         "a\uFFFD"
         "b"},
        {"text/plain; charset=utf-8", "\xE2\x82", "\uFFFD"},
        {"text/plain; charset=\"UTF-8\"", "\xC3\xA9", "é"},
        {"text/plain;charset=ISO-8859-1", "\xE9t\xE9", "été"},
        {"text/plain; Charset=windows-1252", "\x80", "€"},
        {"text/plain; charset=iso-8859-2", "\xBA", "ş"},
        {"text/plain; charset=no-such-charset", "\xC3\xA9\xFF", "é\uFFFD"},
        {"text/plain; charset=utf-16le", std::string("h\0i\0", 4), "hi"},
        {"text/plain; charset=utf-16le", std::string("h\0i", 3), "h\uFFFD"},
    };
    for (const auto& c : cases) {
        http::Response response;
        response.content_type = c.content_type;
        response.body = c.body;
        EXPECT_EQ(response.text(), c.text) << c.content_type;
    }
    // Overlong forms and surrogates are malformed too.
    EXPECT_EQ(http::utf8_lossy("\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80"),
              "\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD\uFFFD");
}

TEST(Http, LoopbackHosts) {
    for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LOCALHOST", "[::1]", "::1"})
        EXPECT_TRUE(http::is_loopback_host(host)) << host;
    for (const char* host : {"128.0.0.1", "127.0.0.1.example.com", "example.com", "127.0.0", "127.0.0.256", "[::2]"})
        EXPECT_FALSE(http::is_loopback_host(host)) << host;
}

TEST(Http, ServiceAddressesAcceptOnlyHttpsOrLoopbackHttp) {
    // A trailing slash is dropped, so that a path beginning with a slash can be appended without
    // doubling it.
    const std::pair<const char*, const char*> accepted[] = {
        {"https://relay.example.ro", "https://relay.example.ro"},
        {"https://relay.example.ro/", "https://relay.example.ro"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:1/", "http://localhost:1"},
        {"http://[::1]:9", "http://[::1]:9"},
    };
    for (const auto& [in, out] : accepted) EXPECT_EQ(checked_base_url(in, "X"), out);
    // A base address is scheme, host and optional port. A path, a query, user information, a
    // missing scheme or a missing host is refused, even with https.
    for (const char* refused :
         {"http://example.com", "http://127.0.0.1.evil.com", "ftp://127.0.0.1", "https://host/path", "https://host?q",
          "https://user@host", "relay.example.ro", "https://"}) {
        EXPECT_THROW(checked_base_url(refused, "X"), AppError) << refused;
    }
    {
        // The block limits this override: relay_base_url() is called again below and must then
        // return an https address instead of throwing.
        ScopedEnv env(kRelayUrlEnv, "http://example.com");
        EXPECT_THROW(relay_base_url(), AppError);
    }
    ScopedEnv unset(kAnafPublicUrlEnv, "");
    EXPECT_EQ(anaf_public_base_url(), kDefaultAnafPublicBaseUrl);
    // Finding the prefix at position 0 is a "starts with" test.
    EXPECT_EQ(relay_base_url().rfind("https://", 0), 0u);
    EXPECT_EQ(anaf_api_base_url().rfind("https://", 0), 0u);
}

TEST(Http, BuiltInHostsMatchTheConfiguration) {
    std::ifstream in(std::string(QUORVANE_SOURCE_DIR) + "/config/services.json");
    ASSERT_TRUE(in) << "config/services.json";
    auto config = nlohmann::json::parse(in);
    EXPECT_EQ(config.at("relayBaseUrl"), kDefaultRelayBaseUrl);
    EXPECT_EQ("https://" + config.at("anafPublicHost").get<std::string>(), kDefaultAnafPublicBaseUrl);
    EXPECT_EQ("https://" + config.at("anafApiHost").get<std::string>(), kDefaultAnafApiBaseUrl);
}

TEST(Http, PlainHttpToAnotherHostIsRefusedBeforeAnyConnection) {
    http::Request r;
    // The .invalid domain is reserved and never resolves, so this test can't reach a real host.
    r.url = "http://example.invalid/x";
    try {
        http::send(r);
        FAIL() << "sent";
    } catch (const http::TransportError& e) {
        EXPECT_FALSE(e.status_received());
        EXPECT_EQ(std::string(e.what()).rfind("HTTP error: ", 0), 0u);
    }
}

TEST(Http, RequestsCarryOnlyWhatTheCallerGave) {
    FakeHttpServer server;
    server.on("POST", "/p", FakeReply::json(201, "{}"));
    server.on("GET", "/g", FakeReply::text(200, "hello"));

    http::Request post;
    post.method = "POST";
    post.url = server.base_url() + "/p?x=1";
    post.bearer_token = "tok";
    post.body = std::string(3 * 1024 * 1024, 'b');  // large enough that libcurl would otherwise wait for 100-continue
    auto response = http::send(post);
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.content_type, "application/json");

    http::Request empty_post;
    empty_post.method = "POST";
    empty_post.url = server.base_url() + "/p";
    empty_post.bearer_token = "";
    http::send(empty_post);

    http::Request get;
    get.url = server.base_url() + "/g";
    get.headers.push_back({"X-Extra", "1"});
    EXPECT_EQ(http::send(get).text(), "hello");

    auto sent = server.requests();
    // Fatal, because the checks below index into the list. The requests appear in the order they
    // were sent: large POST, empty POST, GET.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].target, "/p?x=1");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(sent[0].body.size(), 3u * 1024 * 1024);
    // Left to itself, libcurl adds a form Content-Type to a POST and an Expect header to a large
    // one, so their absence means that the defaults were suppressed.
    EXPECT_FALSE(sent[0].has_header("Content-Type"));
    EXPECT_FALSE(sent[0].has_header("Expect"));
    EXPECT_FALSE(sent[0].has_header("User-Agent"));
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer ");
    // A POST without a body still announces its length, as zero.
    EXPECT_EQ(sent[1].header("Content-Length"), "0");
    EXPECT_EQ(sent[2].method, "GET");
    EXPECT_EQ(sent[2].header("X-Extra"), "1");
    // This request never set a bearer token, so the header is absent altogether.
    EXPECT_FALSE(sent[2].has_header("Authorization"));

    // A line break can never smuggle a header in.
    http::Request bad = get;
    // The count staying at three shows that the request was refused before reaching the server.
    bad.bearer_token = "a\r\nX-Injected: 1";
    EXPECT_THROW(http::send(bad), http::TransportError);
    EXPECT_EQ(server.requests().size(), 3u);
}

TEST(Http, LoopbackIsNeverSentThroughAProxy) {
    FakeHttpServer server;
    server.on("GET", "/g", FakeReply::text(200, "direct"));
    // Nothing listens on this port, so going through the proxy would fail instead of returning
    // "direct". The lower-case http_proxy matters: libcurl ignores the upper-case form of that one
    // variable.
    const std::string dead_proxy = "http://127.0.0.1:" + std::to_string(FakeHttpServer::unused_port());
    ScopedEnv a("http_proxy", dead_proxy), b("HTTPS_PROXY", dead_proxy), c("ALL_PROXY", dead_proxy);
    http::Request get;
    get.url = server.base_url() + "/g";
    EXPECT_EQ(http::send(get).text(), "direct");
}

TEST(Http, FailuresTellWhetherAStatusHadArrived) {
    FakeHttpServer server;
    server.on("GET", "/drop", FakeReply::dropped());
    // The 404 arrives but its body is cut short. The error must carry that status, unlike /drop,
    // where the connection ends before any status.
    FakeReply cut = FakeReply::text(404, "0123456789");
    cut.truncate = true;
    server.on("GET", "/cut", cut);

    // Returns the caught error by value so that the caller can inspect it. ADD_FAILURE is used
    // because FAIL() returns from the function without a value, which a lambda with this return
    // type can't do; the last line only supplies a result after a failure.
    auto failure = [&](const std::string& path) -> http::TransportError {
        http::Request r;
        r.url = server.base_url() + path;
        try {
            http::send(r);
        } catch (const http::TransportError& e) {
            return e;
        }
        ADD_FAILURE() << path << " answered";
        return http::TransportError("none");
    };
    auto dropped = failure("/drop");
    EXPECT_FALSE(dropped.status_received()) << dropped.description();
    auto truncated = failure("/cut");
    EXPECT_EQ(truncated.status(), 404) << truncated.description();

    http::Request nobody;
    // A refused connection is another failure without a status, and its text has its own prefix.
    nobody.url = "http://127.0.0.1:" + std::to_string(FakeHttpServer::unused_port()) + "/";
    try {
        http::send(nobody);
        ADD_FAILURE() << "connected";
    } catch (const http::TransportError& e) {
        EXPECT_FALSE(e.status_received());
        EXPECT_EQ(e.display().rfind("HTTP error: error sending request: ", 0), 0u) << e.display();
    }
}

// ---- limits ----

// Short limits for a local server; the built-in ones are seconds long.
struct ShortLimits {
    // Values are in milliseconds and apply while the object lives, so a test declares it before
    // its first request. The 400 ms of silence appear in messages as "0,4 secunde".
    ScopedEnv connect{http::kConnectLimitEnv, "2000"};
    ScopedEnv silence{http::kSilenceLimitEnv, "400"};
};

// The service name is placed after "Serviciul " in the error sentences, so it has to fit there
// grammatically: "ANAF" or "de autorizare".
http::Request get(const FakeHttpServer& server, std::string service = "ANAF") {
    http::Request request;
    request.url = server.base_url() + "/x";
    request.service = std::move(service);
    return request;
}

// Tax-authority services stay silent for hours around deadlines: a server that accepts and never answers, and
// one that sends its headers and then nothing, used to keep a call waiting for good. Both now end with a sentence
// naming the service.
TEST(Http, AnExchangeDuringWhichNothingArrivesEnds) {
    ShortLimits limits;
    FakeReply headers_only = FakeReply::json(200, std::string(1000, 'x'));
    // The status and headers arrive but the 1000 announced bytes don't, so having received a
    // status must not switch the silence limit off.
    headers_only.stall_body = true;
    const std::pair<FakeReply, const char*> cases[] = {{FakeReply::stalled(), "never answers"},
                                                       {headers_only, "headers, then silence"}};
    for (const auto& [reply, label] : cases) {
        FakeHttpServer server;
        server.on("GET", "/x", reply);
        try {
            http::send(get(server));
            ADD_FAILURE() << label << ": the exchange ended normally";
        } catch (const http::NoAnswer& e) {
            EXPECT_EQ(e.display(),
                      "Serviciul ANAF nu răspunde: nu a trimis nimic timp de 0,4 secunde. Încercați din nou mai "
                      "târziu.")
                << label;
        }
    }
    FakeHttpServer relay;
    relay.on("GET", "/x", FakeReply::stalled());
    try {
        http::send(get(relay, "de autorizare"));
        ADD_FAILURE() << "the relay's exchange ended normally";
    } catch (const http::NoAnswer& e) {
        EXPECT_TRUE(e.display().starts_with("Serviciul de autorizare nu răspunde: ")) << e.display();
    }
}

TEST(Http, ASlowAnswerThatKeepsMovingIsNotCut) {
    ShortLimits limits;
    // Every gap far within the silence limit, the whole answer about twice as long.
    ScopedEnv silence(http::kSilenceLimitEnv, "1000");
    FakeHttpServer server;
    std::string body;
    for (int i = 0; i < 16; ++i) body += "piece " + std::to_string(i) + ";";
    FakeReply slow = FakeReply::text(200, body);
    slow.pieces = 16;
    // Sixteen pieces at 120 ms take roughly 1.8 s in all. The limit of 1 s passes only if it is
    // measured from the last data received, not from the start of the request.
    slow.piece_gap = std::chrono::milliseconds(120);
    server.on("GET", "/x", slow);
    EXPECT_EQ(http::send(get(server)).body, body);
}

// A listening socket whose queue is full takes no more connections: the client's attempt hangs as it would
// against a host that drops every packet.
TEST(Http, AConnectionNotMadeInTimeEnds) {
    ShortLimits limits;
    // Overrides the 2000 ms set by ShortLimits. Being declared later, it is destroyed first, so
    // the two settings are undone in the right order.
    ScopedEnv connect(http::kConnectLimitEnv, "300");
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the system picks a free one; getsockname below reads it back
    // for the URL.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    // With a backlog of zero, four attempts are more than the queue takes. The sockets are
    // non-blocking because the attempts that don't fit would otherwise hang the test itself.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        // Kept open until the request has ended, so that the queue stays full throughout.
        fillers.push_back(fd);
    }
    http::Request request;
    request.url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
    try {
        http::send(request);
        ADD_FAILURE() << "a connection was made";
    } catch (const http::NoAnswer& e) {
        // The request sets no service, so "ANAF" here is the default. The limit of 300 ms reads as
        // "0,3 secunde".
        EXPECT_EQ(e.display(),
                  "Serviciul ANAF nu răspunde: legătura nu s-a putut face în 0,3 secunde. Încercați din nou mai "
                  "târziu.");
    }
    for (int fd : fillers) ::close(fd);
    ::close(listener);
}

TEST(Http, LimitsAndTheirWording) {
    {
        ScopedEnv connect(http::kConnectLimitEnv, "1500");
        // Text that isn't a number, and the negative value further down, are ignored in favour of
        // the default limit.
        ScopedEnv silence(http::kSilenceLimitEnv, "not a number");
        EXPECT_EQ(http::limits().connect, std::chrono::milliseconds(1500));
        EXPECT_EQ(http::limits().silence, http::kDefaultSilenceLimit);
    }
    ScopedEnv silence(http::kSilenceLimitEnv, "-5");
    EXPECT_EQ(http::limits().silence, http::kDefaultSilenceLimit);
    // Romanian puts "de" after a number whose last two digits are 00 or 20 to 99: 19 and 101 go
    // without it, 30 and 120 take it. One second has its own wording, and fractions are rounded to
    // tenths with a decimal comma, so 250 ms gives "0,3".
    const std::pair<int, const char*> words[] = {
        {1000, "o secundă"},      {10'000, "10 secunde"},      {19'000, "19 secunde"}, {30'000, "30 de secunde"},
        {101'000, "101 secunde"}, {120'000, "120 de secunde"}, {1500, "1,5 secunde"},  {250, "0,3 secunde"}};
    for (const auto& [ms, text] : words) EXPECT_EQ(http::seconds_text(std::chrono::milliseconds(ms)), text) << ms;

    EXPECT_EQ(http::limits().total, http::kDefaultTotalLimit);
    ScopedEnv total(http::kTotalLimitEnv, "2500");
    EXPECT_EQ(http::limits().total, std::chrono::milliseconds(2500));
    // Longer durations switch to minutes and round up: 300,000 ms is exactly 5 minutes, and one
    // millisecond more reads as 6. The "de" rule holds here too, as 20 and 101 minutes show. 90
    // seconds still stays in seconds.
    const std::pair<long long, const char*> durations[] = {
        {1500, "1,5 secunde"}, {90'000, "90 de secunde"},   {120'000, "2 minute"},     {300'000, "5 minute"},
        {300'001, "6 minute"}, {1'200'000, "20 de minute"}, {6'060'000, "101 minute"}, {7'200'000, "120 de minute"},
    };
    for (const auto& [ms, text] : durations) EXPECT_EQ(http::duration_text(std::chrono::milliseconds(ms)), text) << ms;
}

// An answer that keeps a byte coming now and then, each gap within the silence limit, once kept a call waiting as
// long as the service pleased. The whole exchange is bounded; an answer that ends within it is read whole.
TEST(Http, AnAnswerThatTricklesEndsAtTheTotalLimit) {
    ShortLimits limits;
    ScopedEnv total(http::kTotalLimitEnv, "1500");
    FakeHttpServer server;
    FakeReply trickle = FakeReply::text(200, std::string(100, 'x'));
    // A hundred pieces at 100 ms would take about 10 s, and each gap is well below the 400 ms
    // silence limit, so only the total limit of 1500 ms can end the exchange.
    trickle.pieces = 100;
    trickle.piece_gap = std::chrono::milliseconds(100);
    server.on("GET", "/x", trickle);
    try {
        http::send(get(server));
        ADD_FAILURE() << "the trickling answer was read whole";
    } catch (const http::NoAnswer& e) {
        EXPECT_EQ(e.display(),
                  "Serviciul ANAF nu răspunde: răspunsul nu s-a încheiat în 1,5 secunde. Încercați din nou mai "
                  "târziu.");
    }
    FakeReply brief = trickle;
    // The same 100 bytes in five pieces need about half a second, within both limits. Registering
    // /x again replaces the earlier reply.
    brief.pieces = 5;
    server.on("GET", "/x", brief);
    EXPECT_EQ(http::send(get(server)).body, std::string(100, 'x'));
}

// An answer is never held whole beyond the request's bound, whether it announces its length or not.
TEST(Http, AnAnswerLongerThanAllowedIsRefused) {
    ShortLimits limits;
    FakeHttpServer server;
    // No length is announced here, so the excess can be noticed only by counting the bytes as they
    // come in.
    FakeReply endless = FakeReply::text(200, "");
    endless.stream_total = 8ull * 1024 * 1024;
    FakeReply announced = FakeReply::text(200, "");
    announced.headers = {{"Content-Length", std::to_string(8 * 1024 * 1024)}};
    announced.stream_total = 8ull * 1024 * 1024;
    // Announced, it is refused before any body is waited for: the silence limit never comes into it.
    announced.stall_body = true;
    for (const FakeReply& reply : {endless, announced}) {
        server.queue("GET", "/x", reply);
        http::Request request = get(server);
        // The bound is 1 MiB against an answer of 8 MiB, and it is the bound that the message
        // quotes, as "1 MB".
        request.max_body_bytes = 1024 * 1024;
        try {
            http::send(request);
            ADD_FAILURE() << "the whole answer was taken";
        } catch (const http::TooLarge& e) {
            // The exception type matters for the announced reply: its body stalls, so waiting for
            // it would end in NoAnswer after 400 ms instead of TooLarge.
            EXPECT_EQ(e.display(), "Răspunsul serviciului ANAF depășește 1 MB și nu a fost păstrat.");
        }
    }
}

}  // namespace
}  // namespace quorvane
