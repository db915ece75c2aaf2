// create_invoice: numbering from the series, defaults, the negative-line guard, all-or-nothing storage
// and numbering under concurrent calls.

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// One starting state of a series, the number a request asks for, and what must come of it. The
// counter and the stored invoices are set separately, so they may disagree.
struct NumberingCase {
    const char* name;
    std::optional<std::int64_t> counter;  // none: no series row with that text
    int highest;                          // invoices 1..highest already stored in the series text
    std::int64_t requested;
    std::int64_t expected;
    // None means that the creation must not add a series row by itself.
    std::optional<std::int64_t> counter_after;
};

class Numbering : public InvoiceTest, public ::testing::WithParamInterface<NumberingCase> {};

// The number given is the maximum of the request, the highest stored number plus one and the
// counter plus one. With counter 10, highest 4 and request 2 that is max(2, 5, 11) = 11, and the
// counter then moves to 11.
TEST_P(Numbering, TakesTheGreatestOfRequestHighestPlusOneAndCounterPlusOne) {
    const auto& c = GetParam();
    if (c.counter)
        app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', " +
                 std::to_string(*c.counter) + ")");
    // These rows go straight into the invoice table and leave the counter alone, which is how the
    // highest number can run ahead of it.
    seed_numbers(1, "A", c.highest);
    // Another company's invoices of the same series text must not count.
    seed_numbers(2, "A", 40);

    auto inv = create(invoice_json(1, "A", c.requested, Json::array({line_json("S", 1, 1)})));
    EXPECT_EQ(inv["numar"], c.expected);
    if (c.counter_after)
        EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi WHERE serie = 'A'"),
                  std::to_string(*c.counter_after));
    else
        EXPECT_EQ(count("SELECT COUNT(*) FROM serii_facturi"), 0);
}

// The first row gives max(5, 8, 4) = 8, so a number already taken is replaced, not refused. The
// second gives max(20, 8, 4) = 20 and leaves 8 to 19 unused. Zero and negative requests simply
// lose to the 1 that an empty series yields.
INSTANTIATE_TEST_SUITE_P(
    Cases, Numbering,
    ::testing::Values(NumberingCase{"request_below_highest", 3, 7, 5, 8, 8},
                      NumberingCase{"request_above_leaves_gap", 3, 7, 20, 20, 20},
                      NumberingCase{"fresh_series", 0, 0, 1, 1, 1},
                      NumberingCase{"no_series_row", std::nullopt, 0, 1, 1, std::nullopt},
                      NumberingCase{"no_series_row_with_invoices", std::nullopt, 4, 2, 5, std::nullopt},
                      NumberingCase{"counter_ahead_of_invoices", 10, 4, 2, 11, 11},
                      NumberingCase{"zero_request", 0, 0, 0, 1, 1}, NumberingCase{"negative_request", 0, 0, -5, 1, 1},
                      NumberingCase{"request_equals_next", 2, 2, 3, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The first call jumps to 20 and takes the counter with it, so a later request for 1 gets 21. The
// gap from 8 to 19 is not filled afterwards.
TEST_F(InvoiceTest, GapThenNextRequestContinuesAboveIt) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 3)");
    seed_numbers(1, "A", 7);
    EXPECT_EQ(create(invoice_json(1, "A", 20))["numar"], 20);
    EXPECT_EQ(create(invoice_json(1, "A", 1))["numar"], 21);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "21");
}

TEST_F(InvoiceTest, SeriesTextsAreExactAndEverySeriesRowOfTheTextAdvances) {
    // Two rows of company 1 share the text 'A'. The larger counter, 2, decides the number 3, and
    // both rows are then set to 3. The lower-case series and the other company's row count on
    // their own.
    app.exec(
        "INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 2), (1, 'A', 0), (1, 'a', 9),"
        " (2, 'A', 30)");
    EXPECT_EQ(create(invoice_json(1, "A", 1))["numar"], 3);
    EXPECT_EQ(create(invoice_json(1, "a", 1))["numar"], 10);
    // The leading space makes this a different series with no row, so it starts at 1 and the final
    // list still has four counters.
    EXPECT_EQ(create(invoice_json(1, " A", 1))["numar"], 1);
    EXPECT_EQ(app.scalar("SELECT group_concat(numar_curent, ',') FROM (SELECT numar_curent FROM serii_facturi "
                         "ORDER BY id)"),
              "3,3,10,30");
}

