#pragma once

// A file written piece by piece that appears under its name only once it is whole: the bytes go to a hidden
// name of its own in the target's folder, and place() renames it into position. Dropped unplaced (a failed
// download, a refused archive), it is removed, so no half-written or refused file is ever left behind.
// A process that ends without unwinding (the window closed during a download) removes its own with
// remove_live_staged_files(); one that crashed leaves them to remove_stale_staged_files() at a later start.

#include <chrono>
#include <filesystem>
#include <string_view>

namespace quorvane {

class StagedFile {
public:
    // Creates the hidden file in `folder`, which must exist. Throws AppError (Io).
    explicit StagedFile(const std::filesystem::path& folder);
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Throws AppError (Io).
    void write(std::string_view bytes);
    // Flushes the bytes to disk and closes the file; it can be read through path() from then on.
    void finish();
    // Renames the finished file to `target` (in the same file system), replacing any file of that name.
    void place(const std::filesystem::path& target);

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool placed_ = false;
};

// Removes the hidden files of every StagedFile of this process not yet placed or dropped. For a process about to end
// with work still running on other threads.
void remove_live_staged_files() noexcept;

// Removes from `folder` (not its sub-folders) the hidden files a StagedFile names, and only those, last written longer
// ago than `older_than`: a younger one may still grow in another process on the same data folder. Returns how many;
// a missing folder or a file that cannot be removed is no failure.
std::size_t remove_stale_staged_files(const std::filesystem::path& folder, std::chrono::milliseconds older_than);

// True for a name a StagedFile gives.
bool is_staged_file_name(std::string_view name);

}  // namespace quorvane
