// The CSV reader and the rows-to-invoices rules as a CSV file feeds them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using Records = std::vector<std::vector<std::string>>;

using test::error_of;

Records fields_of(const CsvRecords& csv) {
    Records out;
    for (const auto& r : csv.records) out.push_back(r.fields);
    return out;
}

TEST(CsvReader, Records) {
    struct Case {
        const char* what;
        std::string text;
        Records expected;
    };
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
        {"a header of commas: semicolons are text", "h1,h2\na;b;c\n", {{"a;b;c"}}},
        {"a header of semicolons: commas are text", "h1;h2;h3\n1,5;\"x;y\";2\n", {{"1,5", "x;y", "2"}}},
        {"the header's first line decides, quoted delimiters aside", "\"a,b,c\";d;e\nx,y;z\n", {{"x,y", "z"}}},
        {"Unicode white space is trimmed too", "h\n\xc2\xa0x\xc2\xa0,y\n", {{"x", "y"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(fields_of(parse_csv(c.text)), c.expected) << c.what;

    // Each record knows the line it begins on, as an editor or a spreadsheet shows it.
    auto csv = parse_csv("h;x\n\nA;1\n\"two\nlines\";2\nB;3\n");
    EXPECT_EQ(csv.delimiter, ';');
    ASSERT_EQ(csv.records.size(), 3u);
    EXPECT_EQ(csv.records[0].line, 3u);
    EXPECT_EQ(csv.records[1].line, 4u);
    EXPECT_EQ(csv.records[2].line, 6u);
}

TEST(CsvReader, RecordsThatAreNotUtf8FailWholly) {
    EXPECT_EQ(error_of([] { parse_csv("h\nok,1\nbad,\xff\n"); }),
              "CSV error: invalid UTF-8 in record 3 (line 3), field 2");
    EXPECT_EQ(error_of([] { parse_csv("h\xe9\nok\n"); }), "CSV error: invalid UTF-8 in record 1 (line 1), field 1");
}

CsvRecords records(char delimiter, const Records& rows) {
    CsvRecords csv;
    csv.delimiter = delimiter;
    std::size_t line = 2;
    for (const auto& r : rows) csv.records.push_back({line++, r});
    return csv;
}

TEST(CsvImport, RowsBecomeInvoicesGroupedBySeriesAndNumber) {
    auto invoices = invoices_from_csv_records(
        records(',', {
                         {"FCT", "12", "2024-03-15", "2024-04-15", "Surub", "BUC", "3", "0.1", "19"},
                         {"FCT", "13", "2024-03-16", "", "Servicii", "", "1", "100"},
                         {"FCT", "12", "2099-01-01", "2099-02-02", "Piulita", "KG", "2.5", "10", ""},
                         {"A1", "23", "x", "", "Unu", "BUC", "1", "1"},
                         {"A", "123", "y", "", "Doi", "BUC", "1", "1"},
                         {"", "", "", "", "", "", "", ""},  // an empty row: no line
                         {"", ""},
                         {"Z", " 7 ", "d", "", "n", "u", " 1e1 ", "+2.5", "AE", "extra"},
                     }));
    ASSERT_EQ(invoices.size(), 5u);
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
    EXPECT_EQ(invoices[0].linii[1].cantitate, 2.5);
    EXPECT_EQ(invoices[0].linii[1].cota_tva, "");  // an empty 9th field stays empty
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

    EXPECT_EQ(invoices[4].numar, 7);
    EXPECT_EQ(invoices[4].linii[0].cantitate, 10.0);
    EXPECT_EQ(invoices[4].linii[0].pret_unitar, 2.5);
    EXPECT_EQ(invoices[4].linii[0].cota_tva, "AE");
}

// Quantities and prices as spreadsheet programs write them: a file of ";" comes with decimal commas and
// thousands points (Romanian settings), a file of "," with decimal points. What could be read two ways, or not
// at all, is refused with the row and the column: never a silent 0.
TEST(CsvImport, NumbersAsWritten) {
    struct Case {
        char delimiter;
        const char* text;
        double value;       // when read
        const char* error;  // else, after "Rândul 2, coloana cantitate: "
    };
    const Case cases[] = {
        {';', "2,5", 2.5, nullptr},
        {';', "1.250,50", 1250.5, nullptr},
        {';', "1 250,50", 1250.5, nullptr},
        {';',
         "1\xc2\xa0"
         "250,50",
         1250.5, nullptr},
        {';', "-3,5", -3.5, nullptr},
        {';', "+0,125", 0.125, nullptr},
        {';', "1.250.000", 1250000, nullptr},
        {';', "1.250.000,5", 1250000.5, nullptr},
        {';', "1,250.50", 1250.5, nullptr},
        {';', "1250", 1250, nullptr},
        {';', "2.5", 2.5, nullptr},     // a point before other than three digits is decimal
        {';', "0.250", 0.25, nullptr},  // as is one after a lone 0
        {';', "1e3", 1000, nullptr},
        {',', "2.5", 2.5, nullptr},
        {',', "1.250", 1.25, nullptr},  // the file's own decimal point
        {',', "2,5", 2.5, nullptr},     // a quoted field
        {',', "1,250.50", 1250.5, nullptr},
        {';', "1.250", 0, "„1.250” se poate citi în două feluri (mii sau zecimale); scrieți-l fără separator de mii."},
        {',', "1,250", 0, "„1,250” se poate citi în două feluri (mii sau zecimale); scrieți-l fără separator de mii."},
        {';', "doi", 0, "„doi” nu este un număr."},
        {';', "1,2,3", 0, "„1,2,3” nu este un număr."},
        {';', "1.25,5", 0, "„1.25,5” nu este un număr."},
        {';', "1,250.000,5", 0, "„1,250.000,5” nu este un număr."},
        {';', "12 kg", 0, "„12 kg” nu este un număr."},
        {';', "inf", 0, "„inf” nu este un număr."},
        {',', "nan", 0, "„nan” nu este un număr."},
        {',', "1e999", 0, "„1e999” nu este un număr."},
        {';', "", 0, "lipsește valoarea."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.delimiter) + " " + c.text);
        auto csv = records(c.delimiter, {{"S", "1", "d", "", "p", "u", c.text, "1"}});
        if (c.error == nullptr) {
            auto invoices = invoices_from_csv_records(csv);
            ASSERT_EQ(invoices.size(), 1u);
            EXPECT_EQ(invoices[0].linii[0].cantitate, c.value);
        } else {
            EXPECT_EQ(error_of([&] { invoices_from_csv_records(csv); }),
                      std::string("Rândul 2, coloana cantitate: ") + c.error);
        }
    }
}

// A row that would be imported other than as written ends the import, naming its line and column.
TEST(CsvImport, RowsNotImportedAsWrittenEndTheImport) {
    const std::string header = "seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar\n";
    const std::string good = "S;1;d;;p;u;1;1\n";
    struct Case {
        std::string rows;
        const char* error;
    };
    const Case cases[] = {
        {good + "S;2;d;;p;u\n",
         "Rândul 3, coloana cantitate: lipsește (rândul are 6 coloane, formatul cere cel puțin 8)."},
        {good + "\nS,2,d,,p,u,1,1\n",
         "Rândul 4, coloana numar: lipsește (rândul are 1 coloană, formatul cere cel puțin 8)."},
        {";2;d;;p;u;1;1\n", "Rândul 2, coloana seria: lipsește seria facturii."},
        {"S;;d;;p;u;1;1\n", "Rândul 2, coloana numar: lipsește numărul facturii."},
        {"S;12,7;d;;p;u;1;1\n", "Rândul 2, coloana numar: „12,7” nu este un număr întreg de factură."},
        {"S;99999999999999999999;d;;p;u;1;1\n",
         "Rândul 2, coloana numar: „99999999999999999999” nu este un număr întreg de factură."},
        {good + "S;1;d;;p;u;1;un leu\n", "Rândul 3, coloana pret_unitar: „un leu” nu este un număr."},
        {"S;1;d;;p;u;1;" + std::string(100, '9') + "x\n",
         "Rândul 2, coloana pret_unitar: „9999999999999999999999999999999999999999…” nu este un număr."},
        // Rows but no invoice among them is no success either.
        {";;;;;;;\n;;;;;;;;\n", "Fișierul nu conține nicio factură: rândurile de sub antet sunt goale."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of([&] { invoices_from_csv_records(parse_csv(header + c.rows)); }), c.error) << c.rows;
    }
    // A file of only a header, or nothing at all, holds no invoice and claims none.
    EXPECT_TRUE(invoices_from_csv_records(parse_csv(header)).empty());
    EXPECT_TRUE(invoices_from_csv_records(parse_csv("")).empty());
}

}  // namespace
}  // namespace quorvane
