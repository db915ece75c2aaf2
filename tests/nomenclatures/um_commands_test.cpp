/*
 * Drives the commands that list, create, update and delete units of measure through one table of
 * cases. A case may first run setup SQL, then names a command with its JSON arguments and states
 * either the expected answer or the expected error text. Where the answer alone does not prove
 * what happened to the table, a query and its expected value look at the stored rows afterwards.
 * The single parameterized test hands each case to run_case, so new behaviour is covered by adding
 * a row to the table.
 */
#include "nomenclatures/command_cases.hpp"

namespace quorvane::test {
namespace {

// The 18 standard units as a fresh database holds them, by name in byte order.
#define STANDARD_UNITS                                                                                              \
    R"({"cod":"ANN","denumire":"An"},{"cod":"H87","denumire":"Bucată"},{"cod":"CLT","denumire":"Centilitru"},)"    \
    R"({"cod":"GRM","denumire":"Gram"},{"cod":"KGM","denumire":"Kilogram"},{"cod":"KMT","denumire":"Kilometru"},)"  \
    R"({"cod":"LTR","denumire":"Litru"},{"cod":"MON","denumire":"Lună"},{"cod":"MTR","denumire":"Metru"},)"        \
    R"({"cod":"MTQ","denumire":"Metru cub"},{"cod":"MTK","denumire":"Metru pătrat"},)"                             \
    R"({"cod":"MLT","denumire":"Mililitru"},{"cod":"MMT","denumire":"Milimetru"},{"cod":"HUR","denumire":"Oră"},)" \
    R"({"cod":"XPK","denumire":"Pachet"},{"cod":"SET","denumire":"Set"},{"cod":"TNE","denumire":"Tonă"},)"         \
    R"({"cod":"DAY","denumire":"Zi"})"
// Unit 1 as a whole record in its seeded state, with "<now>" standing where a creation time
// differs from run to run. Updates that must change nothing expect it, and so does the
// reactivation case, whose setup first sets the flag to 0. It is a macro so that it joins the
// neighbouring literals into one JSON text.
#define PIECE R"({"id":1,"cod":"H87","denumire":"Bucată","activa":true,"created_at":"<now>"})"
// Folds three columns of unit 1 into one text, so a single check value shows whether any of them
// moved. The flag appears as the stored integer, not as a JSON boolean: "H87|Bucată|1" is the
// untouched row, "C62|Unitate|1" one whose code and name changed while the flag did not.
#define PIECE_STATE "SELECT cod || '|' || denumire || '|' || activa FROM unitati_masura WHERE id = 1"

// The expected values lean on the seeded data: units 1 and 2 are H87 and KGM, and with 18 units
// present a created one gets id 19. A refused create must leave the count alone, so it stays 18,
// or 19 where the setup had already inserted a row. Listing goes by the bytes of the name, which
// puts "buc" after "Zi" because a small b (0x62) sorts after a capital Z (0x5A). An update treats
// an absent key and a null alike, as no change, and an argument of the wrong type is refused
// before the name is written.
const CommandCase kCases[] = {
    // list_unitati_masura
    {.name = "list_fresh_database",
     .cmd = "list_unitati_masura",
     .keys = "cod,denumire",
     .answer = "[" STANDARD_UNITS "]"},
    {.name = "list_small_initial_after_capitals",
     .setup = "INSERT INTO unitati_masura (cod, denumire, activa) VALUES ('BUC', 'buc', 0);",
     .cmd = "list_unitati_masura",
     .keys = "cod,denumire",
     .answer = "[" STANDARD_UNITS R"(,{"cod":"BUC","denumire":"buc"}])"},
    {.name = "list_whole_records_inactive_included",
     .setup = "DELETE FROM unitati_masura WHERE id > 2; UPDATE unitati_masura SET activa = 0 WHERE id = 2;",
     .cmd = "list_unitati_masura",
     .answer = "[" PIECE R"(,{"id":2,"cod":"KGM","denumire":"Kilogram","activa":false,"created_at":"<now>"}])"},
    {.name = "list_nonzero_flag_true",
     .setup = "DELETE FROM unitati_masura WHERE id > 1; UPDATE unitati_masura SET activa = 7, created_at = NULL;",
     .cmd = "list_unitati_masura",
     .answer = R"([{"id":1,"cod":"H87","denumire":"Bucată","activa":true,"created_at":null}])"},

    // create_unitate_masura
    {.name = "create_new_unit",
     .cmd = "create_unitate_masura",
     .args = R"({"data":{"cod":"BUC","denumire":"buc"}})",
     .answer = R"({"id":19,"cod":"BUC","denumire":"buc","activa":true,"created_at":"<now>"})"},
    {.name = "create_empty_code_and_name",
     .cmd = "create_unitate_masura",
     .args = R"({"data":{"cod":"","denumire":""}})",
     .answer = R"({"id":19,"cod":"","denumire":"","activa":true,"created_at":"<now>"})"},
    {.name = "create_second_empty_code_refused",
     .setup = "INSERT INTO unitati_masura (cod, denumire) VALUES ('', '');",
     .cmd = "create_unitate_masura",
     .args = R"({"data":{"cod":"","denumire":"alta"}})",
     .error = "Database error: UNIQUE constraint failed: unitati_masura.cod",
     .check_sql = "SELECT COUNT(*) FROM unitati_masura",
     .check_value = "19"},
    {.name = "create_existing_code_refused",
     .cmd = "create_unitate_masura",
     .args = R"({"data":{"cod":"H87","denumire":"Bucata"}})",
     .error = "Database error: UNIQUE constraint failed: unitati_masura.cod",
     .check_sql = "SELECT COUNT(*) FROM unitati_masura",
     .check_value = "18"},
    {.name = "create_without_name_refused",
     .cmd = "create_unitate_masura",
     .args = R"({"data":{"cod":"X"}})",
     .error = "invalid args `data` for command `create_unitate_masura`: missing field `denumire`"},

    // update_unitate_masura
    {.name = "update_code_to_taken_one_keeps_name",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"cod":"KGM","denumire":"Bucati","activa":false}})",
     .error = "Database error: UNIQUE constraint failed: unitati_masura.cod",
     .check_sql = PIECE_STATE,
     .check_value = "H87|Bucată|1"},
    {.name = "update_name_and_flag_keep_code",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"denumire":"Bucăți","activa":false}})",
     .answer = R"({"id":1,"cod":"H87","denumire":"Bucăți","activa":false,"created_at":"<now>"})"},
    {.name = "update_every_key",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"cod":"C62","denumire":"Unitate","activa":false}})",
     .answer = R"({"id":1,"cod":"C62","denumire":"Unitate","activa":false,"created_at":"<now>"})"},
    {.name = "update_empty_data_unchanged",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{}})",
     .answer = PIECE},
    {.name = "update_nulls_unchanged",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"cod":null,"denumire":null,"activa":null}})",
     .answer = PIECE},
    {.name = "update_own_code_accepted",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"cod":"H87"}})",
     .answer = PIECE},
    {.name = "update_reactivates",
     .setup = "UPDATE unitati_masura SET activa = 0 WHERE id = 1;",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"activa":true}})",
     .answer = PIECE},
    // A failure after the code and name changes leaves them committed: each change stands on its own.
    {.name = "update_stops_at_first_failure_keeping_earlier_changes",
     .setup = "CREATE TRIGGER block_flag BEFORE UPDATE OF activa ON unitati_masura"
              " BEGIN SELECT RAISE(ABORT, 'flag locked'); END;",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"cod":"C62","denumire":"Unitate","activa":false}})",
     .error = "Database error: flag locked",
     .check_sql = PIECE_STATE,
     .check_value = "C62|Unitate|1"},
    {.name = "update_missing_row_refused",
     .cmd = "update_unitate_masura",
     .args = R"({"id":99,"data":{"cod":"ZZZ","denumire":"x"}})",
     .error = "Database error: Query returned no rows",
     .check_sql = "SELECT COUNT(*) FROM unitati_masura WHERE cod = 'ZZZ' OR denumire = 'x'",
     .check_value = "0"},
    {.name = "update_flag_as_integer_refused",
     .cmd = "update_unitate_masura",
     .args = R"({"id":1,"data":{"denumire":"x","activa":0}})",
     .error = "invalid args `data` for command `update_unitate_masura`: invalid type: integer `0`, expected a boolean",
     .check_sql = PIECE_STATE,
     .check_value = "H87|Bucată|1"},

    // delete_unitate_masura
    {.name = "delete_removes_row",
     .cmd = "delete_unitate_masura",
     .args = R"({"id":1})",
     .answer = "null",
     .check_sql = "SELECT COUNT(*) || '|' || SUM(cod = 'H87') FROM unitati_masura",
     .check_value = "17|0"},
    {.name = "delete_missing_row_answers_null",
     .cmd = "delete_unitate_masura",
     .args = R"({"id":99})",
     .answer = "null",
     .check_sql = "SELECT COUNT(*) FROM unitati_masura",
     .check_value = "18"},
};

// Carries no state of its own; it only makes CommandCase the parameter type of the suite.
class UnitateMasuraCommands : public ::testing::TestWithParam<CommandCase> {};

// The expected counts hold only if a case starts from a fresh database:
// list_whole_records_inactive_included deletes the units after id 2, yet later cases again count
// 18.
TEST_P(UnitateMasuraCommands, Answers) { run_case(GetParam()); }

// case_name supplies the last part of the test name. GoogleTest accepts only unique names made of
// letters, digits and underscores there, so a new case needs its own name in that form.
INSTANTIATE_TEST_SUITE_P(Cases, UnitateMasuraCommands, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quorvane::test
