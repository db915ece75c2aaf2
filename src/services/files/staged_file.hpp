#pragma once

// A file written piece by piece that appears under its name only once it is whole: the bytes go to a hidden
// name of its own in the target's folder, and place() renames it into position. Dropped unplaced (a failed
// download, a refused archive), it is removed, so no half-written or refused file is ever left behind.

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

}  // namespace quorvane
