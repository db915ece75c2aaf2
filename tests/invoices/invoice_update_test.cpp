// update_invoice: the merge of given keys over stored values, line replacement with recomputed totals,
// refusals and the all-or-nothing write.

#include <functional>

#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// Gives the tests a two-line invoice of company 1 to edit. SetUp stores it and keeps its id,
// update sends a change that must succeed, and fetch reads header and lines back, so a test can
// compare the whole stored state before and after. The lines come to 2 x 10 = 20 at 21% and 1 x 5
// at 9%, that is 25 net plus 4.20 + 0.45 tax: the 29.65 that later checks expect.
class UpdateTest : public InvoiceTest {
protected:
    std::int64_t id = 0;
    // The base SetUp has to run first, because create works on the app the base fixture prepares.
    void SetUp() override {
        InvoiceTest::SetUp();
        auto data = invoice_json(1, "A", 1, Json::array({line_json("L1", 2, 10, "21"), line_json("L2", 1, 5, "9")}));
        data["partener_id"] = 10;
        data["data_scadenta"] = "2025-03-31";
        data["observatii"] = "Note";
        id = create(data)["id"].get<std::int64_t>();
    }
    // Goes through ok, so it suits accepted changes; refusals call err with the full arguments
    // instead.
    Json update(const Json& data) { return ok("update_invoice", {{"id", id}, {"data", data}}); }
    Json fetch() { return ok("get_invoice", {{"id", id}}); }
};

TEST_F(UpdateTest, EmptyDataWritesTheRowBackUnchanged) {
    auto before = fetch();
    auto answer = update(Json::object());
    // The update answers with the header alone, in the same form as the "invoice" part of
    // get_invoice.
    EXPECT_EQ(answer, before["invoice"]);
    EXPECT_EQ(fetch(), before);
}

TEST_F(UpdateTest, GivenKeysReplaceAndNullKeepsTheStoredValue) {
    // Customer 11 must exist before the first case, since an unknown customer id breaks the
    // foreign key.
    app.exec("INSERT INTO parteneri (id, firma_id, denumire) VALUES (11, 1, 'Alt Client')");
    struct Case {
        const char* key;
        Json value;
        Json expected;
    };
    // The cases run in order on the same invoice and build on each other: null for partener_id
    // expects 11 because the case before stored it. An empty string is a value, unlike null, so
    // data_scadenta goes from 2025-03-31 to "".
    const Case cases[] = {
        {"partener_id", 11, 11},
        {"partener_id", nullptr, 11},
        {"seria", "B", "B"},
        {"numar", 42, 42},
        {"data_emitere", "2025-04-01", "2025-04-01"},
        {"data_scadenta", nullptr, "2025-03-31"},
        {"data_scadenta", "", ""},
        {"moneda", "EUR", "EUR"},
        {"mod_plata", "numerar", "numerar"},
        {"observatii", nullptr, "Note"},
        {"observatii", "Alta", "Alta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.dump());
        auto answer = update({{c.key, c.value}});
        EXPECT_EQ(answer[c.key], c.expected);
        EXPECT_EQ(answer["total"].get<double>(), 29.65);  // lines not sent: totals stay
    }
    // The customer's name follows the new id 11, and the two lines survive a dozen header updates.
    EXPECT_EQ(fetch()["invoice"]["partener_denumire"], "Alt Client");
    EXPECT_EQ(fetch()["lines"].size(), 2u);
}

TEST_F(UpdateTest, StoredNullCurrencyIsWrittenBackAsLoaded) {
    // Puts NULL straight into the table, a state in which loading supplies the defaults RON and
    // transfer.
    app.exec("UPDATE facturi SET moneda = NULL, mod_plata = NULL WHERE id = " + std::to_string(id));
    update({{"observatii", "x"}});
    // In SQL, joining with || gives NULL if either side is NULL, so this text proves that both
    // columns were really filled by an update that named neither.
    EXPECT_EQ(app.scalar("SELECT moneda || '/' || mod_plata FROM facturi WHERE id = " + std::to_string(id)),
              "RON/transfer");
}

TEST_F(UpdateTest, GivenLinesReplaceAllLinesAndTotals) {
    // The first line gives no unit and no tax rate, so it also exercises the defaults checked
    // below.
    auto answer = update({{"linii", Json::array({{{"denumire", "C"}, {"cantitate", 1}, {"pret_unitar", 100}},
                                                 line_json("A", 1, 10.00, "19"),
                                                 line_json("B", 1, 0.05, "19")})}});
    EXPECT_EQ(answer["total_fara_tva"].get<double>(), 110.05);
    // Tax is 100 at the default 21% = 21.00, 10 at 19% = 1.90 and 0.05 at 19% = 0.0095, together
    // 22.9095, which is stored as 22.91. With the net 110.05 this makes 132.96.
    EXPECT_EQ(answer["total_tva"].get<double>(), 22.91);
    EXPECT_EQ(answer["total"].get<double>(), 132.96);
    auto lines = fetch()["lines"];
    ASSERT_EQ(lines.size(), 3u);
    const char* names[] = {"C", "A", "B"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i]["denumire"], names[i]);
        // nr_linie restarts at 1 and follows the order of the array sent, not that of the lines
        // replaced.
        EXPECT_EQ(lines[i]["nr_linie"], i + 1);
    }
    EXPECT_EQ(lines[0]["um"], "BUC");
    EXPECT_EQ(lines[0]["um_ubl"], "H87");
    EXPECT_EQ(lines[0]["cota_tva"], "21");
    EXPECT_EQ(lines[0]["valoare_tva"].get<double>(), 21.0);

    // An empty array is a given value: it removes the lines and zeroes the totals, whereas leaving
    // out "linii" keeps both.
    auto emptied = update({{"linii", Json::array()}});
    EXPECT_EQ(emptied["total_fara_tva"].get<double>(), 0.0);
    EXPECT_EQ(emptied["total"].get<double>(), 0.0);
    EXPECT_EQ(fetch()["lines"], Json::array());
}

