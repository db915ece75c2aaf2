#include "services/files/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "core/app_error.hpp"
#include "core/crypto.hpp"
#include "services/files/file_read.hpp"

namespace quorvane {

namespace {

[[noreturn]] void throw_errno(int err) { throw AppError::io(system_message(err)); }

std::string random_suffix() {
    unsigned char r[8];
    secure_random(r, sizeof r);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : r) {
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

}  // namespace

StagedFile::StagedFile(const std::filesystem::path& folder) {
    // Hidden and without the target's extension, so a listing of documents never shows it while it grows.
    path_ = folder / (".quorvane-" + random_suffix() + ".part");
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) throw_errno(errno);
}

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlink(path_.c_str());
}

void StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void StagedFile::finish() {
    if (fd_ < 0) return;
    if (::fsync(fd_) != 0) throw_errno(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) throw_errno(errno);
}

void StagedFile::place(const std::filesystem::path& target) {
    finish();
    if (::rename(path_.c_str(), target.c_str()) != 0) throw_errno(errno);
    placed_ = true;
}

}  // namespace quorvane
