/*
 * Decides which paths may be accessed and writes files within those limits. Patterns are compiled
 * once into folder entries, and both they and each queried path go through scope_form(), so that
 * comparisons work on one spelling. is_allowed() asks the deny entries first, then the allow
 * entries, then the files added at run time. Only that last list changes after construction, so it
 * alone is guarded by the mutex.
 */
#include "shell/fs_scope.hpp"

#include <fstream>

#include "core/crypto.hpp"
#include "shell/shell_error.hpp"

namespace quorvane::shell {

namespace fs = std::filesystem;

// Relative and empty paths have no form, and callers treat that as no match.
std::optional<fs::path> scope_form(const fs::path& path) {
    if (path.empty() || !path.is_absolute()) return std::nullopt;
    std::error_code ec;
    fs::path p = fs::weakly_canonical(path, ec);
    if (ec) p = path.lexically_normal();
    // weakly_canonical keeps a trailing separator of the input; the scope compares folders without one.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
    return p;
}

namespace {

// Compares whole components, so "/a/bc" is not within "/a/b" although the text starts the same. A
// path counts as within itself.
bool is_within(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

}  // namespace

BaseDirs without_unsafe_user_folders(BaseDirs dirs, const fs::path& home, const fs::path& core_data_dir) {
    auto h = scope_form(home);
    auto data = scope_form(core_data_dir);
    for (auto* folder : {&dirs.document, &dirs.desktop, &dirs.download}) {
        if (!*folder) continue;
        auto f = scope_form(**folder);
        // Drops a folder that is the home folder itself or that holds the core data, because a
        // recursive pattern on it would open everything beneath. For example, a desktop set to
        // "/home/u" goes when home is "/home/u".
        if (!f || (h && *f == *h) || (data && is_within(*data, *f))) folder->reset();
    }
    return dirs;
}

// A plain pattern matches the folder path alone, a recursive one only what lies below it. Covering
// both takes two patterns.
bool FsScope::Entry::matches(const fs::path& p) const {
    if (!recursive) return p == dir;
    return p != dir && is_within(p, dir);
}

std::vector<FsScope::Entry> FsScope::compile(const std::vector<std::string>& patterns, const BaseDirs& dirs) {
    std::vector<Entry> out;
    for (const auto& pattern : patterns) {
        std::string_view rest = pattern;
        bool recursive = false;
        if (rest.size() >= 3 && rest.substr(rest.size() - 3) == "/**") {
            recursive = true;
            rest.remove_suffix(3);
        }
        std::optional<fs::path> base;
        if (rest == "$APPDATA")
            base = dirs.app_data;
        else if (rest == "$DOCUMENT")
            base = dirs.document;
        else if (rest == "$DESKTOP")
            base = dirs.desktop;
        else if (rest == "$DOWNLOAD")
            base = dirs.download;
        else if (!rest.empty() && rest.front() != '$')
            base = fs::path(std::string(rest));
        else
            throw std::runtime_error("unknown scope variable in " + pattern);
        // A variable whose folder is unset adds no entry and is no error.
        if (!base) continue;
        auto form = scope_form(*base);
        if (!form) continue;
        out.push_back(Entry{*form, recursive});
    }
    return out;
}

FsScope::FsScope(const std::vector<std::string>& allow, const std::vector<std::string>& deny, const BaseDirs& dirs)
    : allow_(compile(allow, dirs)), deny_(compile(deny, dirs)) {}

bool FsScope::is_allowed(const fs::path& path) const {
    auto p = scope_form(path);
    if (!p) return false;
    for (const auto& e : deny_)
        if (e.matches(*p)) return false;
    for (const auto& e : allow_)
        if (e.matches(*p)) return true;
    // Reached only when no deny entry matched, so a file added by allow_file() cannot override a
    // denial.
    std::lock_guard lk(mu_);
    for (const auto& a : added_)
        if (a == *p) return true;
    return false;
}

void FsScope::check(const fs::path& path) const {
    if (!is_allowed(path)) throw ShellError(forbidden_path_text(path.string()));
}

void FsScope::allow_file(const fs::path& path) {
    auto p = scope_form(path);
    if (!p) return;
    std::lock_guard lk(mu_);
    added_.push_back(*p);
}

std::string forbidden_path_text(std::string_view path) { return "forbidden path: " + std::string(path); }

void write_whole_file(const FsScope& scope, const fs::path& path, std::string_view bytes) {
    scope.check(path);
    unsigned char random[6];
    secure_random(random, sizeof random);
    std::string suffix = ".";
    // Each byte gives one hex digit from its low four bits, so 3F adds "f". A target "a.pdf" gets
    // a temporary name such as "a.pdf.3fa09c.part" in the same folder, which keeps the rename
    // within one file system.
    for (unsigned char c : random) suffix += "0123456789abcdef"[c & 15];
    fs::path tmp = path;
    tmp += suffix + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw ShellError("failed to write " + path.string() + ": cannot create the file");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes out buffered bytes so that a full disk shows up here, before the target is
        // replaced.
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            fs::remove(tmp, ignored);
            throw ShellError("failed to write " + path.string() + ": the write failed");
        }
    }
    std::error_code ec;
    // The block above has closed the stream by now. Until this step succeeds, an existing target
    // keeps its old content.
    fs::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(tmp, ignored);
        throw ShellError("failed to write " + path.string() + ": " + ec.message());
    }
}

}  // namespace quorvane::shell
