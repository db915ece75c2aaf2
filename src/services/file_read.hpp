#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane {

// Why a path that names something other than a regular file (a FIFO, a device, a socket) is not read.
inline constexpr std::string_view kNotRegularFile = "Not a regular file";

// The whole file as bytes. Only a regular file is read: a FIFO would wait forever for a writer and a device
// such as /dev/zero never ends, so both are refused before the first byte. Throws AppError (Io) with the
// system's message when it cannot be opened or read (a missing file, a folder, no permission), and with
// kNotRegularFile for anything else that is not a regular file.
std::string read_file_bytes(const std::filesystem::path& path);

// Throws the same AppError (Io) as read_file_bytes when the path names something other than a regular file;
// for readers that open the file themselves. A path that cannot be examined passes: the reader says why.
void require_regular_file_if_present(const std::filesystem::path& path);

// The system's message for an errno value, as the user sees it after "IO error: ".
std::string system_message(int error_number);

}  // namespace quorvane
