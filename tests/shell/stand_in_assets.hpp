#pragma once

// A small stand-in for the built interface: files compressed with Brotli the way the build embeds them.

#include <brotli/encode.h>

#include <list>
#include <string>
#include <utility>
#include <vector>

#include "shell/assets.hpp"

namespace quorvane::test {

inline std::string brotli_encode(const std::string& plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                          reinterpret_cast<const uint8_t*>(plain.data()), &size,
                          reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

// Owns the bytes the table's views point at.
struct StandInAssets {
    std::list<std::string> storage;
    shell::AssetTable table;

    void add(const std::string& key, const std::string& plain) {
        const std::string& k = storage.emplace_back(key);
        const std::string& c = storage.emplace_back(brotli_encode(plain));
        table.entries.push_back({k, c, plain.size()});
    }
    // An entry whose bytes are not a Brotli stream of the stated size.
    void add_corrupt(const std::string& key, std::size_t plain_size) {
        const std::string& k = storage.emplace_back(key);
        const std::string& c = storage.emplace_back("\x1b\x03not brotli at all");
        table.entries.push_back({k, c, plain_size});
    }
    void add_script_hash(const std::string& hash) { table.script_hashes.push_back(storage.emplace_back(hash)); }
};

}  // namespace quorvane::test
