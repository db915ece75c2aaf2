/*
 * Writes a file under a random hidden name and renames it to its target once the bytes are synced
 * and the descriptor is closed. The steps on one object are construct, write, finish, place; place
 * calls finish itself, so an earlier finish is needed just to read the file before placing it.
 * Each hidden path stays in a process-wide set, guarded by a mutex, from before the file exists
 * until it is placed or dropped, and the exit clean-up unlinks what that set holds. The stale
 * sweep goes by name pattern and age instead, because the set dies with its process.
 */
#include "services/files/staged_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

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
        // High half first: the byte 0xA7 adds "a7", so eight bytes give sixteen characters.
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

constexpr std::string_view kPrefix = ".quorvane-";
constexpr std::string_view kSuffix = ".part";
// Must stay twice the byte count in random_suffix, or is_staged_file_name rejects the names the
// constructor makes.
constexpr std::size_t kRandomChars = 16;

struct LiveFiles {
    std::mutex mu;
    std::set<std::string> paths;
};

LiveFiles& live_files() {
    static LiveFiles* files = new LiveFiles;  // never destroyed: it is read while the process ends
    return *files;
}

void forget(const std::filesystem::path& path) {
    auto& live = live_files();
    std::lock_guard lock(live.mu);
    live.paths.erase(path.string());
}

}  // namespace

bool is_staged_file_name(std::string_view name) {
    if (name.size() != kPrefix.size() + kRandomChars + kSuffix.size()) return false;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    const std::string_view random = name.substr(kPrefix.size(), kRandomChars);
    return random.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void remove_live_staged_files() noexcept {
    auto& live = live_files();
    std::lock_guard lock(live.mu);
    for (const auto& path : live.paths) ::unlink(path.c_str());
    live.paths.clear();
}

std::size_t remove_stale_staged_files(const std::filesystem::path& folder, std::chrono::milliseconds older_than) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return 0;
    const auto now = std::filesystem::file_time_type::clock::now();
    std::size_t removed = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        if (!is_staged_file_name(entry.path().filename().string())) continue;
        std::error_code entry_ec;
        // A link or a folder of that name is no file of ours.
        if (entry.symlink_status(entry_ec).type() != std::filesystem::file_type::regular || entry_ec) continue;
        const auto written = entry.last_write_time(entry_ec);
        // A time stamp in the future gives a negative age, which counts as too young to remove.
        if (entry_ec || now - written < older_than) continue;
        if (std::filesystem::remove(entry.path(), entry_ec)) ++removed;
    }
    return removed;
}

StagedFile::StagedFile(const std::filesystem::path& folder) {
    // Hidden and without the target's extension, so a listing of documents never shows it while it grows.
    path_ = folder / (std::string(kPrefix) + random_suffix() + std::string(kSuffix));
    {
        // Registered before the open, so the file does not exist for a moment without the exit
        // clean-up knowing it.
        auto& live = live_files();
        std::lock_guard lock(live.mu);
        live.paths.insert(path_.string());
    }
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // Kept aside because forget() locks and frees memory, which may change errno.
        const int err = errno;
        forget(path_);
        throw_errno(err);
    }
}

StagedFile::~StagedFile() {
    if (fd_ >= 0) ::close(fd_);
    // After a rename the hidden name is no longer this object's, and place() has already forgotten
    // it.
    if (placed_) return;
    ::unlink(path_.c_str());
    forget(path_);
}

void StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw_errno(errno);
        }
        // A write may take fewer bytes than offered; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void StagedFile::finish() {
    if (fd_ < 0) return;
    if (::fsync(fd_) != 0) throw_errno(errno);
    const int fd = fd_;
    // Cleared before the close, so that a failed close is not repeated by the destructor on a
    // number that may already be reused.
    fd_ = -1;
    if (::close(fd) != 0) throw_errno(errno);
}

void StagedFile::place(const std::filesystem::path& target) {
    finish();
    // On failure placed_ stays false and the destructor removes the hidden file.
    if (::rename(path_.c_str(), target.c_str()) != 0) throw_errno(errno);
    placed_ = true;
    forget(path_);
}

}  // namespace quorvane
