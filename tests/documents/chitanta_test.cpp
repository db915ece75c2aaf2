// Receipts: numbering from a series or as bank receipts, allocations, the all-or-nothing issue, update,
// cancellation, reactivation and deletion, and the unpaid-invoice list that allocations drive.

#include <regex>

#include "documents/documents_fixture.hpp"

namespace quorvane::test {
namespace {

// An empty optional leaves its key out of the JSON altogether. Tests can thus tell a field that
// was not sent from one sent empty, which the commands treat differently: no payment mode becomes
// "numerar", an empty one stays empty.
Json receipt_json(std::optional<std::int64_t> serie_id, std::optional<std::string> mod_plata, double suma = 100,
                  std::int64_t firma_id = 1) {
    Json d = {{"firma_id", firma_id}, {"data_emitere", "2025-03-05"}, {"platitor", "Client Bun SRL"}, {"suma", suma}};
    if (serie_id) d["serie_id"] = *serie_id;
    if (mod_plata) d["mod_plata"] = *mod_plata;
    return d;
}

// Tests issue receipts through the commands and then look at the result from two sides: the stored
// rows, and the unpaid list that the allocations change.
class ChitantaTest : public DocumentsTest {
protected:
    Json create(const Json& data) { return ok("create_chitanta", {{"data", data}}); }
    std::string create_err(const Json& data) { return err("create_chitanta", {{"data", data}}); }

    // The four tables that issuing a receipt can touch, as one string. Compared before and after a
    // refused request, it shows a receipt left behind, a stray allocation or a series counter that
    // moved.
    std::string all_tables() {
        return snapshot("chitante") + "#" + snapshot("incasari_facturi") + "#" + snapshot("serii_chitante") + "#" +
               snapshot("facturi");
    }

