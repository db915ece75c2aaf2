// Proformas: numbering, amounts to the cent, reading, update, deletion and cancellation, and the all-or-nothing
// writes of creation, update and deletion.

#include <regex>

#include "documents/documents_fixture.hpp"

namespace quorvane::test {
namespace {

// Wraps the proforma commands so that a test reads as a sequence of calls: create() and update()
// answer the stored record, get() answers the record under "proforma" with its "lines", and
// create_err() gives the text of a refusal. Tests of failed writes compare all_tables() before and
// after the call; the others check the answer, the raw text or single values read by SQL.
class ProformaTest : public DocumentsTest {
protected:
    Json create(const Json& data) { return ok("create_proforma", {{"data", data}}); }
    std::string create_err(const Json& data) { return err("create_proforma", {{"data", data}}); }
    Json update(std::int64_t id, const Json& data) { return ok("update_proforma", {{"id", id}, {"data", data}}); }
    Json get(std::int64_t id) { return ok("get_proforma", {{"id", id}}); }

    // The series counters are included so that a failed creation which still moved a counter is
    // noticed, and the invoice tables so that a proforma command touching them is noticed too.
    std::string all_tables() {
        return snapshot("proforme") + "#" + snapshot("linii_proforma") + "#" + snapshot("serii_proforme") + "#" +
               snapshot("facturi") + "#" + snapshot("linii_factura");
    }
};

// ---- numbering: the greatest of the number sent, the highest stored number + 1 and the counter + 1 ----

struct NumberingCase {
    // Used as the test's name: unique in the list, and made only of letters, digits and
    // underscores.
    const char* name;
    // SQL run before the creation; it brings in the stored proformas and counters the number is
    // derived from.
    const char* setup;
    const char* seria;
    // The number the caller sends. It acts as a lower limit, not as a demand: the proforma may get
    // a higher one.
    std::int64_t requested;
    std::int64_t expected;
    const char* counters;  // numar_curent of every series row, by id, after the call
};

// Makes GoogleTest show the case by name in its messages instead of dumping the bytes of the
// struct.
void PrintTo(const NumberingCase& c, std::ostream* os) { *os << c.name; }

// Numbers 1 to 4 are stored and the counter stands at 4, so both sources offer 5: a request of 2
// gives 5, and a request of 10 gives 10.
constexpr const char* kPf1To4Counter4 =
    "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'PF', 4);"
    "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES"
    " (1, 'PF', 1, '2025-01-01'), (1, 'PF', 2, '2025-01-01'), (1, 'PF', 3, '2025-01-01'), (1, 'PF', 4, '2025-01-01');";

// Each result is the greatest of three candidates. With counter 7, highest number 2 and request 1
// they are 8, 3 and 1, so 8. Without a row for the exact series text the counter drops out:
// numbers 1 to 3 give 4, and the XX counter stays at 50. Where a matching row exists, its counter
// ends at the number given, even if it held the text 'x'. After number 3 is deleted it is given
// again when no counter exists, but a counter at 3 leads to 4.
const NumberingCase kNumberingCases[] = {
    {"RequestBelowHighestGetsNextFree", kPf1To4Counter4, "PF", 2, 5, "5"},
    {"RequestAboveBothIsKeptAndMovesCounter", kPf1To4Counter4, "PF", 10, 10, "10"},
    {"RequestEqualToNextIsKept", kPf1To4Counter4, "PF", 5, 5, "5"},
    {"CounterAboveHighestWins",
     "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'PF', 7);"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (1, 'PF', 2, '2025-01-01');",
     "PF", 1, 8, "8"},
    {"GapBelowHighestIsNotFilled",
     "INSERT INTO serii_proforme (firma_id, serie) VALUES (1, 'PF');"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES"
     " (1, 'PF', 1, '2025-01-01'), (1, 'PF', 5, '2025-01-01');",
     "PF", 3, 6, "6"},
    {"FirstOfNewSeries", "INSERT INTO serii_proforme (firma_id, serie) VALUES (1, 'PF');", "PF", 1, 1, "1"},
    {"SeriesStartIsNotRead", "INSERT INTO serii_proforme (firma_id, serie, numar_start) VALUES (1, 'PF', 100);", "PF",
     1, 1, "1"},
    {"TextWithoutSeriesCountsStoredNumbersOnly",
     "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'XX', 50);"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES"
     " (1, 'PF', 1, '2025-01-01'), (1, 'PF', 2, '2025-01-01'), (1, 'PF', 3, '2025-01-01');",
     "PF", 1, 4, "50"},
    {"DeletedHighestIsGivenAgainWhenCounterBelow",
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (1, 'PF', 1, '2025-01-01'),"
     " (1, 'PF', 2, '2025-01-01'), (1, 'PF', 3, '2025-01-01');"
     "DELETE FROM proforme WHERE numar = 3;",
     "PF", 1, 3, ""},
    {"DeletedHighestIsNotGivenAgainWhenCounterReachedIt",
     "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'PF', 3);"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (1, 'PF', 1, '2025-01-01'),"
     " (1, 'PF', 2, '2025-01-01'), (1, 'PF', 3, '2025-01-01');"
     "DELETE FROM proforme WHERE numar = 3;",
     "PF", 1, 4, "4"},
    {"OtherCompanyDoesNotCount",
     "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (2, 'PF', 9);"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (2, 'PF', 9, '2025-01-01');",
     "PF", 1, 1, "9"},
    {"SeriesTextComparedExactly",
     "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'pf', 20);"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (1, 'PF ', 30, '2025-01-01');",
     "PF", 1, 1, "20"},
    {"UnreadableCounterCountsAsZero",
     "INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'PF', 'x');"
     "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (1, 'PF', 2, '2025-01-01');",
     "PF", 1, 3, "3"},
};

class ProformaNumbering : public ProformaTest, public ::testing::WithParamInterface<NumberingCase> {};

TEST_P(ProformaNumbering, GivesTheGreatestOfRequestHighestAndCounter) {
    const auto& c = GetParam();
    // Must run before the creation, since the number is worked out from what is stored at that
    // moment.
    app.exec(c.setup);
    auto p = create(proforma_json(1, c.seria, c.requested, Json::array({proforma_line("Servicii", 1, 10)})));
    EXPECT_EQ(p["numar"].get<std::int64_t>(), c.expected);
    EXPECT_EQ(p["seria"], c.seria);
    // Looks the row up by the exact series text and expects one match, so the number in the answer
    // is also the number stored and is not used twice.
    EXPECT_EQ(count("SELECT COUNT(*) FROM proforme WHERE firma_id = 1 AND seria = '" + std::string(c.seria) +
                    "' AND numar = " + std::to_string(c.expected)),
              1);
    // Reads all counters, not just the one in use, so a creation that moved the counter of another
    // series or company would show. group_concat gives NULL when there are no rows, which COALESCE
    // turns into the empty text expected by the case without series.
    const std::string counters = scalar(
        "SELECT COALESCE(group_concat(numar_curent, ','), '') FROM "
        "(SELECT numar_curent FROM serii_proforme ORDER BY id)");
    EXPECT_EQ(counters, c.counters);
}

// Names every instance after its case, so a failure points at the rule that broke and a single
// case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, ProformaNumbering, ::testing::ValuesIn(kNumberingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first creation takes 1 and moves the counter to 1. For the second the candidates are 1 as
// requested, 1 + 1 from the stored number and 1 + 1 from the counter, so it gets 2 instead of
// failing on a duplicate.
TEST_F(ProformaTest, TwoCreationsWithTheSameRequestGetDifferentNumbers) {
    app.exec("INSERT INTO serii_proforme (firma_id, serie) VALUES (1, 'PF');");
    auto a = create(proforma_json(1, "PF", 1));
    auto b = create(proforma_json(1, "PF", 1));
    EXPECT_EQ(a["numar"], 1);
    EXPECT_EQ(b["numar"], 2);
    EXPECT_EQ(scalar("SELECT numar_curent FROM serii_proforme"), "2");
}

// ---- amounts: one multiplication per line, never rounded; only four codes are taxed ----

struct AmountCase {
    const char* name;
    // Quantity and unit price; their product, rounded to the cent, is the line's value.
    double cantitate, pret;
    std::optional<std::string> cota;  // nullopt: key not sent
    // Differs from the code sent only where none was sent: the line is then stored with "21".
    const char* stored_cota;
    // Kept as text because a numeric comparison would not tell 100.0 from 100, nor 0.0 from -0.0.
    const char* valoare_linie;  // exact text on the wire
    const char* valoare_tva;
};

void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

// The value is rounded first and the VAT is taken from the result: 1 x 10.116 becomes 10.12, and
// 21% of that is 2.1252, so 2.13, where the unrounded value would give 2.12. 3 x 0.1 is
// 0.30000000000000004 in doubles and must appear as 0.3. Codes are matched exactly, so "9 " and
// "24" are stored as sent but carry no VAT. A negative value times a zero rate is -0.0 in doubles,
// and the last case requires a plain 0.0.
const AmountCase kAmountCases[] = {
    {"NineOnFiveFiftyFiveRoundsTheVat", 1, 5.55, "9", "9", "5.55", "0.5"},
    {"ThreeTimesPointOne", 3, 0.1, "21", "21", "0.3", "0.06"},
    {"ThirdsOfACent", 3, 33.333, "19", "19", "100.0", "19.0"},
    {"VatOfTheRoundedValue", 1, 10.116, "21", "21", "10.12", "2.13"},
    {"Nineteen", 2, 10, "19", "19", "20.0", "3.8"},
    {"Five", 1, 100, "5", "5", "100.0", "5.0"},
    {"ReducedEleven", 1, 100, "11", "11", "100.0", "11.0"},
    {"AbsentCodeIsTwentyOne", 1, 100, std::nullopt, "21", "100.0", "21.0"},
    {"ZeroRate", 1, 100, "0", "0", "100.0", "0.0"},
    {"Exempt", 1, 100, "E", "E", "100.0", "0.0"},
    {"ReverseCharge", 1, 100, "AE", "AE", "100.0", "0.0"},
    {"UnknownNumberIsUntaxed", 1, 100, "24", "24", "100.0", "0.0"},
    {"TrailingBlankIsUntaxed", 1, 100, "9 ", "9 ", "100.0", "0.0"},
    {"EmptyCodeIsUntaxed", 1, 100, "", "", "100.0", "0.0"},
    {"NegativeQuantity", -2, 10, "21", "21", "-20.0", "-4.2"},
    {"NegativeUntaxedHasPlainZeroVat", -2, 10, "E", "E", "-20.0", "0.0"},
};

class ProformaAmounts : public ProformaTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(ProformaAmounts, StoresLineAmountsToTheCent) {
    const auto& c = GetParam();
    // A single line, so that the line's figures and the totals can be checked against the same
    // expected texts.
    auto p = create(proforma_json(1, "PF", 1, Json::array({proforma_line("Articol", c.cantitate, c.pret, c.cota)})));
    const std::string text = raw("get_proforma", {{"id", p["id"]}});
    // The closing quote belongs to the search, so the code "9 " cannot pass for "9".
    EXPECT_NE(text.find(std::string("\"cota_tva\":\"") + c.stored_cota + "\""), std::string::npos) << text;
    // The comma, and the brace in the next check, mark where the number ends. Without them 5.55
    // would also be found at the start of a longer figure such as 5.5500001.
    EXPECT_NE(text.find(std::string("\"valoare_linie\":") + c.valoare_linie + ","), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("\"valoare_tva\":") + c.valoare_tva + "}"), std::string::npos) << text;
    // One line: the totals are the line's own figures, and what is stored is what was answered.
    EXPECT_NE(text.find(std::string("\"total_fara_tva\":") + c.valoare_linie + ","), std::string::npos) << text;
    EXPECT_NE(text.find(std::string("\"total_tva\":") + c.valoare_tva + ","), std::string::npos) << text;
    // SQLite compares the two stored columns itself and gives 1 when they are equal, so the check
    // does not depend on how numbers are printed.
    EXPECT_EQ(scalar("SELECT valoare_tva = total_tva FROM linii_proforma JOIN proforme p ON p.id = proforma_id"), "1");
}

INSTANTIATE_TEST_SUITE_P(Cases, ProformaAmounts, ::testing::ValuesIn(kAmountCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProformaTest, TotalsAreTheRoundedSumsOfTheRoundedLines) {
    // The lines give 20 with VAT 4.2 and 5.55 with VAT 0.4995, rounded to 0.5. The totals are then
    // 25.55 and 4.7, and 30.25 together.
    auto p = create(
        proforma_json(1, "PF", 1, Json::array({proforma_line("A", 2, 10, "21"), proforma_line("B", 1, 5.55, "9")})));
    const std::string text = raw("get_proforma", {{"id", p["id"]}});
    EXPECT_NE(text.find("\"total_fara_tva\":25.55,\"total_tva\":4.7,\"total\":30.25,"), std::string::npos) << text;
    auto lines = get(p["id"])["lines"];
    // Guards the indexing below. Lines are numbered from 1 in the order in which they were sent.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["nr_linie"], 1);
    EXPECT_EQ(lines[0]["denumire"], "A");
    EXPECT_EQ(lines[1]["nr_linie"], 2);
    EXPECT_EQ(lines[1]["denumire"], "B");
}

TEST_F(ProformaTest, CreateAnswersTheStoredRecordWithDefaults) {
    Json data = proforma_json(1, "PF", 7, Json::array({proforma_line("Consultanta", 1, 10)}));
    data["partener_id"] = 10;
    data["observatii"] = "avans";
    data["data_scadenta"] = "2025-03-31";
    const std::string text = raw("create_proforma", {{"data", data}});
    // Covers the full answer, so a new, missing or reordered field fails it. One line of 10 at 21%
    // gives 2.1 and 12.1. The currency was not set by this test and comes back as RON; created_at
    // is matched by its form only.
    const std::regex kShape(
        R"(\{"id":1,"firma_id":1,"partener_id":10,"seria":"PF","numar":7,"data_emitere":"2025-03-01",)"
        R"("data_scadenta":"2025-03-31","moneda":"RON","observatii":"avans","total_fara_tva":10\.0,)"
        R"("total_tva":2\.1,"total":12\.1,"factura_id":null,"created_at":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d",)"
        R"("partener_denumire":"Client Bun SRL","anulata":0,"data_anulare":null\})");
    EXPECT_TRUE(std::regex_match(text, kShape)) << text;

    // Id 1 is certain here because the pattern above requires it. The line was made without naming
    // a unit in this test and is read back with BUC and H87.
    auto line = get(1)["lines"][0];
    EXPECT_EQ(line["um"], "BUC");
    EXPECT_EQ(line["um_ubl"], "H87");
    EXPECT_EQ(line["proforma_id"], 1);
    EXPECT_EQ(scalar("SELECT anulata FROM proforme"), "0");
}

// An empty list of lines is a valid proforma with zero totals, unlike a request in which the key
// for the lines is missing.
TEST_F(ProformaTest, CreateWithoutLinesStoresZeroTotals) {
    auto p = create(proforma_json(1, "PF", 1));
    EXPECT_EQ(p["total"], 0.0);
    EXPECT_EQ(p["total_tva"], 0.0);
    EXPECT_TRUE(get(p["id"])["lines"].empty());
}

TEST_F(ProformaTest, CreateRefusalsWriteNothing) {
    // With the counter at 3 a successful creation would move it to 4, so a refused one that had
    // already moved it would be seen in the snapshot.
    app.exec("INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'PF', 3);");
    const std::string before = all_tables();
    struct Refusal {
        Json data;
        const char* error;
    };
    Json unknown_partner = proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 1)}));
    unknown_partner["partener_id"] = 999;
    // An unknown company and an unknown client are both stopped by the database's foreign keys and
    // give the same message, so the request printed on failure is what tells the two apart.
    const Refusal refusals[] = {
        {proforma_json(99, "PF", 1, Json::array({proforma_line("A", 1, 1)})),
         "Database error: FOREIGN KEY constraint failed"},
        {unknown_partner, "Database error: FOREIGN KEY constraint failed"},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(create_err(r.data), r.error) << r.data.dump();
        EXPECT_EQ(all_tables(), before) << r.data.dump();
    }
    // Refused by argument reading before the body runs.
    Json no_lines = proforma_json(1, "PF", 1);
    // The key is removed altogether; an empty list would be accepted. Only the presence of an
    // error is checked, not its wording.
    no_lines.erase("linii");
    EXPECT_NE(create_err(no_lines), "");
    EXPECT_EQ(all_tables(), before);
}

