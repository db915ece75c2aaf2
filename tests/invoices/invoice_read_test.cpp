// list_invoices, get_invoice and the shared loader: column defaults, lenient marks, the paid amount and
// the listing order.

#include "commands/invoice_commands.hpp"
#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// Stores invoices through the create helper or by plain SQL and checks what reading them back
// gives. SQL is used where a row must hold something special, such as an explicit NULL or a text
// in a numeric mark. Most checks go through the commands and their JSON answers; the last test
// calls the loader directly on a locked connection. The key table below serves the first test, and
// its order is the order expected on the wire, so a new key must be put in its place and not just
// appended.
const char* const kInvoiceKeys[] = {"id",
                                    "firma_id",
                                    "partener_id",
                                    "seria",
                                    "numar",
                                    "data_emitere",
                                    "data_scadenta",
                                    "moneda",
                                    "mod_plata",
                                    "observatii",
                                    "total_fara_tva",
                                    "total_tva",
                                    "total",
                                    "index_incarcare",
                                    "execution_status",
                                    "status_depunere",
                                    "date_response",
                                    "xml_path",
                                    "created_at",
                                    "anulata",
                                    "motiv_anulare",
                                    "data_anulare",
                                    "stornata",
                                    "storno_ref_id",
                                    "partener_denumire",
                                    "suma_incasata",
                                    "incarcare_in_curs",
                                    "incarcare_neconfirmata"};

// The fixture's partner 10 supplies the name, which is read from the partner's row and not from
// the invoice data sent.
TEST_F(InvoiceTest, InvoiceCarriesItsKeysInRecordOrderAndPartnerName) {
    auto data = invoice_json(1, "A", 1, Json::array({line_json("Servicii", 1, 100)}));
    data["partener_id"] = 10;
    auto inv = create(data);
    // The parsed value sorts its keys; the raw answer keeps the wire order, so check that text.
    auto [ok_, raw] = app.call("get_invoice", Json{{"id", inv["id"]}}.dump());
    ASSERT_TRUE(ok_);
    std::size_t at = 0;
    // Each search starts where the previous key was found, so a key that is present but too early
    // in the text counts as missing. The quotes and the colon keep "total" from matching
    // "total_tva", and "id" from matching "firma_id".
    for (const char* key : kInvoiceKeys) {
        auto pos = raw.find(std::string("\"") + key + "\":", at);
        ASSERT_NE(pos, std::string::npos) << key;
        at = pos;
    }
    EXPECT_EQ(inv["partener_denumire"], "Client Bun SRL");
    EXPECT_EQ(inv["suma_incasata"].get<double>(), 0.0);
    EXPECT_EQ(inv["anulata"], 0);
    EXPECT_EQ(inv["stornata"], 0);
    EXPECT_TRUE(inv["anulata"].is_number_integer());
}

// The NULLs are written out in the INSERT because an explicit NULL bypasses a column's DEFAULT.
// The values seen here therefore come from the reading code. Partner id and name have no
// substitute and stay null.
TEST_F(InvoiceTest, NullColumnsReadWithTheirDefaults) {
    app.exec(
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, moneda, mod_plata, anulata, stornata) "
        "VALUES (5, 1, 'N', 1, '2025-01-01', NULL, NULL, NULL, NULL);"
        "INSERT INTO linii_factura (factura_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar, cota_tva, "
        "valoare_linie, valoare_tva) VALUES (5, 1, 'X', NULL, NULL, 1, 1, '21', 1, 0.21);");
    auto got = ok("get_invoice", {{"id", 5}});
    const auto& inv = got["invoice"];
    EXPECT_EQ(inv["moneda"], "RON");
    EXPECT_EQ(inv["mod_plata"], "transfer");
    EXPECT_EQ(inv["anulata"], 0);
    EXPECT_EQ(inv["stornata"], 0);
    EXPECT_TRUE(inv["partener_id"].is_null());
    EXPECT_TRUE(inv["partener_denumire"].is_null());
    EXPECT_EQ(got["lines"][0]["um"], "BUC");
    EXPECT_EQ(got["lines"][0]["um_ubl"], "H87");

    // The marks never fail a read: a text or an out-of-range number counts as 0; a stored 1 stays 1.
    app.exec("UPDATE facturi SET anulata = 'da', stornata = 99999999999 WHERE id = 5");
    // 99999999999 is above 2147483647, the largest signed 32-bit value. The read gives 0 rather
    // than a cut-off number or an error.
    auto odd = ok("get_invoice", {{"id", 5}})["invoice"];
    EXPECT_EQ(odd["anulata"], 0);
    EXPECT_EQ(odd["stornata"], 0);
    app.exec("UPDATE facturi SET anulata = 1, stornata = 1 WHERE id = 5");
    auto marked = ok("get_invoice", {{"id", 5}})["invoice"];
    EXPECT_EQ(marked["anulata"], 1);
    EXPECT_EQ(marked["stornata"], 1);
}

// Only NULL gets a default: an empty currency is answered as "", not as "RON".
TEST_F(InvoiceTest, EmptyTextsStayEmpty) {
    auto data = invoice_json(1, "A", 1);
    data["moneda"] = "";
    data["mod_plata"] = "";
    auto inv = create(data);
    EXPECT_EQ(inv["moneda"], "");
    EXPECT_EQ(inv["mod_plata"], "");
}