TEST_F(UpdateTest, HeaderChangeWithoutLinesKeepsDisagreeingTotals) {
    // The stored lines still add up to 29.65, so a total of 1.0 can survive only if a header
    // change does not recompute it.
    app.exec("UPDATE facturi SET total = 1.0 WHERE id = " + std::to_string(id));
    auto answer = update({{"moneda", "EUR"}});
    EXPECT_EQ(answer["total"].get<double>(), 1.0);
    EXPECT_EQ(fetch()["lines"].size(), 2u);
}

TEST_F(UpdateTest, NegativeLineRefusedBeforeTheInvoiceIsLoaded) {
    const std::string msg = "Cantitatea și prețul unitar nu pot fi negative pe o factură normală.";
    for (auto line : {line_json("x", -1, 1), line_json("x", 1, -0.5)}) {
        // Invoice 9999 does not exist, yet the answer is about the negative value, which shows
        // that the lines are checked before the lookup. The same line sent to the existing invoice
        // gets the same text.
        EXPECT_EQ(err("update_invoice", {{"id", 9999}, {"data", {{"linii", Json::array({line})}}}}), msg);
        EXPECT_EQ(err("update_invoice", {{"id", id}, {"data", {{"linii", Json::array({line})}}}}), msg);
    }
    EXPECT_EQ(fetch()["lines"].size(), 2u);
    // With a valid line, or with no lines, the request gets as far as the lookup and reports the
    // unknown id.
    EXPECT_EQ(err("update_invoice", {{"id", 9999}, {"data", {{"linii", Json::array({line_json("x", 1, 1)})}}}}),
              "Not found: Invoice 9999 not found");
    EXPECT_EQ(err("update_invoice", {{"id", 9999}, {"data", Json::object()}}), "Not found: Invoice 9999 not found");
}

