/*
 * Runs a scripted HTTP server: one thread accepts loopback connections and starts a thread for
 * each, which reads a request, records it, picks its answer and writes it with the delays, stalls
 * or cuts the reply asks for. Routes, queued answers, recorded requests, open descriptors and
 * stall counters are shared under mu_, and cv_ wakes waiting threads on a stall, a release or a
 * stop. Handlers run outside mu_ and may overlap, so the relay keeps its session and token state
 * under a mutex of its own. stop() ends the acceptor first and then the connections.
 */
#include "fakes/fake_http_server.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quorvane::test {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower() is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns false once the peer is gone. send() may take only part of the data, so the loop drops
// what was taken and goes on with the rest.
bool send_all(int fd, std::string_view data) {
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE could end the whole test process.
        ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            // Other codes get a neutral phrase, for example "429 Reply"; clients go by the number.
            return "Reply";
    }
}

}  // namespace

std::string RecordedRequest::header(std::string_view name) const {
    auto want = lower(name);
    for (const auto& [k, v] : headers)
        if (lower(k) == want) return v;
    return "";
}

// Tells a header sent with an empty value from one that is absent, which header() reports alike as
// "".
bool RecordedRequest::has_header(std::string_view name) const {
    auto want = lower(name);
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return lower(h.first) == want; });
}

std::string RecordedRequest::query_value(std::string_view key) const {
    std::string_view q = query;
    while (!q.empty()) {
        auto amp = q.find('&');
        std::string_view pair = q.substr(0, amp);
        auto eq = pair.find('=');
        // The key must match the whole name. With "cif=12&token=a", "token" gives "a" and "tok"
        // gives ""; a pair without '=' matches by name and also gives "".
        if (pair.substr(0, eq) == key) return eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        q.remove_prefix(amp + 1);
    }
    return "";
}

FakeHttpServer::FakeHttpServer() {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) throw std::runtime_error("fake server: socket failed");
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() reads back below, so servers in
    // parallel tests do not collide.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 512) != 0)
        throw std::runtime_error("fake server: bind/listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    if (::pipe2(wake_pipe_, O_CLOEXEC) != 0) throw std::runtime_error("fake server: pipe failed");
    // Started last, because the accept loop uses both the listening socket and the wake pipe.
    acceptor_ = std::thread([this] { accept_loop(); });
}

FakeHttpServer::~FakeHttpServer() {
    stop();
    ::close(listen_fd_);
    ::close(wake_pipe_[0]);
    ::close(wake_pipe_[1]);
}

std::string FakeHttpServer::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeHttpServer::on(std::string method, std::string path, FakeReply reply) {
    // The reply is captured by value, so each request gets a fresh copy of the same answer.
    on(std::move(method), std::move(path), [reply](const RecordedRequest&) { return reply; });
}

void FakeHttpServer::on(std::string method, std::string path, FakeHandler handler) {
    std::lock_guard lk(mu_);
    // Replaces an earlier handler of the same method and path; answers already queued for the
    // route still go first.
    routes_[{std::move(method), std::move(path)}] = std::move(handler);
}

void FakeHttpServer::queue(std::string method, std::string path, FakeReply reply) {
    std::lock_guard lk(mu_);
    queued_[{std::move(method), std::move(path)}].push_back(std::move(reply));
}

std::vector<RecordedRequest> FakeHttpServer::requests() const {
    std::lock_guard lk(mu_);
    return requests_;
}

std::vector<RecordedRequest> FakeHttpServer::requests_to(std::string_view path) const {
    std::lock_guard lk(mu_);
    std::vector<RecordedRequest> out;
    for (const auto& r : requests_)
        if (r.path == path) out.push_back(r);
    return out;
}

std::size_t FakeHttpServer::count(std::string_view path) const { return requests_to(path).size(); }

std::size_t FakeHttpServer::stalled() const {
    std::lock_guard lk(mu_);
    return stalled_;
}

// Returns false if the limit passes first. Call it before release_stalled() when a request must
// already be held, since a release does not reach requests that stall later.
bool FakeHttpServer::wait_for_stalled(std::size_t n, std::chrono::seconds limit) {
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, limit, [&] { return stalled_ >= n; });
}

void FakeHttpServer::release_stalled() {
    {
        std::lock_guard lk(mu_);
        // Each held request remembers the generation it started waiting in, so a new number frees
        // all current holders and leaves later stalls held until the next release.
        ++release_generation_;
    }
    cv_.notify_all();
}

void FakeHttpServer::stop() {
    {
        std::lock_guard lk(mu_);
        // A repeated call returns at once, so the destructor can follow an explicit stop().
        if (stopping_) return;
        stopping_ = true;
    }
    cv_.notify_all();
    char b = 1;
    // The acceptor sleeps in poll() without a timeout and cv_ cannot wake it; a byte in the pipe
    // does.
    [[maybe_unused]] auto ignored = ::write(wake_pipe_[1], &b, 1);
    // Joined before the connection list is taken, so no thread can be added to it afterwards. mu_
    // must be free here because the acceptor may need it to finish.
    acceptor_.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard lk(mu_);
        // Shutdown wakes threads blocked in recv() or send() but leaves the descriptor open; each
        // connection thread closes its own.
        for (int fd : open_fds_) ::shutdown(fd, SHUT_RDWR);
        threads.swap(connections_);
    }
    // Joined without mu_, which every connection thread needs to close its descriptor.
    for (auto& t : threads) t.join();
}

