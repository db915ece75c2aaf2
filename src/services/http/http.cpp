/*
 * Carries out one HTTP exchange per send() call through a libcurl loaded at run time, and words
 * bytes, sizes and durations for its callers. send() checks the address, prepares a handle and
 * runs it; while it runs, libcurl calls on_body and on_progress, which share a Transfer with
 * send(). These callbacks note in it why they stopped the exchange, and send() turns the note into
 * an exception once libcurl has returned. The table of libcurl functions is filled once and shared
 * by all calls, while handle, headers and Transfer belong to a single call. Response::text()
 * decodes a kept body by way of charset_of and decode_text, which falls back on utf8_lossy.
 */
#include "services/http/http.hpp"

#include <curl/curl.h>
#include <dlfcn.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

namespace quorvane::http {

namespace {

// libcurl is opened with the first request instead of being linked: linked, it and the libraries it brings (TLS,
// LDAP, SSH, RTMP...) were loaded and set up before the window at every start, about ten milliseconds of it, though a
// start makes no request until the user asks for one.
struct CurlApi {
    // Each pointer takes its type from the declaration in curl's own header, so calls through the
    // table are checked by the compiler like direct ones.
    decltype(&::curl_global_init) global_init = nullptr;
    decltype(&::curl_easy_init) easy_init = nullptr;
    decltype(&::curl_easy_setopt) easy_setopt = nullptr;
    decltype(&::curl_easy_perform) easy_perform = nullptr;
    decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&::curl_easy_strerror) easy_strerror = nullptr;
    decltype(&::curl_slist_append) slist_append = nullptr;
    decltype(&::curl_slist_free_all) slist_free_all = nullptr;
    decltype(&::curl_url) url = nullptr;
    decltype(&::curl_url_set) url_set = nullptr;
    decltype(&::curl_url_get) url_get = nullptr;
    decltype(&::curl_url_cleanup) url_cleanup = nullptr;
    decltype(&::curl_free) free = nullptr;
    std::string error;  // why the library could not be opened; empty once it is
};

// Fills one slot of the table. F is deduced from the slot, so the cast cannot disagree with the
// type declared there. False means the library has no such symbol.
template <typename F>
bool resolve(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

CurlApi open_curl() {
    CurlApi api;
    // The library is never closed: handles may live until the process ends.
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        api.error = why != nullptr ? why : "libcurl.so.4 not found";
        return api;
    }
    // The chain stops at the first missing symbol and leaves the later slots null. That is
    // harmless because the error set below makes libcurl() throw before a slot is used.
    const bool complete =
        resolve(library, "curl_global_init", api.global_init) && resolve(library, "curl_easy_init", api.easy_init) &&
        resolve(library, "curl_easy_setopt", api.easy_setopt) &&
        resolve(library, "curl_easy_perform", api.easy_perform) &&
        resolve(library, "curl_easy_getinfo", api.easy_getinfo) &&
        resolve(library, "curl_easy_cleanup", api.easy_cleanup) &&
        resolve(library, "curl_easy_strerror", api.easy_strerror) &&
        resolve(library, "curl_slist_append", api.slist_append) &&
        resolve(library, "curl_slist_free_all", api.slist_free_all) && resolve(library, "curl_url", api.url) &&
        resolve(library, "curl_url_set", api.url_set) && resolve(library, "curl_url_get", api.url_get) &&
        resolve(library, "curl_url_cleanup", api.url_cleanup) && resolve(library, "curl_free", api.free);
    if (!complete) {
        api.error = "libcurl.so.4 lacks a function this program calls";
        return api;
    }
    // libcurl's global set-up is not thread-safe; it runs here, once, before the first handle.
    api.global_init(CURL_GLOBAL_DEFAULT);
    return api;
}

// The library, opened on first use; throws TransportError when it cannot be.
const CurlApi& libcurl() {
    // A local static is initialised once even when several threads arrive together; the others
    // wait. A failed opening is kept as well, so later calls throw the same message without trying
    // again.
    static const CurlApi api = open_curl();
    if (!api.error.empty()) throw TransportError("error building the HTTP client: " + api.error);
    return api;
}

// The deleters reach the table through libcurl() too. It does not throw there: a handle to delete
// exists only if the library opened, and that outcome does not change afterwards.
struct CurlDeleter {
    void operator()(CURL* h) const { libcurl().easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { libcurl().slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { libcurl().url_cleanup(u); }
};
// Owns a string that curl_url_get allocated, which has to go back through curl_free rather than
// free or delete. Its address &p is passed as the output argument.
struct CurlString {
    char* p = nullptr;
    ~CurlString() {
        if (p != nullptr) libcurl().free(p);
    }
};

// Lowercases byte by byte. The cast to unsigned char matters because std::tolower is undefined for
// negative values, which a plain char above 0x7F can be.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim_ascii(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// Splits the address with libcurl's own parser, so that the host judged by send() is read by the
// same rules as the host the transfer contacts. With flags 0 an address without a scheme is an
// error instead of being guessed. Both parts come back in lower case, ready for plain comparison.
UrlParts parse_url(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> u(libcurl().url());
    if (!u || libcurl().url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw TransportError("invalid request: the address is not a valid URL");
    CurlString scheme, host;
    if (libcurl().url_get(u.get(), CURLUPART_SCHEME, &scheme.p, 0) != CURLUE_OK ||
        libcurl().url_get(u.get(), CURLUPART_HOST, &host.p, 0) != CURLUE_OK)
        throw TransportError("invalid request: the address has no scheme or host");
    return {lower(scheme.p), lower(host.p)};
}

// What one exchange keeps between libcurl's calls back into it.
struct Transfer {
    CURL* handle = nullptr;
    const Request* request = nullptr;
    Response* response = nullptr;
    std::uint64_t received = 0;
    bool too_large = false;
    // An exception must not travel through libcurl's C frames, so on_body parks it here and send()
    // throws it again.
    std::exception_ptr sink_failure;
    // The silence clock: the moment bytes last moved either way, and how many had moved by then.
    std::chrono::steady_clock::time_point last_progress = std::chrono::steady_clock::now();
    // Starts at a value no real sum has, so the first progress call counts as movement and
    // restarts the silence clock even with zero bytes moved.
    curl_off_t moved = -1;
    std::chrono::milliseconds silence_limit{};
    bool silent = false;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    std::chrono::milliseconds total_limit{};
    bool overtime = false;
};

// Takes one piece of the body. Returning a number other than n makes libcurl stop the transfer
// with a write error; the two early returns use 0 for this and first leave their reason in the
// Transfer.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Counted before the piece is kept or passed on, so the piece that crosses the limit is
    // dropped whole. With a limit of 100 and 90 bytes received, a piece of 20 makes 110 and ends
    // the transfer; a piece of 10 still passes.
    t.received += n;
    if (t.received > t.request->max_body_bytes) {
        t.too_large = true;
        return 0;
    }
    long status = 0;
    libcurl().easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
    // A sink gets the body of a 2xx answer alone. The body of any other status is gathered in the
    // response, so a caller that streams a download can still read the service's error text.
    if (t.request->success_body && status >= 200 && status <= 299) {
        try {
            t.request->success_body(std::string_view(data, n));
        } catch (...) {
            t.sink_failure = std::current_exception();
            return 0;
        }
        return n;
    }
    t.response->body.append(data, n);
    return n;
}

// Called by libcurl often while bytes move and about once a second while none do; ends a silent exchange.
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& t = *static_cast<Transfer*>(user);
    const auto now = std::chrono::steady_clock::now();
    // Checked ahead of movement, so a transfer that keeps trickling bytes is still ended at the
    // total limit. A non-zero return makes libcurl abort.
    if (now - t.started >= t.total_limit) {
        t.overtime = true;
        return 1;
    }
    // Uploaded and downloaded bytes are added together, so a long upload with no answer yet is not
    // taken for silence.
    if (down + up != t.moved) {
        t.moved = down + up;
        t.last_progress = now;
        return 0;
    }
    if (now - t.last_progress < t.silence_limit) return 0;
    t.silent = true;
    return 1;
}

// Reads a limit in milliseconds from the environment. "5000" gives five seconds; an unset or empty
// variable, "5s", "0", "-1" or a number too big for long long gives the built-in value.
std::chrono::milliseconds limit_from(const char* env, std::chrono::milliseconds built_in) {
    const char* value = std::getenv(env);
    if (value == nullptr || *value == '\0') return built_in;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good value.
    errno = 0;
    const long long ms = std::strtoll(value, &end, 10);
    if (errno != 0 || *end != '\0' || ms <= 0) return built_in;
    return std::chrono::milliseconds(ms);
}

std::string no_answer_text(const std::string& service, std::string_view what) {
    return "Serviciul " + service + " nu răspunde: " + std::string(what) + ". Încercați din nou mai târziu.";
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Closes the converter on every way out of decode_text, including an exception while the output
// grows.
struct IconvDeleter {
    iconv_t cd;
    ~IconvDeleter() { iconv_close(cd); }
};

// Labels that browsers (and the usual decoders) read as windows-1252.
bool is_latin1_label(const std::string& label) {
    static constexpr std::array<std::string_view, 8> labels = {"iso-8859-1", "iso8859-1", "latin1",       "l1",
                                                               "us-ascii",   "ascii",     "windows-1252", "cp1252"};
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

}  // namespace

// The environment is read again at each call, so a changed variable takes effect from the next
// request.
Limits limits() {
    return {limit_from(kConnectLimitEnv, kDefaultConnectLimit), limit_from(kSilenceLimitEnv, kDefaultSilenceLimit),
            limit_from(kTotalLimitEnv, kDefaultTotalLimit)};
}

// Words a limit in minutes from two minutes up and leaves shorter ones to seconds_text. Minutes
// are rounded up: 150000 ms gives 209999 / 60000 = 3, "3 minute". The plural follows the same rule
// as for seconds, so 20 becomes "20 de minute".
std::string duration_text(std::chrono::milliseconds limit) {
    if (limit < std::chrono::minutes(2)) return seconds_text(limit);
    const auto minutes = (limit.count() + 59'999) / 60'000;
    const auto last_two = minutes % 100;
    return std::to_string(minutes) + (last_two >= 1 && last_two <= 19 ? " minute" : " de minute");
}

std::string seconds_text(std::chrono::milliseconds limit) {
    const auto ms = limit.count();
    if (ms % 1000 != 0) {
        // Tenths are enough to word a limit; Romanian writes the decimal comma.
        const auto tenths = (ms + 50) / 100;
        // 1500 ms gives 15 tenths, "1,5 secunde"; 2250 ms rounds to 23 tenths, "2,3 secunde".
        return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " secunde";
    }
    const auto s = ms / 1000;
    if (s == 1) return "o secundă";
    // From twenty on, unless the last two digits are 01 to 19, the noun takes "de".
    const auto last_two = s % 100;
    // 5 gives "5 secunde", 20 gives "20 de secunde", and 101 gives "101 secunde" because its last
    // two digits are 01. A remainder of 0, as in 100, takes "de".
    return std::to_string(s) + (last_two >= 1 && last_two <= 19 ? " secunde" : " de secunde");
}

std::string megabytes_text(std::uint64_t bytes) {
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // Rounded up, so one byte reads as "1 MB" and exactly 64 MiB stays "64 MB".
    return std::to_string((bytes + kMiB - 1) / kMiB) + " MB";
}

// Fixed texts by status code, independent of what the server sent in its status line. The views
// point at literals and stay valid for the whole run; an unlisted code gets the placeholder at the
// end.
std::string_view reason_phrase(int status) {
    switch (status) {
        case 100:
            return "Continue";
        case 101:
            return "Switching Protocols";
        case 102:
            return "Processing";
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 202:
            return "Accepted";
        case 203:
            return "Non Authoritative Information";
        case 204:
            return "No Content";
        case 205:
            return "Reset Content";
        case 206:
            return "Partial Content";
        case 207:
            return "Multi-Status";
        case 208:
            return "Already Reported";
        case 226:
            return "IM Used";
        case 300:
            return "Multiple Choices";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 304:
            return "Not Modified";
        case 305:
            return "Use Proxy";
        case 307:
            return "Temporary Redirect";
        case 308:
            return "Permanent Redirect";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 402:
            return "Payment Required";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 406:
            return "Not Acceptable";
        case 407:
            return "Proxy Authentication Required";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Payload Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 416:
            return "Range Not Satisfiable";
        case 417:
            return "Expectation Failed";
        case 418:
            return "I'm a teapot";
        case 421:
            return "Misdirected Request";
        case 422:
            return "Unprocessable Entity";
        case 423:
            return "Locked";
        case 424:
            return "Failed Dependency";
        case 426:
            return "Upgrade Required";
        case 428:
            return "Precondition Required";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 451:
            return "Unavailable For Legal Reasons";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        case 506:
            return "Variant Also Negotiates";
        case 507:
            return "Insufficient Storage";
        case 508:
            return "Loop Detected";
        case 510:
            return "Not Extended";
        case 511:
            return "Network Authentication Required";
        default:
            return "<unknown status code>";
    }
}

std::string Response::status_text() const { return std::to_string(status) + " " + std::string(reason_phrase(status)); }

std::string Response::text() const { return decode_text(body, charset_of(content_type)); }

// Finds the first charset parameter of a content type and returns its value without surrounding
// quotes, in the letter case it came in; decode_text lowers it. For text/xml; charset="ISO-8859-2"
// the result is ISO-8859-2. Without such a parameter the result is empty, which decode_text reads
// as UTF-8.
std::string charset_of(std::string_view content_type) {
    std::size_t pos = content_type.find(';');
    while (pos != std::string_view::npos) {
        std::string_view rest = content_type.substr(pos + 1);
        std::size_t next = rest.find(';');
        std::string_view param = trim_ascii(rest.substr(0, next));
        std::size_t eq = param.find('=');
        if (eq != std::string_view::npos && lower(trim_ascii(param.substr(0, eq))) == "charset") {
            std::string_view value = trim_ascii(param.substr(eq + 1));
            // The size check keeps a lone quote, which is both first and last character, from
            // being cut as a pair.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
        // next counts from the start of rest, one past pos. In "a;b=1;charset=x" pos is 1 and next
        // is 3, so the search goes on from the semicolon at 5.
        pos = next == std::string_view::npos ? next : pos + 1 + next;
    }
    return {};
}

// Copies well-formed UTF-8 unchanged and puts U+FFFD for what is not, so the result is valid UTF-8
// for any input. The bytes E2 82 41 give one U+FFFD for the cut sequence E2 82, then "A".
std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Expected length and the range allowed for the second byte (no overlongs, no surrogates).
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // Lead bytes that match no branch keep len 0: stray continuation bytes 80 to BF, C0 and
        // C1, which could only start overlong forms, and F5 to FF, which lie beyond U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c == 0xE0)
            len = 3, lo = 0xA0;
        else if (c >= 0xE1 && c <= 0xEC)
            len = 3;
        else if (c == 0xED)
            len = 3, hi = 0x9F;
        else if (c >= 0xEE && c <= 0xEF)
            len = 3;
        else if (c == 0xF0)
            len = 4, lo = 0x90;
        else if (c >= 0xF1 && c <= 0xF3)
            len = 4;
        else if (c == 0xF4)
            len = 4, hi = 0x8F;
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        // Replace the longest valid prefix of a broken sequence by one U+FFFD.
        std::size_t k = 1;
        while (k < len && i + k < n) {
            unsigned char b = s[i + k];
            // The narrowed range concerns the second byte alone; later ones take the full 80 to
            // BF.
            unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
            if (b < min || b > max) break;
            ++k;
        }
        if (k == len) {
            out.append(bytes.substr(i, len));
        } else {
            out += kReplacement;
        }
        // k is at least 1, so the loop moves on, and the byte that broke a sequence is not
        // skipped: it is read next as a possible start of its own.
        i += k;
    }
    return out;
}

// Converts a body to UTF-8 from the charset its content type named. Bad input does not make it
// fail: unknown charsets are read as UTF-8 and undecodable bytes become U+FFFD.
std::string decode_text(std::string_view bytes, std::string_view charset) {
    std::string label = lower(trim_ascii(charset));
    if (label.empty() || label == "utf-8" || label == "utf8") return utf8_lossy(bytes);
    // For other charsets the pointer leads into label, which must therefore stay unchanged until
    // iconv_open has read it.
    const char* from = is_latin1_label(label) ? "WINDOWS-1252" : label.c_str();
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return utf8_lossy(bytes);
    IconvDeleter closer{cd};
    std::string out;
    out.reserve(bytes.size() * 2);
    // iconv takes a pointer to non-const input and advances it, so it works on a copy instead of
    // the caller's view.
    std::string input(bytes);
    char* in = input.data();
    std::size_t in_left = input.size();
    std::array<char, 4096> buf;
    while (in_left > 0) {
        char* o = buf.data();
        std::size_t o_left = buf.size();
        std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        // Appended before the result is looked at, since iconv may have converted a good part of
        // the input before it stopped.
        out.append(buf.data(), buf.size() - o_left);
        if (rc == static_cast<std::size_t>(-1)) {
            // The output buffer was full. in and in_left already stand at the first unread byte,
            // so the next round goes on there with an empty buffer.
            if (errno == E2BIG) continue;
            // A byte the charset does not define, or a sequence cut at the end.
            out += kReplacement;
            // One byte is passed over for each failure, which guarantees that the loop ends; the
            // rest of a broken sequence is tried again from its next byte.
            ++in;
            --in_left;
            // Puts the converter back in its initial state, so that a stateful charset does not
            // carry the broken sequence into what follows.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Flush any shift state.
    char* o = buf.data();
    std::size_t o_left = buf.size();
    iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buf.data(), buf.size() - o_left);
    return out;
}

// Drops a leading bracketed tag from the exception's text: "[tag] bad value" becomes "bad value".
// Text without an opening bracket, or without "] " after it, is returned whole.
std::string json_fault(const std::exception& e) {
    std::string_view text = e.what();
    if (!text.empty() && text.front() == '[') {
        auto close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return std::string(text);
}

bool is_loopback_host(std::string_view host) {
    std::string h = lower(host);
    // An IPv6 host comes out of the URL parser in brackets.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (h == "localhost" || h == "::1") return true;
    // 127.0.0.0/8 in dotted-quad form only.
    if (h.rfind("127.", 0) != 0) return false;
    int parts = 0;
    std::size_t i = 0;
    // The bound includes h.size(), so a trailing dot yields one more, empty part and the host is
    // refused.
    while (i <= h.size()) {
        std::size_t j = h.find('.', i);
        if (j == std::string::npos) j = h.size();
        std::string_view part(h.data() + i, j - i);
        // The order matters: at most three digits are left when std::stoi runs, so it can neither
        // throw nor overflow.
        if (part.empty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(std::string(part)) > 255)
            return false;
        ++parts;
        i = j + 1;
    }
    return parts == 4;
}

// Runs one request and blocks until it ends. Any HTTP status, 404 and 500 included, comes back as
// a Response; exceptions stand for a refused request, a transfer that failed or was cut off, or
// whatever the caller's sink threw.
Response send(const Request& request) {
    UrlParts parts = parse_url(request.url);
    const bool loopback = is_loopback_host(parts.host);
    if (parts.scheme != "https" && !(parts.scheme == "http" && loopback))
        throw TransportError("invalid request: only https addresses are allowed (plain http only to this computer)");

    std::unique_ptr<CURL, CurlDeleter> curl(libcurl().easy_init());
    if (!curl) throw TransportError("error building the HTTP client");
    CURL* h = curl.get();
    // Zero-filled, so an empty first character later means that libcurl left no detail.
    std::array<char, CURL_ERROR_SIZE> error{};
    Response response;

    libcurl().easy_setopt(h, CURLOPT_ERRORBUFFER, error.data());
    libcurl().easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which would be unsound with several
    // threads.
    libcurl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    libcurl().easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // A request that started on https is not redirected to plain http, so its contents stay
    // encrypted along the whole chain.
    libcurl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, parts.scheme == "http" ? "http,https" : "https");
    libcurl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 asks that the certificate name the host being contacted; the peer check above
    // covers just the chain of trust.
    libcurl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // A proxy may never see what goes to this computer.
    if (loopback) libcurl().easy_setopt(h, CURLOPT_PROXY, "");
    // libcurl holds a bare pointer to this object, which in turn points at the handle, the request
    // and the response. All of them have to outlive easy_perform.
    Transfer transfer;
    transfer.handle = h;
    transfer.request = &request;
    transfer.response = &response;
    // Read once per request, so the limits enforced and the limits quoted in the error messages
    // below are the same.
    const Limits limit = limits();
    transfer.silence_limit = limit.silence;
    transfer.total_limit = limit.total;
    libcurl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
    libcurl().easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    libcurl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limit.connect.count()));
    libcurl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &on_progress);
    libcurl().easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // Progress calls are off by default. Without this line on_progress would not run, and neither
    // the silence limit nor the total limit would be kept.
    libcurl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    // An answer that announces more than the limit is refused before its body is waited for.
    libcurl().easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body_bytes));

    // libcurl does not copy this list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto add_header = [&](const std::string& line) {
        // Appending returns the head of the list, the same pointer once the list is not empty.
        // Ownership is therefore released before the reset, which would otherwise free the list
        // just extended. If appending fails, the old list is still owned and is freed as the
        // exception unwinds.
        curl_slist* next = libcurl().slist_append(headers.get(), line.c_str());
        if (!next) throw TransportError("error building the request headers");
        headers.release();
        headers.reset(next);
    };
    bool has_content_type = false;
    for (const auto& header : request.headers) {
        // A line break would end the header early and let the rest pass as further headers; a
        // colon in the name would shift where the value begins.
        if (header.name.find_first_of(":\r\n") != std::string::npos ||
            header.value.find_first_of("\r\n") != std::string::npos)
            throw TransportError("invalid request: a header holds a line break");
        if (lower(header.name) == "content-type") has_content_type = true;
        add_header(header.name + ": " + header.value);
    }
    if (request.bearer_token) {
        if (request.bearer_token->find_first_of("\r\n") != std::string::npos)
            throw TransportError("invalid request: the token holds a line break");
        add_header("Authorization: Bearer " + *request.bearer_token);
    }
    if (request.method == "POST") {
        // libcurl would otherwise label every POST as a form and hold back large bodies for a 100-continue.
        if (!has_content_type) add_header("Content-Type:");
        add_header("Expect:");
        static const std::string kEmpty;
        // A POST without a body is sent with length 0; the static empty string gives the reference
        // something to bind to.
        const std::string& body = request.body ? *request.body : kEmpty;
        libcurl().easy_setopt(h, CURLOPT_POST, 1L);
        // The size goes first, because COPYPOSTFIELDS copies that many bytes at once. Without it
        // the body would be measured as a C string and cut at its first NUL.
        libcurl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        libcurl().easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else if (request.method == "GET") {
        libcurl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        throw TransportError("invalid request: unsupported method");
    }
    if (headers) libcurl().easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

    CURLcode rc = libcurl().easy_perform(h);
    // Stays 0 when no status line arrived, which is how the failures below tell a broken answer
    // from a request that got none.
    long status = 0;
    libcurl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The callbacks' own notes are examined before rc, because a stop they asked for reaches rc
    // only as a general write or abort error.
    if (transfer.sink_failure) std::rethrow_exception(transfer.sink_failure);
    // The flag covers a body that grew past the limit while arriving; the libcurl code covers one
    // whose announced length was already over it.
    if (transfer.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        throw TooLarge("Răspunsul serviciului " + request.service + " depășește " +
                       megabytes_text(request.max_body_bytes) + " și nu a fost păstrat.");
    // The request's header bytes put on the wire: none means the service cannot have seen the request.
    long request_bytes = 0;
    libcurl().easy_getinfo(h, CURLINFO_REQUEST_SIZE, &request_bytes);
    const bool request_left = request_bytes > 0;
    if (transfer.overtime)
        throw NoAnswer(no_answer_text(request.service, "răspunsul nu s-a încheiat în " + duration_text(limit.total)),
                       request_left);
    if (transfer.silent)
        throw NoAnswer(no_answer_text(request.service, "nu a trimis nimic timp de " + seconds_text(limit.silence)),
                       request_left);
    // No other time limit is set, so a time-out here is the connection's.
    if (rc == CURLE_OPERATION_TIMEDOUT)
        throw NoAnswer(no_answer_text(request.service, "legătura nu s-a putut face în " + seconds_text(limit.connect)),
                       request_left);
    if (rc != CURLE_OK) {
        // The buffer's text is specific to this failure; the general text for the code stands in
        // when the buffer is empty.
        std::string detail = error[0] ? std::string(error.data()) : std::string(libcurl().easy_strerror(rc));
        if (status != 0) throw TransportError("error reading the response body: " + detail, static_cast<int>(status));
        throw TransportError("error sending request: " + detail, 0, request_left);
    }
    response.status = static_cast<int>(status);
    curl_off_t retry_after = 0;
    // libcurl reports 0 when the answer has no Retry-After header, so the field is left as it was.
    if (libcurl().easy_getinfo(h, CURLINFO_RETRY_AFTER, &retry_after) == CURLE_OK && retry_after > 0)
        response.retry_after_seconds = static_cast<std::int64_t>(retry_after);
    // The string belongs to the handle and must not be freed here.
    char* content_type = nullptr;
    if (libcurl().easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type)
        response.content_type = content_type;
    return response;
}

}  // namespace quorvane::http
