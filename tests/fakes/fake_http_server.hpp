#pragma once

// A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) that stands in for a web service in
// tests. Each test scripts what it answers per route (status, body, headers, a delay, a stall that
// holds the request until released, a dropped connection, a body cut short) and reads back every
// request it received. One request per connection, one thread per connection; safe under ctest -j.
//
// Extend it for another service by adding routes (see FakeRelay and FakeVatRegistry below).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace quorvane::test {

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::string path;
    std::string query;  // after '?', still percent-encoded
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name (case-insensitive), or "".
    std::string header(std::string_view name) const;
    bool has_header(std::string_view name) const;
    // The raw (still encoded) value of a query key, or "".
    std::string query_value(std::string_view key) const;
};

struct FakeReply {
    int status = 200;
    std::string body;
    std::string content_type = "application/json";  // empty: no Content-Type header
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay{0};
    bool stall = false;       // hold the answer until release_stalled() (or close at stop)
    bool drop = false;        // close the connection without answering
    bool truncate = false;    // send the headers and half the body, announcing all of it, then close
    bool stall_body = false;  // send the headers, then hold the body until release_stalled() (or stop)
    // The body in this many pieces with `piece_gap` between them: a slow answer that keeps moving.
    int pieces = 1;
    std::chrono::milliseconds piece_gap{0};
    // When set, the body is followed by filler bytes up to this total, sent without a Content-Length as
    // they are made (never held whole in memory), until the client hangs up.
    std::uint64_t stream_total = 0;

    static FakeReply json(int status, std::string body) {
        FakeReply r;
        r.status = status;
        r.body = std::move(body);
        return r;
    }
    static FakeReply text(int status, std::string body, std::string content_type = "text/plain; charset=utf-8") {
        FakeReply r = json(status, std::move(body));
        r.content_type = std::move(content_type);
        return r;
    }
    static FakeReply stalled() {
        FakeReply r;
        r.stall = true;
        return r;
    }
    static FakeReply dropped() {
        FakeReply r;
        r.drop = true;
        return r;
    }
};

using FakeHandler = std::function<FakeReply(const RecordedRequest&)>;

class FakeHttpServer {
public:
    FakeHttpServer();
    virtual ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:<port>"
    std::string base_url() const;

    // The standing answer of a route (method and path, without query).
    void on(std::string method, std::string path, FakeReply reply);
    void on(std::string method, std::string path, FakeHandler handler);
    // One-shot answers, used in order before the standing one.
    void queue(std::string method, std::string path, FakeReply reply);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests_to(std::string_view path) const;
    std::size_t count(std::string_view path) const;

    // Requests held by a stall right now.
    std::size_t stalled() const;
    // Waits (generously bounded) until at least n requests are stalled.
    bool wait_for_stalled(std::size_t n, std::chrono::seconds limit = std::chrono::seconds(60));
    // Lets every held request answer with its reply.
    void release_stalled();

    // Stops accepting and closes every connection; held requests are closed unanswered.
    void stop();

    // A loopback port on which nothing listens (for "unreachable" cases).
    static int unused_port();

private:
    void accept_loop();
    void serve(int fd);
    FakeReply reply_for(const RecordedRequest& request);

    int listen_fd_ = -1;
    int wake_pipe_[2] = {-1, -1};
    int port_ = 0;
    std::thread acceptor_;

    mutable std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    std::uint64_t release_generation_ = 0;
    std::size_t stalled_ = 0;
    std::vector<std::thread> connections_;
    std::vector<int> open_fds_;
    std::vector<RecordedRequest> requests_;
    std::map<std::pair<std::string, std::string>, FakeHandler> routes_;
    std::map<std::pair<std::string, std::string>, std::vector<FakeReply>> queued_;
};

// The maker's relay: create-session, poll-session, refresh-token, revoke-token. By default a session
// is "sess-<n>", every poll answers pending, a refresh renews the tokens and a revocation succeeds.
class FakeRelay : public FakeHttpServer {
public:
    FakeRelay();
    // Polls answer "pending" `pending_polls` times, then "completed" with these tokens.
    void complete_after(int pending_polls, std::string access_token, std::string refresh_token,
                        std::int64_t expires_in = 3600);
    // What refresh-token answers on success.
    void refresh_gives(std::string access_token, std::string refresh_token, std::int64_t expires_in = 3600);

    static constexpr std::string_view kCreateSession = "/api/anaf/create-session";
    static constexpr std::string_view kPollSession = "/api/anaf/poll-session";
    static constexpr std::string_view kRefreshToken = "/api/anaf/refresh-token";
    static constexpr std::string_view kRevokeToken = "/api/anaf/revoke-token";

private:
    std::mutex state_mu_;
    int sessions_ = 0;
    int polls_ = 0;
    int pending_polls_ = -1;  // -1: never completes
    std::string access_, refresh_;
    std::int64_t expires_in_ = 3600;
    std::string refreshed_access_ = "refreshed-access", refreshed_refresh_ = "refreshed-refresh";
    std::int64_t refreshed_expires_in_ = 3600;
};

// The tax authority's VAT-payer registry (POST /api/PlatitorTvaRest/v9/tva). By default it finds
// nothing; tests give the answer with on()/queue() or answer_match().
class FakeVatRegistry : public FakeHttpServer {
public:
    FakeVatRegistry();
    static constexpr std::string_view kPath = "/api/PlatitorTvaRest/v9/tva";
    // Answers every lookup with one match built from this JSON object text.
    void answer_match(const std::string& match_json);
};

}  // namespace quorvane::test
