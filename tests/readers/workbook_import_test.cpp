// The workbook readers (XLSX in the process, XLS in a reading process of its own) and the import of a sheet file:
// cells, used areas, limits, damaged files and files that are not regular.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <thread>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "services/files/zip_extract.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::error_of;

TEST(SheetCells, Text) {
    auto cell = [](CellKind k, std::int64_t i, double d, std::string t, bool b) {
        SheetCell c = SheetCell::of_text(std::move(t), k);
        c.integer = i;
        c.number = d;
        c.boolean = b;
        return c;
    };
    struct Case {
        SheetCell cell;
        const char* text;
    };
    const Case cases[] = {
        {cell(CellKind::Int, -42, 0, "", false), "-42"},
        {cell(CellKind::Number, 0, 3.0, "", false), "3"},
        {cell(CellKind::Number, 0, 2.5, "", false), "2.5"},
        {cell(CellKind::Number, 0, 0.1, "", false), "0.1"},
        {cell(CellKind::Number, 0, 1e21, "", false), "1000000000000000000000"},
        {cell(CellKind::Number, 0, 1.5e-7, "", false), "0.00000015"},
        {cell(CellKind::Text, 0, 0, "  a b \t", false), "a b"},
        {cell(CellKind::Bool, 0, 0, "", true), "true"},
        {cell(CellKind::Bool, 0, 0, "", false), "false"},
        {cell(CellKind::DateTime, 0, 45366, "", false), "45366"},
        {cell(CellKind::DateTime, 0, 45366.5, "", false), "45366.5"},
        {cell(CellKind::IsoText, 0, 0, "2024-03-15T00:00:00", false), ""},
        {cell(CellKind::Error, 0, 0, "#DIV/0!", false), ""},
        {cell(CellKind::Empty, 0, 0, "", false), ""},
        {SheetCell{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(sheet_cell_to_text(c.cell), c.text) << c.text;
}

// A row of inline-string and number cells from column `first` on; "" leaves a cell out.
std::string row(int r, std::vector<std::string> cells, char first = 'A') {
    std::string out = "<row r=\"" + std::to_string(r) + "\">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].empty()) continue;
        std::string ref = std::string(1, static_cast<char>(first + i)) + std::to_string(r);
        out += cells[i].front() == '<' ? "<c r=\"" + ref + "\"" + cells[i].substr(2)
                                       : "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cells[i] + "</t></is></c>";
    }
    return out + "</row>";
}

const std::string kHeader = row(1, {"seria", "numar", "data_emitere", "data_scadenta", "denumire_produs", "um",
                                    "cantitate", "pret_unitar", "cota_tva"});

TEST(XlsxReader, CellKindsAndConversions) {
    test::TempDir dir;
    auto path = dir.path() / "data.xlsx";
    test::XlsxSpec spec;
    spec.shared_strings = {"FCT", " 12 ", "Surub"};
    spec.sheet_data =
        kHeader +
        // shared strings; a built-in date format; a number with a custom non-date format; an empty 9th cell
        row(2, {"<c t=\"s\"><v>0</v></c>", "<c t=\"s\"><v>1</v></c>", "<c s=\"1\"><v>45366</v></c>",
                "<c s=\"2\"><v>45366.5</v></c>", "<c t=\"s\"><v>2</v></c>", "", "<c s=\"3\"><v>3</v></c>",
                "<c><v>0.1</v></c>", ""}) +
        // a whole number cell in numar, a formula string, texts with decimal commas, a boolean in a text column
        row(3, {"G", "<c><v>12</v></c>", "d", "", "<c t=\"str\"><f>A1</f><v>din formula</v></c>", "KG", "2,5",
                "1.250,50", "<c t=\"b\"><v>1</v></c>"});
    test::write_xlsx(path, spec);

    auto area = read_xlsx_sheet(path.string());
    EXPECT_EQ(area.width, 9u);
    ASSERT_EQ(area.rows.size(), 3u);
    // The cells showing one shared string share its text.
    test::XlsxSpec twice{kHeader + row(2, {"<c t=\"s\"><v>0</v></c>", "1", "d", "", "<c t=\"s\"><v>0</v></c>"}),
                         {"acelasi text"}};
    test::write_xlsx(dir.path() / "twice.xlsx", twice);
    auto shared = read_xlsx_sheet((dir.path() / "twice.xlsx").string());
    EXPECT_EQ(shared.rows[1].cells[0].text.get(), shared.rows[1].cells[4].text.get());

    auto invoices = invoices_from_sheet(area);
    ASSERT_EQ(invoices.size(), 2u);
    const auto& a = invoices[0];
    EXPECT_EQ(a.seria, "FCT");
    EXPECT_EQ(a.numar, 12);  // a text " 12 " read as an integer
    EXPECT_EQ(a.data_emitere, "45366");
    EXPECT_EQ(a.data_scadenta, "45366.5");
    ASSERT_EQ(a.linii.size(), 1u);
    EXPECT_EQ(a.linii[0].denumire, "Surub");
    EXPECT_FALSE(a.linii[0].um.has_value());  // an empty unit cell
    EXPECT_EQ(a.linii[0].cantitate, 3.0);
    EXPECT_EQ(a.linii[0].pret_unitar, 0.1);
    EXPECT_FALSE(a.linii[0].cota_tva.has_value());  // an empty 9th cell

    const auto& b = invoices[1];
    EXPECT_EQ(b.numar, 12);
    EXPECT_EQ(b.linii[0].denumire, "din formula");
    EXPECT_EQ(b.linii[0].cantitate, 2.5);
    EXPECT_EQ(b.linii[0].pret_unitar, 1250.5);
    EXPECT_EQ(b.linii[0].cota_tva, "true");
}

// Every row is imported as written or the import ends, naming the row and the column (with its letter).
TEST(XlsxReader, RowsNotImportedAsWrittenEndTheImport) {
    test::TempDir dir;
    auto path = dir.path() / "rows.xlsx";
    const std::string good = row(2, {"S", "1", "d", "", "p", "u", "1", "1"});
    struct Case {
        std::string sheet_data;
        const char* error;
    };
    const Case cases[] = {
        {kHeader + good + row(3, {"S", "<c><v>12.7</v></c>", "d", "", "p", "u", "1", "1"}),
         "Rândul 3, coloana numar (B): „12.7” nu este un număr întreg de factură."},
        {kHeader + row(2, {"S", "<c t=\"b\"><v>1</v></c>", "d", "", "p", "u", "1", "1"}),
         "Rândul 2, coloana numar (B): celula nu conține un număr de factură."},
        {kHeader + row(2, {"S", "1", "d", "", "p", "u", "<c t=\"b\"><v>1</v></c>", "1"}),
         "Rândul 2, coloana cantitate (G): celula conține o valoare logică, nu un număr."},
        {kHeader + row(2, {"S", "1", "d", "", "p", "u", "<c s=\"1\"><v>2</v></c>", "1"}),
         "Rândul 2, coloana cantitate (G): celula conține o dată, nu un număr."},
        {kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1.250"}),
         "Rândul 2, coloana pret_unitar (H): „1.250” se poate citi în două feluri (mii sau zecimale); scrieți-l fără "
         "separator de mii."},
        {kHeader + row(2, {"S", "1", "d", "<c t=\"e\"><v>#N/A</v></c>", "p", "u", "1", "1"}),
         "Rândul 2, coloana data_scadenta (D): celula conține o eroare (#N/A)."},
        {kHeader + row(2, {"S", "1", "<c t=\"d\"><v>2024-03-15T00:00:00</v></c>", "", "p", "u", "1", "1"}),
         "Rândul 2, coloana data_emitere (C): celula conține o dată scrisă ca dată-oră ISO; scrieți-o ca text."},
        {kHeader + row(2, {"S", "1", "d", "", "<c t=\"s\"><v>7</v></c>", "u", "1", "1"}),
         "Rândul 2, coloana denumire_produs (E): celula trimite la textul comun „7”, care lipsește din registru."},
        {kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "<c><v>unu</v></c>"}),
         "Rândul 2, coloana pret_unitar (H): valoarea „unu” nu se poate citi."},
        {kHeader + row(2, {"", "1", "d", "", "p", "u", "1", "1"}),
         "Rândul 2, coloana seria (A): lipsește seria facturii."},
        {kHeader + row(2, {"S", "", "d", "", "p", "u", "1", "1"}),
         "Rândul 2, coloana numar (B): lipsește numărul facturii."},
        {kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", ""}),
         "Rândul 2, coloana pret_unitar (H): lipsește valoarea."},
        // A sheet narrower than the format, and one that starts at column C.
        {row(1, {"a", "b", "c", "d", "e", "f", "g"}) + row(2, {"a", "1", "c", "d", "e", "f", "1"}),
         "Rândul 2, coloana pret_unitar (H): lipsește (foaia are 7 coloane, formatul cere cel puțin 8)."},
        {row(1, {"a", "b", "c", "d", "e", "f", "g", "h"}, 'C') + row(5, {"a", "1", "c", "d", "e", "f", "x", "1"}, 'C'),
         "Rândul 5, coloana cantitate (I): „x” nu este un număr."},
        // The last row of a sheet: one cell, far below the rest, is one row that lacks its number.
        {kHeader + good + "<row r=\"1048576\"><c r=\"A1048576\" t=\"inlineStr\"><is><t>x</t></is></c></row>",
         "Rândul 1048576, coloana numar (B): lipsește numărul facturii."},
        // A value with no place on the sheet.
        {kHeader + good + "<row r=\"3\"><c r=\"A1048577\"><v>1</v></c></row>",
         "Cannot read sheet: the cell A1048577 that holds a value lies outside the sheet"},
        // Rows whose only values lie past the columns read hold no invoice.
        {kHeader + "<row r=\"7\"><c r=\"Z7\"><v>1</v></c></row>",
         "Fișierul nu conține nicio factură: rândurile de sub antet sunt goale."},
    };
    for (const auto& c : cases) {
        test::write_xlsx(path, {c.sheet_data, {"S"}});
        EXPECT_EQ(error_of([&] { read_invoices_from_sheet(path.string()); }), c.error) << c.sheet_data;
    }
}