TEST_F(InvoiceTest, CreateFillsDefaultsAndKeepsLineOrder) {
    // The first line leaves out unit and VAT code to bring out their defaults. The names are out
    // of alphabetical order, so a result sorted by name would fail the checks on order below.
    auto data = invoice_json(1, "A", 1,
                             Json::array({{{"denumire", "C"}, {"cantitate", 1}, {"pret_unitar", 10}},
                                          line_json("A", 2, 1.5, "9"),
                                          line_json("B", 1, 3, "E")}));
    data["partener_id"] = 10;
    // An explicit null is tried here beside fields that are simply absent: a null currency becomes
    // RON, while a null due date stays null.
    data["data_scadenta"] = nullptr;
    data["moneda"] = nullptr;
    auto inv = create(data);
    EXPECT_EQ(inv["moneda"], "RON");
    EXPECT_EQ(inv["mod_plata"], "transfer");
    EXPECT_TRUE(inv["data_scadenta"].is_null());
    EXPECT_TRUE(inv["observatii"].is_null());
    EXPECT_TRUE(inv["status_depunere"].is_null());
    EXPECT_TRUE(inv["xml_path"].is_null());
    EXPECT_TRUE(inv["storno_ref_id"].is_null());
    EXPECT_FALSE(inv["created_at"].is_null());
    EXPECT_EQ(inv["partener_denumire"], "Client Bun SRL");
    // The lines are worth 10 + 3 + 3 = 16. Their VAT is 2.10 at the default 21%, 0.27 at 9% and 0
    // for the exempt one, which makes 2.37.
    EXPECT_EQ(inv["total_fara_tva"].get<double>(), 16.0);
    EXPECT_EQ(inv["total_tva"].get<double>(), 2.37);
    EXPECT_EQ(inv["total"].get<double>(), 18.37);

    auto lines = ok("get_invoice", {{"id", inv["id"]}})["lines"];
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["denumire"], "C");
    EXPECT_EQ(lines[0]["nr_linie"], 1);
    EXPECT_EQ(lines[0]["um"], "BUC");
    EXPECT_EQ(lines[0]["um_ubl"], "H87");
    EXPECT_EQ(lines[0]["cota_tva"], "21");
    EXPECT_EQ(lines[0]["valoare_tva"].get<double>(), 2.1);
    EXPECT_EQ(lines[1]["denumire"], "A");
    EXPECT_EQ(lines[2]["denumire"], "B");
    EXPECT_EQ(lines[2]["nr_linie"], 3);
}

TEST_F(InvoiceTest, NegativeLineIsRefusedAndNothingIsWritten) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 4)");
    struct Case {
        double q, p;
    };
    // In the third case both factors are negative and their product is positive, so a guard that
    // looked at the line value alone would miss it.
    for (const Case c : {Case{-1, 10}, Case{1, -0.01}, Case{-0.001, -5}}) {
        // The bad line comes last, after a normal and a zero line that are acceptable, so the
        // refusal has to cover the invoice as a whole.
        auto lines = Json::array({line_json("ok", 1, 1), line_json("ok", 0, 0), line_json("bad", c.q, c.p)});
        EXPECT_EQ(create_err(invoice_json(1, "A", 1, lines)),
                  "Cantitatea și prețul unitar nu pot fi negative pe o factură normală.");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 0);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "4");
    // The three refusals used up no number: the counter is still 4 and the next invoice gets 5.
    EXPECT_EQ(create(invoice_json(1, "A", 1))["numar"], 5);
}

// The e-invoice of an invoice without a customer carries an empty customer party, which the tax authority refuses.
TEST_F(InvoiceTest, AnInvoiceWithoutClientIsRefusedAndNothingIsWritten) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 4)");
    auto absent = invoice_json(1, "A", 5, Json::array({line_json("Servicii", 1, 100)}));
    // A customer can be lacking in two ways, with the key left out or present as null, and both
    // must get the same message.
    absent.erase("partener_id");
    auto null_client = absent;
    null_client["partener_id"] = nullptr;
    for (const auto& data : {absent, null_client})
        EXPECT_EQ(create_err(data), "O factură nu poate fi emisă fără client. Alegeți clientul facturii.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 0);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "4");
    // The number the refused request asked for is still free.
    EXPECT_EQ(create(invoice_json(1, "A", 5))["numar"], 5);
}

