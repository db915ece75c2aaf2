#pragma once

// Extraction of the tax authority's response archives. An archive comes from outside, so every entry
// is checked before anything is written, and whatever an entry says, nothing lands outside the folder:
// - names are split on both "/" and "\"; absolute names (a leading separator, a drive letter, a UNC or
//   device prefix), names with a NUL, and names whose ".." would climb above the folder are skipped;
// - folder entries, links and other special entries are skipped: only regular files are written, and
//   no link is ever created;
// - signature files (a name holding "semnatura", any letter case) are skipped;
// - at most kMaxZipEntries entries are looked at; an entry is written only when it fits within
//   kMaxZipEntryBytes and within what is left of kMaxZipTotalBytes, judged both by the size it declares
//   and by the bytes it really inflates to;
// - every file is written under a temporary name and renamed into place.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvane {

inline constexpr std::size_t kMaxZipEntries = 1000;
inline constexpr std::size_t kMaxZipEntryBytes = 64ull * 1024 * 1024;
inline constexpr std::size_t kMaxZipTotalBytes = 256ull * 1024 * 1024;

struct ExtractedFiles {
    std::optional<std::string> xml_path;  // the last ".xml" entry written (any letter case)
    std::optional<std::string> pdf_path;  // the last ".pdf" entry written
};

// Throws AppError: Io when the archive cannot be opened, a folder cannot be made, an entry cannot be
// inflated or its file cannot be written; Zip when the central directory cannot be read or an entry
// cannot be opened (encrypted, unknown method). Files written before a failure stay.
ExtractedFiles extract_zip_to_folder(const std::filesystem::path& archive, const std::filesystem::path& folder);

}  // namespace quorvane