TEST_F(ProformaTest, CreateFailingAtALineLeavesNothingBehind) {
    app.exec("INSERT INTO serii_proforme (firma_id, serie, numar_curent) VALUES (1, 'PF', 4);");
    // An older proforma with a line of its own is stored before the snapshot, so the comparison
    // also shows that undoing the failed creation does not touch existing rows. It moves the
    // counter from 4 to 5, and the failed creation must leave it there.
    create(proforma_json(1, "PF", 1, Json::array({proforma_line("Vechi", 1, 1)})));
    const std::string before = all_tables();
    // Set after the older proforma is stored, so that only the second creation meets it. That one
    // has three lines, so the failure comes between lines rather than at the last one.
    fail_on_insert("linii_proforma", 2);
    EXPECT_EQ(
        create_err(proforma_json(
            1, "PF", 1, Json::array({proforma_line("A", 1, 1), proforma_line("B", 1, 2), proforma_line("C", 1, 3)}))),
        "Database error: injected failure");
    EXPECT_EQ(all_tables(), before);
}

// ---- reading ----

TEST_F(ProformaTest, ReadingAppliesDefaultsAndKeepsStoredDigits) {
    app.exec(
        "INSERT INTO proforme (id, firma_id, partener_id, seria, numar, data_emitere, moneda, total_fara_tva,"
        " total_tva, total) VALUES (5, 1, NULL, 'PF', 1, '2025-02-01', NULL, 0.30000000000000004, 0.063, 1);"
        "INSERT INTO linii_proforma (proforma_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar,"
        " cota_tva, valoare_linie, valoare_tva) VALUES (5, 1, 'X', NULL, NULL, 3, 0.1, '21', 0.30000000000000004,"
        " 0.063);");
    // Read as raw text, because the check is about the printed digits and about null against a
    // default: a NULL client stays null, while a NULL currency is shown as RON.
    const std::string text = raw("get_proforma", {{"id", 5}});
    EXPECT_NE(text.find("\"partener_id\":null"), std::string::npos) << text;
    EXPECT_NE(text.find("\"moneda\":\"RON\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"partener_denumire\":null,\"anulata\":0,\"data_anulare\":null}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"um\":\"BUC\",\"um_ubl\":\"H87\""), std::string::npos) << text;
    // Reading does not round: the stored digits come back in full. The total stored as the whole
    // number 1 is printed as 1.0.
    EXPECT_NE(text.find("\"total_fara_tva\":0.30000000000000004"), std::string::npos) << text;
    EXPECT_NE(text.find("\"total\":1.0,"), std::string::npos) << text;

    // An unknown id is an error when one proforma is asked for, whereas the list of a company
    // without proformas is simply empty.
    EXPECT_EQ(err("get_proforma", {{"id", 404}}), "Database error: Query returned no rows");
    EXPECT_TRUE(ok("list_proforme", {{"firmaId", 2}}).empty());
    EXPECT_TRUE(ok("list_proforme", {{"firmaId", 77}}).empty());
}

