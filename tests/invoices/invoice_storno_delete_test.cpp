// anulare_factura, stornare_factura and delete_invoice.

#include <ctime>
#include <functional>

#include "commands/invoice_commands.hpp"
#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// Cancels, reverses and deletes one stored invoice through the commands, then checks both the
// answers and the rows left in the tables. Cancelling only marks the invoice, reversing adds a
// second invoice with negated amounts and marks the first, and deleting removes the row with its
// lines and allocations. The tests share the invoice made in SetUp and reach it through its id.
// Refused or failed commands are followed by row counts, since an error must leave nothing half
// done. The function below gives today's date in local time, to compare with the date a reversal
// receives.
std::string local_today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

class EndOfLifeTest : public InvoiceTest {
protected:
    // Set at the end of SetUp; holds no valid invoice before that.
    std::int64_t id = 0;
    void SetUp() override {
        InvoiceTest::SetUp();
        // The series stands at 2, which makes the invoice created below, number 3, the next one in
        // it.
        app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 2)");
        auto data =
            invoice_json(1, "A", 3, Json::array({line_json("Ore", 2, 10.00, "21"), line_json("Carte", 1, 5.00, "9")}));
        data["partener_id"] = 10;
        data["data_scadenta"] = "2025-03-31";
        data["observatii"] = "Original";
        id = create(data)["id"].get<std::int64_t>();
    }
    // Begins with a space so that it can be appended directly to a statement ending in a table
    // name or a value.
    std::string where_id() const { return " WHERE id = " + std::to_string(id); }
};

TEST_F(EndOfLifeTest, CancellationMarksAndReplacesReasonOnly) {
    EXPECT_TRUE(ok("anulare_factura", {{"id", id}, {"motiv", "Gresita"}}).is_null());
    auto inv = ok("get_invoice", {{"id", id}});
    EXPECT_EQ(inv["invoice"]["anulata"], 1);
    EXPECT_EQ(inv["invoice"]["motiv_anulare"], "Gresita");
    EXPECT_FALSE(inv["invoice"]["data_anulare"].is_null());

    // A planted text makes the new date detectable even when both cancellations fall within the
    // same second.
    app.exec("UPDATE facturi SET data_anulare = 'earlier'" + where_id());
    // An empty reason is accepted and overwrites the old one; it does not mean "keep what was
    // there".
    ok("anulare_factura", {{"id", id}, {"motiv", ""}});
    auto again = ok("get_invoice", {{"id", id}});
    EXPECT_EQ(again["invoice"]["anulata"], 1);
    EXPECT_EQ(again["invoice"]["motiv_anulare"], "");
    EXPECT_NE(again["invoice"]["data_anulare"], "earlier");
    // Nothing else moved.
    EXPECT_EQ(again["invoice"]["stornata"], 0);
    EXPECT_EQ(again["invoice"]["total"].get<double>(), 29.65);
    EXPECT_EQ(again["lines"], inv["lines"]);

    // An unknown id is answered with null like a success, but a missing reason argument is an
    // error that names it.
    EXPECT_TRUE(ok("anulare_factura", {{"id", 999}, {"motiv", "x"}}).is_null());
    EXPECT_NE(err("anulare_factura", {{"id", id}}).find("motiv"), std::string::npos);
}

