// Extraction of response archives: what lands where, the limits, and hostile archives that must write
// nothing outside their folder.

#include "services/files/zip_extract.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/app_error.hpp"
#include "fakes/zip_builder.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using test::build_zip;
using test::ZipEntry;

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

ZipEntry entry(std::string name, std::string data = "<x/>") {
    return ZipEntry{std::move(name), std::move(data), {}, {}, false};
}

class ZipExtract : public ::testing::Test {
protected:
    test::TempDir root;
    fs::path folder = root.path() / "box" / "downloads";
    fs::path archive = root.path() / "box" / "a.zip";

    void SetUp() override { fs::create_directories(folder); }

    ExtractedFiles extract(const std::vector<ZipEntry>& entries) {
        std::ofstream(archive, std::ios::binary) << build_zip(entries);
        return extract_zip_to_folder(archive, folder, owner);
    }
    ArchiveOwner owner{{"1234"}, "1234"};

    // Every path under the temporary root, relative to it, links included (not followed).
    std::set<std::string> everything() {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(root.path()); it != fs::recursive_directory_iterator(); ++it)
            out.insert(fs::relative(it->path(), root.path()).generic_string());
        return out;
    }
};

TEST_F(ZipExtract, WritesTheInvoiceAndSkipsTheSignature) {
    const auto files = extract(
        {entry("1234.xml", "<Invoice/>"), entry("semnatura_1234.xml", "<Signature/>"), entry("SEMNATURA.pdf", "%PDF")});
    EXPECT_EQ(files.xml_path, (folder / "1234.xml").string());
    EXPECT_EQ(files.pdf_path, std::nullopt);
    EXPECT_EQ(read(folder / "1234.xml"), "<Invoice/>");
    EXPECT_EQ(everything(), (std::set<std::string>{"box", "box/a.zip", "box/downloads", "box/downloads/1234.xml"}));
}