    // "seria-numar:rest" for every listed unpaid invoice of company 1, in list order.
    std::string unpaid() {
        // Asks the command rather than the tables, so the rule for what counts as paid is tested
        // along with the order. Amounts go through Json to read as they do in answers: 100.0,
        // where std::to_string would give 100.000000.
        std::string out;
        for (const auto& f : ok("get_facturi_neplatite", {{"firmaId", 1}})) {
            if (!out.empty()) out += " ";
            out += f["seria"].get<std::string>() + "-" + std::to_string(f["numar"].get<std::int64_t>()) + ":" +
                   Json(f["rest_de_plata"].get<double>()).dump();
        }
        return out;
    }
};

// ---- numbering ----

struct NumberingCase {
    const char* name;
    // SQL run before the call; it may insert receipts as well as series.
    const char* setup;
    // Without a value the key is not sent, which leaves the choice to the payment mode.
    std::optional<std::int64_t> serie_id;
    std::optional<std::string> mod_plata;
    const char* serie;  // expected series text; nullptr when the call fails
    // Compared only when the call is expected to succeed; the refused cases carry 0 as filler.
    std::int64_t numar;
    // Decides which branch the test takes: nullptr means the receipt must be issued, a text must
    // equal the whole error.
    const char* error;
    const char* counters;  // numar_curent of every series row, by id, after the call
};

// googletest finds this overload by the argument's namespace and uses it in failure messages,
// which would otherwise show the struct as raw bytes.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

// Each series differs in counter or start. A counter above zero wins: series 6 has 5 and start 100
// and gives 6. With a counter of zero or NULL the start is used, so series 3 gives 100 and series
// 7 gives 3. A start that is NULL, zero or negative gives 1, as in series 2, 4 and 5. Series 8
// belongs to company 2 and must be refused to company 1.
constexpr const char* kSeries =
    "INSERT INTO serii_chitante (id, firma_id, serie, numar_curent, numar_start) VALUES"
    " (1, 1, 'CH', 0, 1), (2, 1, 'CS', 0, NULL), (3, 1, 'CX', 0, 100), (4, 1, 'CZ', 0, 0), (5, 1, 'CN', 0, -5),"
    " (6, 1, 'CC', 5, 100), (7, 1, 'CU', NULL, 3), (8, 2, 'DO', 0, 1);";
// The counters as the setup leaves them. They are expected unchanged both after a refusal and
// after a bank receipt, since bank numbers do not come from a series.
constexpr const char* kSeriesCounters = "0,0,0,0,0,5,NULL,0";
constexpr const char* kNoSeries = "Selectează o serie de chitanțe sau alege plata prin bancă.";
constexpr const char* kNoSuchSeries = "Not found: Seria selectată nu există";
// The number named is the largest a signed 64-bit integer can hold, so adding one to it would
// overflow.
constexpr const char* kLastNumber =
    "Numărul 9223372036854775807 nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie.";

// In StartHundred, series 3 gives number 100 and the third counter becomes 100, while the others
// stay. Bank receipts take the highest BANCA number of the same company plus one, cancelled ones
// included: with 1 active and 4 cancelled the next is 5, and neither CH 90 nor company 2's 50
// counts. Only the exact texts "OP" and "transfer" select bank numbering, and only when no series
// is sent; an unknown series is refused even with "OP".
const NumberingCase kNumberingCases[] = {
    {"NewSeriesStartsAtOne", kSeries, 1, std::nullopt, "CH", 1, nullptr, "1,0,0,0,0,5,NULL,0"},
    {"NullStartStartsAtOne", kSeries, 2, std::nullopt, "CS", 1, nullptr, "0,1,0,0,0,5,NULL,0"},
    {"StartHundred", kSeries, 3, std::nullopt, "CX", 100, nullptr, "0,0,100,0,0,5,NULL,0"},
    {"StartZeroGivesOne", kSeries, 4, std::nullopt, "CZ", 1, nullptr, "0,0,0,1,0,5,NULL,0"},
    {"NegativeStartGivesOne", kSeries, 5, std::nullopt, "CN", 1, nullptr, "0,0,0,0,1,5,NULL,0"},
    {"CounterWinsOverStart", kSeries, 6, std::nullopt, "CC", 6, nullptr, "0,0,0,0,0,6,NULL,0"},
    {"NullCounterUsesStart", kSeries, 7, std::nullopt, "CU", 3, nullptr, "0,0,0,0,0,5,3,0"},
    {"SeriesWinsOverBankMode", kSeries, 6, "OP", "CC", 6, nullptr, "0,0,0,0,0,6,NULL,0"},
    {"SeriesOfAnotherCompany", kSeries, 8, std::nullopt, nullptr, 0, kNoSuchSeries, kSeriesCounters},
    {"UnknownSeries", kSeries, 99, "OP", nullptr, 0, kNoSuchSeries, kSeriesCounters},
    {"FirstBankReceipt", kSeries, std::nullopt, "OP", "BANCA", 1, nullptr, kSeriesCounters},
    {"TransferIsBank", kSeries, std::nullopt, "transfer", "BANCA", 1, nullptr, kSeriesCounters},
    {"BankAfterActiveAndCancelled",
     "INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma, status) VALUES"
     " (1, 'BANCA', 1, '2025-01-01', 'X', 1, 'activa'), (1, 'BANCA', 4, '2025-01-01', 'X', 1, 'anulata'),"
     " (1, 'CH', 90, '2025-01-01', 'X', 1, 'activa'), (2, 'BANCA', 50, '2025-01-01', 'X', 1, 'activa');",
     std::nullopt, "OP", "BANCA", 5, nullptr, ""},
    {"DeletedHighestBankNumberIsGivenAgain",
     "INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma) VALUES"
     " (1, 'BANCA', 1, '2025-01-01', 'X', 1), (1, 'BANCA', 2, '2025-01-01', 'X', 1);"
     "DELETE FROM chitante WHERE numar = 2;",
     std::nullopt, "transfer", "BANCA", 2, nullptr, ""},
    // No number follows the last one: a series or the bank numbering that reached the one before it refuses the next
    // receipt rather than give that number twice.
    {"SeriesAtTheNumberBeforeTheLast",
     "INSERT INTO serii_chitante (id, firma_id, serie, numar_curent) VALUES (1, 1, 'CH', 9223372036854775806);", 1,
     std::nullopt, nullptr, 0, kLastNumber, "9223372036854775806"},
    {"SeriesStartingAtTheLast",
     "INSERT INTO serii_chitante (id, firma_id, serie, numar_start) VALUES (1, 1, 'CH', 9223372036854775807);", 1,
     std::nullopt, nullptr, 0, kLastNumber, "0"},
    {"BankAtTheNumberBeforeTheLast",
     "INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma) VALUES"
     " (1, 'BANCA', 9223372036854775806, '2025-01-01', 'X', 1);",
     std::nullopt, "OP", nullptr, 0, kLastNumber, ""},
    {"NoSeriesCash", kSeries, std::nullopt, "numerar", nullptr, 0, kNoSeries, kSeriesCounters},
    {"NoSeriesNoMode", kSeries, std::nullopt, std::nullopt, nullptr, 0, kNoSeries, kSeriesCounters},
    {"NoSeriesCard", kSeries, std::nullopt, "card", nullptr, 0, kNoSeries, kSeriesCounters},
    {"BankModeIsCaseSensitive", kSeries, std::nullopt, "op", nullptr, 0, kNoSeries, kSeriesCounters},
    {"BankModeWithBlank", kSeries, std::nullopt, "OP ", nullptr, 0, kNoSeries, kSeriesCounters},
    {"TransferCapitalised", kSeries, std::nullopt, "Transfer", nullptr, 0, kNoSeries, kSeriesCounters},
};

class ChitantaNumbering : public ChitantaTest, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(ChitantaNumbering, NumbersFromTheSeriesOrAsBank) {
    const auto& c = GetParam();
    app.exec(c.setup);
    // Taken after the setup, because some cases insert receipts of their own and only the call's
    // effect is to be compared.
    const std::string receipts_before = snapshot("chitante");
    if (c.error) {
        EXPECT_EQ(create_err(receipt_json(c.serie_id, c.mod_plata)), c.error);
        EXPECT_EQ(snapshot("chitante"), receipts_before);
    } else {
        auto r = create(receipt_json(c.serie_id, c.mod_plata));
        EXPECT_EQ(r["serie"], c.serie);
        EXPECT_EQ(r["numar"].get<std::int64_t>(), c.numar);
        // A mode that was sent is stored as sent, even beside a series; one that was not sent is
        // stored as "numerar".
        EXPECT_EQ(r["mod_plata"], c.mod_plata.value_or("numerar"));
    }
    // Runs for both outcomes, since a refusal must not use up a number. group_concat skips NULLs,
    // so the inner COALESCE spells them out to keep the positions; the outer one turns the NULL of
    // a table without series into an empty text. The subquery fixes the order by id.
    EXPECT_EQ(scalar("SELECT COALESCE(group_concat(COALESCE(numar_curent, 'NULL'), ','), '') FROM "
                     "(SELECT numar_curent FROM serii_chitante ORDER BY id)"),
              c.counters);
}

// The case name becomes part of the test name, so names must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChitantaNumbering, ::testing::ValuesIn(kNumberingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChitantaTest, SeriesCounterAdvancesOneByOne) {
    app.exec("INSERT INTO serii_chitante (id, firma_id, serie, numar_start) VALUES (1, 1, 'CH', 100);");
    EXPECT_EQ(create(receipt_json(1, std::nullopt))["numar"], 100);
    EXPECT_EQ(create(receipt_json(1, std::nullopt))["numar"], 101);
    // Deleting receipts never moves the counter back.
    app.exec("DELETE FROM chitante;");
    // A series continues from its own counter, not from the receipts present: 100 and 101 are
    // gone, yet 102 follows. Bank numbering works the other way and gives a deleted highest number
    // again.
    EXPECT_EQ(create(receipt_json(1, std::nullopt))["numar"], 102);
}

// ---- issue ----

TEST_F(ChitantaTest, CreateAnswersTheStoredReceipt) {
    const auto f = invoice("FA", 12, 100);
    app.exec("INSERT INTO serii_chitante (id, firma_id, serie) VALUES (1, 1, 'CH');");
    Json data = receipt_json(1, std::nullopt, 100);
    data["factura_id"] = f;
    data["cui_platitor"] = "RO555";
    data["reprezentand"] = "Contravaloare factura";
    // The unparsed answer is kept so that the order of the keys and the form of the numbers, such
    // as 100.0, are checked too.
    const std::string text = raw("create_chitanta", {{"data", data}});
    // Only the creation time varies between runs, so it alone is matched by a pattern. The
    // invoice's series and number at the end come from the linked invoice, not from the data sent.
    const std::regex kShape(
        R"(\{"id":1,"firma_id":1,"factura_id":1,"serie":"CH","numar":1,"data_emitere":"2025-03-05",)"
        R"("platitor":"Client Bun SRL","cui_platitor":"RO555","suma":100\.0,"moneda":"RON","mod_plata":"numerar",)"
        R"("reprezentand":"Contravaloare factura","numar_document":null,"data_document":null,"status":"activa",)"
        R"("motiv_anulare":null,"data_anulare":null,"created_at":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d",)"
        R"("factura_serie":"FA","factura_numar":12\})");
    EXPECT_TRUE(std::regex_match(text, kShape)) << text;
    EXPECT_EQ(ok("get_chitanta", {{"id", 1}}).dump(), Json::parse(text).dump());
    // A link is no payment.
    EXPECT_EQ(unpaid(), "FA-12:100.0");
}