// The kernel assigns a port to a socket that never listens; the socket is closed before the number
// is returned.
int FakeHttpServer::unused_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

void FakeHttpServer::accept_loop() {
    for (;;) {
        pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_pipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the listening socket, so waiting connections do not put off a stop.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // Held over both insertions, so stop() finds the descriptor and its thread together.
        // Finished threads stay in the list until stop() joins them.
        std::lock_guard lk(mu_);
        if (stopping_) {
            ::close(fd);
            return;
        }
        open_fds_.push_back(fd);
        connections_.emplace_back([this, fd] { serve(fd); });
    }
}

// A queued answer is used up first, then the standing handler, then 404. Queueing A and B on a
// route that answers C gives A, B, C, C.
FakeReply FakeHttpServer::reply_for(const RecordedRequest& request) {
    FakeHandler handler;
    {
        std::lock_guard lk(mu_);
        auto key = std::make_pair(request.method, request.path);
        if (auto q = queued_.find(key); q != queued_.end() && !q->second.empty()) {
            FakeReply r = q->second.front();
            q->second.erase(q->second.begin());
            return r;
        }
        auto it = routes_.find(key);
        if (it == routes_.end()) return FakeReply::text(404, "no route");
        // The handler is copied and called after the lock is released, so it may call the server's
        // own locking methods and a slow one does not block other connections.
        handler = it->second;
    }
    return handler(request);
}

void FakeHttpServer::serve(int fd) {
    // Removing and closing happen under one lock, so stop() cannot shut down a descriptor number
    // that was closed and reused. The caller must not hold mu_.
    auto finish = [&] {
        std::lock_guard lk(mu_);
        open_fds_.erase(std::remove(open_fds_.begin(), open_fds_.end(), fd), open_fds_.end());
        ::close(fd);
    };
    std::string data;
    auto read_more = [&]() -> bool {
        char buf[8192];
        for (;;) {
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data.append(buf, static_cast<std::size_t>(n));
            return true;
        }
    };
    std::size_t head_end;
    // Reads until the blank line that ends the headers; a client that leaves earlier is closed and
    // not recorded.
    while ((head_end = data.find("\r\n\r\n")) == std::string::npos)
        if (!read_more()) return finish();

    RecordedRequest request;
    // A view into data, used only until the headers are copied out, because reading more of the
    // body may move the buffer.
    std::string_view head(data.data(), head_end);
    auto line_end = head.find("\r\n");
    std::string_view request_line = head.substr(0, line_end);
    auto sp1 = request_line.find(' ');
    auto sp2 = request_line.find(' ', sp1 + 1);
    request.method = std::string(request_line.substr(0, sp1));
    request.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
    auto qmark = request.target.find('?');
    request.path = request.target.substr(0, qmark);
    if (qmark != std::string::npos) request.query = request.target.substr(qmark + 1);
    std::size_t content_length = 0;
    std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
    while (!rest.empty()) {
        auto e = rest.find("\r\n");
        std::string_view line = rest.substr(0, e);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            request.headers.emplace_back(name, std::string(value));
            if (lower(name) == "content-length") content_length = std::stoul(std::string(value));
        }
        if (e == std::string_view::npos) break;
        rest.remove_prefix(e + 2);
    }
    // The last header read may already have brought part of the body. With head_end 100, a length
    // of 10 and 108 bytes read, 4 body bytes are present and 6 are still awaited.
    while (data.size() - (head_end + 4) < content_length)
        if (!read_more()) return finish();
    request.body = data.substr(head_end + 4, content_length);
    {
        // Recorded before the answer is chosen, so a test that sees a request stalled also finds
        // it in requests().
        std::lock_guard lk(mu_);
        requests_.push_back(request);
    }

    FakeReply reply = reply_for(request);
    // A stall takes precedence over a delay, and stopping cuts either short.
    if (reply.delay.count() > 0 || reply.stall) {
        std::unique_lock lk(mu_);
        if (reply.stall) {
            ++stalled_;
            cv_.notify_all();
            const auto generation = release_generation_;
            cv_.wait(lk, [&] { return stopping_ || release_generation_ != generation; });
            --stalled_;
        } else {
            cv_.wait_for(lk, reply.delay, [&] { return stopping_; });
        }
        if (stopping_) {
            // finish() locks mu_ itself, so keeping the lock here would deadlock.
            lk.unlock();
            return finish();
        }
    }
    // Comes after the wait, so a reply can hold the request first and then drop it.
    if (reply.drop) return finish();

    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    if (!reply.content_type.empty()) out += "Content-Type: " + reply.content_type + "\r\n";
    for (const auto& [k, v] : reply.headers) out += k + ": " + v + "\r\n";
    // The full size is announced even when the body will be truncated, which is how the client can
    // notice the cut. A stream has no length and ends when the connection closes.
    if (reply.stream_total == 0) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    if (reply.stall_body) {
        if (!send_all(fd, out)) return finish();
        // The headers have gone out; clearing them keeps the sends below from repeating them.
        out.clear();
        std::unique_lock lk(mu_);
        ++stalled_;
        cv_.notify_all();
        const auto generation = release_generation_;
        cv_.wait(lk, [&] { return stopping_ || release_generation_ != generation; });
        --stalled_;
        if (stopping_) {
            lk.unlock();
            return finish();
        }
    }
    if (reply.stream_total > 0) {
        if (!send_all(fd, out + reply.body)) return finish();
        const std::string filler(64 * 1024, 'x');
        // With a total of 100000 and a 1000-byte body, filler goes out as 65536 and then 33464
        // bytes. A body already as long as the total gets none.
        for (std::uint64_t sent = reply.body.size(); sent < reply.stream_total;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(filler.size(), reply.stream_total - sent));
            if (!send_all(fd, std::string_view(filler).substr(0, n))) break;
            sent += n;
        }
        return finish();
    }
    const std::string body = reply.truncate ? reply.body.substr(0, reply.body.size() / 2) : reply.body;
    if (reply.pieces <= 1) {
        send_all(fd, out + body);
        return finish();
    }
    if (!send_all(fd, out)) return finish();
    // Rounded up so that the pieces cover the whole body: 10 bytes in 3 pieces go as 4, 4 and 2. A
    // short body may need fewer pieces than asked, as 5 bytes in 4 go as 2, 2 and 1.
    const std::size_t step =
        (body.size() + static_cast<std::size_t>(reply.pieces) - 1) / static_cast<std::size_t>(reply.pieces);
    for (std::size_t at = 0; at < body.size(); at += step) {
        if (at > 0) {
            std::unique_lock lk(mu_);
            // True only when the server is stopping; otherwise the gap has passed and the next
            // piece is due.
            if (cv_.wait_for(lk, reply.piece_gap, [&] { return stopping_; })) break;
        }
        if (!send_all(fd, std::string_view(body).substr(at, step))) break;
    }
    finish();
}