TEST_F(InvoiceTest, GetInvoiceWithoutLinesAndUnknownId) {
    auto inv = create(invoice_json(1, "A", 1));
    auto got = ok("get_invoice", {{"id", inv["id"]}});
    EXPECT_EQ(got["lines"], Json::array());
    // What create answered equals a later read, field for field, so callers can use either.
    EXPECT_EQ(got["invoice"], inv);
    EXPECT_EQ(err("get_invoice", {{"id", 999}}), "Not found: Invoice 999 not found");
}

// The invoice totals 121 (100 plus 21% VAT), so the 150 allocated below already exceeds it.
TEST_F(InvoiceTest, PaidAmountCountsAllocationsOfActiveReceiptsOnly) {
    auto inv = create(invoice_json(1, "A", 1, Json::array({line_json("S", 1, 100)})));
    const auto id = inv["id"].get<std::int64_t>();
    receipt(id, 100);
    auto fifty = receipt(id, 50);
    // A receipt issued for the invoice without an allocation row does not count.
    app.exec(
        "INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, suma) "
        "VALUES (1, " +
        std::to_string(id) + ", 'CH', 99, '2025-03-02', 'X', 1000)");
    // Asks the command again at each call, so every check sees the receipt's status as it is at
    // that moment.
    auto paid = [&] { return ok("get_invoice", {{"id", id}})["invoice"]["suma_incasata"].get<double>(); };
    EXPECT_EQ(paid(), 150.0);
    // Cancelling changes only the receipt's status. Its allocation row stays, which is why 50
    // leaves the sum here and returns once the receipt is active again.
    app.exec("UPDATE chitante SET status = 'anulata' WHERE id = " + std::to_string(fifty));
    EXPECT_EQ(paid(), 100.0);
    app.exec("UPDATE chitante SET status = 'activa' WHERE id = " + std::to_string(fifty));
    EXPECT_EQ(paid(), 150.0);
    // Neither capped at the total nor rounded.
    receipt(id, 0.005);
    // Two-decimal rounding would lose the last half cent, and a cap would give 121.
    EXPECT_EQ(paid(), 150.005);
    EXPECT_EQ(ok("list_invoices", {{"firmaId", 1}})[0]["suma_incasata"].get<double>(), 150.005);
}

// Number 12 comes after 9 and 7 because its date is a day older: the number decides only within
// one date. The cancelled and reversed invoice is still listed, while company 2's newer invoice is
// not. A company with no invoices gets an empty array, not an error.
TEST_F(InvoiceTest, ListIsNewestDateFirstThenHighestNumberWithinTheCompany) {
    app.exec(
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere) VALUES "
        "(1, 'A', 7, '2025-03-01'), (1, 'B', 9, '2025-03-01'), (1, 'A', 12, '2025-02-28'), "
        "(2, 'A', 50, '2025-04-01');"
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere, anulata, stornata) VALUES "
        "(1, 'A', 1, '2024-01-01', 1, 1)");
    auto list = ok("list_invoices", {{"firmaId", 1}});
    std::vector<std::int64_t> numbers;
    for (const auto& inv : list) numbers.push_back(inv["numar"].get<std::int64_t>());
    EXPECT_EQ(numbers, (std::vector<std::int64_t>{9, 7, 12, 1}));
    EXPECT_EQ(ok("list_invoices", {{"firmaId", 77}}), Json::array());
}

// A NULL total has no default, unlike the currency or the marks. The good invoice is not returned
// alone, so a caller never takes a partial list for the whole one.
TEST_F(InvoiceTest, AnUnreadableRowFailsTheWholeList) {
    create(invoice_json(1, "A", 1));
    app.exec(
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere, total) VALUES (1, 'A', 2, '2025-03-01', NULL)");
    // A result of 0 from rfind at position 0 means the text starts with this prefix; the rest of
    // the message is left open.
    EXPECT_EQ(err("list_invoices", {{"firmaId", 1}}).rfind("Database error: ", 0), 0u);
}

// The loader takes the connection from its caller, so a command that already holds the lock can
// read an invoice within its own work.
TEST_F(InvoiceTest, LoaderIsUsableByOtherCommandsUnderTheLock) {
    auto inv = create(invoice_json(1, "A", 3, Json::array({line_json("S", 2, 5)})));
    auto db = app.db.state.db->lock();
    Invoice loaded = get_invoice_by_id(*db, inv["id"].get<std::int64_t>());
    EXPECT_EQ(loaded.numar, 3);
    // 2 x 5 = 10, plus 21% VAT of 2.10.
    EXPECT_EQ(loaded.total, 12.1);
    EXPECT_EQ(get_invoice_lines(*db, loaded.id).size(), 1u);
    try {
        // An unknown id throws and never yields an empty Invoice, so callers need no check of the
        // result. FAIL is reached only if nothing was thrown.
        get_invoice_by_id(*db, 4242);
        FAIL() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::NotFound);
    }
}

}  // namespace
}  // namespace quorvane::test
