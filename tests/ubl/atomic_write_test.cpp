/*
 * Checks that a write either replaces the whole target or leaves the folder as it was. The folder
 * is listed as well as the content read back, so a leftover temporary file fails a test just as
 * wrong bytes do.
 */
#include "services/files/atomic_write.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/app_error.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sorted, because directory_iterator promises no order and the lists are compared whole.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives "(no error)" when the write succeeds, so a missing failure shows up as a text mismatch.
std::string io_error(const fs::path& p, std::string_view content) {
    try {
        write_file_atomically(p, content);
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        return e.display();
    }
    return "(no error)";
}

TEST(AtomicWrite, CreatesAndReplacesWholeFilesLeavingNothingElse) {
    test::TempDir dir;
    fs::path p = dir.path() / "a.xml";
    write_file_atomically(p, "first");
    EXPECT_EQ(read_file(p), "first");
    // The length is given because a plain C string would end at the NUL and lose the y.
    write_file_atomically(p, std::string("x\0y", 3));
    EXPECT_EQ(read_file(p), std::string("x\0y", 3));
    write_file_atomically(p, "");
    EXPECT_EQ(read_file(p), "");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"a.xml"});
}

TEST(AtomicWrite, AFailureLeavesNeitherATemporaryFileNorAChangedTarget) {
    test::TempDir dir;
    // The rename cannot replace a folder: the content was written, then thrown away.
    fs::create_directory(dir.path() / "taken.xml");
    EXPECT_EQ(io_error(dir.path() / "taken.xml", "data"), "IO error: Is a directory (os error 21)");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken.xml"});
    EXPECT_TRUE(fs::is_directory(dir.path() / "taken.xml"));

    EXPECT_EQ(io_error(dir.path() / "missing" / "a.xml", "data"), "IO error: No such file or directory (os error 2)");
    // The 9 bytes are two dots, the NUL and "_3.xml". Cut at the NUL, the path would name the
    // parent folder.
    EXPECT_EQ(io_error(dir.path() / std::string("..\0_3.xml", 9), "data"),
              "IO error: file name contained an unexpected NUL byte");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"taken.xml"});
}

}  // namespace
}  // namespace quorvane