TEST_F(ChitantaTest, EmptyTextsAreStoredEmpty) {
    Json data = receipt_json(std::nullopt, "OP");
    data["moneda"] = "";
    data["numar_document"] = "OP 77";
    data["data_document"] = "2025-03-04";
    auto r = create(data);
    // An empty currency was sent and is kept; it is not replaced by RON, as a missing one would
    // be.
    EXPECT_EQ(r["moneda"], "");
    EXPECT_EQ(r["numar_document"], "OP 77");
    EXPECT_EQ(r["data_document"], "2025-03-04");
    EXPECT_TRUE(r["factura_id"].is_null());
    EXPECT_TRUE(r["factura_serie"].is_null());
    EXPECT_TRUE(r["factura_numar"].is_null());
    app.exec("INSERT INTO serii_chitante (id, firma_id, serie) VALUES (1, 1, 'CH');");
    // An empty mode selects no bank numbering, so this receipt needs the series inserted above.
    EXPECT_EQ(create(receipt_json(1, ""))["mod_plata"], "");
}

TEST_F(ChitantaTest, AllocationsAreStoredAsGivenAndListedInOrder) {
    const auto a = invoice("FA", 1, 100);
    const auto b = invoice("FA", 2, 50);
    const auto other = invoice("XB", 9, 10, "2025-03-01", 2);
    // The amount is 10 while the allocations below add up to 76.75. They include a negative one,
    // an invoice of company 2 and the same invoice twice, so the test shows that they are stored
    // without being summed, merged or held to the receipt's amount.
    Json data = receipt_json(std::nullopt, "OP", 10);
    data["alocari"] = Json::array({{{"factura_id", b}, {"suma_alocata", 80}},
                                   {{"factura_id", a}, {"suma_alocata", -5}},
                                   {{"factura_id", other}, {"suma_alocata", 1.25}},
                                   {{"factura_id", b}, {"suma_alocata", 0.5}}});
    auto r = create(data);
    const std::string text = raw("get_incasari_factura", {{"chitantaId", r["id"]}});
    EXPECT_EQ(text,
              R"([{"id":1,"chitanta_id":1,"factura_id":2,"suma_alocata":80.0,"factura_serie":"FA","factura_numar":2},)"
              R"({"id":2,"chitanta_id":1,"factura_id":1,"suma_alocata":-5.0,"factura_serie":"FA","factura_numar":1},)"
              R"({"id":3,"chitanta_id":1,"factura_id":3,"suma_alocata":1.25,"factura_serie":"XB","factura_numar":9},)"
              R"({"id":4,"chitanta_id":1,"factura_id":2,"suma_alocata":0.5,"factura_serie":"FA","factura_numar":2}])");
    // A receipt that does not exist has an empty list; it is not an error.
    EXPECT_EQ(raw("get_incasari_factura", {{"chitantaId", 404}}), "[]");
    // Over-allocated FA-2 is paid; FA-1's negative allocation raises what is left.
    EXPECT_EQ(unpaid(), "FA-1:105.0");
}

TEST_F(ChitantaTest, RefusedIssueWritesNothing) {
    invoice("FA", 1, 100);
    app.exec("INSERT INTO serii_chitante (id, firma_id, serie, numar_curent) VALUES (1, 1, 'CH', 4);");
    const std::string before = all_tables();

    // The first allocation is valid and only the second names a missing invoice, so anything
    // written before the failure has to be taken back.
    Json bad_allocation = receipt_json(1, std::nullopt);
    bad_allocation["alocari"] =
        Json::array({{{"factura_id", 1}, {"suma_alocata", 10}}, {{"factura_id", 999}, {"suma_alocata", 10}}});
    Json bad_link = receipt_json(1, std::nullopt);
    bad_link["factura_id"] = 999;
    // Sent as a bank receipt, because a series would be refused first as not existing for company
    // 99 and the foreign key would never be reached.
    Json bad_company = receipt_json(std::nullopt, "OP", 1, 99);
    for (const Json& data : {bad_allocation, bad_link, bad_company}) {
        EXPECT_EQ(create_err(data), "Database error: FOREIGN KEY constraint failed") << data.dump();
        // The comparison covers the series counter, which must still stand at 4; otherwise the
        // refused receipt would leave a gap in the numbering.
        EXPECT_EQ(all_tables(), before) << data.dump();
    }
}

