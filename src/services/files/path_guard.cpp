#include "services/files/path_guard.hpp"

#include <system_error>

#include "core/app_error.hpp"
#include "db/database.hpp"
#include "services/files/file_read.hpp"

namespace quorvane {

namespace {

bool lies_within(const std::filesystem::path& path, const std::filesystem::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        // A trailing separator of the base reads as an empty last component: nothing more to match.
        if (b->empty() && std::next(b) == base.end()) return true;
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path resolve_path_in_app_dir(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path base = app_dir();
    std::error_code ec;
    fs::create_directories(base, ec);  // a failure only leaves the base unresolved below
    fs::path canonical_base = fs::canonical(base, ec);
    if (ec) canonical_base = base;

    fs::path resolved = fs::canonical(fs::path(path), ec);
    if (ec) throw AppError::custom(std::string(kInvalidPathPrefix) + system_message(ec.value()));
    if (!lies_within(resolved, canonical_base)) throw AppError::custom(std::string(kPathOutsideAppDir));
    return resolved;
}

}  // namespace quorvane