// The issue date decides first and the number second, whatever the series: ZZ-9 has the highest
// number of the company but the oldest date, so it comes last. PF-50 belongs to another company
// and must not appear.
TEST_F(ProformaTest, ListIsNewestFirstThenHighestNumberAcrossSeries) {
    app.exec(
        "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES"
        " (1, 'PF', 1, '2025-01-10'), (1, 'AB', 3, '2025-02-01'), (1, 'PF', 2, '2025-02-01'),"
        " (1, 'PF', 3, '2025-02-01'), (1, 'ZZ', 9, '2024-12-31'), (2, 'PF', 50, '2030-01-01');");
    Json got = Json::array();
    // Shortens each entry to series and number, so the whole order can be compared as one text.
    for (const auto& p : ok("list_proforme", {{"firmaId", 1}}))
        got.push_back(p["seria"].get<std::string>() + "-" + std::to_string(p["numar"].get<int>()));
    const std::string order = got.dump();
    // Same date and number in two series: both listed, next to each other.
    EXPECT_TRUE(order == R"(["PF-3","AB-3","PF-2","PF-1","ZZ-9"])" ||
                order == R"(["AB-3","PF-3","PF-2","PF-1","ZZ-9"])")
        << order;
}

// The text 'x' in place of a total cannot be read as a number. The other proforma is sound, but
// the command answers an error rather than a list that silently lacks a row. rfind with position 0
// tests only the start of the message, leaving the rest free to vary.
TEST_F(ProformaTest, UnreadableStoredValueFailsTheWholeList) {
    app.exec(
        "INSERT INTO proforme (firma_id, seria, numar, data_emitere) VALUES (1, 'PF', 1, '2025-01-10');"
        "INSERT INTO proforme (firma_id, seria, numar, data_emitere, total) VALUES (1, 'PF', 2, '2025-01-09', 'x');");
    EXPECT_EQ(err("list_proforme", {{"firmaId", 1}}).rfind("Database error: ", 0), 0u);
}

