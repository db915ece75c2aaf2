#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::shell {

// The folders the scope's variables stand for.
struct BaseDirs {
    std::filesystem::path app_data;  // $APPDATA: the data folder joined with the application identifier
    std::optional<std::filesystem::path> document, desktop, download;
};

// A Documents, Desktop or Downloads folder that the user-dirs configuration points at the home folder itself,
// or at a folder that holds the core's data folder, would put the database within the page's reach: such a
// folder is left out of the scope.
BaseDirs without_unsafe_user_folders(BaseDirs dirs, const std::filesystem::path& home,
                                     const std::filesystem::path& core_data_dir);

// The file-system facility's scope: the compiled allow and deny patterns and the files the dialogs added.
// Patterns are "$VAR" (the folder itself) or "$VAR/**" (everything beneath it); a variable without a
// folder drops its entries. Thread-safe.
class FsScope {
public:
    FsScope(const std::vector<std::string>& allow, const std::vector<std::string>& deny, const BaseDirs& dirs);

    bool is_allowed(const std::filesystem::path& path) const;
    // Throws ShellError "forbidden path: <path>" unless allowed.
    void check(const std::filesystem::path& path) const;
    // The open and save dialogs admit the file the user chose, until the program exits.
    void allow_file(const std::filesystem::path& path);

private:
    struct Entry {
        std::filesystem::path dir;
        bool recursive = false;
        bool matches(const std::filesystem::path& p) const;
    };
    static std::vector<Entry> compile(const std::vector<std::string>& patterns, const BaseDirs& dirs);

    std::vector<Entry> allow_;
    std::vector<Entry> deny_;
    mutable std::mutex mu_;
    std::vector<std::filesystem::path> added_;
};

// The refusal text of a path outside the scope.
std::string forbidden_path_text(std::string_view path);

// A path as the scope compares it: absolute, symbolic links of its existing part resolved, "." and ".."
// removed. None for a relative path.
std::optional<std::filesystem::path> scope_form(const std::filesystem::path& path);

// Writes a whole file inside the scope: to a temporary name in the same folder, then renamed into place,
// so that a failed write never leaves half a document. Throws ShellError.
void write_whole_file(const FsScope& scope, const std::filesystem::path& path, std::string_view bytes);

}  // namespace quorvane::shell