TEST(XlsxReader, UsedArea) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string sheet_data;
        std::size_t invoices;
        std::size_t lines;
    };
    const Case cases[] = {
        {"an empty sheet", "", 0, 0},
        {"only the header", kHeader, 0, 0},
        {"seven columns wide, only the header", row(1, {"a", "b", "c", "d", "e", "f", "g"}), 0, 0},
        {"column A empty throughout: positions start at B",
         row(1, {"seria", "numar", "d", "d", "p", "u", "q", "p"}, 'B') +
             row(2, {"S", "5", "d", "", "p", "u", "1", "2"}, 'B'),
         1, 1},
        {"empty rows carry no line",
         kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1", "19"}) + "<row r=\"3\"/>" +
             row(4, {"S", "1", "d", "", "p", "u", "1", "1"}) + row(5, {" ", "", "<c t=\"str\"><v></v></c>"}),
         1, 2},
        {"cells without a value do not widen the area",
         kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1", "19"}) + "<row r=\"9\"><c r=\"Z9\" s=\"1\"/></row>",
         1, 1},
        {"a row's values past the columns read are ignored",
         kHeader + "<row r=\"2\"><c r=\"Z2\"><v>1</v></c><c r=\"A2\" t=\"inlineStr\"><is><t>S</t></is></c>"
                   "<c r=\"B2\"><v>1</v></c><c r=\"G2\"><v>1</v></c><c r=\"H2\"><v>1</v></c></row>",
         1, 1},
        {"the last row of the sheet is one line, not a million",
         kHeader + row(1048576, {"S", "1", "d", "", "p", "u", "1", "1"}), 1, 1},
    };
    for (const auto& c : cases) {
        auto path = dir.path() / "area.xlsx";
        test::write_xlsx(path, {c.sheet_data, {}});
        auto invoices = invoices_from_sheet(read_xlsx_sheet(path.string()));
        EXPECT_EQ(invoices.size(), c.invoices) << c.what;
        std::size_t lines = 0;
        for (const auto& i : invoices) lines += i.linii.size();
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// One long shared string shown by thousands of cells: a workbook of a few kilobytes that would be gigabytes
// of copied text. The reading keeps each text once and stops at the limit on the text the rows carry; run in
// a child process under a memory limit (the address space where the sanitizers allow it, the peak resident
// memory in any case).
TEST(XlsxReader, ASharedTextInManyCellsIsKeptOnce) {
    test::TempDir dir;
    auto path = dir.path() / "amplified.xlsx";
    constexpr std::size_t kRows = 3000;
    std::string rows = kHeader;
    for (std::size_t r = 2; r <= kRows + 1; ++r) {
        rows += row(static_cast<int>(r),
                    {"S", std::to_string(r), "d", "", "<c t=\"s\"><v>0</v></c>", "<c t=\"s\"><v>0</v></c>", "1", "1"});
    }
    test::write_xlsx(path, {rows, {std::string(100 * 1024, 'x')}});
    ASSERT_LT(std::filesystem::file_size(path), 100u * 1024);  // about 400 KiB of text per row once copied

    constexpr long kAllowedGrowthKiB = 256 * 1024;
    auto resident_kib = [] {
        long pages = 0, resident = 0;
        std::ifstream("/proc/self/statm") >> pages >> resident;
        return resident * (::sysconf(_SC_PAGESIZE) / 1024);
    };
    const long before = resident_kib();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
#ifndef __SANITIZE_ADDRESS__
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max =
            static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + kAllowedGrowthKiB * 1024;
        ::setrlimit(RLIMIT_AS, &limit);
#endif
        int code = 3;
        try {
            read_invoices_from_sheet(path.string());
            code = 1;
        } catch (const AppError& e) {
            code = std::string_view(e.display()).find("textul rândurilor citite depășește 64 MiB") !=
                           std::string_view::npos
                       ? 0
                       : 2;
        } catch (const std::bad_alloc&) {
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the reading process was stopped by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read whole, 2: another error, 4: out of memory";
    EXPECT_LT(usage.ru_maxrss - before, kAllowedGrowthKiB) << "KiB grown";
}

TEST(SheetImport, FormatErrors) {
    test::TempDir dir;
    auto p = [&](const char* name) { return (dir.path() / name).string(); };
    test::write_bytes(p("empty.xlsx"), "");
    test::write_bytes(p("data.ods"), "x");
    test::write_bytes(p("data"), "x");
    test::write_bytes(p("notes.TXT"), "x");
    test::write_bytes(p("zip.xlsx"), "PK\x05\x06" + std::string(18, '\0'));  // an empty archive
    test::write_xlsx(p("nosheets.xlsx"), {kHeader, {}, false});
    test::write_bytes(p("garbage.xls"), "this is not a workbook");
    test::write_bytes(p("latin1.csv"), "h\nFCT,1,d,,Cafea \xe9,BUC,1,1\n");

    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {p("data.ods"), "Unsupported file format: ods"},
        {p("data"), "Unsupported file format: "},
        {p("notes.TXT"), "Unsupported file format: txt"},
        {p("empty.xlsx"), "Cannot open Excel file: Not a zip archive"},
        {p("missing.xlsx"), "Cannot open Excel file: No such file or directory (os error 2)"},
        {p("missing.xls"), "Cannot open Excel file: No such file or directory (os error 2)"},
        {p("zip.xlsx"), "Cannot open Excel file: the archive holds no workbook (xl/workbook.xml)"},
        {p("nosheets.xlsx"), "No sheets found"},
        {p("garbage.xls"), "Cannot open Excel file: read error in the compound file"},
        {p("missing.csv"), "CSV error: No such file or directory (os error 2)"},
        {p("latin1.csv"), "CSV error: invalid UTF-8 in record 2 (line 2), field 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { read_invoices_from_sheet(c.path); }), c.error) << c.path;
}

// A workbook is a file from outside: a damaged part or one that inflates past the limits ends the reading with
// the reason, never with the rows read before the fault as if they were all.
TEST(SheetImport, DamagedOrOversizedWorkbooksAreRefusedWhole) {
    test::TempDir dir;
    auto p = [&](const char* name) { return (dir.path() / name).string(); };
    const std::string good = row(2, {"S", "1", "d", "", "p", "u", "1", "1"});
    const std::string after = row(4, {"S", "2", "d", "", "p", "u", "1", "1"});
    constexpr std::size_t kMiB = 1024 * 1024;

    test::write_xlsx(p("damaged.xlsx"), {kHeader + good + "<row r=\"3\"><c r=\"A3\"></row>" + after, {}});
    test::write_xlsx(p("damaged-strings.xlsx"), {kHeader + good, {"<b>unclosed"}});
    // One part past the per-part limit; its last row lies past the padding.
    test::write_xlsx(p("padded.xlsx"), {kHeader + good + std::string(kMaxZipEntryBytes, ' ') + after, {}});
    // Every part within the per-part limit, the parts together past the total.
    test::XlsxSpec total{kHeader + good, {}};
    total.padding = 50 * kMiB;
    test::write_xlsx(p("total.xlsx"), total);
    test::XlsxSpec many{kHeader + good, {}};
    many.extra_entries = kMaxZipEntries;
    test::write_xlsx(p("many.xlsx"), many);

    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {p("damaged.xlsx"), "Cannot read sheet: xl/worksheets/sheet1.xml: mismatched tag at line 2, column "},
        {p("damaged-strings.xlsx"), "Cannot read sheet: xl/sharedStrings.xml: mismatched tag at line 2, column "},
        {p("padded.xlsx"), "Cannot read sheet: the part xl/worksheets/sheet1.xml inflates to more than 64 MiB"},
        {p("total.xlsx"), "Cannot read sheet: the workbook inflates to more than 256 MiB"},
        {p("many.xlsx"), "Cannot open Excel file: the archive holds more than 1000 entries"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { read_invoices_from_sheet(c.path); }).substr(0, c.error.size()), c.error) << c.path;
    }
    // Just within the limits, every row is read.
    test::XlsxSpec within{kHeader + good + row(3, {"S", "2", "d", "", "p", "u", "1", "1"}), {}};
    within.extra_entries = kMaxZipEntries - 7;  // with the seven parts, exactly the limit
    test::write_xlsx(p("within.xlsx"), within);
    EXPECT_EQ(read_invoices_from_sheet(p("within.xlsx")).size(), 2u);
}

// Only regular files are read: a FIFO would hold the import forever, a device would never end.
TEST(SheetImport, OnlyRegularFilesAreRead) {
    test::TempDir dir;
    for (const char* name : {"pipe.csv", "pipe.xlsx", "pipe.xls"}) {
        ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0600), 0);
    }
    struct Case {
        std::string path;
        const char* error;
    };
    const Case cases[] = {
        {(dir.path() / "pipe.csv").string(), "CSV error: Not a regular file"},
        {(dir.path() / "pipe.xlsx").string(), "Cannot open Excel file: Not a regular file"},
        {(dir.path() / "pipe.xls").string(), "Cannot open Excel file: Not a regular file"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { read_invoices_from_sheet(c.path); }), c.error) << c.path;
}