// ---- update ----

TEST_F(ProformaTest, UpdateWithoutLinesKeepsLinesAndTotals) {
    auto p = create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 2, 10), proforma_line("B", 1, 5)})));
    // Snapshot of the stored lines, to show that an update which does not send them leaves their
    // rows as they are instead of writing them again.
    const std::string lines_before = snapshot("linii_proforma");
    // Only the keys sent with a value take effect. The client changes from none set by the test to
    // client 11, and the answer already carries that client's name.
    auto u =
        update(p["id"], {{"observatii", "nou"}, {"partener_id", 11}, {"moneda", "EUR"}, {"data_scadenta", nullptr}});
    EXPECT_EQ(u["observatii"], "nou");
    EXPECT_EQ(u["partener_denumire"], "Alt Client SRL");
    EXPECT_EQ(u["moneda"], "EUR");
    // No lines were sent, so the total is not recomputed or reset.
    EXPECT_EQ(u["total"], p["total"]);
    EXPECT_EQ(u["numar"], 1);
    EXPECT_EQ(snapshot("linii_proforma"), lines_before);
    // Null keeps the stored value: the partner cannot be removed this way.
    EXPECT_EQ(update(p["id"], {{"partener_id", nullptr}})["partener_id"], 11);
}

TEST_F(ProformaTest, UpdateWithLinesReplacesThemAndRecomputes) {
    auto p = create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 2, 10), proforma_line("B", 1, 5)})));
    auto u = update(p["id"], {{"linii", Json::array({proforma_line("C", 1, 5.55, "9")})}});
    EXPECT_EQ(u["total_tva"].get<double>(), 0.5);
    auto lines = get(p["id"])["lines"];
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["denumire"], "C");
    EXPECT_EQ(lines[0]["nr_linie"], 1);

    // An empty list is not the same as no list: it removes every line and sets the totals to zero,
    // while an update without the key keeps both.
    auto emptied = update(p["id"], {{"linii", Json::array()}});
    EXPECT_EQ(emptied["total_fara_tva"], 0.0);
    EXPECT_EQ(emptied["total_tva"], 0.0);
    EXPECT_EQ(emptied["total"], 0.0);
    EXPECT_TRUE(get(p["id"])["lines"].empty());
}

