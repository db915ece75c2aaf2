#pragma once

#include <filesystem>
#include <string>

namespace quorvane {

// The whole file as bytes. Throws AppError (Io) with the system's message when it cannot be opened or read
// (a missing file, a folder, no permission).
std::string read_file_bytes(const std::filesystem::path& path);

// The system's message for an errno value, as the user sees it after "IO error: ".
std::string system_message(int error_number);

}  // namespace quorvane
