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

// A file descriptor of ours, closed with the object unless released.
class FileHandle {
public:
    explicit FileHandle(int fd = -1) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Opens a file for reading and checks what was opened: only a regular file is kept. The open does not wait (a
// FIFO without a writer would hold it forever) and the kind is judged on the open file, never on the path before
// opening it, which could be swapped for a FIFO or a device in between. Throws the same AppError (Io) as
// read_file_bytes. For readers that take a descriptor, or a path to it (/proc/self/fd/N).
FileHandle open_regular_file(const std::filesystem::path& path);

// The system's message for an errno value, as the user sees it after "IO error: ".
std::string system_message(int error_number);

}  // namespace quorvane