TEST_F(ProformaTest, UpdateWritesRonOverAStoredNullCurrency) {
    app.exec(
        "INSERT INTO proforme (id, firma_id, seria, numar, data_emitere, moneda) "
        "VALUES (3, 1, 'PF', 1, '2025-01-01', NULL);");
    // An empty object changes nothing by request, yet the row is still written, and the RON shown
    // for a missing currency is then stored.
    update(3, Json::object());
    EXPECT_EQ(scalar("SELECT moneda FROM proforme WHERE id = 3"), "RON");
}

// An update sets the number directly and leaves the counter at 1. For the next creation the
// candidates are the request 1, the counter's 1 + 1 = 2 and the highest stored number 40 + 1, so
// it gets 41.
TEST_F(ProformaTest, UpdateMovesNumberWithoutTouchingTheCounter) {
    app.exec("INSERT INTO serii_proforme (firma_id, serie) VALUES (1, 'PF');");
    auto p = create(proforma_json(1, "PF", 1));
    EXPECT_EQ(update(p["id"], {{"numar", 40}})["numar"], 40);
    EXPECT_EQ(scalar("SELECT numar_curent FROM serii_proforme"), "1");
    // The moved number still counts for the next creation.
    EXPECT_EQ(create(proforma_json(1, "PF", 1))["numar"], 41);
}