FakeRelay::FakeRelay() {
    using nlohmann::json;
    on("POST", std::string(kCreateSession), [this](const RecordedRequest& r) {
        std::string token;
        {
            std::lock_guard lk(state_mu_);
            token = "sess-" + std::to_string(++sessions_);
        }
        // The cif is still percent-encoded as it came, so it can go into the new URL unchanged.
        json answer = {{"sessionToken", token},
                       {"authUrl", base_url() + "/anaf?cif=" + r.query_value("cif") + "&token=" + token}};
        return FakeReply::json(200, answer.dump());
    });
    on("GET", std::string(kPollSession), [this](const RecordedRequest&) {
        std::lock_guard lk(state_mu_);
        ++polls_;
        // With pending_polls_ 2, polls 1 and 2 are pending and poll 3 onwards completes; with 0
        // the first poll completes.
        if (pending_polls_ >= 0 && polls_ > pending_polls_) {
            json answer = {{"status", "completed"},
                           {"access_token", access_},
                           {"refresh_token", refresh_},
                           {"expires_in", expires_in_}};
            return FakeReply::json(200, answer.dump());
        }
        return FakeReply::json(200, R"({"status":"pending"})");
    });
    // Answers the same tokens whatever the request carries, until refresh_gives() changes them.
    on("POST", std::string(kRefreshToken), [this](const RecordedRequest&) {
        std::lock_guard lk(state_mu_);
        json answer = {{"success", true},
                       {"access_token", refreshed_access_},
                       {"refresh_token", refreshed_refresh_},
                       {"expires_in", refreshed_expires_in_}};
        return FakeReply::json(200, answer.dump());
    });
    on("POST", std::string(kRevokeToken), FakeReply::json(200, R"({"success":true})"));
}

void FakeRelay::complete_after(int pending_polls, std::string access_token, std::string refresh_token,
                               std::int64_t expires_in) {
    std::lock_guard lk(state_mu_);
    // The count restarts, so polls made before this call do not use up the pending ones.
    polls_ = 0;
    pending_polls_ = pending_polls;
    access_ = std::move(access_token);
    refresh_ = std::move(refresh_token);
    expires_in_ = expires_in;
}

void FakeRelay::refresh_gives(std::string access_token, std::string refresh_token, std::int64_t expires_in) {
    std::lock_guard lk(state_mu_);
    refreshed_access_ = std::move(access_token);
    refreshed_refresh_ = std::move(refresh_token);
    refreshed_expires_in_ = expires_in;
}

FakeVatRegistry::FakeVatRegistry() {
    on("POST", std::string(kPath), FakeReply::json(200, R"({"cod":200,"message":"SUCCESS","found":[],"notFound":[]})"));
}

// The text is inserted as it stands, so it must be valid JSON for the answer to parse.
void FakeVatRegistry::answer_match(const std::string& match_json) {
    on("POST", std::string(kPath),
       FakeReply::json(200, R"({"cod":200,"message":"SUCCESS","found":[)" + match_json + R"(],"notFound":[]})"));
}

}  // namespace quorvane::test
