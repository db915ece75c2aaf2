#pragma once

// Writing a whole file so that readers only ever see the old content or the new one: the bytes go to
// a temporary name in the same folder, are flushed to disk, and the file is then renamed into place.

#include <filesystem>
#include <string_view>

namespace quorvane {

// Creates or replaces `path` with `content`. The folder must exist. Throws AppError (Io, the system's
// message) on any failure, and then leaves neither a temporary file nor a changed `path` behind.
void write_file_atomically(const std::filesystem::path& path, std::string_view content);

}  // namespace quorvane