// The three requests lack the line list, carry a fractional number and omit a line's price. The
// check asks just that the error names the command, leaving the rest of the wording free.
TEST_F(InvoiceTest, RefusedArgumentsNeverReachTheBody) {
    auto no_lines = invoice_json(1, "A", 1);
    no_lines.erase("linii");
    auto fractional = invoice_json(1, "A", 1);
    fractional["numar"] = 1.5;
    auto line_without_price = invoice_json(1, "A", 1, Json::array({{{"denumire", "X"}, {"cantitate", 1}}}));
    for (const auto& data : {no_lines, fractional, line_without_price}) {
        auto text = create_err(data);
        EXPECT_NE(text.find("create_invoice"), std::string::npos) << text;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
}

TEST_F(InvoiceTest, FailingInsertRollsBackTheInvoiceItsLinesAndTheCounter) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 3)");
    // An injected fault on the second line: the invoice row and the counter were already written.
    app.exec(
        "CREATE TRIGGER fail_line BEFORE INSERT ON linii_factura WHEN NEW.denumire = 'BOOM' "
        "BEGIN SELECT RAISE(ABORT, 'injected line failure'); END");
    // The first line is valid and is inserted before the second one fails, so the rollback has a
    // stored line to remove as well. RAISE(ABORT) undoes just the failing statement in SQLite; the
    // earlier writes vanish only if the whole transaction is rolled back.
    auto lines = Json::array({line_json("ok", 1, 1), line_json("BOOM", 1, 1)});
    EXPECT_EQ(create_err(invoice_json(1, "A", 1, lines)), "Database error: injected line failure");
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 0);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "3");

    // The connection is usable again and numbering goes on from where it was.
    EXPECT_EQ(create(invoice_json(1, "A", 1, Json::array({line_json("ok", 1, 1)})))["numar"], 4);
}

// The largest number has no successor: taking it would block the series for good, so it is refused and the series
// goes on from where it was.
TEST_F(InvoiceTest, TheLargestNumberHasNoSuccessor) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie) VALUES (1, 'A')");
    // Adding one to this value would overflow a signed 64-bit integer, so the highest-plus-one
    // rule could not continue from it.
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(create_err(invoice_json(1, "A", top)),
              "Numărul " + std::to_string(top) + " nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
    // Had the refused number left a trace in the table or the counter, this request could not get
    // 1.
    EXPECT_EQ(create(invoice_json(1, "A", 1))["numar"], 1);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "1");
}

TEST_F(InvoiceTest, ForeignKeysRefuseUnknownCompanyOrPartner) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'A', 3)");
    // The fixture holds companies 1 and 2 and partner 10, so 99 and 12345 match nothing. SQLite's
    // message does not say which key failed, hence the same text for both.
    EXPECT_EQ(create_err(invoice_json(99, "A", 1, Json::array({line_json("x", 1, 1)}))),
              "Database error: FOREIGN KEY constraint failed");
    auto data = invoice_json(1, "A", 1, Json::array({line_json("x", 1, 1)}));
    data["partener_id"] = 12345;
    EXPECT_EQ(create_err(data), "Database error: FOREIGN KEY constraint failed");
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 0);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "3");
}

// A hundred calls all ask for number 1 in the same series. Each must succeed with a number of its
// own, which fails if two calls can read the same counter before either has stored its invoice.
TEST_F(InvoiceTest, ConcurrentCreationsGetDistinctConsecutiveNumbers) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie) VALUES (1, 'C')");
    constexpr int kCalls = 100;
    std::mutex mu;
    std::condition_variable done;
    std::vector<std::int64_t> numbers;
    std::vector<std::string> failures;
    const auto args = Json{{"data", invoice_json(1, "C", 1, Json::array({line_json("S", 1, 10)}))}}.dump();
    for (int i = 0; i < kCalls; ++i) {
        Payload payload;
        // Parsed afresh in each round, because the payload is moved into the dispatcher.
        payload.json = Json::parse(args);
        ASSERT_TRUE(app.dispatcher.invoke("create_invoice", std::move(payload), [&](bool ok, std::string json) {
            // Callbacks may run on other threads, so the lock guards both result lists.
            std::lock_guard lk(mu);
            if (ok)
                numbers.push_back(Json::parse(json)["numar"].get<std::int64_t>());
            else
                failures.push_back(json);
            // Notifying with the mutex held keeps the waiting test from finishing and destroying
            // the condition variable while this call is still using it.
            done.notify_all();
        }));
    }
    std::unique_lock lk(mu);
    // Failures count towards the total too, so a refused call ends the wait instead of hanging the
    // test. The lock stays held while the results are read below.
    done.wait(lk, [&] { return numbers.size() + failures.size() == kCalls; });
    EXPECT_TRUE(failures.empty()) << failures.front();
    // Results arrive in the order the calls finish, not by number. Once sorted, finding i + 1 at
    // each index i shows both that no number repeats and that none is skipped.
    std::sort(numbers.begin(), numbers.end());
    for (int i = 0; i < kCalls; ++i) EXPECT_EQ(numbers[i], i + 1);
    EXPECT_EQ(app.scalar("SELECT numar_curent FROM serii_facturi"), "100");
}

}  // namespace
}  // namespace quorvane::test