// The name is swapped between a workbook and a FIFO while it is read again and again: each reading ends, with
// the workbook's rows or with the refusal, and none waits on the FIFO. Run in a child process so that a reading
// that hangs fails the test instead of holding it.
TEST(SheetImport, ANameSwappedForAFifoNeverHoldsTheReading) {
    test::TempDir dir;
    const std::string good = kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1"});
    test::write_xlsx(dir.path() / "book.xlsx", {good, {}});
    const std::string workbook = test::read_bytes(dir.path() / "book.xlsx");
    // What FreeXL answers for a compound file holding no workbook: the XLS reading reached its reading process.
    const std::string xls = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0');
    const std::string xls_error = "Cannot open Excel file: ";
    struct Case {
        const char* name;
        std::string content;
        int readings;  // each XLS reading forks its reading process: fewer
        std::string also_allowed;
    };
    const Case cases[] = {
        {"swap.xlsx", workbook, 3000, "(no error)"},
        {"swap.xls", xls, 300, xls_error},
        {"swap.csv", "h\nS,1,d,,p,u,1,1\n", 3000, "(no error)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / c.name;
        const std::string& content = c.content;
        test::write_bytes(path, content);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::atomic<bool> done{false};
            std::thread swapper([&] {
                const auto fifo = path.string() + ".fifo", file = path.string() + ".file";
                while (!done) {
                    ::mkfifo(fifo.c_str(), 0600);
                    std::filesystem::rename(fifo, path);
                    test::write_bytes(file, content);
                    std::filesystem::rename(file, path);
                }
            });
            int unexpected = 0;
            for (int i = 0; i < c.readings; ++i) {
                std::string error = error_of([&] { read_invoices_from_sheet(path.string()); });
                if (!error.starts_with(c.also_allowed) && !error.ends_with("Not a regular file") &&
                    !error.ends_with("No such file or directory (os error 2)")) {
                    ++unexpected;
                }
            }
            done = true;
            swapper.join();
            ::_exit(unexpected == 0 ? 0 : 1);
        }
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                FAIL() << "a reading waited on the FIFO";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a reading ended with another error";
    }
}