// The highest number of company 1 in series A is 7, so the reversal takes 8, leaving the gap from
// 4 to 6 unfilled. Number 50 belongs to company 2 and does not count.
TEST_F(EndOfLifeTest, StornoNegatesLinesAndTotalsAndTakesHighestPlusOne) {
    seed_numbers(1, "A", 2);  // numbers 1, 2 besides the invoice's 3
    app.exec(
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere) VALUES (1, 'A', 7, '2025-01-01'), "
        "(2, 'A', 50, '2025-01-01')");
    // Today is read on both sides of the call, so a run that crosses midnight still passes with
    // either date.
    const std::string before = local_today();
    auto s = ok("stornare_factura", {{"id", id}});
    const std::string after = local_today();

    EXPECT_EQ(s["numar"], 8);
    EXPECT_EQ(s["seria"], "A");
    EXPECT_EQ(s["storno_ref_id"], id);
    EXPECT_EQ(s["partener_id"], 10);
    EXPECT_EQ(s["total_fara_tva"].get<double>(), -25.00);
    EXPECT_EQ(s["total_tva"].get<double>(), -4.65);
    EXPECT_EQ(s["total"].get<double>(), -29.65);
    // The note is replaced, not copied: "Original" gives way to the reversed invoice's series,
    // number and date.
    EXPECT_EQ(s["observatii"], "Storno factura A-3 din 2025-03-01");
    EXPECT_TRUE(s["data_emitere"] == before || s["data_emitere"] == after) << s["data_emitere"];
    // The original's due date, 2025-03-31, is not carried over.
    EXPECT_EQ(s["data_scadenta"], s["data_emitere"]);
    EXPECT_EQ(s["stornata"], 0);
    EXPECT_EQ(s["anulata"], 0);
    // The series counter does not follow the reversal to 8, because the number was derived from
    // the stored invoices.
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "3");
    EXPECT_EQ(ok("get_invoice", {{"id", id}})["invoice"]["stornata"], 1);

    auto lines = ok("get_invoice", {{"id", s["id"]}})["lines"];
    ASSERT_EQ(lines.size(), 2u);
    struct Expect {
        std::int64_t nr;
        double q, p, value, vat;
        const char* code;
    };
    // The sign goes on the quantity while the unit price stays positive: -2 x 10.00 = -20.00, with
    // VAT of -4.20. Line numbers and VAT codes are kept.
    const Expect expect[] = {{1, -2, 10.00, -20.00, -4.20, "21"}, {2, -1, 5.00, -5.00, -0.45, "9"}};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i]["nr_linie"], expect[i].nr);
        EXPECT_EQ(lines[i]["cantitate"].get<double>(), expect[i].q);
        EXPECT_EQ(lines[i]["pret_unitar"].get<double>(), expect[i].p);
        EXPECT_EQ(lines[i]["valoare_linie"].get<double>(), expect[i].value);
        EXPECT_EQ(lines[i]["valoare_tva"].get<double>(), expect[i].vat);
        EXPECT_EQ(lines[i]["cota_tva"], expect[i].code);
    }
}

TEST_F(EndOfLifeTest, ReversedOnceAndReversalNeverReversed) {
    auto first = ok("stornare_factura", {{"id", id}});
    EXPECT_EQ(first["numar"], 4);
    // Counted after the first reversal, so its own row and lines belong to the baseline.
    const auto invoices = count("SELECT COUNT(*) FROM facturi");
    const auto lines = count("SELECT COUNT(*) FROM linii_factura");

    struct Case {
        const char* what;
        std::int64_t target;
        std::string_view error;
    };
    const Case cases[] = {
        {"the reversed invoice again", id, kAlreadyReversedMessage},
        {"the reversal invoice", first["id"].get<std::int64_t>(), kReversalOfReversalMessage},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(err("stornare_factura", {{"id", c.target}}), c.error) << c.what;
    }
    // Refused before anything is written: no row, no line, no mark.
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), invoices);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), lines);
    EXPECT_EQ(ok("get_invoice", {{"id", first["id"]}})["invoice"]["stornata"], 0);

    // The mark outlives the reversal invoice: a deleted reversal does not open the way to a second one.
    ok("delete_invoice", {{"id", first["id"]}});
    EXPECT_EQ(err("stornare_factura", {{"id", id}}), kAlreadyReversedMessage);
}

// An invoice without lines can be reversed too; the result has no lines and a zero total.
TEST_F(EndOfLifeTest, StornoWithoutLinesAndOfUnknownId) {
    auto empty = create(invoice_json(1, "A", 1));
    auto s = ok("stornare_factura", {{"id", empty["id"]}});
    EXPECT_EQ(ok("get_invoice", {{"id", s["id"]}})["lines"], Json::array());
    EXPECT_EQ(s["total"].get<double>(), 0.0);
    // No "-0.0" on the wire for a reversed zero.
    auto [ok_, raw] = app.call("get_invoice", Json{{"id", s["id"]}}.dump());
    EXPECT_EQ(raw.find("-0.0"), std::string::npos) << raw;

    const auto invoices = count("SELECT COUNT(*) FROM facturi");
    EXPECT_EQ(err("stornare_factura", {{"id", 999}}), "Not found: Invoice 999 not found");
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), invoices);
}

TEST_F(EndOfLifeTest, FailedStornoLeavesNoTrace) {
    // The trigger fires only for negative quantities, which only the reversal's lines have.
    // RAISE(ABORT) undoes just the failing statement, so anything the command wrote before it has
    // to be rolled back by the command's own transaction.
    app.exec(
        "CREATE TRIGGER fail_line BEFORE INSERT ON linii_factura WHEN NEW.cantitate < 0 "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_EQ(err("stornare_factura", {{"id", id}}), "Database error: injected");
    // Only the original invoice and its two lines are left, and it is not marked, so it can still
    // be reversed later.
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 2);
    EXPECT_EQ(ok("get_invoice", {{"id", id}})["invoice"]["stornata"], 0);
}

