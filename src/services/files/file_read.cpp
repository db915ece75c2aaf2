#include "services/files/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "core/app_error.hpp"

namespace quorvane {

namespace {

// A folder keeps the system's own message; every other kind that is not a regular file gets ours.
[[noreturn]] void refuse_kind(mode_t mode) {
    if (S_ISDIR(mode)) throw AppError::io(system_message(EISDIR));
    throw AppError::io(std::string(kNotRegularFile));
}

}  // namespace

std::string system_message(int error_number) {
    return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

FileHandle open_regular_file(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO that has no writer would otherwise wait here, before the kind can be checked.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.get() < 0) throw AppError::io(system_message(errno));
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw AppError::io(system_message(errno));
    if (!S_ISREG(st.st_mode)) refuse_kind(st.st_mode);
    return file;
}

std::string read_file_bytes(const std::filesystem::path& path) {
    FileHandle file = open_regular_file(path);
    std::string bytes;
    struct stat st {};
    if (::fstat(file.get(), &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(file.get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw AppError::io(system_message(errno));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return bytes;
}

}  // namespace quorvane
