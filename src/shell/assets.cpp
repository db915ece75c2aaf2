/*
 * Turns a request path into one of the embedded files and builds the answer for it. respond()
 * passes the raw path to resolve(), which decodes it, lists candidate keys and takes the first
 * that yields bytes, either from prepared_ or by decompressing the table entry. prepare_page() can
 * fill prepared_ beforehand from another thread. prepared_mutex_ guards that map alone; the table
 * is read without a lock and held by reference, so it must outlive the server and stay unchanged
 * while in use.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace quorvane::shell {

// Searches linearly, so the first of two equal keys wins. The pointer leads into entries and is
// good only while that vector is left alone.
const AssetEntry* AssetTable::find(std::string_view key) const {
    for (const auto& e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

std::optional<std::string> AssetTable::get(std::string_view key) const {
    const AssetEntry* e = find(key);
    if (e == nullptr) return std::nullopt;
    return brotli_decode(e->compressed, e->plain_size);
}

std::vector<std::string_view> AssetTable::policy_hashes(std::string_view html_key) const {
    std::vector<std::string_view> out(script_hashes.begin(), script_hashes.end());
    for (const auto& p : page_hashes)
        if (p.key == html_key) out.insert(out.end(), p.hashes.begin(), p.hashes.end());
    return out;
}

std::optional<std::string> brotli_decode(std::string_view compressed, std::size_t plain_size) {
    // A one-byte margin lets a stream that holds more than it should show itself instead of fitting exactly.
    std::string probe(plain_size + 1, '\0');
    // On entry this is the room in the buffer, on return the number of bytes written. With
    // plain_size 100 the room is 101: a stream of 101 bytes decodes successfully but fails the
    // size comparison below, as does one of 99.
    std::size_t decoded = probe.size();
    auto result = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                          &decoded, reinterpret_cast<uint8_t*>(probe.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_size) return std::nullopt;
    probe.resize(plain_size);
    return probe;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Copies bytes, replacing each maximal invalid UTF-8 sequence piece by U+FFFD.
std::string repair_utf8(std::string_view in) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = 0;
        // These bounds apply to the second byte only; later bytes take 80 to BF. E0 and F0 raise
        // the lower bound to refuse overlong forms, ED lowers the upper one to refuse surrogates,
        // and F4 lowers it to stop at U+10FFFF.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c < 0x80)
            len = 1;
        else if (c >= 0xC2 && c <= 0xDF)
            len = 2;
        else if (c == 0xE0) {
            len = 3;
            lo = 0xA0;
        } else if (c >= 0xE1 && c <= 0xEC)
            len = 3;
        else if (c == 0xED) {
            len = 3;
            hi = 0x9F;
        } else if (c >= 0xEE && c <= 0xEF)
            len = 3;
        else if (c == 0xF0) {
            len = 4;
            lo = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3)
            len = 4;
        else if (c == 0xF4) {
            len = 4;
            hi = 0x8F;
        }
        // A stray continuation byte, C0, C1 and F5 to FF can start no sequence, so each is
        // replaced on its own.
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j < len && i + j < in.size(); ++j) {
            auto b = static_cast<unsigned char>(in[i + j]);
            unsigned char l = j == 1 ? lo : 0x80, h = j == 1 ? hi : 0xBF;
            if (b < l || b > h) break;
        }
        if (j == len) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            // Only the bytes that fitted are skipped; the one that broke the sequence is examined
            // again as a possible start. E2 82 41 stops at j = 2, giving one U+FFFD and then "A".
            // As j is at least 1, the loop always advances.
            out += kReplacement;
            i += j;
        }
    }
    return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string percent_decode_path(std::string_view raw) {
    std::string bytes;
    bytes.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // An escape needs two hex digits after the sign: "%41" becomes "A", while "%4" at the end
        // or "%zz" stays as written.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            int h = hex_value(raw[i + 1]), l = hex_value(raw[i + 2]);
            if (h >= 0 && l >= 0) {
                bytes += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        bytes += raw[i];
    }
    // Repair has to wait until all escapes are decoded, because one character can span several:
    // "%C4%83" gives the two bytes of a single letter.
    return repair_utf8(bytes);
}

std::string_view content_type_for(std::string_view key) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".webp", "image/webp"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".wasm", "application/wasm"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain"},
    }};
    // The match is case-sensitive and includes the dot, so ".js" does not catch "/data.json" and
    // the order of the entries does not matter.
    for (const auto& [ext, type] : kTypes)
        if (ends_with(key, ext)) return type;
    return "application/octet-stream";
}

AssetServer::AssetServer(const AssetTable& table, std::optional<ContentSecurityPolicy> policy, std::string origin)
    : table_(table), policy_(std::move(policy)), origin_(std::move(origin)) {}

std::optional<std::pair<std::string, std::string>> AssetServer::resolve(std::string_view raw_path) const {
    // At most one trailing slash goes, and before decoding, so an encoded "%2F" at the end is
    // kept.
    if (!raw_path.empty() && raw_path.back() == '/') raw_path.remove_suffix(1);
    std::string path = percent_decode_path(raw_path);
    if (path.empty())
        path = "index.html";
    else if (path.front() == '/')
        path.erase(0, 1);

    // "/settings/" tries "/settings", "/settings.html", "/settings/index.html" and finally
    // "/index.html"; "/" starts directly with "/index.html".
    const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
    for (const auto& key : candidates) {
        if (auto plain = take_prepared(key)) return std::make_pair(key, std::move(*plain));
        // A corrupt entry counts as missing: the next candidate answers.
        if (auto plain = table_.get(key)) return std::make_pair(key, std::move(*plain));
    }
    return std::nullopt;
}

// The entry is moved out and erased under one lock, so two simultaneous requests cannot both
// receive it. The map is mutable because this runs from the const respond().
std::optional<std::string> AssetServer::take_prepared(const std::string& key) const {
    std::lock_guard lock(prepared_mutex_);
    auto it = prepared_.find(key);
    if (it == prepared_.end()) return std::nullopt;
    std::string plain = std::move(it->second);
    prepared_.erase(it);
    return plain;
}

void AssetServer::prepare_page(std::string_view raw_path) {
    auto page = resolve(raw_path);
    if (!page) return;
    const std::string& html = page->second;
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string_view attribute : {" src=\"/", " href=\"/"}) {
        for (auto at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
            // Steps back by one so that the key starts at the slash, which is the last character
            // of the searched text and the first of every table key.
            const auto start = at + attribute.size() - 1;
            const auto end = html.find('"', start);
            if (end == std::string::npos) break;
            std::string key = html.substr(start, end - start);
            // Skips the page itself and files already collected, so nothing is decompressed twice
            // in this pass.
            if (key == page->first ||
                std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.first == key; }))
                continue;
            if (auto plain = table_.get(key)) files.emplace_back(std::move(key), std::move(*plain));
        }
    }
    // The page is moved only now, since html refers to its text throughout the scan.
    files.emplace_back(std::move(page->first), std::move(page->second));
    // Taken after all decompression, so a request running meanwhile waits only for the insertions.
    // emplace keeps an entry that is already there.
    std::lock_guard lock(prepared_mutex_);
    for (auto& [key, plain] : files) prepared_.emplace(std::move(key), std::move(plain));
}
AssetResponse AssetServer::respond(std::string_view raw_path) const {
    AssetResponse r;
    // Set before the lookup so that the failure answer carries it too.
    r.headers.emplace_back("Access-Control-Allow-Origin", origin_);
    auto found = resolve(raw_path);
    if (!found) {
        r.status = 500;
        r.content_type = "text/plain";
        r.body = "asset not found: " + percent_decode_path(raw_path);
        return r;
    }
    auto& [key, body] = *found;
    // The type follows the key that was found, not the requested path: a route answered by
    // "/index.html" is served as HTML.
    r.content_type = std::string(content_type_for(key));
    if (r.content_type == "text/html" || r.content_type == "text/javascript" || r.content_type == "text/css")
        r.content_type += ";charset=utf-8";
    if (ends_with(key, ".html") && policy_) {
        r.headers.emplace_back("Content-Security-Policy", served_policy(*policy_, table_.policy_hashes(key)).text());
    }
    r.body = std::move(body);
    return r;
}

}  // namespace quorvane::shell
