/*
 * Assembles a ZIP archive in memory as a string. One pass over the entries appends each local
 * header and its content to the output while the matching directory record collects in a second
 * string; that directory and the end record follow once the pass is over. A content is either
 * stored as given or made by zlib from a run of zeros, and its checksum is taken before
 * compression. Sizes, flags and modes come from the entry unchecked, so headers can contradict the
 * content.
 */
#include "fakes/zip_builder.hpp"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace quorvane::test {

namespace {

// Hides zlib's function of the same name inside this namespace, which is why deflate_zeros writes
// ::crc32 to reach the library. The table is built on the first call and reused afterwards.
std::uint32_t crc32(const std::string& data) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, as ZIP is little-endian: 0x04034b50 comes out as the bytes 50 4B 03 04.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// `count` zero bytes as a raw deflate stream, made piece by piece, with their CRC.
std::pair<std::string, std::uint32_t> deflate_zeros(std::uint64_t count) {
    z_stream z{};
    // The negative window size asks for raw deflate with no zlib header or trailer, the form ZIP
    // method 8 expects.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    const std::string zeros(1 << 20, '\0');
    std::string out;
    std::array<char, 1 << 16> buffer;
    uLong crc = ::crc32(0L, Z_NULL, 0);
    std::uint64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        const auto n = static_cast<uInt>(std::min<std::uint64_t>(zeros.size(), left));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(zeros.data()), n);
        left -= n;
        // Z_FINISH goes with the last block. For 2.5 MiB the rounds feed 1, 1 and 0.5 MiB, and the
        // third one ends the stream.
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        z.avail_in = n;
        // A completely filled buffer may mean that more output is pending, so deflate runs again
        // until it leaves room.
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&z);
    return {out, static_cast<std::uint32_t>(crc)};
}

}  // namespace

std::string build_zip(const std::vector<ZipEntry>& entries) {
    std::string out, central;
    for (const auto& e : entries) {
        // Taken before the local header is written, because the directory record must point at
        // that header's first byte.
        const auto offset = static_cast<std::uint32_t>(out.size());
        const bool deflated = e.deflated_zeros > 0;
        const auto [packed, zeros_crc] = deflated ? deflate_zeros(e.deflated_zeros) : std::pair{e.data, 0u};
        const std::uint32_t crc = deflated ? zeros_crc : crc32(e.data);
        const auto size = static_cast<std::uint32_t>(packed.size());
        // Goes into both headers, so they agree with each other even when the figure is false; the
        // compressed size above stays the real one.
        const std::uint32_t declared =
            e.declared_size.value_or(deflated ? static_cast<std::uint32_t>(e.deflated_zeros) : size);
        const std::uint32_t method = deflated ? 8u : 0u;
        const std::uint32_t flags = (e.encrypted ? 0x1u : 0u) | 0x800u;  // UTF-8 names
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);  // 1980-01-01
        put32(out, crc);
        put32(out, size);
        put32(out, declared);
        put16(out, static_cast<std::uint32_t>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += packed;

        put32(central, 0x02014b50);
        put16(central, e.unix_mode ? (3u << 8) | 20u : 20u);  // made by: Unix or DOS
        put16(central, 20);
        put16(central, flags);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, size);
        put32(central, declared);
        put16(central, static_cast<std::uint32_t>(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        // The mode sits in the upper 16 bits: a link with mode 0120777 (0xA1FF) gives 0xA1FF0000.
        put32(central, e.unix_mode ? (*e.unix_mode << 16) : 0);
        put32(central, offset);
        central += e.name;
    }
    const auto central_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    // With no entries this 22-byte end record is the whole archive.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);
    return out;
}

std::string response_zip(const std::string& id, const std::string& xml) {
    return build_zip({{id + ".xml", xml, {}, {}, false},
                      {"semnatura_" + id + ".xml", "<Signature>fake</Signature>", {}, {}, false}});
}

}  // namespace quorvane::test