TEST_F(ChitantaTest, IssueFailingAtAnAllocationLeavesNothingBehind) {
    invoice("FA", 1, 100);
    invoice("FA", 2, 100);
    app.exec("INSERT INTO serii_chitante (id, firma_id, serie, numar_curent) VALUES (1, 1, 'CH', 4);");
    const std::string before = all_tables();
    // All the ids below are valid, so the refusal can come only from the injected failure and not
    // from a foreign key.
    fail_on_insert("incasari_facturi", 2);
    Json data = receipt_json(1, std::nullopt, 200);
    data["alocari"] =
        Json::array({{{"factura_id", 1}, {"suma_alocata", 100}}, {{"factura_id", 2}, {"suma_alocata", 100}}});
    EXPECT_EQ(create_err(data), "Database error: injected failure");
    // The receipt, the allocations and the step of the counter from 4 to 5 stand or fall together.
    EXPECT_EQ(all_tables(), before);
    EXPECT_EQ(unpaid(), "FA-1:100.0 FA-2:100.0");
}

// A receipt pays only invoices in its own currency: 10 EUR allocated to a RON invoice would count as 10 RON paid.
TEST_F(ChitantaTest, IssueRefusesAnAllocationToAnInvoiceOfAnotherCurrency) {
    const auto ron = invoice("FA", 1, 100);
    // The last two arguments add a column and its value to the invoice's INSERT.
    const auto eur = invoice("FE", 1, 100, "2025-03-01", 1, ", moneda", ", 'EUR'");
    // NULL is written outright, so that a default of the column cannot fill it in.
    const auto unset = invoice("FN", 1, 100, "2025-03-01", 1, ", moneda", ", NULL");
    app.exec("INSERT INTO serii_chitante (id, firma_id, serie, numar_curent) VALUES (1, 1, 'CH', 4);");
    // Gives 5 to each invoice listed, in the order given, and leaves the currency out when none is
    // passed, so that the default is tested as well.
    const auto allocated = [](std::optional<std::string> moneda, std::vector<std::int64_t> invoices) {
        Json data = receipt_json(1, std::nullopt, 10);
        if (moneda) data["moneda"] = *moneda;
        data["alocari"] = Json::array();
        for (auto id : invoices) data["alocari"].push_back({{"factura_id", id}, {"suma_alocata", 5}});
        return data;
    };
    struct Refused {
        Json data;
        const char* error;
    };
    // Each message names the receipt's currency, the first invoice that does not match and that
    // invoice's currency. In the third case FA-1 matches and is passed over, so FE-1 is named.
    const Refused refused[] = {
        {allocated("EUR", {ron}), "Chitanța în EUR nu poate plăti factura FA-1, emisă în RON."},
        // No currency sent is a RON receipt.
        {allocated(std::nullopt, {eur}), "Chitanța în RON nu poate plăti factura FE-1, emisă în EUR."},
        // One allocation of another currency refuses the whole receipt, whatever its place.
        {allocated("RON", {ron, eur}), "Chitanța în RON nu poate plăti factura FE-1, emisă în EUR."},
        {allocated("EUR", {eur, unset}), "Chitanța în EUR nu poate plăti factura FN-1, emisă în RON."},
    };
    const std::string before = all_tables();
    for (const auto& c : refused) {
        EXPECT_EQ(create_err(c.data), c.error) << c.data.dump();
        EXPECT_EQ(all_tables(), before) << c.data.dump();
    }
    EXPECT_EQ(unpaid(), "FA-1:100.0 FE-1:100.0 FN-1:100.0");

    // An invoice stored without a currency is a RON invoice.
    create(allocated("RON", {ron, unset}));
    create(allocated("EUR", {eur}));
    // Each invoice received one allocation of 5 in its own currency, hence 95 everywhere. The
    // refused attempts before it left no trace.
    EXPECT_EQ(unpaid(), "FA-1:95.0 FE-1:95.0 FN-1:95.0");
}