// An invoice stored without a customer (written by an import or an older version) is saved again only with one.
TEST_F(UpdateTest, AnInvoiceLeftWithoutClientIsRefusedUntilOneIsChosen) {
    // Direct SQL is used because the row has no partener_id, and it starts with neither lines nor
    // notes, so a partial write would show.
    app.exec("INSERT INTO facturi (id, firma_id, seria, numar, data_emitere) VALUES (50, 1, 'B', 1, '2025-03-01')");
    const Json lines = Json::array({line_json("Servicii", 1, 100)});
    const Json without_client = {{"observatii", "x"}, {"linii", lines}};
    Json null_client = without_client;
    // A null customer means "keep the stored value", and here the stored value is itself empty, so
    // both requests must be refused alike.
    null_client["partener_id"] = nullptr;
    for (const Json& data : {without_client, null_client})
        EXPECT_EQ(err("update_invoice", {{"id", 50}, {"data", data}}),
                  "O factură nu poate fi emisă fără client. Alegeți clientul facturii.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura WHERE factura_id = 50"), 0);
    // COALESCE turns the untouched NULL into "-"; a leaked write would show "x".
    EXPECT_EQ(app.scalar("SELECT COALESCE(observatii, '-') FROM facturi WHERE id = 50"), "-");

    auto saved = ok("update_invoice", {{"id", 50}, {"data", {{"partener_id", 10}, {"linii", lines}}}});
    EXPECT_EQ(saved["partener_id"], 10);
    EXPECT_EQ(saved["total"].get<double>(), 121.0);
    // The stored customer stays when the update names none.
    EXPECT_EQ(update({{"observatii", "y"}})["partener_id"], 10);
}

TEST_F(UpdateTest, CollisionChangesNothingLinesIncluded) {
    // Takes number 2 of series A, so that moving the fixture's invoice to it breaks the unique key
    // on company, series and number.
    create(invoice_json(1, "A", 2));
    auto before = fetch();
    auto text =
        err("update_invoice", {{"id", id}, {"data", {{"numar", 2}, {"linii", Json::array({line_json("new", 1, 1)})}}}});
    EXPECT_EQ(text, "Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar");
    // Comparing the full answer covers header and lines together: the replacement line "new" must
    // not remain after the refused number.
    EXPECT_EQ(fetch(), before);

    // Customer 777 is not in parteneri, so the refusal comes from the database's foreign key.
    EXPECT_EQ(err("update_invoice", {{"id", id}, {"data", {{"partener_id", 777}}}}),
              "Database error: FOREIGN KEY constraint failed");
    EXPECT_EQ(fetch(), before);
}

TEST_F(UpdateTest, FailingLineInsertRestoresTheOldLines) {
    auto before = fetch();
    // Lets the line "ok" in and stops at "BOOM", so the failure comes in the middle of the
    // replacement. RAISE(ABORT) undoes only the failing statement, so the old lines and the old
    // currency come back only if the command rolls back its whole transaction.
    app.exec(
        "CREATE TRIGGER fail_line BEFORE INSERT ON linii_factura WHEN NEW.denumire = 'BOOM' "
        "BEGIN SELECT RAISE(ABORT, 'injected'); END");
    EXPECT_EQ(
        err("update_invoice",
            {{"id", id},
             {"data", {{"moneda", "EUR"}, {"linii", Json::array({line_json("ok", 1, 1), line_json("BOOM", 1, 1)})}}}}),
        "Database error: injected");
    EXPECT_EQ(fetch(), before);
}

TEST_F(UpdateTest, StateMarksSubmissionAndSeriesAreLeftAlone) {
    // Neither series is named NOUA, and both counters must read the same after the invoice changes
    // its series text.
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 1), (1, 'Z', 0)");
    // A cancelled, submitted invoice is still accepted for editing here; the update must carry
    // these columns through.
    app.exec("UPDATE facturi SET anulata = 1, status_depunere = 'depusa', xml_path = 'x.xml' WHERE id = " +
             std::to_string(id));
    auto answer = update({{"seria", "NOUA"}, {"linii", Json::array({line_json("x", 1, 1)})}});
    EXPECT_EQ(answer["seria"], "NOUA");
    EXPECT_EQ(answer["anulata"], 1);
    EXPECT_EQ(answer["status_depunere"], "depusa");
    EXPECT_EQ(answer["xml_path"], "x.xml");
    EXPECT_EQ(app.scalar("SELECT group_concat(numar_curent) FROM serii_facturi"), "1,0");
}

