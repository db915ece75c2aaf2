#include "shell/fs_scope.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/config.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/facilities.hpp"
#include "shell/ipc_envelope.hpp"
#include "shell/shell_error.hpp"
#include "support/test_db.hpp"

namespace quorvane::shell {
namespace {

namespace fs = std::filesystem;

// A home with the usual folders; the data folder is home/.config, the core's folder home/.config/quorvane.
struct Home {
    // Must stay the first member: members are initialised in the order they are declared, and each
    // path below is derived from one above it.
    test::TempDir tmp;
    fs::path home = tmp.path() / "home";
    fs::path data = home / ".config";
    fs::path shell_dir = data / "ro.brindavel.quorvane";
    fs::path core_dir = data / "quorvane";
    fs::path docs = home / "Documents";
    fs::path desktop = home / "Desktop";
    fs::path downloads = home / "Downloads";
    Home() {
        // The shell's folder and the core's folder are siblings, so a single ".." leads from the
        // allowed one to the forbidden one.
        for (const auto& d : {shell_dir, core_dir, docs, desktop, downloads}) fs::create_directories(d);
    }
    BaseDirs dirs() const { return BaseDirs{shell_dir, docs, desktop, downloads}; }
    // The configuration is built once for all tests; the patterns are the real ones, so a change
    // to the built-in permissions shows up here.
    std::vector<std::string> patterns() const {
        static const ShellConfig config = generate_context(embedded_assets());
        return config.permissions.scope_allow("fs");
    }
};

// Binary mode keeps the bytes exact for the comparison. A file that cannot be opened reads as an
// empty string.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Paths are judged without the files having to exist. The ".." rows begin with an allowed folder,
// so they are refused only if the path is normalised before it is matched: shell_dir/../quorvane
// becomes core_dir.
TEST(FsScopeTest, ScopeRule) {
    Home h;
    FsScope scope(h.patterns(), {}, h.dirs());
    struct Case {
        fs::path path;
        bool allowed;
    } cases[] = {
        {h.shell_dir, true},                  // the shell's folder itself
        {h.shell_dir / "a" / "b.txt", true},  // and everything beneath it
        {h.docs / "factura.pdf", true},
        {h.docs / "sub" / "dir" / "x.xlsx", true},
        {h.desktop / "x.pdf", true},
        {h.downloads / "x.zip", true},
        {h.docs, false},                      // "$DOCUMENT/**" admits what is beneath, not the folder
        {h.core_dir / "quorvane.db", false},  // the core's data folder is out of reach
        {h.core_dir, false},
        {h.shell_dir / ".." / "quorvane" / "quorvane.db", false},  // no escape through ".."
        {h.docs / ".." / ".bashrc", false},
        {h.home / "other.txt", false},
        {"relative/x.pdf", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(scope.is_allowed(c.path), c.allowed) << c.path;
}

TEST(FsScopeTest, SymbolicLinksAreFollowed) {
    Home h;
    // By its text the path lies under Documents and would match; only its target lies in the
    // core's folder. The database file itself doesn't exist, so links must be resolved even when
    // the last part of a path is missing.
    fs::create_directory_symlink(h.core_dir, h.docs / "link");
    FsScope scope(h.patterns(), {}, h.dirs());
    EXPECT_FALSE(scope.is_allowed(h.docs / "link" / "quorvane.db"));
}

TEST(FsScopeTest, DialogsWidenTheScopeByExactlyTheChosenFile) {
    Home h;
    FsScope scope(h.patterns(), {}, h.dirs());
    fs::path elsewhere = h.tmp.path() / "usb" / "document.pdf";
    fs::create_directories(elsewhere.parent_path());
    EXPECT_FALSE(scope.is_allowed(elsewhere));
    // Adds this one path; the file beside it and the folder that holds it stay refused.
    scope.allow_file(elsewhere);
    EXPECT_TRUE(scope.is_allowed(elsewhere));
    EXPECT_FALSE(scope.is_allowed(h.tmp.path() / "usb" / "beside.pdf"));
    EXPECT_FALSE(scope.is_allowed(elsewhere.parent_path()));
    // check is the throwing form of is_allowed and names the refused path in its message.
    try {
        scope.check(h.tmp.path() / "usb" / "beside.pdf");
        FAIL() << "no refusal";
    } catch (const ShellError& e) {
        EXPECT_EQ(std::string(e.what()), "forbidden path: " + (h.tmp.path() / "usb" / "beside.pdf").string());
    }
}

TEST(FsScopeTest, UserFoldersThatWouldReachTheDatabaseAreLeftOut) {
    Home h;
    // user-dirs pointing Documents at the home folder itself, Desktop at the data folder's parent.
    BaseDirs dirs{h.shell_dir, h.home, h.data, h.downloads};
    dirs = without_unsafe_user_folders(dirs, h.home, h.core_dir);
    EXPECT_FALSE(dirs.document.has_value());
    EXPECT_FALSE(dirs.desktop.has_value());
    EXPECT_EQ(dirs.download, h.downloads);
    FsScope scope(h.patterns(), {}, dirs);
    EXPECT_FALSE(scope.is_allowed(h.core_dir / "quorvane.db"));
    EXPECT_FALSE(scope.is_allowed(h.home / "notes.txt"));
    EXPECT_TRUE(scope.is_allowed(h.downloads / "x.pdf"));
    // An unset folder simply drops its entry.
    FsScope partial(h.patterns(), {}, BaseDirs{h.shell_dir, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(partial.is_allowed(h.docs / "x.pdf"));
    EXPECT_TRUE(partial.is_allowed(h.shell_dir / "x"));
}

TEST(FsScopeTest, DenyEntriesWin) {
    Home h;
    // The same pattern is in both lists for Documents, and the refusal wins; the other folders are
    // not affected.
    FsScope scope(h.patterns(), {"$DOCUMENT/**"}, h.dirs());
    EXPECT_FALSE(scope.is_allowed(h.docs / "x.pdf"));
    EXPECT_TRUE(scope.is_allowed(h.desktop / "x.pdf"));
}

TEST(FsScopeTest, WriteFileFacility) {
    Home h;
    FsScope scope(h.patterns(), {}, h.dirs());
    auto handler = write_file_handler(scope);
    std::vector<std::pair<bool, nlohmann::json>> answers;
    // A handler may report failure through the reply or by throwing. Both end up as a false entry
    // in answers, so the checks below needn't tell them apart.
    auto call = [&](const fs::path& path, std::string_view bytes) {
        try {
            handler({{"path", path.string()}, {"data", base64_encode(bytes)}},
                    [&](bool ok, nlohmann::json v) { answers.emplace_back(ok, v); });
        } catch (const std::exception& e) {
            answers.emplace_back(false, e.what());
        }
    };
    // The explicit length is needed because of the zero byte: built from the bare literal, the
    // string would stop after "%PDF-1.7". The count of 18 takes in the literal's own closing zero.
    std::string pdf("%PDF-1.7\0\xff binary", 18);
    call(h.docs / "out.pdf", pdf);
    EXPECT_EQ(answers.back().first, true);
    EXPECT_EQ(read_file(h.docs / "out.pdf"), pdf);
    call(h.docs / "out.pdf", "replaced");  // an existing file is replaced whole
    EXPECT_EQ(read_file(h.docs / "out.pdf"), "replaced");

    call(h.core_dir / "quorvane.db", "x");
    EXPECT_EQ(answers.back(),
              std::make_pair(false, nlohmann::json("forbidden path: " + (h.core_dir / "quorvane.db").string())));
    // The refusal has to come before the file is opened, or an empty database file would be left
    // here.
    EXPECT_FALSE(fs::exists(h.core_dir / "quorvane.db"));

    call(h.docs / "missing-folder" / "x.pdf", "x");  // a failed write leaves nothing behind
    EXPECT_FALSE(answers.back().first);
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(h.docs)) ++entries;
    // Only out.pdf may remain: no temporary file from the replacing writes, and no folder created
    // for the failed one.
    EXPECT_EQ(entries, 1);
}

}  // namespace
}  // namespace quorvane::shell