TEST_F(ChitantaTest, CurrencyCannotChangeWhileTheReceiptPaysInvoicesOfAnother) {
    const auto ron = invoice("FA", 1, 100);
    const auto eur = invoice("FE", 1, 100, "2025-03-01", 1, ", moneda", ", 'EUR'");
    Json paying = receipt_json(std::nullopt, "OP", 10);
    paying["alocari"] = Json::array({{{"factura_id", ron}, {"suma_alocata", 10}}});
    const std::int64_t id = create(paying)["id"];
    // Has no allocations, so no invoice ties it to a currency.
    const std::int64_t free = create(receipt_json(std::nullopt, "OP", 10))["id"];
    // Stored before receipts were held to their invoices' currency: RON paying an EUR invoice.
    app.exec(
        "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, suma, moneda) "
        "VALUES (50, 1, 'BANCA', 50, '2025-03-05', 'X', 10, 'RON');"
        "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (50, " +
        std::to_string(eur) + ", 10);");
    const std::string before = all_tables();
    const std::string to_eur =
        "Moneda chitanței nu poate fi schimbată în EUR: chitanța plătește factura FA-1, emisă în RON.";
    // The payer is sent along to show that a refused change of currency holds back the other
    // fields too.
    EXPECT_EQ(err("update_chitanta", {{"id", id}, {"data", {{"moneda", "EUR"}, {"platitor", "Alt"}}}}), to_eur);
    EXPECT_EQ(all_tables(), before);
    // Cancelled, it still holds its allocations, and pays again once reactivated.
    ok("anuleaza_chitanta", {{"id", id}, {"motiv", "greșit"}});
    // The check looks at the allocations a receipt holds, not at its status. If a cancelled
    // receipt could change currency, reactivating it would bring back payments in the wrong one.
    EXPECT_EQ(err("update_chitanta", {{"id", id}, {"data", {{"moneda", "EUR"}}}}), to_eur);
    ok("reactiveaza_chitanta", {{"id", id}});

    // The same currency sent again, a receipt that pays nothing, and the old receipt's own fields all save.
    EXPECT_EQ(ok("update_chitanta", {{"id", id}, {"data", {{"moneda", "RON"}, {"suma", 12}}}})["suma"], 12.0);
    EXPECT_EQ(ok("update_chitanta", {{"id", free}, {"data", {{"moneda", "EUR"}}}})["moneda"], "EUR");
    // No currency is sent here, so the old mismatch does not block an edit of another field.
    EXPECT_EQ(ok("update_chitanta", {{"id", 50}, {"data", {{"platitor", "Y"}}}})["platitor"], "Y");
    // Moving it to its invoice's currency mends it.
    EXPECT_EQ(ok("update_chitanta", {{"id", 50}, {"data", {{"moneda", "EUR"}}}})["moneda"], "EUR");
    // Once it matches its invoice, receipt 50 is held to that currency like any other.
    EXPECT_EQ(err("update_chitanta", {{"id", 50}, {"data", {{"moneda", "USD"}}}}),
              "Moneda chitanței nu poate fi schimbată în USD: chitanța plătește factura FE-1, emisă în EUR.");
}

// ---- reading ----

TEST_F(ChitantaTest, ListIsNewestFirstThenHighestNumberAcrossSeries) {
    // Inserted directly, because issuing would fill in the currency, mode and status that must be
    // NULL here.
    app.exec(
        "INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma, moneda, mod_plata, status) "
        "VALUES (1, 'CH', 3, '2025-03-05', 'X', 100, NULL, NULL, NULL),"
        " (1, 'BANCA', 7, '2025-03-05', 'X', 1.5, 'EUR', 'OP', 'anulata'),"
        " (1, 'CH', 9, '2025-03-01', 'X', 1, 'RON', 'numerar', 'activa'),"
        " (2, 'CH', 99, '2030-01-01', 'X', 1, 'RON', 'numerar', 'activa');");
    const std::string text = raw("list_chitante", {{"firmaId", 1}});
    auto list = Json::parse(text);
    ASSERT_EQ(list.size(), 3u);
    // BANCA 7 and CH 3 share the newest date, so the higher number comes first whatever the
    // series. CH 9 is older and comes last despite its number, and company 2's receipt of 2030
    // does not appear.
    EXPECT_EQ(list[0]["serie"], "BANCA");
    EXPECT_EQ(list[0]["status"], "anulata");
    EXPECT_EQ(list[1]["serie"], "CH");
    EXPECT_EQ(list[1]["numar"], 3);
    EXPECT_EQ(list[2]["numar"], 9);
    // Stored NULLs read with their defaults; an integer amount is still a JSON number.
    EXPECT_NE(text.find(R"("suma":100.0,"moneda":"RON","mod_plata":"numerar")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("status":"activa")"), std::string::npos) << text;
    EXPECT_EQ(raw("list_chitante", {{"firmaId", 77}}), "[]");
    // Asking for one missing receipt is an error, while listing a company that has none gives an
    // empty list.
    EXPECT_EQ(err("get_chitanta", {{"id", 404}}), "Database error: Query returned no rows");
}

TEST_F(ChitantaTest, ListForAnInvoiceNamesTheActiveReceiptsThatPayIt) {
    const auto a = invoice("FA", 1, 100);
    const auto b = invoice("FA", 2, 100);
    // A receipt can be tied to an invoice by its link, by an allocation or by both, and the list
    // has to find it either way. An empty array here means that no allocations are sent at all.
    auto pays = [&](double suma, std::optional<std::int64_t> linked, const Json& alocari, const char* date) {
        Json data = receipt_json(std::nullopt, "OP", suma);
        data["data_emitere"] = date;
        if (linked) data["factura_id"] = *linked;
        if (!alocari.empty()) data["alocari"] = alocari;
        return create(data)["id"].get<std::int64_t>();
    };
    // Allocated to both, issued for a alone without allocation, allocated to b only, and cancelled over a.
    pays(150, std::nullopt,
         Json::array({{{"factura_id", b}, {"suma_alocata", 50}}, {{"factura_id", a}, {"suma_alocata", 100}}}),
         "2025-03-07");
    pays(20, a, Json::array(), "2025-03-02");
    pays(30, std::nullopt, Json::array({{{"factura_id", b}, {"suma_alocata", 30}}}), "2025-03-03");
    // Tied to the invoice both ways and carrying the oldest date, so it would come first in the
    // list if cancelled receipts were let in.
    const auto cancelled = pays(40, a, Json::array({{{"factura_id", a}, {"suma_alocata", 40}}}), "2025-03-01");
    ok("anuleaza_chitanta", {{"id", cancelled}, {"motiv", "x"}});
    // Another company's receipt naming the invoice is not this company's.
    app.exec(
        "INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, suma) "
        "VALUES (2, " +
        std::to_string(a) + ", 'DO', 1, '2025-01-01', 'X', 1);");

    auto numbers = [&](std::int64_t factura) {
        std::string out;
        for (const auto& c : ok("list_chitante", {{"firmaId", 1}, {"facturaId", factura}}))
            out += std::to_string(c["numar"].get<std::int64_t>()) + ":" + Json(c["suma"]).dump() + " ";
        return out;
    };
    // Receipt 2 is found by its link and receipt 1 by its allocation. The older date comes first
    // here, the reverse of the company's whole list. The amount shown is the receipt's full 150,
    // not the 100 allocated to this invoice.
    EXPECT_EQ(numbers(a), "2:20.0 1:150.0 ");
    EXPECT_EQ(numbers(b), "3:30.0 1:150.0 ");
    EXPECT_EQ(numbers(404), "");
    // Without the invoice, or with null, the whole list as before.
    EXPECT_EQ(ok("list_chitante", {{"firmaId", 1}, {"facturaId", nullptr}}).size(), 4u);
}