// A paid invoice keeps the currency its receipts paid in; the receipts that pay it are the active ones, by an
// allocation or as the invoice they were issued for.
TEST_F(InvoiceTest, ACurrencyChangeIsRefusedWhileAnActiveReceiptPaysInAnother) {
    const std::string refused = "Moneda facturii nu poate fi schimbată în EUR: chitanța CH-1 o plătește în RON.";
    struct Case {
        const char* name;
        std::function<void(std::int64_t)> pay;
        Json data;
        std::string error;  // empty: the change is stored
    };
    // The invoice is 100 net plus 21% tax, so a receipt of 121 pays it in full. Refused and
    // accepted cases differ in how the receipt is tied to the invoice, whether it is active, and
    // whether the currency really changes.
    const Case cases[] = {
        {"allocation, to EUR", [&](std::int64_t f) { receipt(f, 121); }, {{"moneda", "EUR"}}, refused},
        {"allocation, to EUR with new lines",
         [&](std::int64_t f) { receipt(f, 121); },
         {{"moneda", "EUR"}, {"linii", Json::array({line_json("Servicii", 1, 50)})}},
         refused},
        {"issued for it without an allocation",
         [&](std::int64_t f) {
             // Links the receipt through factura_id alone, with no row in incasari_facturi, so a
             // check that looked only at allocations would miss it.
             app.exec(
                 "INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, suma) "
                 "VALUES (1, " +
                 std::to_string(f) + ", 'CH', 1, '2025-03-02', 'Client', 121)");
         },
         {{"moneda", "EUR"}},
         refused},
        {"cancelled receipt", [&](std::int64_t f) { receipt(f, 121, "anulata"); }, {{"moneda", "EUR"}}, ""},
        {"same currency sent again", [&](std::int64_t f) { receipt(f, 121); }, {{"moneda", "RON"}}, ""},
        {"other fields of a paid invoice",
         [&](std::int64_t f) { receipt(f, 121); },
         {{"observatii", "Plătită"}, {"linii", Json::array({line_json("Servicii", 1, 100)})}},
         ""},
        {"no receipt", [](std::int64_t) {}, {{"moneda", "EUR"}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, which lets series F number 1 be used again. Rows
        // that refer to others go first, so that the foreign keys hold.
        app.exec("DELETE FROM incasari_facturi; DELETE FROM chitante; DELETE FROM linii_factura; DELETE FROM facturi");
        const auto f = create(invoice_json(1, "F", 1, Json::array({line_json("Servicii", 1, 100)})))["id"];
        c.pay(f.get<std::int64_t>());
        // Read after the payment, so the later comparison sees only what the refused update might
        // have changed.
        const Json before = ok("get_invoice", {{"id", f}});
        if (c.error.empty()) {
            auto answer = ok("update_invoice", {{"id", f}, {"data", c.data}});
            // One accepted case sends no currency, and there is then nothing to compare.
            if (c.data.contains("moneda")) {
                EXPECT_EQ(answer["moneda"], c.data["moneda"]);
            }
        } else {
            EXPECT_EQ(err("update_invoice", {{"id", f}, {"data", c.data}}), c.error);
            EXPECT_EQ(ok("get_invoice", {{"id", f}}), before);
        }
    }
}

// An original whose reversal exists is final: the reversal mirrors its amounts. Its reversal is not reversed again.
TEST_F(InvoiceTest, AReversedInvoiceIsNotEdited) {
    const auto f = create(invoice_json(1, "F", 1, Json::array({line_json("Servicii", 1, 100)})))["id"];
    const auto storno = ok("stornare_factura", {{"id", f}});
    // Taken after the reversal, so that whatever the reversal itself changed on the original is
    // already included.
    const Json before = ok("get_invoice", {{"id", f}});
    // Even an empty update is refused, although on an ordinary invoice it succeeds and changes
    // nothing.
    for (const Json& data :
         {Json{{"observatii", "x"}}, Json{{"linii", Json::array({line_json("Alta", 2, 100)})}}, Json::object()}) {
        EXPECT_EQ(err("update_invoice", {{"id", f}, {"data", data}}),
                  "Factura a fost stornată și nu mai poate fi modificată.")
            << data.dump();
    }
    EXPECT_EQ(ok("get_invoice", {{"id", f}}), before);
    // The reversal still holds the negated total of the original, -(100 + 21).
    EXPECT_EQ(ok("get_invoice", {{"id", storno["id"]}})["invoice"]["total"].get<double>(), -121.0);
}

}  // namespace
}  // namespace quorvane::test
