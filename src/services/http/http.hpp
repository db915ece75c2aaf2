#pragma once

// The one HTTP layer of the program (relay, VAT-payer registry, tax-authority API), on libcurl.
//
// Contract, the same for every caller:
// - every call builds a fresh client and drops it at the end: no connection, cookie or state survives;
// - the system's proxy settings apply (the usual *_proxy variables), except for loopback addresses,
//   which are always reached directly;
// - certificates are checked for https; plain http is refused unless the host is loopback
//   (127.0.0.0/8, ::1, localhost), which only tests use;
// - no retry of our own, but every exchange ends: a connection not made within the connect limit, or an
//   exchange during which nothing moves for the silence limit, or one still running after the total limit,
//   throws NoAnswer. The total limit is far beyond what any honest answer of these services needs (their largest,
//   an archive of a few hundred kilobytes, takes seconds); it ends only an answer that keeps a byte trickling
//   in now and then to stay within the silence limit. Calls still wait up to those limits, so callers run on
//   threads that may wait (the dispatcher's network pool);
// - an answer body longer than the request's max_body_bytes ends the exchange with TooLarge, so a hostile
//   or broken service can never fill the memory or the disk;
// - nothing is logged: tokens and request bodies never leave this function except on the wire.
//
// A call returns once the whole answer is in, whatever its status; only a transport failure throws.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_error.hpp"

namespace quorvane::http {

// The limits are settings: tests shorten them against a silent local server. Values in milliseconds; anything
// that is not a positive whole number leaves the built-in limit.
inline constexpr const char* kConnectLimitEnv = "QUORVANE_HTTP_CONNECT_TIMEOUT_MS";
inline constexpr const char* kSilenceLimitEnv = "QUORVANE_HTTP_STALL_TIMEOUT_MS";
inline constexpr const char* kTotalLimitEnv = "QUORVANE_HTTP_TOTAL_TIMEOUT_MS";
inline constexpr std::chrono::milliseconds kDefaultConnectLimit{10'000};
inline constexpr std::chrono::milliseconds kDefaultSilenceLimit{30'000};
inline constexpr std::chrono::milliseconds kDefaultTotalLimit{300'000};

struct Limits {
    std::chrono::milliseconds connect = kDefaultConnectLimit;
    std::chrono::milliseconds silence = kDefaultSilenceLimit;
    // From the start of the exchange to the last byte of the answer. Also the longest any exchange, and so any
    // file it is writing, can live: what outlives it belongs to no running exchange.
    std::chrono::milliseconds total = kDefaultTotalLimit;
};

// The limits in force, read at every exchange.
Limits limits();

// No answer body the program reads is anywhere near this; it bounds what one exchange may hold in memory.
inline constexpr std::uint64_t kMaxBodyBytes = 64ull * 1024 * 1024;

struct Header {
    std::string name;
    std::string value;
};

struct Request {
    std::string method = "GET";  // "GET" or "POST"
    std::string url;             // absolute, with the query already encoded
    std::vector<Header> headers;
    // POST only. Sent as given; a POST without body sends an empty one and no content type.
    std::optional<std::string> body;
    // Sends "Authorization: Bearer <token>" (also for the empty token, as the tax authority expects).
    std::optional<std::string> bearer_token;
    // The service as the user knows it, for the errors they read: "Serviciul <service> nu răspunde".
    std::string service = "ANAF";
    // The longest body accepted, counted on what arrives (and refused at once when the answer announces more).
    std::uint64_t max_body_bytes = kMaxBodyBytes;
    // When set, the body of a 2xx answer is handed here piece by piece instead of being kept in Response::body
    // (other answers still come into the body). An exception it throws ends the exchange and leaves send().
    std::function<void(std::string_view)> success_body;
};

struct Response {
    int status = 0;
    std::string content_type;  // the answer's Content-Type header, empty when none
    std::string body;          // the raw bytes
    // How long the service asks to be left alone (its Retry-After, in seconds or as a date), when it says so.
    std::optional<std::int64_t> retry_after_seconds;

    // "404 Not Found"; a code without a standard reason phrase gives "299 <unknown status code>".
    std::string status_text() const;
    bool success() const { return status >= 200 && status <= 299; }
    // The body decoded by the charset its Content-Type names (UTF-8 when none or unknown); malformed
    // sequences become U+FFFD.
    std::string text() const;
};

// A failed exchange. `status_received` tells a failure before any answer (no connection, name
// resolution, TLS, a refused address) from one while the body was being read; some callers word
// the two differently. It is an Http AppError, so an unconverted failure still reads "HTTP error: ...".
class TransportError : public AppError {
public:
    // `status`: the answer's status code when one had arrived, else 0. `request_left`: whether any of the
    // request had gone out on the wire, so that the service may have received it.
    TransportError(std::string description, int status = 0, bool request_left = false)
        : AppError(ErrorKind::Http, description),
          description_(std::move(description)),
          status_(status),
          request_left_(request_left || status != 0) {}
    const std::string& description() const noexcept { return description_; }
    bool status_received() const noexcept { return status_ != 0; }
    int status() const noexcept { return status_; }
    bool request_left() const noexcept { return request_left_; }

private:
    std::string description_;
    int status_;
    bool request_left_;
};

// The service did not answer in time: no connection within the connect limit, nothing received (or sent)
// for the silence limit, or an answer not whole within the total limit. A Romanian sentence naming the service, shown
// as it is. `request_left` is false only when no connection was made: then the service cannot have seen the request.
class NoAnswer : public AppError {
public:
    explicit NoAnswer(std::string text, bool request_left = true)
        : AppError(ErrorKind::Custom, std::move(text)), request_left_(request_left) {}
    bool request_left() const noexcept { return request_left_; }

private:
    bool request_left_;
};

// The answer's body is longer than the request allows; nothing of it is kept.
class TooLarge : public AppError {
public:
    explicit TooLarge(std::string text) : AppError(ErrorKind::Custom, std::move(text)) {}
};

// "10 secunde", "30 de secunde", "1,5 secunde": a limit as the errors word it.
std::string seconds_text(std::chrono::milliseconds limit);

// "5 minute", "1 minut", "20 de minute", and below two minutes as seconds_text words it.
std::string duration_text(std::chrono::milliseconds limit);

// "50 MB": a size limit as the errors word it (whole mebibytes, rounded up).
std::string megabytes_text(std::uint64_t bytes);

// Performs one exchange. Throws TransportError, NoAnswer, TooLarge, or what success_body throws.
Response send(const Request& request);

// The standard reason phrase of a status code, or "<unknown status code>".
std::string_view reason_phrase(int status);

// Decodes bytes in the named charset to UTF-8; unknown charsets are read as UTF-8. Never fails.
std::string decode_text(std::string_view bytes, std::string_view charset);

// The text with every malformed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The value of the charset parameter of a Content-Type header, or empty.
std::string charset_of(std::string_view content_type);

// The short description of a JSON reader's fault (without the library's bracketed tag), for the
// messages that quote why an answer could not be read.
std::string json_fault(const std::exception& e);

// True for 127.0.0.0/8, ::1 and "localhost" (the host part of a URL, brackets allowed for IPv6).
bool is_loopback_host(std::string_view host);

}  // namespace quorvane::http