TEST_F(ChitantaTest, ReceiptOfADeletedInvoiceReadsWithoutLink) {
    const auto f = invoice("FA", 5, 100);
    Json data = receipt_json(std::nullopt, "OP");
    data["factura_id"] = f;
    auto r = create(data);
    EXPECT_EQ(r["factura_serie"], "FA");
    // What the invoice deletion does to receipts issued for it.
    app.exec("UPDATE chitante SET factura_id = NULL WHERE factura_id = " + std::to_string(f) +
             "; DELETE FROM facturi WHERE id = " + std::to_string(f) + ";");
    // The receipt outlives its invoice, and the missing link must give nulls instead of making the
    // row disappear or the read fail.
    auto got = ok("get_chitanta", {{"id", r["id"]}});
    EXPECT_TRUE(got["factura_id"].is_null());
    EXPECT_TRUE(got["factura_serie"].is_null());
    EXPECT_TRUE(got["factura_numar"].is_null());
}

// ---- update, cancellation, reactivation, deletion ----

TEST_F(ChitantaTest, UpdateReplacesOnlyWhatIsSent) {
    const auto a = invoice("FA", 1, 100);
    const auto b = invoice("FA", 2, 100);
    Json data = receipt_json(std::nullopt, "OP", 100);
    data["factura_id"] = a;
    data["reprezentand"] = "avans";
    data["alocari"] = Json::array({{{"factura_id", a}, {"suma_alocata", 100}}});
    auto r = create(data);
    const std::int64_t id = r["id"];

    // With nothing sent, the answer equals that of the issue in every field.
    EXPECT_EQ(ok("update_chitanta", {{"id", id}, {"data", Json::object()}}), r);
    // Fixed at issue: series, number, status and allocations; null keeps the stored value.
    auto u = ok("update_chitanta", {{"id", id},
                                    {"data",
                                     {{"serie", "ZZ"},
                                      {"numar", 99},
                                      {"status", "anulata"},
                                      {"alocari", Json::array()},
                                      {"factura_id", nullptr},
                                      {"reprezentand", nullptr},
                                      {"platitor", "Alt Platitor"},
                                      {"suma", 40}}}});
    EXPECT_EQ(u["serie"], "BANCA");
    EXPECT_EQ(u["numar"], 1);
    EXPECT_EQ(u["status"], "activa");
    EXPECT_EQ(u["factura_id"], a);
    EXPECT_EQ(u["reprezentand"], "avans");
    EXPECT_EQ(u["platitor"], "Alt Platitor");
    // The amount drops to 40 while the allocation of 100 stays: changing a receipt does not
    // recompute what it pays.
    EXPECT_EQ(u["suma"], 40.0);
    // The empty array sent above did not clear the allocations.
    EXPECT_EQ(count("SELECT COUNT(*) FROM incasari_facturi"), 1);
    // The link moves; the paid amounts do not.
    auto moved = ok("update_chitanta", {{"id", id}, {"data", {{"factura_id", b}}}});
    EXPECT_EQ(moved["factura_numar"], 2);
    // The receipt is now linked to FA-2, but its allocation still pays FA-1 in full, so FA-2 is
    // the one listed.
    EXPECT_EQ(unpaid(), "FA-2:100.0");
}

TEST_F(ChitantaTest, UpdateWritesDefaultsOverStoredNulls) {
    app.exec(
        "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, suma, moneda, mod_plata) "
        "VALUES (8, 1, 'CH', 1, '2025-01-01', 'X', 1, NULL, NULL);");
    // Only the payer is sent, yet the whole row is written back from what was read, and the
    // currency and mode read as their defaults when NULL.
    ok("update_chitanta", {{"id", 8}, {"data", {{"platitor", "Y"}}}});
    // Joining a NULL with || makes the whole text NULL, so quote() is used to spell it out. The
    // payer's code has no default and stays NULL.
    EXPECT_EQ(scalar("SELECT moneda || '|' || mod_plata || '|' || quote(cui_platitor) FROM chitante"),
              "RON|numerar|NULL");
}

TEST_F(ChitantaTest, UpdateRefusalsChangeNothing) {
    auto r = create(receipt_json(std::nullopt, "OP"));
    const std::string before = all_tables();
    EXPECT_EQ(err("update_chitanta", {{"id", 404}, {"data", {{"suma", 1}}}}), "Database error: Query returned no rows");
    // The amount is valid and the link is not; neither may be saved.
    EXPECT_EQ(err("update_chitanta", {{"id", r["id"]}, {"data", {{"factura_id", 999}, {"suma", 1}}}}),
              "Database error: FOREIGN KEY constraint failed");
    EXPECT_EQ(all_tables(), before);
}