TEST_F(ProformaTest, UpdateRefusalsChangeNothing) {
    create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 1)})));
    auto second = create(proforma_json(1, "PF", 2, Json::array({proforma_line("B", 1, 1)})));
    // One snapshot serves all three refusals, since none of them may change a row.
    const std::string before = all_tables();
    EXPECT_EQ(err("update_proforma", {{"id", 404}, {"data", {{"observatii", "x"}}}}),
              "Database error: Query returned no rows");
    // Lines are sent along with a number that is already taken, so the refusal must also leave the
    // old line B in place.
    EXPECT_EQ(err("update_proforma",
                  {{"id", second["id"]}, {"data", {{"numar", 1}, {"linii", Json::array({proforma_line("C", 1, 1)})}}}}),
              "Database error: UNIQUE constraint failed: proforme.firma_id, proforme.seria, proforme.numar");
    EXPECT_EQ(err("update_proforma", {{"id", second["id"]}, {"data", {{"partener_id", 999}}}}),
              "Database error: FOREIGN KEY constraint failed");
    EXPECT_EQ(all_tables(), before);
}

// The update changes the header and swaps two lines for three. When the failure strikes during the
// inserts, the old note, totals and lines must all be back, which needs the whole update in one
// transaction.
TEST_F(ProformaTest, UpdateFailingAtALineLeavesTheProformaAsItWas) {
    auto p = create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 1), proforma_line("B", 2, 2)})));
    const std::string before = all_tables();
    fail_on_insert("linii_proforma", 2);
    EXPECT_EQ(err("update_proforma", {{"id", p["id"]},
                                      {"data",
                                       {{"observatii", "schimbat"},
                                        {"linii", Json::array({proforma_line("X", 1, 1), proforma_line("Y", 1, 1),
                                                               proforma_line("Z", 1, 1)})}}}}),
              "Database error: injected failure");
    EXPECT_EQ(all_tables(), before);
}

