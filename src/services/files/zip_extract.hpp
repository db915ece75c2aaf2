#pragma once

// Extraction of the tax authority's response archives. An archive comes from outside, so every entry
// is checked before anything is written, and whatever an entry says, nothing lands outside the folder:
// - names are split on both "/" and "\"; absolute names (a leading separator, a drive letter, a UNC or
//   device prefix), names with a NUL, and names whose ".." would climb above the folder are skipped;
// - folder entries, links and other special entries are skipped: only regular files are written, and
//   no link is ever created;
// - signature files (a name holding "semnatura", any letter case) are skipped;
// - an archive belongs to one message: an entry named after the message (directly in the archive, its
//   name before the extension one of the owner's names) keeps its name in the folder; any other entry is
//   kept apart in the owner's sub-folder, so one message's archive never writes over another's files;
// - at most kMaxZipEntries entries are looked at; an entry larger than kMaxZipEntryBytes, or entries
//   together larger than kMaxZipTotalBytes, judged both by the size declared and by the bytes really
//   inflated, refuse the whole archive;
// - entries are inflated to hidden files first and put in place only when the whole archive has been
//   read: a refused or broken archive leaves no file behind.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

inline constexpr std::size_t kMaxZipEntries = 1000;
inline constexpr std::size_t kMaxZipEntryBytes = 64ull * 1024 * 1024;
inline constexpr std::size_t kMaxZipTotalBytes = 256ull * 1024 * 1024;

struct ExtractedFiles {
    std::optional<std::string> xml_path;  // the last ".xml" entry written (any letter case)
    std::optional<std::string> pdf_path;  // the last ".pdf" entry written
};

// The message an archive belongs to.
struct ArchiveOwner {
    std::vector<std::string> names;  // its download id and upload index: the names its own entries carry
    std::string apart;               // the sub-folder (a plain file name) for entries named otherwise
};

// The beginning of the refusal of an archive over the limits.
inline constexpr std::string_view kArchiveRefused = "Arhiva primită de la ANAF nu poate fi despachetată: ";

// Throws AppError: Custom (kArchiveRefused...) for an archive over the limits; Io when the archive
// cannot be opened, a folder cannot be made, an entry cannot be inflated or its file cannot be written;
// Zip when the central directory cannot be read or an entry cannot be opened (encrypted, unknown
// method). After a failure no file of the archive is in the folder.
ExtractedFiles extract_zip_to_folder(const std::filesystem::path& archive, const std::filesystem::path& folder,
                                     const ArchiveOwner& owner);

}  // namespace quorvane
