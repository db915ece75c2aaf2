#include "services/file_read.hpp"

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

std::string read_file_bytes(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO that has no writer would otherwise wait here, before the kind can be checked.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw AppError::io(system_message(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int err = errno;
        ::close(fd);
        throw AppError::io(system_message(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse_kind(st.st_mode);
    }
    std::string bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            throw AppError::io(system_message(err));
        }
        if (n == 0) break;
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

void require_regular_file_if_present(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return;
    if (!S_ISREG(st.st_mode)) refuse_kind(st.st_mode);
}

}  // namespace quorvane
