#include "services/files/atomic_write.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/app_error.hpp"
#include "core/crypto.hpp"

namespace quorvane {

namespace {

[[noreturn]] void throw_errno(int err) {
    std::error_code ec(err, std::generic_category());
    throw AppError::io(ec.message() + " (os error " + std::to_string(err) + ")");
}

// A name of its own per call, hidden and not ending in the target's extension, so that a folder
// listing of documents never picks up a file that is still being written.
std::filesystem::path temporary_sibling(const std::filesystem::path& path) {
    unsigned char r[8];
    secure_random(r, sizeof r);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix;
    for (unsigned char b : r) {
        suffix += kHex[b >> 4];
        suffix += kHex[b & 0xF];
    }
    return path.parent_path() / (".quorvane-" + suffix + ".tmp");
}

class TempFile {
public:
    explicit TempFile(std::filesystem::path path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd_ < 0) throw_errno(errno);
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write_all(std::string_view content) {
        while (!content.empty()) {
            ssize_t n = ::write(fd_, content.data(), content.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                throw_errno(errno);
            }
            content.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    void sync_and_close() {
        if (::fsync(fd_) != 0) throw_errno(errno);
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) throw_errno(errno);
    }
    void rename_to(const std::filesystem::path& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) throw_errno(errno);
        kept_ = true;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

}  // namespace

void write_file_atomically(const std::filesystem::path& path, std::string_view content) {
    // The system would cut the name at the NUL and write a file other than the one the caller names.
    if (path.native().find('\0') != std::string::npos) {
        throw AppError::io("file name contained an unexpected NUL byte");
    }
    TempFile tmp(temporary_sibling(path));
    tmp.write_all(content);
    tmp.sync_and_close();
    tmp.rename_to(path);
}

}  // namespace quorvane