TEST_F(ChitantaTest, CancelAndReactivate) {
    auto r = create(receipt_json(std::nullopt, "OP"));
    const std::int64_t id = r["id"];
    const std::regex kTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");

    auto c = ok("anuleaza_chitanta", {{"id", id}, {"motiv", ""}});
    EXPECT_EQ(c["status"], "anulata");
    // An empty reason is accepted and kept as an empty text, distinct from the null of a receipt
    // that is not cancelled.
    EXPECT_EQ(c["motiv_anulare"], "");
    EXPECT_TRUE(std::regex_match(c["data_anulare"].get<std::string>(), kTime));
    // Cancelling again is allowed, and the later reason replaces the earlier one.
    c = ok("anuleaza_chitanta", {{"id", id}, {"motiv", "gresit"}});
    EXPECT_EQ(c["motiv_anulare"], "gresit");
    // A cancelled receipt can be edited and stays cancelled, and is listed like any other.
    EXPECT_EQ(ok("update_chitanta", {{"id", id}, {"data", {{"platitor", "Z"}}}})["status"], "anulata");
    EXPECT_EQ(ok("list_chitante", {{"firmaId", 1}})[0]["status"], "anulata");

    auto a = ok("reactiveaza_chitanta", {{"id", id}});
    EXPECT_EQ(a["status"], "activa");
    EXPECT_TRUE(a["motiv_anulare"].is_null());
    EXPECT_TRUE(a["data_anulare"].is_null());
    // Reactivating a receipt that is already active changes nothing and answers the same receipt.
    EXPECT_EQ(ok("reactiveaza_chitanta", {{"id", id}}), a);

    const std::string before = all_tables();
    EXPECT_EQ(err("anuleaza_chitanta", {{"id", 404}, {"motiv", "x"}}), "Database error: Query returned no rows");
    EXPECT_EQ(err("reactiveaza_chitanta", {{"id", 404}}), "Database error: Query returned no rows");
    // The reason may be empty but not missing. The wording of this refusal is left open, so only
    // the presence of an error is checked.
    EXPECT_NE(err("anuleaza_chitanta", {{"id", id}}), "");
    EXPECT_EQ(all_tables(), before);
}