TEST_F(ZipExtract, ReportsTheLastXmlAndPdfWhateverTheirLetterCase) {
    const auto files =
        extract({entry("1234.xml"), entry("1234.XML"), entry("1234.Pdf", "%PDF-1.4"), entry("1234.txt")});
    EXPECT_EQ(files.xml_path, (folder / "1234.XML").string());
    EXPECT_EQ(files.pdf_path, (folder / "1234.Pdf").string());
    for (const char* name : {"1234.xml", "1234.XML", "1234.Pdf", "1234.txt"})
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// One message's archive once carried another message's file name and replaced that message's invoice. Only
// entries named after the archive's own message land beside the other messages' files; any other name (another
// message's, or one in a sub-folder) is kept in the message's own sub-folder.
TEST_F(ZipExtract, TheOwnersEntriesKeepTheirNamesAndOthersAreKeptApart) {
    std::ofstream(folder / "8002.xml") << "<Invoice>message 2</Invoice>";
    std::ofstream(folder / "9002.pdf") << "%PDF message 2";
    owner = {{"9009", "8009"}, "9009"};
    const auto files = extract({entry("9009.xml", "<own/>"), entry("8009.pdf", "%PDF own"),
                                entry("8002.xml", "<Invoice>message 9</Invoice>"), entry("9002.pdf", "%PDF 9"),
                                entry("sub/9009.xml", "<nested/>")});
    EXPECT_EQ(read(folder / "8002.xml"), "<Invoice>message 2</Invoice>");
    EXPECT_EQ(read(folder / "9002.pdf"), "%PDF message 2");
    EXPECT_EQ(read(folder / "9009.xml"), "<own/>");
    EXPECT_EQ(read(folder / "8009.pdf"), "%PDF own");
    EXPECT_EQ(read(folder / "9009" / "8002.xml"), "<Invoice>message 9</Invoice>");
    EXPECT_EQ(read(folder / "9009" / "9002.pdf"), "%PDF 9");
    EXPECT_EQ(files.xml_path, (folder / "9009" / "sub" / "9009.xml").string());
    EXPECT_EQ(files.pdf_path, (folder / "9009" / "9002.pdf").string());
}

TEST_F(ZipExtract, NamesThatClimbStayInsideOrAreSkipped) {
    const auto files = extract({
        entry("../evil1.xml"),
        entry("sub/../../evil2.xml"),
        entry("/tmp/evil3.xml"),
        entry("\\evil4.xml"),
        entry("\\\\server\\share\\evil5.xml"),
        entry("C:evil6.xml"),
        entry("C:\\evil7.xml"),
        entry("..\\evil8.xml"),
        entry("sub\\..\\..\\evil9.xml"),
        entry("sub/.."),
        entry("folder/"),
        entry("a/../1234.xml", "<in/>"),
        entry("deep\\nested/ok.xml", "<ok/>"),
    });
    EXPECT_EQ(files.xml_path, (folder / "1234" / "deep" / "nested" / "ok.xml").string());
    EXPECT_EQ(everything(),
              (std::set<std::string>{"box", "box/a.zip", "box/downloads", "box/downloads/1234.xml",
                                     "box/downloads/1234", "box/downloads/1234/deep", "box/downloads/1234/deep/nested",
                                     "box/downloads/1234/deep/nested/ok.xml"}));
    EXPECT_EQ(read(folder / "1234.xml"), "<in/>");
}

TEST_F(ZipExtract, LinksAndFoldersAreNotWritten) {
    ZipEntry link = entry("link.xml", "/etc/passwd");
    link.unix_mode = S_IFLNK | 0777;
    ZipEntry dir = entry("dir.xml", "");
    dir.unix_mode = S_IFDIR | 0755;
    ZipEntry plain = entry("1234.xml", "<p/>");
    plain.unix_mode = S_IFREG | 0644;
    const auto files = extract({link, dir, plain});
    EXPECT_EQ(files.xml_path, (folder / "1234.xml").string());
    EXPECT_EQ(everything(), (std::set<std::string>{"box", "box/a.zip", "box/downloads", "box/downloads/1234.xml"}));
}

// An entry that says it is huge, or says it is small and inflates to far more, once gave a "successful" download
// without its invoice. The archive is refused whole, with a sentence naming the entry, and nothing of it stays.
TEST_F(ZipExtract, AnEntryOverTheLimitRefusesTheWholeArchive) {
    ZipEntry declares_4gb = entry("big.xml", "<small/>");
    declares_4gb.declared_size = 0xFFFFFFFEu;
    ZipEntry inflates = entry("bomb.xml");
    inflates.deflated_zeros = kMaxZipEntryBytes + 1024 * 1024;
    inflates.declared_size = 100;
    for (const auto& bomb : {declares_4gb, inflates}) {
        try {
            extract({entry("1234.xml", "<Invoice/>"), bomb});
            ADD_FAILURE() << bomb.name << " was extracted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.display(), std::string(kArchiveRefused) + "fișierul „" + bomb.name + "” depășește 64 MB.");
        }
        EXPECT_EQ(everything(), (std::set<std::string>{"box", "box/a.zip", "box/downloads"})) << bomb.name;
    }
}

// Entries that land on one another once left the files placed before the clash, or kept only the later of two
// of one name. The archive is refused whole and nothing of it stays; the owner's own entry named exactly like the
// sub-folder of the others is such a clash too.
TEST_F(ZipExtract, EntriesThatCollideRefuseTheWholeArchive) {
    const std::string refused(kArchiveRefused);
    const std::vector<std::pair<std::vector<ZipEntry>, std::string>> cases = {
        {{entry("1234.xml"), entry("x"), entry("x/y.xml")}, refused + "„1234/x” este în ea și fișier, și dosar."},
        {{entry("1234.xml"), entry("x/y.xml"), entry("x")}, refused + "„1234/x” este în ea și fișier, și dosar."},
        {{entry("1234.xml"), entry("a/b.pdf", "%PDF 1"), entry("a\\b.pdf", "%PDF 2")},
         refused + "două intrări au același nume, „1234/a/b.pdf”."},
        {{entry("1234.xml"), entry("sub/../1234.xml")}, refused + "două intrări au același nume, „1234.xml”."},
        {{entry("1234", "<own/>"), entry("other.xml")}, refused + "„1234” este în ea și fișier, și dosar."},
    };
    for (const auto& [entries, message] : cases) {
        try {
            extract(entries);
            ADD_FAILURE() << message << ": extracted";
        } catch (const AppError& e) {
            EXPECT_EQ(e.display(), message);
        }
        EXPECT_EQ(everything(), (std::set<std::string>{"box", "box/a.zip", "box/downloads"})) << message;
    }
}

TEST_F(ZipExtract, OnlyTheFirstThousandEntriesAreLookedAt) {
    std::vector<ZipEntry> entries;
    for (int i = 0; i < 1000; ++i) entries.push_back(entry("../skipped" + std::to_string(i) + ".xml"));
    entries.push_back(entry("late.xml"));
    const auto files = extract(entries);
    EXPECT_EQ(files.xml_path, std::nullopt);
    EXPECT_EQ(everything(), (std::set<std::string>{"box", "box/a.zip", "box/downloads"}));
}

TEST_F(ZipExtract, AnEncryptedEntryRefusesTheArchiveAndLeavesNothing) {
    ZipEntry locked = entry("locked.xml", "secret");
    locked.encrypted = true;
    try {
        extract({entry("1234.xml"), locked, entry("after.xml")});
        FAIL() << "an encrypted entry must end the extraction";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Zip);
    }
    EXPECT_EQ(everything(), (std::set<std::string>{"box", "box/a.zip", "box/downloads"}));
}

TEST_F(ZipExtract, AnArchiveThatIsNotOneIsAZipErrorAndAMissingOneAnIoError) {
    std::ofstream(archive, std::ios::binary) << "PK\x03\x04 not really";
    try {
        extract_zip_to_folder(archive, folder, owner);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Zip) << e.what();
    }
    try {
        extract_zip_to_folder(root.path() / "missing.zip", folder, owner);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io) << e.what();
    }
    // A FIFO in the archive's place is refused at once, not waited on.
    const auto fifo = root.path() / "fifo.zip";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        extract_zip_to_folder(fifo, folder, owner);
        FAIL();
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "IO error: Not a regular file");
    }
}

}  // namespace
}  // namespace quorvane
