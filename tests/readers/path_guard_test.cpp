/*
 * Runs resolve_path_in_app_dir against real files and links in a temporary folder. The fixture
 * points APPDATA at that folder, so its subfolder "quorvane" becomes the application folder.
 * Accepted paths are compared with their canonical form, while refused ones go through a helper
 * that turns the thrown AppError into its text. The last two tests set up their own environment,
 * to cover a base that is relative and one that cannot exist.
 */
#include "services/files/path_guard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// An accepted path yields "(accepted)", so a wrong acceptance shows up as a text mismatch. The
// check of the kind is non-fatal, so the text is still returned and compared.
std::string refusal(const std::string& path) {
    try {
        resolve_path_in_app_dir(path);
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Custom);
        return e.display();
    }
    return "(accepted)";
}

class PathGuard : public ::testing::Test {
protected:
    // The order of these members matters: the two below are initialised from data.path(), and
    // destruction in reverse restores APPDATA before the folder object goes.
    test::TempDir data;
    test::EnvOverride appdata{"APPDATA", data.path().string()};
    fs::path app = data.path() / "quorvane";

    void SetUp() override {
        test::write_bytes(app / "downloads" / "77.pdf", "%PDF");
        test::write_bytes(app / "xml" / "F_1.xml", "<x/>");
        // Shares the leading characters "quorvane" with the application folder, so comparing paths
        // as plain strings would let it in.
        test::write_bytes(data.path() / "quorvane-old" / "secret.pdf", "%PDF");
        test::write_bytes(data.path() / "outside.pdf", "%PDF");
    }
};

TEST_F(PathGuard, AcceptsFilesInsideInCanonicalForm) {
    auto canonical_app = fs::canonical(app);
    struct Case {
        std::string given;
        fs::path expected;
    };
    const Case cases[] = {
        {(app / "downloads" / "77.pdf").string(), canonical_app / "downloads" / "77.pdf"},
        {(app / "downloads" / ".." / "xml" / "F_1.xml").string(), canonical_app / "xml" / "F_1.xml"},
        {(app / "." / "xml//F_1.xml").string(), canonical_app / "xml" / "F_1.xml"},
        {app.string(), canonical_app},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_path_in_app_dir(c.given), c.expected) << c.given;
}

TEST_F(PathGuard, RefusesWhatLiesOutside) {
    const std::string denied = "Acces refuzat: calea este în afara directorului aplicației.";
    // The links make the location as written differ from the real one, in both directions: two lie
    // inside and lead out, one lies outside and leads in.
    fs::create_symlink(data.path() / "outside.pdf", app / "downloads" / "link-out.pdf");
    fs::create_directory_symlink(data.path() / "quorvane-old", app / "old");
    fs::create_symlink(app / "downloads" / "77.pdf", data.path() / "link-in.pdf");

    EXPECT_EQ(refusal((app / ".." / "outside.pdf").string()), denied);
    EXPECT_EQ(refusal((app / "downloads" / ".." / ".." / "outside.pdf").string()), denied);
    EXPECT_EQ(refusal((data.path() / "quorvane-old" / "secret.pdf").string()), denied);  // a mere name prefix
    EXPECT_EQ(refusal((app / "downloads" / "link-out.pdf").string()), denied);
    EXPECT_EQ(refusal((app / "old" / "secret.pdf").string()), denied);
    EXPECT_EQ(refusal("/etc/passwd"), denied);
    // A link elsewhere that leads into the folder is accepted.
    EXPECT_EQ(resolve_path_in_app_dir((data.path() / "link-in.pdf").string()),
              fs::canonical(app / "downloads" / "77.pdf"));
}

TEST_F(PathGuard, PathsThatDoNotResolve) {
    EXPECT_EQ(refusal((app / "downloads" / "none.pdf").string()),
              "Cale invalidă: No such file or directory (os error 2)");
    EXPECT_EQ(refusal(""), "Cale invalidă: Invalid argument (os error 22)");
    // A regular file used as a folder gives error 20, not the 2 of a missing name.
    EXPECT_EQ(refusal((app / "downloads" / "77.pdf" / "x").string()), "Cale invalidă: Not a directory (os error 20)");
}

TEST(PathGuardBase, WithoutAppdataOrHomeTheBaseIsUnderTheCurrentFolder) {
    test::TempDir cwd;
    auto old = fs::current_path();
    test::EnvOverride appdata("APPDATA", std::nullopt);
    test::EnvOverride home("HOME", std::nullopt);
    fs::current_path(cwd.path());
    test::write_bytes(cwd.path() / "quorvane" / "a.pdf", "x");
    test::write_bytes(cwd.path() / "b.pdf", "x");
    // Both relative paths mean something only while the temporary folder is current, so the
    // results are collected first and compared after the old folder is back.
    auto accepted = resolve_path_in_app_dir("quorvane/a.pdf");
    std::string refused = refusal("b.pdf");
    fs::current_path(old);
    EXPECT_EQ(accepted, fs::canonical(cwd.path() / "quorvane" / "a.pdf"));
    EXPECT_EQ(refused, "Acces refuzat: calea este în afara directorului aplicației.");
}

TEST(PathGuardBase, AnUnresolvableBaseRefusesEverything) {
    test::TempDir data;
    test::write_bytes(data.path() / "file", "not a folder");
    // The data folder is a file: the application folder can be neither created nor resolved.
    test::EnvOverride appdata("APPDATA", (data.path() / "file").string());
    // The path asked for exists, so the refusal comes from the base and not from a failed lookup.
    EXPECT_EQ(refusal((data.path() / "file").string()), "Acces refuzat: calea este în afara directorului aplicației.");
}

}  // namespace
}  // namespace quorvane
