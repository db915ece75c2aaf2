#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shell/security_policy.hpp"

namespace quorvane::shell {

// One embedded file: its key is the path with a leading "/", its bytes are Brotli-compressed.
struct AssetEntry {
    std::string_view key;
    std::string_view compressed;
    std::size_t plain_size = 0;
};

// The inline-script hashes of one HTML page.
struct PageHashes {
    std::string_view key;
    std::vector<std::string_view> hashes;
};

// The interface as the build embedded it, with the policy hashes computed at build time: one
// "'sha256-...'" source per script file, and per page the hashes of its inline scripts.
struct AssetTable {
    std::vector<AssetEntry> entries;
    std::vector<std::string_view> script_hashes;
    std::vector<PageHashes> page_hashes;

    const AssetEntry* find(std::string_view key) const;
    // The plain bytes of an entry; none when the key is missing or the entry does not decompress.
    std::optional<std::string> get(std::string_view key) const;
    // The script hashes a page's policy gains: the global list, then the page's own.
    std::vector<std::string_view> policy_hashes(std::string_view html_key) const;
};

// Decompresses a Brotli stream that must give exactly plain_size bytes; none for a corrupt stream.
std::optional<std::string> brotli_decode(std::string_view compressed, std::size_t plain_size);

// The request path as a key would spell it: percent-decoded, invalid UTF-8 replaced by U+FFFD.
std::string percent_decode_path(std::string_view raw);

// The content type served for a key, by its extension.
std::string_view content_type_for(std::string_view key);

struct AssetResponse {
    int status = 200;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// Answers the web view's requests for the page's origin from the embedded table. Every path that names
// no file is answered with "index.html", so the interface's routes survive a reload.
class AssetServer {
public:
    // origin: the page's origin (for Access-Control-Allow-Origin); policy: the configured policy, if any.
    AssetServer(const AssetTable& table, std::optional<ContentSecurityPolicy> policy, std::string origin);

    // raw_path: the request's path without query, still percent-encoded.
    AssetResponse respond(std::string_view raw_path) const;

    // The key a request path resolves to, and its plain bytes; none when even "index.html" is missing.
    std::optional<std::pair<std::string, std::string>> resolve(std::string_view raw_path) const;

    // Decompresses the page a path resolves to and the files it names by absolute path (scripts, stylesheets,
    // pictures) ahead of their requests: the shell runs it on another thread while the web view's processes start,
    // so that the window's first load waits for no decompression. Each prepared file answers one request; later
    // requests decompress again. Safe to run beside respond().
    void prepare_page(std::string_view raw_path);

private:
    std::optional<std::string> take_prepared(const std::string& key) const;

    const AssetTable& table_;
    std::optional<ContentSecurityPolicy> policy_;
    std::string origin_;
    mutable std::mutex prepared_mutex_;
    mutable std::unordered_map<std::string, std::string> prepared_;
};

}  // namespace quorvane::shell
