/*
 * Feeds XML, CSV and workbook files to import_xml and import_csv and checks the returned invoices,
 * the lines read back through get_invoice, and the table counts. Small builders write the input
 * into a folder beside the test database, and the commands receive its path with a company id. An
 * XML file becomes one invoice, while the rows of a CSV or workbook are grouped by series and
 * number into several. The failure tests compare exact messages and then count rows, because a
 * refused file must leave nothing behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "readers/reader_support.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// Turns a path into a JSON string literal, with quotes and escapes, for use in args.
std::string quoted(const std::string& text) { return Json(text).dump(); }

// The common end of the limit messages. The expected text puts the invoice, the line where there
// is one, and the offending amount in front of it.
const std::string kOver = " depășește 1.000.000.000.000 sau nu este un număr.";
// The number is the largest signed 64-bit value, so adding one for the next invoice would
// overflow.
const std::string kLast =
    "Numărul 9223372036854775807 nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie.";

// Wraps an ID and raw XML in an invoice with fixed dates, note and currency. Nothing is escaped,
// so the second argument can be lines, another element or deliberately bad bytes.
std::string ubl(std::string_view id, std::string_view lines) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns:cac="urn:cac" xmlns:cbc="urn:cbc"><cbc:ID>)" +
           std::string(id) + R"(</cbc:ID><cbc:IssueDate>2024-03-15</cbc:IssueDate><cbc:DueDate>2024-04-15</cbc:DueDate>
<cbc:Note>Importata</cbc:Note><cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>)" +
           std::string(lines) + "</Invoice>";
}

// Builds one invoice line. The category is raw XML placed inside ClassifiedTaxCategory, so a
// caller can give a code with a percentage, a code alone or nothing. The line's own ID is 1 for
// every call, which means that line numbers in results and errors have to come from the position
// in the file.
std::string ubl_line(std::string_view name, std::string_view qty, std::string_view price, std::string_view unit,
                     std::string_view category) {
    return "<cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:InvoicedQuantity unitCode=\"" + std::string(unit) + "\">" +
           std::string(qty) + "</cbc:InvoicedQuantity><cac:Item><cbc:Name>" + std::string(name) +
           "</cbc:Name><cac:ClassifiedTaxCategory>" + std::string(category) +
           "</cac:ClassifiedTaxCategory></cac:Item><cac:Price><cbc:PriceAmount>" + std::string(price) +
           "</cbc:PriceAmount></cac:Price></cac:InvoiceLine>";
}

// Each test gets a fresh database with two companies, so the same file can be imported for one and
// then for the other.
class ImportCommands : public ::testing::Test {
protected:
    test::TestApp app;
    // The input lies outside the "quorvane" application folder, as a file picked by the user may.
    fs::path dir = app.db.dir.path() / "in";

    void SetUp() override {
        app.exec("INSERT INTO firme (id, denumire, cui) VALUES (1, 'Firma', 'RO1'), (2, 'Alta', 'RO2')");
    }
    std::string file(const std::string& name, std::string_view content) {
        test::write_bytes(dir / name, content);
        return (dir / name).string();
    }
    // Builds the arguments that both import commands take, for company 1 unless told otherwise.
    std::string args(const std::string& path, std::int64_t firma = 1) {
        return R"({"filePath":)" + quoted(path) + R"(,"firmaId":)" + std::to_string(firma) + "}";
    }
    std::string fifo(const std::string& name) {
        fs::create_directories(dir);
        // Throws instead of asserting, because the fatal gtest assertions can be used only in
        // functions that return void, and this one returns the path.
        if (::mkfifo((dir / name).c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        return (dir / name).string();
    }
    // Reads the lines back with a second command, so the checks see what was stored and not what
    // the import answered.
    Json lines_of(std::int64_t id) { return app.ok("get_invoice", R"({"id":)" + std::to_string(id) + "}")["lines"]; }
    // The count comes back as text, so callers compare it with "0" or "1" in quotes.
    std::string count(const char* table) { return app.scalar(std::string("SELECT COUNT(*) FROM ") + table); }
};

TEST_F(ImportCommands, ImportXmlStoresAPlainInvoiceWithRoundedAmounts) {
    // The first line carries a 19 percent rate; the second has the code AE and no percentage at
    // all.
    auto path = file(
        "f.xml", ubl("FCT123", ubl_line("Surub", "3", "0.1", "KGM", "<cbc:ID>S</cbc:ID><cbc:Percent>19</cbc:Percent>") +
                                   ubl_line("Consultanta", "1.5", "33.333", "HUR", "<cbc:ID>AE</cbc:ID>")));
    auto inv = app.ok("import_xml", args(path));
    // The one ID "FCT123" is split at its trailing digits: the letters become the series and 123
    // the number.
    EXPECT_EQ(inv["seria"], "FCT");
    EXPECT_EQ(inv["numar"], 123);
    EXPECT_EQ(inv["firma_id"], 1);
    EXPECT_EQ(inv["data_emitere"], "2024-03-15");
    EXPECT_EQ(inv["data_scadenta"], "2024-04-15");
    EXPECT_EQ(inv["moneda"], "EUR");
    EXPECT_EQ(inv["mod_plata"], "transfer");
    EXPECT_EQ(inv["observatii"], "Importata");
    EXPECT_TRUE(inv["partener_id"].is_null());
    EXPECT_TRUE(inv["xml_path"].is_null());
    EXPECT_EQ(inv["anulata"], 0);
    EXPECT_EQ(inv["suma_incasata"], 0.0);
    // 3 x 0.1 rounds to 0.30 with VAT 0.06; 1.5 x 33.333 = 49.9995 rounds to 50.00 with no VAT (AE).
    EXPECT_EQ(inv["total_fara_tva"], 50.3);
    // 19 % of 0.30 is 0.057, which rounds to 0.06. The second line adds no VAT, so the total is
    // 50.30 + 0.06 = 50.36.
    EXPECT_EQ(inv["total_tva"], 0.06);
    EXPECT_EQ(inv["total"], 50.36);
    auto lines = lines_of(inv["id"]);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["nr_linie"], 1);
    // The unit code is kept in um_ubl and also translated for display: KGM becomes KG, and HUR
    // becomes ORA on the second line.
    EXPECT_EQ(lines[0]["um"], "KG");
    EXPECT_EQ(lines[0]["um_ubl"], "KGM");
    EXPECT_EQ(lines[0]["cota_tva"], "19");
    EXPECT_EQ(lines[0]["valoare_linie"], 0.3);
    EXPECT_EQ(lines[1]["um"], "ORA");
    // Without a percentage the category code itself is stored as the rate, which is why cota_tva
    // is text and not a number.
    EXPECT_EQ(lines[1]["cota_tva"], "AE");
    EXPECT_EQ(lines[1]["valoare_tva"], 0.0);
    // No numbering series is read or advanced.
    EXPECT_EQ(count("serii_facturi"), "0");
}

TEST_F(ImportCommands, ImportXmlRefusalsStoreNothing) {
    // This one invoice is stored on purpose. It is the duplicate for the first case and the reason
    // why the final counts are 1 and not 0.
    auto good = file("f.xml", ubl("A1", ubl_line("X", "1", "1", "H87", "<cbc:ID>S</cbc:ID>")));
    app.ok("import_xml", args(good));
    struct Case {
        const char* what;
        std::string args;
        std::string error;
    };
    const Case cases[] = {
        {"the same invoice again", args(good),
         "Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar"},
        {"a company that does not exist", args(good, 99), "Database error: FOREIGN KEY constraint failed"},
        {"a file that is not UTF-8", args(file("latin1.xml", ubl("B1", "<cbc:Note>caf\xe9</cbc:Note>"))),
         "IO error: stream did not contain valid UTF-8"},
        {"a missing file", args((dir / "none.xml").string()), "IO error: No such file or directory (os error 2)"},
        // A device never ends and a FIFO may never answer: neither is read.
        {"an endless device", args("/dev/zero"), "IO error: Not a regular file"},
        {"a FIFO", args(fifo("pipe.xml")), "IO error: Not a regular file"},
        // Amounts that are no numbers, or past any invoice, never reach the database.
        {"a quantity that is not a number",
         args(file("nan.xml", ubl("C1", ubl_line("ok", "1", "1", "H87", "") + ubl_line("bad", "nan", "1", "H87", "")))),
         "Factura C-1, linia 2: cantitatea" + kOver},
        {"an infinite price", args(file("inf.xml", ubl("D1", ubl_line("x", "1", "-INF", "H87", "")))),
         "Factura D-1, linia 1: prețul unitar" + kOver},
        {"a line value past the limit", args(file("big.xml", ubl("E1", ubl_line("x", "1e7", "1e6", "H87", "")))),
         "Factura E-1, linia 1: valoarea liniei" + kOver},
        {"the last number", args(file("last.xml", ubl("F9223372036854775807", ubl_line("x", "1", "1", "H87", "")))),
         kLast},
    };
    for (const auto& c : cases) EXPECT_EQ(app.err("import_xml", c.args), c.error) << c.what;
    EXPECT_EQ(count("facturi"), "1");
    // Lines are counted too, since an invoice could be rolled back while its lines stay behind.
    EXPECT_EQ(count("linii_factura"), "1");
}

TEST_F(ImportCommands, ImportXmlOfForeignFiles) {
    // An empty file is no error for this command: it is stored as an invoice with an empty series,
    // number 0 and the default currency RON.
    auto empty = app.ok("import_xml", args(file("empty.xml", "")));
    EXPECT_EQ(empty["seria"], "");
    EXPECT_EQ(empty["numar"], 0);
    EXPECT_EQ(empty["data_emitere"], "");
    EXPECT_EQ(empty["moneda"], "RON");
    EXPECT_EQ(empty["total"], 0.0);
    // Text without markup yields the same empty series and number 0, so it collides with the
    // invoice stored just above. The order of these two imports therefore matters.
    EXPECT_EQ(app.err("import_xml", args(file("text.xml", "plain text, no markup"))),
              "Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar");
    // The root element's name is not checked, so a credit note is accepted and its ID split as
    // usual. Its CreditNoteLine elements are not taken as invoice lines, which leaves the invoice
    // without lines and with a total of 0.
    auto credit = app.ok("import_xml", args(file("cn.xml", R"(<CreditNote><cbc:ID>CN7</cbc:ID>
        <cac:CreditNoteLine><cbc:CreditedQuantity>2</cbc:CreditedQuantity><cac:Price><cbc:PriceAmount>5</cbc:PriceAmount></cac:Price></cac:CreditNoteLine></CreditNote>)")));
    EXPECT_EQ(credit["seria"], "CN");
    EXPECT_EQ(lines_of(credit["id"]).size(), 0u);
    EXPECT_EQ(credit["total"], 0.0);
}

TEST_F(ImportCommands, EveryOfficialExampleImportsWithAllItsLines) {
    auto files = test::example_files();
    // Ends the test as skipped where the example files are not installed.
    QUORVANE_SKIP_WITHOUT_EXAMPLES(files);
    // Starts well above the two companies of SetUp, so the ids inserted below cannot clash with
    // them.
    std::int64_t firma = 100;
    for (const auto& f : files) {
        ++firma;  // a fresh company for each file: several examples share their number
        app.exec("INSERT INTO firme (id, denumire, cui) VALUES (" + std::to_string(firma) + ", 'F', 'RO" +
                 std::to_string(firma) + "')");
        auto [ok, answer] = app.call("import_xml", args(f.string(), firma));
        // The answer of a failed import is an error string and not an invoice, so the test stops
        // here before indexing it.
        ASSERT_TRUE(ok) << f << ": " << answer;
        auto inv = Json::parse(answer);
        std::string doc = test::read_bytes(f);
        std::size_t expected = 0;
        // Counts the opening tags in the raw text, independently of the reader under test.
        // Searching on from at + 1 finds the next occurrence instead of the same one again.
        for (auto at = doc.find("<cac:InvoiceLine>"); at != std::string::npos;
             at = doc.find("<cac:InvoiceLine>", at + 1)) {
            ++expected;
        }
        EXPECT_EQ(lines_of(inv["id"]).size(), expected) << f;
    }
}

TEST_F(ImportCommands, ImportCsvGroupsSkipsExistingAndRoundsAsInvoiceCreation) {
    // The two rows of FCT 12 are separated by FCT 13, so grouping must go by series and number and
    // not by neighbouring rows. The Piulita row stops after the price, and the last two rows would
    // share a key if series and number were simply joined as "A123".
    auto path = file("f.csv",
                     "seria,numar,data_emitere,data_scadenta,denumire_produs,um,cantitate,pret_unitar,cota_tva\n"
                     "FCT,12,2024-03-15,2024-04-15,Surub,BUC,3,0.1,19\n"
                     "FCT,13,2024-03-16,,Servicii,,1,100,9\n"
                     "FCT,12,2024-03-15,,Piulita,KG,2,10\n"
                     "A1,23,x,,a,BUC,1,1,21\n"
                     "A,123,y,,b,BUC,1,1,21\n");
    auto stored = app.ok("import_csv", args(path));
    // Five rows give four invoices, returned in the order in which each first appears in the file.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0]["numar"], 12);
    EXPECT_EQ(stored[1]["numar"], 13);
    EXPECT_EQ(stored[2]["seria"], "A1");  // "A1"/23 and "A"/123 are two invoices
    EXPECT_EQ(stored[3]["seria"], "A");
    EXPECT_EQ(stored[0]["mod_plata"], "transfer");
    EXPECT_EQ(stored[0]["moneda"], "RON");
    EXPECT_TRUE(stored[0]["observatii"].is_null());
    EXPECT_EQ(stored[0]["data_scadenta"], "2024-04-15");  // the first row's
    // 3 x 0.1 is 0.30 with VAT 0.06 at 19 %, 2 x 10 is 20.00 with VAT 4.20: each rounded, then their sums.
    EXPECT_EQ(stored[0]["total_fara_tva"], 20.3);
    EXPECT_EQ(stored[0]["total_tva"], 4.26);
    EXPECT_EQ(stored[0]["total"], 24.56);
    // 9 % of 100 is 9.00: the rate is taken from the row and not from the 21 % default.
    EXPECT_EQ(stored[1]["total_tva"], 9.0);

    auto fct12 = lines_of(stored[0]["id"]);
    ASSERT_EQ(fct12.size(), 2u);
    EXPECT_EQ(fct12[0]["valoare_linie"], 0.3);
    EXPECT_EQ(fct12[0]["valoare_tva"], 0.06);
    EXPECT_EQ(fct12[1]["cota_tva"], "21");              // only 8 fields
    EXPECT_EQ(fct12[1]["um_ubl"], "H87");               // never a unit code, even for KG
    EXPECT_EQ(lines_of(stored[1]["id"])[0]["um"], "");  // an empty unit stays empty in CSV

    // The same file again stores nothing.
    EXPECT_EQ(app.ok("import_csv", args(path)), Json::array());
    // For another company it stores them all.
    EXPECT_EQ(app.ok("import_csv", args(path, 2)).size(), 4u);
}

// A file from a spreadsheet program with Romanian settings: ";" between fields, decimal commas, thousands points.
TEST_F(ImportCommands, ImportCsvOfSemicolonsAndDecimalCommasIsReadWhole) {
    // The first product name has an unquoted comma and the last a quoted semicolon. Both must
    // survive, so fields are split at semicolons outside quotes and nowhere else.
    auto path = file("ro.csv",
                     "seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar;cota_tva\r\n"
                     "FCT;1;2026-10-01;2026-10-31;Servicii, luna octombrie;ORA;2,5;1.250,50;21\r\n"
                     "FCT;1;2026-10-01;;Transport;BUC;1;99,99;9\r\n"
                     "FCT;2;2026-10-02;;\"Licenta; anuala\";BUC;-1;300;21\r\n");
    auto stored = app.ok("import_csv", args(path));
    ASSERT_EQ(stored.size(), 2u);
    auto fct1 = lines_of(stored[0]["id"]);
    ASSERT_EQ(fct1.size(), 2u);
    EXPECT_EQ(fct1[0]["denumire"], "Servicii, luna octombrie");
    EXPECT_EQ(fct1[0]["cantitate"], 2.5);
    // In "1.250,50" the point groups thousands and the comma marks the decimals. Read the other
    // way round, the price would be 1.25 or an error.
    EXPECT_EQ(fct1[0]["pret_unitar"], 1250.5);
    // 2.5 x 1250.50 = 3126.25, already exact to two decimals.
    EXPECT_EQ(fct1[0]["valoare_linie"], 3126.25);
    EXPECT_EQ(fct1[1]["pret_unitar"], 99.99);
    EXPECT_EQ(stored[0]["total_fara_tva"], 3126.25 + 99.99);
    // The second row of this invoice leaves the due date empty, which does not erase the one from
    // the first row.
    EXPECT_EQ(stored[0]["data_scadenta"], "2026-10-31");
    auto fct2 = lines_of(stored[1]["id"]);
    EXPECT_EQ(fct2[0]["denumire"], "Licenta; anuala");
    // A negative quantity is kept as it is: the limits do not demand positive amounts.
    EXPECT_EQ(fct2[0]["cantitate"], -1.0);
}

// A row the reading refuses, and a database refusal part-way, leave nothing of the file stored.
TEST_F(ImportCommands, ImportCsvIsAllOrNothing) {
    const std::string header = "seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar\n";
    // The bad quantity is in the second row of invoice OK 2, after OK 1 has been read completely.
    // The header counts as row 1, so the message says row 4.
    auto unreadable = file("bad.csv", header +
                                          "OK;1;d;;a;BUC;1;1\n"
                                          "OK;2;d;;a;BUC;1;1\n"
                                          "OK;2;d;;b;BUC;doi;1\n");
    EXPECT_EQ(app.err("import_csv", args(unreadable)), "Rândul 4, coloana cantitate: „doi” nu este un număr.");
    EXPECT_EQ(count("facturi"), "0");

    // The database refuses the third invoice, after two were written.
    app.exec(
        "CREATE TRIGGER refuse_bad BEFORE INSERT ON facturi WHEN NEW.seria = 'BAD' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // RAISE(ABORT) undoes only the statement that fired the trigger. The two invoices written
    // before it disappear only if the whole import runs in one transaction that is rolled back.
    auto refused = file("refused.csv", header +
                                           "OK;1;d;;a;BUC;1;1\n"
                                           "OK;2;d;;a;BUC;1;1\n"
                                           "BAD;3;d;;a;BUC;1;1\n"
                                           "LATER;4;d;;a;BUC;1;1\n");
    EXPECT_EQ(app.err("import_csv", args(refused)), "Database error: refused");
    EXPECT_EQ(count("facturi"), "0");
    EXPECT_EQ(count("linii_factura"), "0");
    // Mended, the same file imports whole.
    app.exec("DROP TRIGGER refuse_bad");
    // Invoices that already exist are skipped and left out of the answer, so getting all four back
    // also proves that the failed attempt left none.
    EXPECT_EQ(app.ok("import_csv", args(refused)).size(), 4u);
    EXPECT_EQ(count("linii_factura"), "4");
}

// Amounts past any invoice, and a number no next one can follow, refuse the whole file, whether typed in a CSV
// or held by a workbook's cells; the invoices read before them are not stored either.
TEST_F(ImportCommands, ImportCsvPastTheLimitsStoresNothing) {
    const std::string header =
        "seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar;cota_tva\n";
    // A valid invoice placed before the bad one, so that a count of 0 shows it was dropped
    // together with the rest of the file.
    const std::string good = "OK;1;2025-03-01;;a;BUC;1;1;21\n";
    // Writes a sheet with one data row: series W, number 5, product P, and the given quantity and
    // price in columns G and H. The values go in as cell text, so a caller can use the exponent
    // form that workbooks hold.
    auto workbook = [&](const char* name, const char* qty, const char* price) {
        const auto path = dir / name;
        test::write_xlsx(path, {std::string("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>seria</t></is></c></row>"
                                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>W</t></is></c>"
                                            "<c r=\"B2\"><v>5</v></c><c r=\"E2\" t=\"inlineStr\"><is><t>P</t></is></c>"
                                            "<c r=\"G2\"><v>") +
                                    qty + "</v></c><c r=\"H2\"><v>" + price + "</v></c></row>",
                                {}});
        return path.string();
    };
    struct Case {
        const char* what;
        std::string path;
        std::string error;
    };
    // With 1e308 twice the message names the quantity, so the amounts themselves are checked
    // before their product, which would overflow to infinity. In the total case each line is
    // 600,000,000,000 and passes, but the sum of 1,200,000,000,000 does not, so the error names no
    // line.
    const Case cases[] = {
        {"an amount whose product overflows",
         file("huge.csv", header + good + "F;1;2025-03-01;;x;BUC;1e308;1e308;21\n"),
         "Factura F-1, linia 1: cantitatea" + kOver},
        {"a product past the limit", file("product.csv", header + good + "F;1;2025-03-01;;x;BUC;1e7;1e6;21\n"),
         "Factura F-1, linia 1: valoarea liniei" + kOver},
        {"a quantity past the limit", file("qty.csv", header + good + "F;2;2025-03-01;;x;BUC;2.000.000.000.000;1;21\n"),
         "Factura F-2, linia 1: cantitatea" + kOver},
        {"a total past the limit",
         file("total.csv",
              header + "F;3;2025-03-01;;x;BUC;1;600.000.000.000;0\nF;3;2025-03-01;;y;BUC;1;600.000.000.000;0\n"),
         "Factura F-3: totalul" + kOver},
        {"the last number", file("last.csv", header + good + "F;9223372036854775807;2025-03-01;;x;BUC;1;1;21\n"),
         kLast},
        {"a workbook's cells", workbook("big.xlsx", "1E+7", "1E+6"), "Factura W-5, linia 1: valoarea liniei" + kOver},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app.err("import_csv", args(c.path)), c.error) << c.what;
        // Counted after each case, because the cases share one database and a leftover would
        // otherwise be blamed on a later one.
        EXPECT_EQ(count("facturi"), "0") << c.what;
    }
}

TEST_F(ImportCommands, ImportCsvFromAWorkbookAndItsRefusals) {
    auto xlsx = dir / "f.xlsx";
    // The heading in I1 makes the sheet nine columns wide although the data row ends at H. The
    // number 12.7 must be refused and not cut to 12, which would store the invoice under a wrong
    // number.
    test::write_xlsx(xlsx, {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>seria</t></is></c><c r=\"I1\" "
                            "t=\"inlineStr\"><is><t>cota</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>X</t></is></c><c r=\"B2\"><v>12.7</v></c>"
                            "<c r=\"C2\" s=\"1\"><v>45366</v></c><c r=\"E2\" t=\"inlineStr\"><is><t>P</t></is></c>"
                            "<c r=\"G2\"><v>2</v></c><c r=\"H2\"><v>5</v></c></row>",
                            {}});
    // For a workbook the message adds the column letter, so the user can find the cell.
    EXPECT_EQ(app.err("import_csv", args(xlsx.string())),
              "Rândul 2, coloana numar (B): „12.7” nu este un număr întreg de factură.");
    EXPECT_EQ(count("facturi"), "0");
    // The same workbook again with a whole number in B2, so the success below depends on that cell
    // alone.
    test::write_xlsx(xlsx, {"<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>seria</t></is></c><c r=\"I1\" "
                            "t=\"inlineStr\"><is><t>cota</t></is></c></row>"
                            "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>X</t></is></c><c r=\"B2\"><v>12</v></c>"
                            "<c r=\"C2\" s=\"1\"><v>45366</v></c><c r=\"E2\" t=\"inlineStr\"><is><t>P</t></is></c>"
                            "<c r=\"G2\"><v>2</v></c><c r=\"H2\"><v>5</v></c></row>",
                            {}});
    auto stored = app.ok("import_csv", args(xlsx.string()));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["numar"], 12);
    // The cell's number is stored as its text; the style on the cell does not turn it into a
    // calendar date.
    EXPECT_EQ(stored[0]["data_emitere"], "45366");
    auto lines = lines_of(stored[0]["id"]);
    // Unlike in a CSV, where an empty unit stays empty, a workbook row without a unit gets BUC.
    EXPECT_EQ(lines[0]["um"], "BUC");       // an empty unit cell
    EXPECT_EQ(lines[0]["cota_tva"], "21");  // an empty 9th cell
    // 2 x 5 = 10.00, and the default 21 % of that is 2.10.
    EXPECT_EQ(lines[0]["valoare_tva"], 2.1);

    // The extension decides how a file is read, so an unknown one is refused whatever the file
    // holds.
    EXPECT_EQ(app.err("import_csv", args(file("f.ods", "x"))), "Unsupported file format: ods");
    EXPECT_EQ(app.err("import_csv", args(file("e.xlsx", ""))), "Cannot open Excel file: Not a zip archive");
    EXPECT_EQ(app.err("import_csv", args(file("g.csv", "h\nA,1,d,,p,u,1,1\n"), 99)),
              "Database error: FOREIGN KEY constraint failed");
    // The header has no semicolon, so the row is split at commas and counts as a single column.
    // The message gives the number of columns found, which points the user to the separator.
    EXPECT_EQ(app.err("import_csv", args(file("semi.csv", "h\nA;1;d;;p;u;1;1\n"))),
              "Rândul 2, coloana numar: lipsește (rândul are 1 coloană, formatul cere cel puțin 8).");
    // An empty CSV is a success with no invoices, whereas import_xml stores an invoice for an
    // empty file.
    EXPECT_EQ(app.ok("import_csv", args(file("empty.csv", ""))), Json::array());

    // A sheet damaged after its first rows stores none of them.
    const std::string before = count("facturi");
    auto damaged = dir / "damaged.xlsx";
    // Row 2 is complete, but the cell in row 3 is never closed. The reader meets the damage only
    // after it has passed a usable row.
    test::write_xlsx(damaged, {"<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"I1\"><v>1</v></c></row>"
                               "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>D</t></is></c><c r=\"B2\"><v>1</v></c>"
                               "<c r=\"H2\"><v>5</v></c></row><row r=\"3\"><c r=\"A3\"></row>",
                               {}});
    // The first 48 characters reach just into the XML parser's own message, which leaves the rest
    // of its wording open.
    EXPECT_EQ(app.err("import_csv", args(damaged.string())).substr(0, 48),
              "Cannot read sheet: xl/worksheets/sheet1.xml: mis");
    EXPECT_EQ(count("facturi"), before);
}

}  // namespace
}  // namespace quorvane
