/*
 * Follows invoices from a CSV text or an Excel workbook to the imported result. CSV text becomes
 * records of trimmed fields and then invoices, while a workbook becomes an area of typed cells,
 * which has its own conversion rules before the same grouping into invoices. The first tests feed
 * these stages separately; the later ones write files into a temporary directory and go through
 * read_invoices_from_sheet, which picks the reader by extension and content. Failures are compared
 * as the text an AppError displays. The tests that write files use their own directory, so they
 * can run in any order.
 */
#include "services/csv_importer.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "services/zip_extract.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using Records = std::vector<std::vector<std::string>>;

// Turns a failure into text that can be compared. A call that succeeds gives "(no error)", so a
// missing error shows up as a plain mismatch. Only AppError is caught: another exception leaves
// the function and fails the test.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.display();
    }
    return "(no error)";
}

TEST(CsvReader, Records) {
    struct Case {
        const char* what;
        std::string text;
        Records expected;
    };
    // The first record is dropped as a header, so the inputs start with one unless they are empty.
    // In the line break case "b\rc" must split at the lone CR, giving three records, and the empty
    // line after "a" must not add a fourth. A trailing delimiter does count: "e," is two fields,
    // the second empty.
    const Case cases[] = {
        {"the header is dropped, fields trimmed", "h1,h2\n a , b \n", {{"a", "b"}}},
        {"quotes, doubled quotes, delimiters and breaks inside quotes",
         "h\n\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\"\n",
         {{"a,b", "say \"hi\"", "two\nlines"}}},
        {"CRLF, CR and LF end records; blank lines are skipped", "h\r\na\r\n\r\nb\rc\n\n", {{"a"}, {"b"}, {"c"}}},
        {"records of different lengths, trailing delimiter", "h\na,b,c\nd\ne,\n", {{"a", "b", "c"}, {"d"}, {"e", ""}}},
        {"a quote inside an unquoted field is a character", "h\nab\"c,d\n", {{"ab\"c", "d"}}},
        {"text after a closing quote joins the field", "h\n\"ab\"cd,e\n", {{"abcd", "e"}}},
        {"an unterminated quote runs to the end", "h\n\"abc,d\n", {{"abc,d"}}},
        {"no final line break", "h\nx,y", {{"x", "y"}}},
        {"only a header", "seria,numar\n", {}},
        {"empty", "", {}},
        {"semicolons are not delimiters", "h\na;b;c\n", {{"a;b;c"}}},
        {"Unicode white space is trimmed too", "h\n\xc2\xa0x\xc2\xa0,y\n", {{"x", "y"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_csv(c.text), c.expected) << c.what;
}

TEST(CsvReader, RecordsThatAreNotUtf8FailWholly) {
    // The header counts as record 1 here, which makes the row with the bad byte record 3. The good
    // row before it is not returned: one invalid byte fails the whole text.
    EXPECT_EQ(error_of([] { parse_csv("h\nok,1\nbad,\xff\n"); }),
              "CSV error: invalid UTF-8 in record 3 (line 3), field 2");
    // The header is dropped from the result but its bytes are still checked.
    EXPECT_EQ(error_of([] { parse_csv("h\xe9\nok\n"); }), "CSV error: invalid UTF-8 in record 1 (line 1), field 1");
}

TEST(CsvImport, RowsBecomeInvoicesGroupedBySeriesAndNumber) {
    // Rows are grouped by series and number together, even when other rows lie between them: the
    // third row joins the first as a second line of FCT/12, and its own dates are ignored.
    auto invoices = invoices_from_csv_records({
        {"FCT", "12", "2024-03-15", "2024-04-15", "Surub", "BUC", "3", "0.1", "19"},
        {"FCT", "13", "2024-03-16", "", "Servicii", "", "1", "100"},
        {"FCT", "12", "2099-01-01", "2099-02-02", "Piulita", "KG", "2,5", "10", ""},
        {"A1", "23", "x", "", "Unu", "BUC", "1", "1"},
        {"A", "123", "y", "", "Doi", "BUC", "1", "1"},
        {"short", "1", "2", "3", "4", "5", "6"},  // 7 fields: skipped
        {"", "", "", "", "", "", "", ""},         // 8 empty fields: still a line
        {"Z", " 7 ", "d", "", "n", "u", " 1e1 ", "+2.5", "AE", "extra"},
        {"N", "12.7", "d", "", "n", "u", "inf", "nan", "9"},
    });
    // Of the nine rows one is too short and two share FCT/12, which leaves seven invoices: FCT/12,
    // FCT/13, A1/23, A/123, the empty series with 0, Z/7 and N/0.
    ASSERT_EQ(invoices.size(), 7u);
    // In the order of first appearance.
    EXPECT_EQ(invoices[0].seria, "FCT");
    EXPECT_EQ(invoices[0].numar, 12);
    EXPECT_EQ(invoices[0].data_emitere, "2024-03-15");  // the first row's invoice columns
    EXPECT_EQ(invoices[0].data_scadenta, "2024-04-15");
    EXPECT_FALSE(invoices[0].moneda.has_value());
    ASSERT_EQ(invoices[0].linii.size(), 2u);
    EXPECT_EQ(invoices[0].linii[0].denumire, "Surub");
    EXPECT_EQ(invoices[0].linii[0].cota_tva, "19");
    EXPECT_EQ(invoices[0].linii[1].denumire, "Piulita");
    EXPECT_EQ(invoices[0].linii[1].cantitate, 0.0);  // decimal comma
    EXPECT_EQ(invoices[0].linii[1].cota_tva, "");    // an empty 9th field stays empty
    EXPECT_FALSE(invoices[0].linii[1].um_ubl.has_value());

    EXPECT_EQ(invoices[1].numar, 13);
    EXPECT_FALSE(invoices[1].data_scadenta.has_value());
    EXPECT_EQ(invoices[1].linii[0].um, "");                   // kept even when empty
    EXPECT_FALSE(invoices[1].linii[0].cota_tva.has_value());  // only 8 fields

    // "A1"/23 and "A"/123 share the joined text "A123" but are two invoices.
    EXPECT_EQ(invoices[2].seria, "A1");
    EXPECT_EQ(invoices[2].numar, 23);
    EXPECT_EQ(invoices[3].seria, "A");
    EXPECT_EQ(invoices[3].numar, 123);

    // Eight fields are enough for a row to count, whatever they hold. The empty number text reads
    // as 0, so this row forms an invoice of its own.
    EXPECT_EQ(invoices[4].seria, "");
    EXPECT_EQ(invoices[4].numar, 0);
    EXPECT_EQ(invoices[4].linii.size(), 1u);

    // Number fields tolerate surrounding spaces, an exponent and a leading plus: " 1e1 " is 10 and
    // "+2.5" is 2.5. The ninth field is kept as text, so "AE" passes through, and a tenth is
    // ignored.
    EXPECT_EQ(invoices[5].numar, 7);
    EXPECT_EQ(invoices[5].linii[0].cantitate, 10.0);
    EXPECT_EQ(invoices[5].linii[0].pret_unitar, 2.5);
    EXPECT_EQ(invoices[5].linii[0].cota_tva, "AE");

    EXPECT_EQ(invoices[6].numar, 0);  // 12.7 is not an integer text
    // These need predicates: NaN is unequal even to itself, so an equality check could not confirm
    // it.
    EXPECT_TRUE(std::isinf(invoices[6].linii[0].cantitate));
    EXPECT_TRUE(std::isnan(invoices[6].linii[0].pret_unitar));
}

TEST(SheetCells, Text) {
    // Fills every value slot of a cell, so a conversion that looked at the wrong slot for its kind
    // would give a different text.
    auto cell = [](CellKind k, std::int64_t i, double d, std::string t, bool b) {
        SheetCell c;
        c.kind = k;
        c.integer = i;
        c.number = d;
        c.text = std::move(t);
        c.boolean = b;
        return c;
    };
    struct Case {
        SheetCell cell;
        const char* text;
    };
    // Numbers come out in plain decimal form with no exponent and no trailing ".0": 3.0 is "3",
    // 1.5e-7 is "0.00000015", and 1e21 is written in full although it exceeds a 64-bit integer. A
    // date-time cell gives its serial number, not a calendar date. ISO date texts and error values
    // give an empty text even though the cell carries one.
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
    };
    for (const auto& c : cases) EXPECT_EQ(sheet_cell_to_text(c.cell), c.text) << c.text;
}

// A row of inline-string and number cells from column `first` on; "" leaves a cell out.
std::string row(int r, std::vector<std::string> cells, char first = 'A') {
    std::string out = "<row r=\"" + std::to_string(r) + "\">";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        // The index still advances past a cell left out, so the cells after it keep their column
        // letters and the gap is a real gap in the sheet.
        if (cells[i].empty()) continue;
        // The column is a single letter counted up from `first`, so a row must end by column Z.
        std::string ref = std::string(1, static_cast<char>(first + i)) + std::to_string(r);
        // An entry that starts with "<" is a ready-made cell without a reference: its leading "<c"
        // is cut off and put back with one. At A2, "<c t="s"><v>0</v></c>" becomes "<c r="A2"
        // t="s"><v>0</v></c>". Other entries go into the XML unescaped, so they must not contain
        // "&" or "<".
        out += cells[i].front() == '<' ? "<c r=\"" + ref + "\"" + cells[i].substr(2)
                                       : "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + cells[i] + "</t></is></c>";
    }
    return out + "</row>";
}

// Fills columns A to I, which makes a sheet starting with it nine columns wide even where later
// rows are shorter.
const std::string kHeader = row(1, {"seria", "numar", "data_emitere", "data_scadenta", "denumire_produs", "um",
                                    "cantitate", "pret_unitar", "cota_tva"});

TEST(XlsxReader, CellKindsAndConversions) {
    test::TempDir dir;
    auto path = dir.path() / "data.xlsx";
    test::XlsxSpec spec;
    // Cells of type "s" hold an index into this list: 0 is "FCT", 1 is " 12 " with its spaces, 2
    // is "Surub".
    spec.shared_strings = {"FCT", " 12 ", "Surub"};
    spec.sheet_data =
        kHeader +
        // shared strings; a built-in date format; a number with a custom non-date format; an empty 9th cell
        row(2, {"<c t=\"s\"><v>0</v></c>", "<c t=\"s\"><v>1</v></c>", "<c s=\"1\"><v>45366</v></c>",
                "<c s=\"2\"><v>45366.5</v></c>", "<c t=\"s\"><v>2</v></c>", "", "<c s=\"3\"><v>3</v></c>",
                "<c><v>0.1</v></c>", ""}) +
        // a number 12.7 in numar, a boolean quantity, a formula string, an error, an ISO date text
        row(3, {"G", "<c><v>12.7</v></c>", "<c t=\"d\"><v>2024-03-15T00:00:00</v></c>", "<c t=\"e\"><v>#N/A</v></c>",
                "<c t=\"str\"><f>A1</f><v>din formula</v></c>", "KG", "<c t=\"b\"><v>1</v></c>",
                "<c s=\"4\"><v>1.5</v></c>", "<c t=\"n\"><v>9</v></c>"}) +
        // a boolean in numar; a date in the quantity column
        row(4, {"B", "<c t=\"b\"><v>0</v></c>", "d", "", "x", "", "<c s=\"1\"><v>2</v></c>", "1", "19"});
    test::write_xlsx(path, spec);

    auto area = read_xlsx_sheet(path.string());
    // Row 2 has no cell in column I, but the width belongs to the whole area and the header
    // reaches that column. The four rows include the header, so three invoices remain.
    EXPECT_EQ(area.width, 9u);
    ASSERT_EQ(area.rows.size(), 4u);

    auto invoices = invoices_from_sheet(area);
    ASSERT_EQ(invoices.size(), 3u);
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
    // A numeric cell is cut to its integer part, whereas the text "12.7" from a CSV file gives 0.
    // The cell's kind decides the rule, not just its value.
    EXPECT_EQ(b.numar, 12);                     // 12.7 truncated
    EXPECT_EQ(b.data_emitere, "");              // ISO date text
    EXPECT_FALSE(b.data_scadenta.has_value());  // error value
    EXPECT_EQ(b.linii[0].denumire, "din formula");
    EXPECT_EQ(b.linii[0].cantitate, 0.0);    // a boolean
    EXPECT_EQ(b.linii[0].pret_unitar, 0.0);  // a duration shown as [h]:mm is a date-time cell
    EXPECT_EQ(b.linii[0].cota_tva, "9");

    const auto& c = invoices[2];
    EXPECT_EQ(c.numar, 0);                 // a boolean
    // A date-time cell gives its serial number in a text column, as 45366 does in data_emitere
    // above, but 0 in a number column.
    EXPECT_EQ(c.linii[0].cantitate, 0.0);  // a date
}

TEST(XlsxReader, UsedArea) {
    test::TempDir dir;
    struct Case {
        const char* what;
        std::string sheet_data;
        std::size_t invoices;
        std::size_t lines;
    };
    // Positions count from the first used column, so a table starting at B still has its eight
    // columns and imports. With seven columns nothing is imported. In the empty row case, rows 2
    // and 4 are two lines of S/1, while the absent row 3 is read as empty cells and forms a second
    // invoice with one line, hence 2 and 3. A cell that has only a style, such as Z9, leaves the
    // area as it is.
    const Case cases[] = {
        {"an empty sheet", "", 0, 0},
        {"only the header", kHeader, 0, 0},
        {"seven columns wide",
         row(1, {"a", "b", "c", "d", "e", "f", "g"}) + row(2, {"a", "1", "c", "d", "e", "f", "1"}), 0, 0},
        {"column A empty throughout: positions start at B",
         row(1, {"seria", "numar", "d", "d", "p", "u", "q", "p"}, 'B') +
             row(2, {"S", "5", "d", "", "p", "u", "1", "2"}, 'B'),
         1, 1},
        {"an empty row inside the area is a line of empty cells",
         kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1", "19"}) +
             row(4, {"S", "1", "d", "", "p", "u", "1", "1"}),
         2, 3},
        {"cells without a value do not widen the area",
         kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1", "19"}) + "<row r=\"9\"><c r=\"Z9\" s=\"1\"/></row>",
         1, 1},
    };
    for (const auto& c : cases) {
        auto path = dir.path() / "area.xlsx";
        // Each case overwrites the same file, which works because the previous one has been read
        // completely by then.
        test::write_xlsx(path, {c.sheet_data, {}});
        auto invoices = invoices_from_sheet(read_xlsx_sheet(path.string()));
        EXPECT_EQ(invoices.size(), c.invoices) << c.what;
        // Lines are summed over all invoices, since a case may spread them over more than one.
        std::size_t lines = 0;
        for (const auto& i : invoices) lines += i.linii.size();
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

TEST(SheetImport, FormatErrors) {
    test::TempDir dir;
    auto p = [&](const char* name) { return (dir.path() / name).string(); };
    test::write_bytes(p("empty.xlsx"), "");
    test::write_bytes(p("data.ods"), "x");
    test::write_bytes(p("data"), "x");
    test::write_bytes(p("notes.TXT"), "x");
    // A ZIP end record is 22 bytes: the four signature bytes and 18 zeros that declare no entries.
    // It therefore opens as a valid archive and fails later, for want of a workbook inside.
    test::write_bytes(p("zip.xlsx"), "PK\x05\x06" + std::string(18, '\0'));  // an empty archive
    test::write_xlsx(p("nosheets.xlsx"), {kHeader, {}, false});
    test::write_bytes(p("garbage.xls"), "this is not a workbook");
    test::write_bytes(p("latin1.csv"), "h\nFCT,1,d,,Cafea \xe9,BUC,1,1\n");

    struct Case {
        std::string path;
        const char* error;
    };
    // The extension is reported in lower case, and as nothing after the colon when the name has
    // none. The two "missing" paths are never written. In latin1.csv the empty fourth column still
    // counts, so the bad byte lies in field 5.
    const Case cases[] = {
        {p("data.ods"), "Unsupported file format: ods"},
        {p("data"), "Unsupported file format: "},
        {p("notes.TXT"), "Unsupported file format: txt"},
        {p("empty.xlsx"), "Cannot open Excel file: Not a zip archive"},
        {p("missing.xlsx"), "Cannot open Excel file: No such file"},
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
    // Valid rows stand before and after the fault, so a reader that stopped quietly would return
    // an invoice and the missing error would expose it.
    const std::string good = row(2, {"S", "1", "d", "", "p", "u", "1", "1"});
    const std::string after = row(4, {"S", "2", "d", "", "p", "u", "1", "1"});
    constexpr std::size_t kMiB = 1024 * 1024;

    // The cell A3 is closed by the end tag of its row, which is not well-formed XML.
    test::write_xlsx(p("damaged.xlsx"), {kHeader + good + "<row r=\"3\"><c r=\"A3\"></row>" + after, {}});
    test::write_xlsx(p("damaged-strings.xlsx"), {kHeader + good, {"<b>unclosed"}});
    // One part past the per-part limit; its last row lies past the padding.
    test::write_xlsx(p("padded.xlsx"), {kHeader + good + std::string(kMaxZipEntryBytes, ' ') + after, {}});
    // Every part within the per-part limit, the parts together past the total.
    test::XlsxSpec total{kHeader + good, {}};
    // At 50 MiB a part stays below the limit of 64 MiB, while six such parts (300 MiB) already
    // exceed the total of 256 MiB.
    total.padding = 50 * kMiB;
    test::write_xlsx(p("total.xlsx"), total);
    test::XlsxSpec many{kHeader + good, {}};
    // The added entries alone reach the limit, so the workbook's own parts push the archive past
    // it.
    many.extra_entries = kMaxZipEntries;
    test::write_xlsx(p("many.xlsx"), many);

    struct Case {
        std::string path;
        std::string error;
    };
    // The entry count is refused on opening the archive, the other faults on reading the sheet,
    // hence the two different beginnings. The first two texts stop before the column number.
    const Case cases[] = {
        {p("damaged.xlsx"), "Cannot read sheet: xl/worksheets/sheet1.xml: mismatched tag at line 2, column "},
        {p("damaged-strings.xlsx"), "Cannot read sheet: xl/sharedStrings.xml: mismatched tag at line 2, column "},
        {p("padded.xlsx"), "Cannot read sheet: the part xl/worksheets/sheet1.xml inflates to more than 64 MiB"},
        {p("total.xlsx"), "Cannot read sheet: the workbook inflates to more than 256 MiB"},
        {p("many.xlsx"), "Cannot open Excel file: the archive holds more than 1000 entries"},
    };
    for (const auto& c : cases) {
        // Only the beginning is compared, because the position of a tag within its line depends on
        // the generated XML.
        EXPECT_EQ(error_of([&] { read_invoices_from_sheet(c.path); }).substr(0, c.error.size()), c.error) << c.path;
    }
    // Just within the limits, every row is read.
    test::XlsxSpec within{kHeader + good + row(3, {"S", "2", "d", "", "p", "u", "1", "1"}), {}};
    within.extra_entries = kMaxZipEntries - 7;  // with the seven parts, exactly the limit
    test::write_xlsx(p("within.xlsx"), within);
    // The limit is inclusive: an archive with exactly the permitted number of entries yields both
    // invoices, S/1 and S/2.
    EXPECT_EQ(read_invoices_from_sheet(p("within.xlsx")).size(), 2u);
}

// Only regular files are read: a FIFO would hold the import forever, a device would never end.
TEST(SheetImport, OnlyRegularFilesAreRead) {
    test::TempDir dir;
    for (const char* name : {"pipe.csv", "pipe.xlsx", "pipe.xls"}) {
        // No process ever opens these pipes for writing, so a reader that simply opened one would
        // block and hang the test instead of failing it.
        ASSERT_EQ(::mkfifo((dir.path() / name).c_str(), 0600), 0);
    }
    struct Case {
        std::string path;
        const char* error;
    };
    // All three extensions are tried because the refusal has to come before any of the readers
    // opens its file; only the prefix of the message differs.
    const Case cases[] = {
        {(dir.path() / "pipe.csv").string(), "CSV error: Not a regular file"},
        {(dir.path() / "pipe.xlsx").string(), "Cannot open Excel file: Not a regular file"},
        {(dir.path() / "pipe.xls").string(), "Cannot open Excel file: Not a regular file"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of([&] { read_invoices_from_sheet(c.path); }), c.error) << c.path;
}

TEST(SheetImport, ExtensionsInAnyCase) {
    test::TempDir dir;
    std::string rows = kHeader + row(2, {"S", "1", "d", "", "p", "u", "1", "1"});
    for (const char* name : {"DATA.XLSX", "data.xlsx", "saved-as.xls"}) {
        auto path = dir.path() / name;
        test::write_xlsx(path, {rows, {}});
        EXPECT_EQ(read_invoices_from_sheet(path.string()).size(), 1u) << name;  // a ZIP named .xls is read as XLSX
    }
    // The header has one column and the row eight: the rule on the number of columns looks at the
    // row, not at the header.
    test::write_bytes(dir.path() / "Data.CSV", "h\nS,1,d,,p,u,1,1\n");
    EXPECT_EQ(read_invoices_from_sheet((dir.path() / "Data.CSV").string()).size(), 1u);
}

// A workbook on which FreeXL itself reads out of bounds costs only the reading process.
TEST(SheetImport, ADamagedXlsCannotTakeTheProgramDown) {
    auto input = std::filesystem::path(QUORVANE_SOURCE_DIR) / "fuzz" / "regressions" / "xls-freexl-stack-overread.xls";
    // Getting past this call is part of the test, since a crash inside this process would end the
    // whole test program.
    std::string error = error_of([&] { read_invoices_from_sheet(input.string()); });
    // Under the sanitizers the reading process is stopped at the overread; without them FreeXL may read on.
    EXPECT_TRUE(error.rfind("Cannot open Excel file: ", 0) == 0 || error == "(no error)") << error;
    // And the reader still works afterwards.
    test::TempDir dir;
    // A second, harmless failure shows that losing a reading process leaves nothing behind that
    // disturbs the next import.
    test::write_bytes(dir.path() / "g.xls", "not a workbook");
    EXPECT_EQ(error_of([&] { read_invoices_from_sheet((dir.path() / "g.xls").string()); }),
              "Cannot open Excel file: read error in the compound file");
}

// Workbooks written by SheetJS (tools/fixtures/make-sheets.mjs): the XLSX and the XLS (BIFF8) forms of the
// same rows must import alike.
TEST(SheetImport, WorkbooksWrittenBySheetJs) {
    auto tools = std::filesystem::path(QUORVANE_SOURCE_DIR) / "tools" / "fixtures";
    // The package and the node program are both optional, so without either the test is skipped
    // rather than failed.
    if (!std::filesystem::exists(tools / "node_modules" / "xlsx") ||
        std::system("node --version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "SheetJS is not installed: run `npm ci --prefix tools/fixtures`";
    }
    test::TempDir dir;
    // The quotes keep paths with spaces in one piece for the shell. The script receives the
    // directory as its argument and has to leave both workbooks there.
    std::string cmd = "node '" + (tools / "make-sheets.mjs").string() + "' '" + dir.path().string() + "' > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* name : {"sheetjs.xlsx", "sheetjs.xls"}) {
        SCOPED_TRACE(name);
        auto invoices = read_invoices_from_sheet((dir.path() / name).string());
        ASSERT_EQ(invoices.size(), 5u);
        EXPECT_EQ(invoices[0].seria, "FCT");
        EXPECT_EQ(invoices[0].numar, 12);
        EXPECT_EQ(invoices[0].data_emitere, "2024-03-15");
        ASSERT_EQ(invoices[0].linii.size(), 2u);
        EXPECT_EQ(invoices[0].linii[0].cantitate, 3.0);
        EXPECT_EQ(invoices[0].linii[0].pret_unitar, 0.1);
        EXPECT_EQ(invoices[0].linii[0].cota_tva, "19");
        // The two bytes are "ă" in UTF-8, so both workbook formats must deliver their text in that
        // encoding.
        EXPECT_EQ(invoices[0].linii[1].denumire, "Piulita \xc4\x83");
        EXPECT_EQ(invoices[0].linii[1].um, "KG");
        EXPECT_EQ(invoices[0].linii[1].cantitate, 2.5);
        EXPECT_EQ(invoices[1].numar, 13);
        // An empty unit cell gives no value at all, unlike an empty CSV field, which is kept as an
        // empty text.
        EXPECT_FALSE(invoices[1].linii[0].um.has_value());
        EXPECT_FALSE(invoices[1].linii[0].cota_tva.has_value());
        EXPECT_EQ(invoices[2].seria, "A1");
        EXPECT_EQ(invoices[3].seria, "A");
        EXPECT_EQ(invoices[4].seria, "D");
        EXPECT_EQ(invoices[4].numar, 12);              // 12.7 truncated
        EXPECT_EQ(invoices[4].data_emitere, "45366");  // a date cell gives its serial
        // A boolean reads as 0; FreeXL reports an XLS boolean as the integer 1, which cannot be told apart.
        EXPECT_EQ(invoices[4].linii[0].cantitate, std::string_view(name).ends_with(".xls") ? 1.0 : 0.0);
        EXPECT_EQ(invoices[4].linii[0].cota_tva, "5");
    }
}

}  // namespace
}  // namespace quorvane
