/*
 * Covers the commands on cote_tva, where even the list command can write: a company without any
 * rate gets seven defaults on its first listing. Single calls are table entries that run_case runs
 * on a fresh database. The CotaTvaSeeding tests drive the app directly, since they need several
 * calls on the same database: a repeated listing, a listing after deletions, and two listings
 * waiting together. They compare ids and row counts, because a second seeding would show in those
 * first.
 */
#include <condition_variable>
#include <mutex>

#include "nomenclatures/command_cases.hpp"

namespace quorvane::test {
namespace {

// The answer to a first listing. Ids 1 to 7 follow the insertion order and ordine runs from 0 to
// 6, so sorting by ordine gives the same sequence. Three entries have 0.0 percent and differ only
// by their texts and cod_ubl (Z, E and AE), so the percent alone does not identify a rate. procent
// must be written as a decimal number and ordine as an integer, because the dumped texts are
// compared.
#define SEVEN_DEFAULTS                                                                                            \
    R"([{"id":1,"firma_id":1,"cod":"21","denumire":"TVA 21%","procent":21.0,"cod_ubl":"S","activa":true,)"        \
    R"("ordine":0,"created_at":"<now>"},)"                                                                        \
    R"({"id":2,"firma_id":1,"cod":"19","denumire":"TVA 19%","procent":19.0,"cod_ubl":"S","activa":true,)"         \
    R"("ordine":1,"created_at":"<now>"},)"                                                                        \
    R"({"id":3,"firma_id":1,"cod":"9","denumire":"TVA 9%","procent":9.0,"cod_ubl":"S","activa":true,)"            \
    R"("ordine":2,"created_at":"<now>"},)"                                                                        \
    R"({"id":4,"firma_id":1,"cod":"5","denumire":"TVA 5%","procent":5.0,"cod_ubl":"S","activa":true,)"            \
    R"("ordine":3,"created_at":"<now>"},)"                                                                        \
    R"({"id":5,"firma_id":1,"cod":"0","denumire":"TVA 0%","procent":0.0,"cod_ubl":"Z","activa":true,)"            \
    R"("ordine":4,"created_at":"<now>"},)"                                                                        \
    R"({"id":6,"firma_id":1,"cod":"E","denumire":"Scutit TVA","procent":0.0,"cod_ubl":"E","activa":true,)"        \
    R"("ordine":5,"created_at":"<now>"},)"                                                                        \
    R"({"id":7,"firma_id":1,"cod":"AE","denumire":"Taxare inversă","procent":0.0,"cod_ubl":"AE","activa":true,)" \
    R"("ordine":6,"created_at":"<now>"}])"
// ordine is 2 rather than the default 0, so an update that loses it is noticed. Having this one
// row is also enough to keep a listing from seeding.
#define RATE_ROW \
    "INSERT INTO cote_tva (firma_id, cod, denumire, procent, cod_ubl, ordine) VALUES (1, 'R', 'Redusa', 11, 'S', 2);"
// What RATE_ROW reads as, with the integer 11 answered as 11.0 and activa filled in by the table.
// Creating with every key and updating with empty data must give the same record.
#define RATE_ANSWER                                                                                                \
    R"({"id":1,"firma_id":1,"cod":"R","denumire":"Redusa","procent":11.0,"cod_ubl":"S","activa":true,"ordine":2,)" \
    R"("created_at":"<now>"})"
// Counts the rows of every company, not just the one asked about. A result of 0 after a refused
// call therefore means that nothing was stored under any company id. The value is compared as
// text, hence the quoted numbers in the cases.
#define RATE_COUNT "SELECT COUNT(*) FROM cote_tva"

// Inactive rates count as existing when seeding is decided, but rates of another company do not.
// Rows sort by ordine and then by cod as text: N at -1 comes first, then 11, 21, 5 and X at 0,
// then 0 at 4. A NULL ordine reads as 0, while a NULL activa fails at index 6, counted from zero
// over the selected columns. The percent has no range check, so -5.5 and 150 are stored. A code is
// unique within its company only, and an update ignores cod and firma_id, so a rate keeps both for
// life.
const CommandCase kCases[] = {
    // list_cote_tva
    {.name = "list_seeds_seven_defaults",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .answer = SEVEN_DEFAULTS,
     .check_sql = RATE_COUNT,
     .check_value = "7"},
    {.name = "list_unknown_company_stores_nothing",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":5})",
     .error = "Database error: FOREIGN KEY constraint failed",
     .check_sql = RATE_COUNT,
     .check_value = "0"},
    {.name = "list_existing_rate_not_seeded",
     .setup = RATE_ROW,
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .answer = "[" RATE_ANSWER "]",
     .check_sql = RATE_COUNT,
     .check_value = "1"},
    {.name = "list_inactive_rate_prevents_seeding",
     .setup = "INSERT INTO cote_tva (firma_id, cod, denumire, procent, activa) VALUES (1, 'X', 'Veche', 24, 0);",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .keys = "cod,activa",
     .answer = R"([{"cod":"X","activa":false}])"},
    {.name = "list_other_company_rates_do_not_count",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');"
              "INSERT INTO cote_tva (firma_id, cod, denumire, procent) VALUES (2, 'X', 'Straina', 1);",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .keys = "firma_id,cod",
     .answer = R"([{"firma_id":1,"cod":"21"},{"firma_id":1,"cod":"19"},{"firma_id":1,"cod":"9"},)"
               R"({"firma_id":1,"cod":"5"},{"firma_id":1,"cod":"0"},{"firma_id":1,"cod":"E"},)"
               R"({"firma_id":1,"cod":"AE"}])"},
    {.name = "list_order_then_code_text",
     .setup = "INSERT INTO cote_tva (firma_id, cod, denumire, procent, ordine) VALUES"
              " (1, '21', 'a', 21, 0), (1, 'X', 'b', 1, 0), (1, '5', 'c', 5, 0), (1, '11', 'd', 11, 0),"
              " (1, '0', 'e', 0, 4), (1, 'N', 'f', 1, -1);",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .keys = "cod,ordine",
     .answer = R"([{"cod":"N","ordine":-1},{"cod":"11","ordine":0},{"cod":"21","ordine":0},)"
               R"({"cod":"5","ordine":0},{"cod":"X","ordine":0},{"cod":"0","ordine":4}])"},
    {.name = "list_null_columns_read_defaults",
     .setup = "INSERT INTO cote_tva (firma_id, cod, denumire, procent, activa, ordine, created_at)"
              " VALUES (1, 'R', 'Redusa', 11, 3, NULL, NULL);",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .answer = R"([{"id":1,"firma_id":1,"cod":"R","denumire":"Redusa","procent":11.0,"cod_ubl":"S",)"
               R"("activa":true,"ordine":0,"created_at":null}])"},
    {.name = "list_null_active_flag_fails",
     .setup = "INSERT INTO cote_tva (firma_id, cod, denumire, procent, activa) VALUES (1, 'R', 'Redusa', 11, NULL);",
     .cmd = "list_cote_tva",
     .args = R"({"firmaId":1})",
     .error = "Database error: Invalid column type Null at index: 6, name: activa (expected integer)"},

    // create_cota_tva
    {.name = "create_defaults",
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":1,"cod":"R","denumire":"Redusa","procent":11}})",
     .answer = R"({"id":1,"firma_id":1,"cod":"R","denumire":"Redusa","procent":11.0,"cod_ubl":"S","activa":true,)"
               R"("ordine":0,"created_at":"<now>"})"},
    {.name = "create_every_key",
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":1,"cod":"R","denumire":"Redusa","procent":11,"cod_ubl":"S","ordine":2}})",
     .answer = RATE_ANSWER},
    {.name = "create_keeps_given_category_and_odd_percent",
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":1,"cod":"","denumire":"","procent":-5.5,"cod_ubl":"Z","ordine":null}})",
     .keys = "cod,denumire,procent,cod_ubl,ordine",
     .answer = R"({"cod":"","denumire":"","procent":-5.5,"cod_ubl":"Z","ordine":0})"},
    {.name = "create_large_percent_stored",
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":1,"cod":"R","denumire":"x","procent":150}})",
     .keys = "procent",
     .answer = R"({"procent":150.0})"},
    {.name = "create_second_code_refused",
     .setup = RATE_ROW,
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":1,"cod":"R","denumire":"Alta","procent":5}})",
     .error = "Database error: UNIQUE constraint failed: cote_tva.firma_id, cote_tva.cod",
     .check_sql = "SELECT COUNT(*) || '|' || denumire FROM cote_tva",
     .check_value = "1|Redusa"},
    {.name = "create_same_code_in_other_company",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');" RATE_ROW,
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":2,"cod":"R","denumire":"Redusa","procent":11}})",
     .keys = "id,firma_id,cod",
     .answer = R"({"id":2,"firma_id":2,"cod":"R"})"},
    {.name = "create_unknown_company_refused",
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":3,"cod":"R","denumire":"Redusa","procent":11}})",
     .error = "Database error: FOREIGN KEY constraint failed",
     .check_sql = RATE_COUNT,
     .check_value = "0"},
    {.name = "create_without_percent_refused",
     .cmd = "create_cota_tva",
     .args = R"({"data":{"firma_id":1,"cod":"R","denumire":"Redusa"}})",
     .error = "invalid args `data` for command `create_cota_tva`: missing field `procent`"},

    // update_cota_tva
    {.name = "update_active_flag_only",
     .setup = RATE_ROW,
     .cmd = "update_cota_tva",
     .args = R"({"id":1,"data":{"activa":false}})",
     .answer = R"({"id":1,"firma_id":1,"cod":"R","denumire":"Redusa","procent":11.0,"cod_ubl":"S","activa":false,)"
               R"("ordine":2,"created_at":"<now>"})",
     .check_sql = "SELECT activa FROM cote_tva WHERE id = 1",
     .check_value = "0"},
    {.name = "update_code_and_company_keys_ignored",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');" RATE_ROW,
     .cmd = "update_cota_tva",
     .args = R"({"id":1,"data":{"cod":"Q","firma_id":2,"procent":null,"denumire":"Noua"}})",
     .keys = "firma_id,cod,denumire,procent",
     .answer = R"({"firma_id":1,"cod":"R","denumire":"Noua","procent":11.0})"},
    {.name = "update_every_key",
     .setup = RATE_ROW,
     .cmd = "update_cota_tva",
     .args = R"({"id":1,"data":{"denumire":"Zero","procent":0,"cod_ubl":"Z","activa":false,"ordine":9}})",
     .answer = R"({"id":1,"firma_id":1,"cod":"R","denumire":"Zero","procent":0.0,"cod_ubl":"Z","activa":false,)"
               R"("ordine":9,"created_at":"<now>"})"},
    {.name = "update_empty_data_unchanged",
     .setup = RATE_ROW,
     .cmd = "update_cota_tva",
     .args = R"({"id":1,"data":{}})",
     .answer = RATE_ANSWER},
    {.name = "update_writes_back_mapped_defaults",
     .setup = "INSERT INTO cote_tva (firma_id, cod, denumire, procent, ordine) VALUES (1, 'R', 'Redusa', 11, NULL);",
     .cmd = "update_cota_tva",
     .args = R"({"id":1,"data":{}})",
     .keys = "ordine",
     .answer = R"({"ordine":0})",
     .check_sql = "SELECT ordine FROM cote_tva WHERE id = 1",
     .check_value = "0"},
    {.name = "update_missing_row_refused",
     .cmd = "update_cota_tva",
     .args = R"({"id":4,"data":{"denumire":"x"}})",
     .error = "Database error: Query returned no rows"},

    // delete_cota_tva
    {.name = "delete_removes_row",
     .setup = RATE_ROW,
     .cmd = "delete_cota_tva",
     .args = R"({"id":1})",
     .answer = "null",
     .check_sql = RATE_COUNT,
     .check_value = "0"},
    {.name = "delete_missing_row_answers_null",
     .setup = RATE_ROW,
     .cmd = "delete_cota_tva",
     .args = R"({"id":2})",
     .answer = "null",
     .check_sql = RATE_COUNT,
     .check_value = "1"},
};

// Kept apart from the CotaTvaSeeding suite below, because googletest does not let tests with
// different fixture classes share one suite name.
class CotaTvaCommands : public ::testing::TestWithParam<CommandCase> {};

// Since every entry starts without rates unless its setup adds some, a list case with no setup for
// company 1 always meets the seeding path.
TEST_P(CotaTvaCommands, Answers) { run_case(GetParam()); }

// Names must be unique within this table only; entries such as create_defaults may appear in other
// suites, as the suite name is part of the full test name.
INSTANTIATE_TEST_SUITE_P(Cases, CotaTvaCommands, ::testing::ValuesIn(kCases), case_name);

// Keeps the order of the list, so comparing the result checks both which rows came back and how
// they were sorted. An entry without an id makes at() throw, which fails the test.
std::vector<std::int64_t> ids_of(const Json& list) {
    std::vector<std::int64_t> ids;
    for (const auto& rate : list) ids.push_back(rate.at("id").get<std::int64_t>());
    return ids;
}

// The second call must find the seven stored rows and insert nothing.
TEST(CotaTvaSeeding, SecondListingAnswersTheSameRows) {
    TestApp app;
    app.exec(kOneCompany);
    auto first = app.call("list_cote_tva", R"({"firmaId":1})");
    auto second = app.call("list_cote_tva", R"({"firmaId":1})");
    // Checked before the comparison, since two calls failing with the same error would also be
    // equal.
    ASSERT_TRUE(first.first) << first.second;
    // Compares the success flag and the raw text. The timestamps are not masked here: both calls
    // read the same stored rows, so even created_at has to match.
    EXPECT_EQ(second, first);
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM cote_tva"), "7");
}

// Seeding depends on the company having no rate at all, not on which defaults are missing.
TEST(CotaTvaSeeding, SeedsAgainOnlyWhenEveryRateIsGone) {
    TestApp app;
    app.exec(kOneCompany);
    // Called for its effect only: it stores the defaults with ids 1 to 7.
    app.ok("list_cote_tva", R"({"firmaId":1})");

    // Leaves just the last default, which has id 7.
    app.exec("DELETE FROM cote_tva WHERE cod <> 'AE'");
    auto left = app.ok("list_cote_tva", R"({"firmaId":1})");
    // One remaining rate is enough: the six deleted ones are not filled in again.
    EXPECT_EQ(ids_of(left), (std::vector<std::int64_t>{7}));

    // The last rate goes through the real command, so the table is now empty. Its result is not
    // looked at, because the next listing would show a rate that stayed.
    app.call("delete_cota_tva", R"({"id":7})");
    auto reseeded = app.ok("list_cote_tva", R"({"firmaId":1})");
    // New rows continue at 8 instead of starting again at 1. In SQLite a plain integer key would
    // restart in an empty table, so this holds only while the ids of deleted rates are not reused.
    EXPECT_EQ(ids_of(reseeded), (std::vector<std::int64_t>{8, 9, 10, 11, 12, 13, 14}));
    // Index 6 is the last place, as AE is seeded with ordine 6; the row that was deleted as id 7
    // is back as id 14.
    EXPECT_EQ(reseeded.at(6).at("cod"), "AE");
}

// Two first listings in flight together: the lock is held from the count to the last insert, so the
// second one waits and then finds the seven rows the first one stored.
TEST(CotaTvaSeeding, ConcurrentFirstListingsSeedOnce) {
    // Declared before the app so that the dispatcher finishes its calls while they still exist.
    std::mutex m;
    // Woken once per answer; the wait below decides when both are there.
    std::condition_variable cv;
    // Filled by the callbacks in order of arrival, which need not be the order of the calls, and
    // touched only while m is held.
    std::vector<std::pair<bool, std::string>> answers;
    TestApp app;
    app.exec(kOneCompany);
    {
        // Hold the lock so both calls are queued before either can count.
        auto held = app.db.state.db->lock();
        // Neither answer can arrive from a finished count while the database lock is held here, so
        // both calls begin their work from the same empty table.
        for (int i = 0; i < 2; ++i) {
            // Built anew in each round, because invoke takes it by move.
            Payload payload;
            payload.json = Json::parse(R"({"firmaId":1})");
            // The returned flag only says that the call was taken on; the outcome comes later
            // through the callback, which captures the test's locals by reference.
            ASSERT_TRUE(app.dispatcher.invoke("list_cote_tva", std::move(payload), [&](bool ok, std::string json) {
                std::lock_guard lk(m);
                answers.emplace_back(ok, std::move(json));
                cv.notify_all();
            }));
        }
    }
    // Taken after the block has released the database lock. Waiting inside the block would never
    // end, as the queued calls need that lock to answer.
    std::unique_lock lk(m);
    // The condition is tested before sleeping, so answers that came in before this line are not
    // missed, and a wake-up after only one answer goes back to waiting.
    cv.wait(lk, [&] { return answers.size() == 2; });
    // Checking one answer for success is enough, because the next line requires the other to equal
    // it.
    ASSERT_TRUE(answers[0].first) << answers[0].second;
    // Equal texts mean the same ids and timestamps, so both calls answered from one set of stored
    // rows.
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM cote_tva"), "7");
}

}  // namespace
}  // namespace quorvane::test