TEST(SheetImport, ExtensionsInAnyCase) {
    test::TempDir dir;
    std::string rows = kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1"});
    for (const char* name : {"DATA.XLSX", "data.xlsx", "saved-as.xls"}) {
        auto path = dir.path() / name;
        test::write_xlsx(path, {rows, {}});
        EXPECT_EQ(read_invoices_from_sheet(path.string()).size(), 1u) << name;  // a ZIP named .xls is read as XLSX
    }
    test::write_bytes(dir.path() / "Data.CSV", "h\nS,1,d,,p,u,1,1\n");
    EXPECT_EQ(read_invoices_from_sheet((dir.path() / "Data.CSV").string()).size(), 1u);
}

// A workbook on which FreeXL itself reads out of bounds costs only the reading process.
TEST(SheetImport, ADamagedXlsCannotTakeTheProgramDown) {
    auto input = std::filesystem::path(QUORVANE_SOURCE_DIR) / "fuzz" / "regressions" / "xls-freexl-stack-overread.xls";
    std::string error = error_of([&] { read_invoices_from_sheet(input.string()); });
    // Under the sanitizers the reading process is stopped at the overread; without them FreeXL may read on.
    EXPECT_TRUE(error.rfind("Cannot open Excel file: ", 0) == 0 || error == "(no error)") << error;
    // And the reader still works afterwards.
    test::TempDir dir;
    test::write_bytes(dir.path() / "g.xls", "not a workbook");
    EXPECT_EQ(error_of([&] { read_invoices_from_sheet((dir.path() / "g.xls").string()); }),
              "Cannot open Excel file: read error in the compound file");
}