TEST_F(EndOfLifeTest, DeleteRemovesLinesAndAllocationsAndDetachesReceipts) {
    auto other = create(invoice_json(1, "A", 1, Json::array({line_json("x", 1, 1)})));
    // The last argument ties the receipt itself to the invoice, apart from the allocation of 20.
    // The next receipt has only an allocation.
    const auto own = receipt(id, 20, "activa", id);  // issued for this invoice
    const auto shared = receipt(id, 5);
    receipt(other["id"].get<std::int64_t>(), 1, "activa", other["id"].get<std::int64_t>());
    // One receipt now pays two invoices, 5 to the deleted one and 3 to the other. Deleting may
    // remove only the first allocation.
    app.exec("INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (" + std::to_string(shared) +
             ", " + other["id"].dump() + ", 3)");

    EXPECT_TRUE(ok("delete_invoice", {{"id", id}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi" + where_id()), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura WHERE factura_id = " + std::to_string(id)), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM incasari_facturi WHERE factura_id = " + std::to_string(id)), 0);
    // Receipts record money received, so all three survive; the one issued for the invoice merely
    // loses its link.
    EXPECT_EQ(count("SELECT COUNT(*) FROM chitante"), 3);
    EXPECT_EQ(app.scalar("SELECT factura_id FROM chitante WHERE id = " + std::to_string(own)), "NULL");
    // The other invoice keeps its allocations and receipt link.
    EXPECT_EQ(ok("get_invoice", {{"id", other["id"]}})["invoice"]["suma_incasata"].get<double>(), 4.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM chitante WHERE factura_id = " + other["id"].dump()), 1);

    // Deleting again, or deleting an id that never existed, succeeds with null.
    EXPECT_TRUE(ok("delete_invoice", {{"id", id}}).is_null());
    EXPECT_TRUE(ok("delete_invoice", {{"id", 424242}}).is_null());
}

// Both cases run on the same invoice, so each must release its reference before the next begins;
// otherwise a refusal could come from the earlier one.
TEST_F(EndOfLifeTest, DeleteRefusedWhileAProformaOrStornoNamesTheInvoice) {
    const auto own = receipt(id, 20, "activa", id);
    struct Case {
        const char* name;
        std::function<void()> name_it;
        std::function<void()> release;
    };
    // Declared outside the cases because one function stores the reversal's id and another deletes
    // by it.
    std::int64_t storno_id = 0;
    const Case cases[] = {
        {"proforma",
         [&] {
             app.exec(
                 "INSERT INTO proforme (id, firma_id, seria, numar, data_emitere, factura_id) VALUES "
                 "(1, 1, 'P', 1, '2025-03-01', " +
                 std::to_string(id) + ")");
         },
         [&] { app.exec("DELETE FROM proforme"); }},
        {"storno",
         [&] {
             storno_id = ok("stornare_factura", {{"id", id}})["id"].get<std::int64_t>();
         },
         [&] {
             ok("delete_invoice", {{"id", storno_id}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.name_it();
        EXPECT_EQ(err("delete_invoice", {{"id", id}}), "Database error: FOREIGN KEY constraint failed");
        // The refusal must undo the whole deletion: the invoice, both lines, the allocation and
        // the receipt's link are all still there.
        EXPECT_EQ(count("SELECT COUNT(*) FROM facturi" + where_id()), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura WHERE factura_id = " + std::to_string(id)), 2);
        EXPECT_EQ(count("SELECT COUNT(*) FROM incasari_facturi WHERE factura_id = " + std::to_string(id)), 1);
        EXPECT_EQ(app.scalar("SELECT factura_id FROM chitante WHERE id = " + std::to_string(own)), std::to_string(id));
        c.release();
    }
    // Deleting the storno left the reversed invoice marked; with nothing naming it, it goes.
    EXPECT_EQ(ok("get_invoice", {{"id", id}})["invoice"]["stornata"], 1);
    // Neither the reversed mark nor a linked receipt blocks deletion; only a proforma or a
    // reversal that names the invoice does.
    EXPECT_TRUE(ok("delete_invoice", {{"id", id}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
}

}  // namespace
}  // namespace quorvane::test