// ---- deletion and cancellation ----

TEST_F(ProformaTest, DeleteTakesTheLinesAndKeepsTheCounter) {
    app.exec("INSERT INTO serii_proforme (firma_id, serie) VALUES (1, 'PF');");
    // Both creations ask for number 1; the second one gets 2, which is why the counter is expected
    // to stand at 2 at the end.
    auto a = create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 1), proforma_line("B", 1, 1)})));
    auto b = create(proforma_json(1, "PF", 1, Json::array({proforma_line("C", 1, 1)})));
    EXPECT_TRUE(ok("delete_proforma", {{"id", a["id"]}}).is_null());
    // Deleting again, or deleting an id that was never stored, answers null like the first
    // deletion and is not an error.
    EXPECT_TRUE(ok("delete_proforma", {{"id", a["id"]}}).is_null());
    EXPECT_TRUE(ok("delete_proforma", {{"id", 404}}).is_null());
    // dump() writes the JSON number as plain digits, ready to be joined to the SQL text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_proforma WHERE proforma_id = " + a["id"].dump()), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM proforme"), 1);
    EXPECT_EQ(get(b["id"])["lines"].size(), 1u);
    // Deleting does not move the counter back, so the series goes on after the highest number it
    // has given.
    EXPECT_EQ(scalar("SELECT numar_curent FROM serii_proforme"), "2");
}

