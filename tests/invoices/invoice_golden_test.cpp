// The exact bytes of list_invoices and get_invoice for rows that exercise every way a value is written:
// escapes, letters beyond ASCII, NULLs and their defaults, lenient marks, negative and zero amounts,
// amounts with many decimals, very large and very small numbers, integers stored in real columns.
// Compared with reviewed files; after a deliberate change of the layout, QUORVANE_UPDATE_GOLDEN=1
// rewrites them for review.

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests/invoices/golden";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class InvoiceGoldenTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        app.exec(
            "INSERT INTO parteneri (id, firma_id, denumire) VALUES "
            "(11, 1, 'Ștefan \"Citat\" & Fiii \\ S.R.L.' || char(10) || 'linia 2' || char(1) || char(31) || "
            "char(9) || '😀 ț');"
            // Every optional column filled, with escapes and diacritics in the texts.
            "INSERT INTO facturi (id, firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda, "
            "mod_plata, observatii, total_fara_tva, total_tva, total, index_incarcare, execution_status, "
            "status_depunere, date_response, xml_path, created_at, anulata, motiv_anulare, data_anulare, stornata, "
            "storno_ref_id) VALUES "
            "(1, 1, 11, 'ȘĂ\"/\\', 9223372036854775807, '2025-03-01', '2025-03-31', 'EUR', 'numerar', "
            "'Observații: \"ghilimele\", \\backslash\\, tab' || char(9) || 'și' || char(13) || char(10) || 'rând "
            "nou, ctrl' || char(127) || char(8) || char(12) || ' </script>', 1234567.891234, 0.30000000000000004, "
            "1234568.1912340001, '12345', '0', 'ok', '202503011200', '/tmp/x ț/ȘA_1.xml', '2025-03-01 10:00:00', "
            "1, 'greșeală \"mare\"', '2025-03-02 08:00:00', 1, NULL),"
            // Every optional column NULL; the marks stored as NULL; whole amounts.
            "(2, 1, NULL, 'B', 1, '2025-01-15', NULL, NULL, NULL, NULL, 100, 21, 121, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, NULL),"
            // A storno: negative amounts, a negative zero, and a reference back.
            "(3, 1, 10, 'B', 2, '2025-01-15', '2025-01-15', 'RON', 'transfer', 'Storno factura B-1 din 2025-01-15', "
            "-100.5, -0.0, -100.5, NULL, NULL, NULL, NULL, NULL, '2025-01-16 09:30:00', 0, NULL, NULL, 0, 2),"
            // Lenient marks (a text, a number beyond 32 bits), tiny and huge amounts, empty texts.
            "(4, 1, 10, '', -5, '2024-12-31', '', '', '', '', 1e-7, 1.5e16, 123456789012345680000, '', '', '', '', "
            "'', '', 'da', '', '', 99999999999, NULL),"
            // Another company's invoice never shows in company 1's list.
            "(5, 2, NULL, 'Z', 1, '2030-01-01', NULL, NULL, NULL, NULL, 1, 1, 1, NULL, NULL, NULL, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO linii_factura (factura_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar, cota_tva, "
            "valoare_linie, valoare_tva) VALUES "
            "(1, 2, 'Ștergătoare \"premium\"' || char(10) || 'x', 'set', 'SET', 3, 12.345, '21', 37.04, 7.78),"
            "(1, 1, 'Servicii', NULL, NULL, 0.001, 1234567.89, '9', 1234.57, 259.26),"
            "(1, 3, 'Reducere', 'BUC', 'H87', -1, 0.1, 'S', -0.1, -0.02);");
        // The paid amount: allocations of active receipts only, with decimals that do not add up exactly.
        receipt(1, 0.1);
        receipt(1, 0.2);
        receipt(1, 1000, "anulata");
        receipt(3, 33.333333);
    }
};

TEST_F(InvoiceGoldenTest, ListAndGetAnswersMatchTheReviewedBytes) {
    const bool update = std::getenv("QUORVANE_UPDATE_GOLDEN") != nullptr;
    struct Case {
        std::string file, command, args;
    };
    const Case cases[] = {
        {"list_invoices.json", "list_invoices", R"({"firmaId":1})"},
        {"get_invoice_full.json", "get_invoice", R"({"id":1})"},
        {"get_invoice_nulls.json", "get_invoice", R"({"id":2})"},
        {"get_invoice_storno.json", "get_invoice", R"({"id":3})"},
        {"get_invoice_lenient.json", "get_invoice", R"({"id":4})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto [ok_, answer] = app.call(c.command, c.args);
        ASSERT_TRUE(ok_) << answer;
        const auto path = kGoldenDir / c.file;
        if (update) {
            std::filesystem::create_directories(kGoldenDir);
            std::ofstream(path, std::ios::binary) << answer;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(answer, read_file(path));
    }
    // Rewritten files were compared with nothing: the run says so instead of passing.
    if (update) GTEST_SKIP() << "QUORVANE_UPDATE_GOLDEN: the files were rewritten, not compared";
}

}  // namespace
}  // namespace quorvane::test
