#include "core/line_protocol.hpp"

#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvane {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Reads the usual envelope in place. False when the line has another shape, or arguments the parser refuses
// on their own: the general parser then decides, so that no line gets another answer than it would from it.
bool read_plain(std::string_view line, Request& out, RequestRead& result) {
    const char* p = line.data();
    const char* end = p + line.size();
    auto skip_blanks = [&] {
        while (p < end && is_blank(*p)) ++p;
    };
    auto take = [&](std::string_view token) {
        skip_blanks();
        if (static_cast<std::size_t>(end - p) < token.size() || std::memcmp(p, token.data(), token.size()) != 0)
            return false;
        p += token.size();
        return true;
    };
    if (!take("{") || !take("\"cmd\"") || !take(":") || !take("\"")) return false;
    // A name of printable ASCII without escapes reads the same as text and as JSON.
    const char* name = p;
    while (p < end && *p != '"') {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c > 0x7E || c == '\\') return false;
        ++p;
    }
    if (p == end) return false;
    const std::string_view cmd(name, static_cast<std::size_t>(p - name));
    ++p;
    skip_blanks();
    if (p < end && *p == '}') {
        ++p;
        skip_blanks();
        if (p != end) return false;
        out.cmd = cmd;
        out.args = Json::object();
        result = RequestRead::ok;
        return true;
    }
    if (!take(",") || !take("\"args\"") || !take(":")) return false;
    skip_blanks();
    // The arguments run to the envelope's closing brace, the line's last character but blanks.
    const char* last = end;
    while (last > p && is_blank(last[-1])) --last;
    if (last == p || last[-1] != '}') return false;
    --last;
    while (last > p && is_blank(last[-1])) --last;
    const std::string_view args(p, static_cast<std::size_t>(last - p));
    if (args == "{}") {
        out.cmd = cmd;
        out.args = Json::object();
        result = RequestRead::ok;
        return true;
    }
    // Only what can start a value: the parser would skip a byte order mark here, which the whole line may
    // not hold. And no NUL byte, where the parser would take the arguments to end while the envelope goes on.
    if (args.empty() || std::string_view("{[\"-0123456789tfn").find(args.front()) == std::string_view::npos ||
        std::memchr(args.data(), '\0', args.size()) != nullptr)
        return false;
    // Counted over the whole line, as the general path does, so that even malformed text gets its answer.
    if (json_nested_deeper_than(line)) {
        result = RequestRead::too_deep;
        return true;
    }
    Json parsed = Json::parse(args.begin(), args.end(), nullptr, false);
    if (parsed.is_discarded()) return false;
    out.cmd = cmd;
    out.args = std::move(parsed);
    result = RequestRead::ok;
    return true;
}

RequestRead read_general(std::string_view line, Request& out) {
    if (json_nested_deeper_than(line)) return RequestRead::too_deep;
    out.whole = Json::parse(line.begin(), line.end(), nullptr, false);
    if (out.whole.is_discarded() || !out.whole.is_object()) return RequestRead::malformed;
    const auto cmd = out.whole.find("cmd");
    if (cmd == out.whole.end() || !cmd->is_string()) return RequestRead::malformed;
    out.cmd = cmd->get_ref<const std::string&>();
    // The arguments move into the call rather than being copied.
    const auto args = out.whole.find("args");
    out.args = args != out.whole.end() ? std::move(*args) : Json::object();
    return RequestRead::ok;
}

constexpr std::size_t kReadChunk = std::size_t{1} << 16;
// Queued answers beyond this go out at once; a longer answer is written from its own text.
constexpr std::size_t kQueueLimit = std::size_t{1} << 16;

}  // namespace

RequestRead read_request(std::string_view line, Request& out) {
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return RequestRead::blank;
    RequestRead result = RequestRead::malformed;
    if (read_plain(line, out, result)) {
        if (!out.whole.is_null()) out.whole = nullptr;
        return result;
    }
    return read_general(line, out);
}

LineChannel::LineChannel(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

LineChannel::~LineChannel() { flush(); }

bool LineChannel::next_line(std::string_view& line) {
    for (;;) {
        const std::size_t have = end_ - start_;
        const char* base = in_.get() + start_;
        if (const void* nl = have > scanned_ ? std::memchr(base + scanned_, '\n', have - scanned_) : nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
            line = std::string_view(base, length);
            start_ += length + 1;
            scanned_ = 0;
            return true;
        }
        scanned_ = have;
        if (eof_) {
            if (have == 0) return false;
            line = std::string_view(base, have);
            start_ = end_;
            scanned_ = 0;
            return true;
        }
        // Room for the next read: the unfinished line moves to the front, and the buffer grows for a line
        // longer than it.
        if (start_ > 0) {
            std::memmove(in_.get(), base, have);
            start_ = 0;
            end_ = have;
        }
        if (capacity_ - end_ < kReadChunk / 2) {
            const std::size_t grown = std::max(kReadChunk, 2 * capacity_);
            auto bigger = std::make_unique_for_overwrite<char[]>(grown);
            if (end_ > 0) std::memcpy(bigger.get(), in_.get(), end_);
            in_ = std::move(bigger);
            capacity_ = grown;
        }
        // Nothing more has arrived: the caller may be waiting for the answers so far before it sends more.
        int waiting = 0;
        if (::ioctl(in_fd_, FIONREAD, &waiting) != 0 || waiting <= 0) flush();
        ssize_t n;
        do {
            n = ::read(in_fd_, in_.get() + end_, capacity_ - end_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0)
            eof_ = true;
        else
            end_ += static_cast<std::size_t>(n);
    }
}

void LineChannel::answer(std::string_view head, std::string_view value) {
    const std::size_t size = head.size() + value.size() + 2;
    if (out_.size() + size > kQueueLimit) {
        flush();
        if (size > kQueueLimit) {
            write_out(head, value, "}\n");
            return;
        }
    }
    out_.append(head).append(value).append("}\n");
}

void LineChannel::flush() {
    if (out_.empty()) return;
    write_out(out_);
    out_.clear();
}

void LineChannel::write_out(std::string_view a, std::string_view b, std::string_view c) {
    iovec parts[3] = {{const_cast<char*>(a.data()), a.size()},
                      {const_cast<char*>(b.data()), b.size()},
                      {const_cast<char*>(c.data()), c.size()}};
    iovec* next = parts;
    int left = 3;
    while (!out_failed_ && left > 0) {
        const ssize_t n = ::writev(out_fd_, next, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            out_failed_ = true;
            return;
        }
        auto done = static_cast<std::size_t>(n);
        while (left > 0 && done >= next->iov_len) {
            done -= next->iov_len;
            ++next;
            --left;
        }
        if (left > 0) {
            next->iov_base = static_cast<char*>(next->iov_base) + done;
            next->iov_len -= done;
        }
    }
}

}  // namespace quorvane