// The trigger refuses the deletion of the header row alone. RAISE(ABORT) undoes only that
// statement, so lines removed before it come back only if the command rolls back everything.
TEST_F(ProformaTest, DeleteFailingAtTheHeaderKeepsTheLines) {
    auto p = create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 1)})));
    const std::string before = all_tables();
    app.exec(
        "CREATE TEMP TRIGGER keep_proforme BEFORE DELETE ON main.proforme "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
    EXPECT_EQ(err("delete_proforma", {{"id", p["id"]}}), "Database error: injected failure");
    EXPECT_EQ(all_tables(), before);
}

TEST_F(ProformaTest, CancellationIsStoredAndReadAsItsFlagAndTimeOnly) {
    auto p = create(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 1)})));
    // Both answers are kept from before the cancellation and serve below as the model for the
    // answers after it.
    const Json before_get = get(p["id"]);
    const Json before_list = ok("list_proforme", {{"firmaId", 1}});

    EXPECT_TRUE(ok("anulare_proforma", {{"id", p["id"]}, {"motiv", ""}}).is_null());
    // quote() shows an empty text as '' and a missing one as NULL, so this proves that an empty
    // reason is accepted and stored as sent.
    EXPECT_EQ(scalar("SELECT anulata || '|' || quote(motiv_anulare) FROM proforme"), "1|''");
    EXPECT_TRUE(
        std::regex_match(scalar("SELECT data_anulare FROM proforme"), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    // Cancelling again is allowed and replaces the reason.
    ok("anulare_proforma", {{"id", p["id"]}, {"motiv", "dublura"}});
    EXPECT_EQ(scalar("SELECT motiv_anulare FROM proforme"), "dublura");

    // Every answer is as before but for the flag and the time, which its printed form needs; never the reason.
    const std::string when = scalar("SELECT data_anulare FROM proforme");
    // Starting from the old answer and changing two fields means that any other difference fails
    // the comparison, including a field that gave away the reason.
    Json expected_get = before_get;
    expected_get["proforma"]["anulata"] = 1;
    expected_get["proforma"]["data_anulare"] = when;
    EXPECT_EQ(get(p["id"]), expected_get);
    Json expected_list = before_list;
    expected_list[0]["anulata"] = 1;
    expected_list[0]["data_anulare"] = when;
    EXPECT_EQ(ok("list_proforme", {{"firmaId", 1}}), expected_list);
    // A cancelled proforma can still be changed.
    EXPECT_EQ(update(p["id"], {{"observatii", "tot aici"}})["observatii"], "tot aici");
    // An unknown id is accepted silently, as with deletion.
    EXPECT_TRUE(ok("anulare_proforma", {{"id", 404}, {"motiv", "x"}}).is_null());
    // The reason may be empty but must be sent: without the key the command answers an error.
    EXPECT_NE(err("anulare_proforma", {{"id", p["id"]}}), "");
}

}  // namespace
}  // namespace quorvane::test