// Workbooks written by SheetJS (tools/fixtures/make-sheets.mjs): the XLSX and the XLS (BIFF8) forms of the
// same rows must import alike.
TEST(SheetImport, WorkbooksWrittenBySheetJs) {
    auto tools = std::filesystem::path(QUORVANE_SOURCE_DIR) / "tools" / "fixtures";
    if (!std::filesystem::exists(tools / "node_modules" / "xlsx") ||
        std::system("node --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "SheetJS is not installed: run `npm ci --prefix tools/fixtures`";
    }
    test::TempDir dir;
    std::string cmd = "node '" + (tools / "make-sheets.mjs").string() + "' '" + dir.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* name : {"sheetjs.xlsx", "sheetjs.xls"}) {
        SCOPED_TRACE(name);
        // The workbooks keep their texts in a shared-string table: each is read once, also across the XLS
        // reading process ("FCT" in rows 2 and 3).
        const auto path = (dir.path() / name).string();
        auto area = std::string_view(name).ends_with(".xls") ? read_xls_sheet(path) : read_xlsx_sheet(path);
        ASSERT_GE(area.rows.size(), 3u);
        EXPECT_EQ(area.rows[1].cells[0].text_view(), "FCT");
        EXPECT_EQ(area.rows[1].cells[0].text.get(), area.rows[2].cells[0].text.get());
        auto invoices = read_invoices_from_sheet(path);
        ASSERT_EQ(invoices.size(), 5u);
        EXPECT_EQ(invoices[0].seria, "FCT");
        EXPECT_EQ(invoices[0].numar, 12);
        EXPECT_EQ(invoices[0].data_emitere, "2024-03-15");
        ASSERT_EQ(invoices[0].linii.size(), 2u);
        EXPECT_EQ(invoices[0].linii[0].cantitate, 3.0);
        EXPECT_EQ(invoices[0].linii[0].pret_unitar, 0.1);
        EXPECT_EQ(invoices[0].linii[0].cota_tva, "19");
        EXPECT_EQ(invoices[0].linii[1].denumire, "Piulita \xc4\x83");
        EXPECT_EQ(invoices[0].linii[1].um, "KG");
        EXPECT_EQ(invoices[0].linii[1].cantitate, 2.5);
        EXPECT_EQ(invoices[1].numar, 13);
        EXPECT_FALSE(invoices[1].linii[0].um.has_value());
        EXPECT_FALSE(invoices[1].linii[0].cota_tva.has_value());
        EXPECT_EQ(invoices[2].seria, "A1");
        EXPECT_EQ(invoices[3].seria, "A");
        EXPECT_EQ(invoices[4].seria, "D");
        EXPECT_EQ(invoices[4].numar, 14);
        EXPECT_EQ(invoices[4].data_emitere, "45366");  // a date cell gives its serial
        EXPECT_EQ(invoices[4].linii[0].cantitate, 2.5);
        EXPECT_EQ(invoices[4].linii[0].cota_tva, "5");
    }
    for (const char* name : {"sheetjs-bad.xlsx", "sheetjs-bad.xls"}) {
        EXPECT_EQ(error_of([&] { read_invoices_from_sheet((dir.path() / name).string()); }),
                  "Rândul 3, coloana cantitate (G): „doi” nu este un număr.")
            << name;
    }
}

}  // namespace
}  // namespace quorvane
