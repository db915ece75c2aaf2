#pragma once

// Writes ZIP archives byte by byte for the fakes and the tests, so that an archive can say anything a
// hostile or damaged one might: any entry name, a declared size that is not the real one, Unix file
// types (links, folders), the encryption flag. Entries are stored (no compression), except runs of zeros
// deflated for archive bombs.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::test {

struct ZipEntry {
    std::string name;
    std::string data;
    // The uncompressed size written in the headers, when it is to differ from the data's.
    std::optional<std::uint32_t> declared_size;
    // Unix mode bits (type and permissions) in the external attributes; none: a plain DOS entry.
    std::optional<std::uint32_t> unix_mode;
    bool encrypted = false;  // sets the encryption flag (the data stays as it is)
    // When set, the entry is this many zero bytes, deflated (`data` is not used): an archive small on the
    // wire that inflates to far more than it declares.
    std::uint64_t deflated_zeros = 0;
};

std::string build_zip(const std::vector<ZipEntry>& entries);

// The tax authority's response archive: "<id>.xml" with the document and "semnatura_<id>.xml".
std::string response_zip(const std::string& id, const std::string& xml);

}  // namespace quorvane::test