TEST_F(ChitantaTest, DeleteTakesTheAllocations) {
    invoice("FA", 1, 100);
    invoice("FA", 2, 100);
    invoice("FA", 3, 100);
    Json data = receipt_json(std::nullopt, "OP", 300);
    data["alocari"] = Json::array({{{"factura_id", 1}, {"suma_alocata", 100}},
                                   {{"factura_id", 2}, {"suma_alocata", 100}},
                                   {{"factura_id", 3}, {"suma_alocata", 100}}});
    // Two receipts pay the same three invoices, so deleting one shows whether the other's
    // allocations are left alone.
    auto kept = create(data);
    auto gone = create(data);
    EXPECT_EQ(unpaid(), "");
    EXPECT_TRUE(ok("delete_chitanta", {{"id", gone["id"]}}).is_null());
    // Deleting a receipt that is already gone answers like the first time, so repeating the call
    // does no harm.
    EXPECT_TRUE(ok("delete_chitanta", {{"id", gone["id"]}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM incasari_facturi WHERE chitanta_id = " + gone["id"].dump()), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM incasari_facturi WHERE chitanta_id = " + kept["id"].dump()), 3);
    EXPECT_TRUE(ok("delete_chitanta", {{"id", kept["id"]}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM incasari_facturi"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 3);
    // With both receipts gone, each invoice owes its full total again; the invoices themselves are
    // not deleted.
    EXPECT_EQ(unpaid(), "FA-1:100.0 FA-2:100.0 FA-3:100.0");
}

// ---- paid state and the unpaid list ----

struct UnpaidCase {
    const char* name;
    const char* setup;   // invoices of company 1 and receipts/allocations, in SQL
    const char* listed;  // "seria-numar:rest ..." in list order
};

void PrintTo(const UnpaidCase& c, std::ostream* os) { *os << c.name; }

// Receipt 1 is active, receipt 2 cancelled.
constexpr const char* kReceipts =
    "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, suma, status) VALUES"
    " (1, 1, 'BANCA', 1, '2025-03-05', 'X', 0, 'activa'), (2, 1, 'BANCA', 2, '2025-03-05', 'X', 0, 'anulata');";

// A macro and not a constant, because neighbouring string literals are joined by the compiler only
// when they are literals; a const char* could not be followed by more SQL this way.
#define INVOICE_100 \
    "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, total) VALUES (1, 1, 'FA', 1, '2025-03-01', 100);"

// An invoice is listed while its total less the active allocations is above 0.005, half a ban.
// Allocating 99.996 of 100 leaves 0.004 and counts as paid; 99.99 leaves about 0.01 and does not.
// The rest is the plain floating-point difference, unrounded, hence 0.010000000000005116. The same
// limit drops a total of 0.005 and keeps 0.006. Flags stored as NULL count as not set. Equal dates
// are ordered by number alone, so ZZ-1 comes before AA-7.
const UnpaidCase kUnpaidCases[] = {
    {"NoAllocations", INVOICE_100, "FA-1:100.0"},
    {"PaidWithinHalfABan",
     INVOICE_100 "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (1, 1, 99.996);", ""},
    {"ShortByOneBan",
     INVOICE_100 "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (1, 1, 99.99);",
     "FA-1:0.010000000000005116"},
    {"PartlyPaidTwice",
     INVOICE_100
     "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (1, 1, 30), (1, 1, 20.5);",
     "FA-1:49.5"},
    {"OverAllocated",
     INVOICE_100 "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (1, 1, 150);", ""},
    {"PaidOnlyByCancelledReceipt",
     INVOICE_100 "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (2, 1, 100);",
     "FA-1:100.0"},
    {"ActiveAndCancelledTogether",
     INVOICE_100 "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (2, 1, 60), (1, 1, 40);",
     "FA-1:60.0"},
    {"LinkWithoutAllocationPaysNothing", INVOICE_100 "UPDATE chitante SET factura_id = 1 WHERE id = 1;", "FA-1:100.0"},
    {"ZeroAndNegativeTotalsNeverListed",
     "INSERT INTO facturi (firma_id, seria, numar, data_emitere, total) VALUES (1, 'FA', 1, '2025-03-01', 0),"
     " (1, 'FA', 2, '2025-03-01', -10), (1, 'FA', 3, '2025-03-01', 0.005), (1, 'FA', 4, '2025-03-01', 0.006);",
     "FA-4:0.006"},
    {"CancelledReversedAndReversalsNeverListed",
     "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, total, anulata, stornata, storno_ref_id) VALUES"
     " (1, 1, 'FA', 1, '2025-03-01', 100, 1, 0, NULL), (2, 1, 'FA', 2, '2025-03-01', 100, 0, 1, NULL),"
     " (3, 1, 'FA', 3, '2025-03-01', -100, 0, 0, 2), (4, 1, 'FA', 4, '2025-03-01', 100, NULL, NULL, NULL),"
     " (5, 1, 'FA', 5, '2025-03-01', 100, 0, 0, 4);",
     "FA-4:100.0"},
    {"OldestFirstThenNumberAcrossSeries",
     "INSERT INTO facturi (firma_id, seria, numar, data_emitere, total) VALUES (1, 'ZZ', 1, '2025-03-02', 1),"
     " (1, 'AA', 7, '2025-03-02', 1), (1, 'BB', 3, '2025-03-02', 1), (1, 'FA', 50, '2025-01-15', 1),"
     " (2, 'FA', 1, '2024-01-01', 1);",
     "FA-50:1.0 ZZ-1:1.0 BB-3:1.0 AA-7:1.0"},
};

class UnpaidList : public ChitantaTest, public ::testing::WithParamInterface<UnpaidCase> {};

TEST_P(UnpaidList, ListsWhatActiveReceiptsLeaveUnpaid) {
    // The receipts must exist before the case's own SQL, whose allocations refer to them by the
    // ids 1 and 2.
    app.exec(kReceipts);
    app.exec(GetParam().setup);
    EXPECT_EQ(unpaid(), GetParam().listed);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnpaidList, ::testing::ValuesIn(kUnpaidCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChitantaTest, UnpaidRowCarriesPartnerAndDefaults) {
    // The first invoice has a partner but no currency, the second a currency but no partner, so
    // each row shows a different gap. Only the first receives a payment: 30 of 100, which leaves
    // 70.
    app.exec(
        "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, total, moneda) VALUES"
        " (1, 10, 'FA', 1, '2025-03-01', 100, NULL), (1, NULL, 'FA', 2, '2025-03-02', 20, 'EUR');"
        "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, suma) VALUES"
        " (1, 1, 'BANCA', 1, '2025-03-05', 'X', 30);"
        "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (1, 1, 30);");
    EXPECT_EQ(raw("get_facturi_neplatite", {{"firmaId", 1}}),
              R"([{"id":1,"seria":"FA","numar":1,"data_emitere":"2025-03-01","partener_id":10,)"
              R"("partener_denumire":"Client Bun SRL","cui_partener":"RO555","total":100.0,"moneda":"RON",)"
              R"("suma_incasata":30.0,"rest_de_plata":70.0},)"
              R"({"id":2,"seria":"FA","numar":2,"data_emitere":"2025-03-02","partener_id":null,)"
              R"("partener_denumire":null,"cui_partener":null,"total":20.0,"moneda":"EUR",)"
              R"("suma_incasata":0.0,"rest_de_plata":20.0}])");
    EXPECT_EQ(raw("get_facturi_neplatite", {{"firmaId", 77}}), "[]");
}

struct PaidCase {
    const char* name;
    // Used both as the receipt's amount and as its single allocation, against an invoice of 100.
    double allocated;
    bool listed_while_active;
};

void PrintTo(const PaidCase& c, std::ostream* os) { *os << c.name; }

// The first two lie on either side of half a ban: 0.004 left counts as paid, 0.01 left does not.
const PaidCase kPaidCases[] = {
    {"PaidToWithinHalfABan", 99.996, false},
    {"ShortByOneBan", 99.99, true},
    {"PaidInFull", 100, false},
};

class CancelReactivate : public ChitantaTest, public ::testing::WithParamInterface<PaidCase> {};

// Takes one receipt through issue, cancellation, reactivation and deletion. The unpaid list must
// follow each step, since the paid state is worked out from the active receipts.
TEST_P(CancelReactivate, MovesTheInvoiceInAndOutOfTheUnpaidList) {
    const auto& c = GetParam();
    const auto f = invoice("FA", 1, 100);
    Json data = receipt_json(std::nullopt, "OP", c.allocated);
    data["alocari"] = Json::array({{{"factura_id", f}, {"suma_alocata", c.allocated}}});
    const std::int64_t id = create(data)["id"];
    // Worked out with the same subtraction of doubles as the program's, so the texts agree to the
    // last digit; a written 0.01 would not match.
    const std::string listed = "FA-1:" + Json(100.0 - c.allocated).dump();
    const std::string while_active = c.listed_while_active ? listed : "";

    EXPECT_EQ(unpaid(), while_active);
    ok("anuleaza_chitanta", {{"id", id}, {"motiv", "eroare"}});
    // Cancelling makes the whole total due again, even for an invoice that was only partly paid.
    EXPECT_EQ(unpaid(), "FA-1:100.0");
    // A cancelled receipt still lists its allocations.
    EXPECT_EQ(ok("get_incasari_factura", {{"chitantaId", id}}).size(), 1u);
    ok("reactiveaza_chitanta", {{"id", id}});
    // The allocations were kept through the cancellation, so the earlier state returns without
    // their being sent again.
    EXPECT_EQ(unpaid(), while_active);
    ok("delete_chitanta", {{"id", id}});
    EXPECT_EQ(unpaid(), "FA-1:100.0");
}

INSTANTIATE_TEST_SUITE_P(Cases, CancelReactivate, ::testing::ValuesIn(kPaidCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvane::test
