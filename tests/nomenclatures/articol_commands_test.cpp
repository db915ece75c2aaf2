/*
 * Runs the list, get, create, update and delete commands on articole against a table of expected
 * answers, one test per entry. run_case gives each entry its own app with company 1, applies the
 * setup SQL, makes one call, compares the answer or the error text, and then reads check_sql if
 * there is one. No case sees the rows of another, so ids can be written as fixed numbers. The
 * macros pair a stored row with the JSON it must read back as, and several commands share them, so
 * a change to one macro touches cases of more than one command.
 */
#include "nomenclatures/command_cases.hpp"

namespace quorvane::test {
namespace {

// Only the company and the name are given, so the other columns take the table defaults. The
// closing semicolon lets it be pasted after other setup SQL. Its id depends on what was inserted
// before it: 1 when it comes first, 2 in list_only_own_company, where the row of company 2
// precedes it.
#define APA_ROW "INSERT INTO articole (firma_id, denumire) VALUES (1, 'Apa');"
// Written by hand with NULL where the table has defaults.
#define NULLS_ROW                                                                           \
    "INSERT INTO articole (firma_id, denumire, um, pret, cota_tva, tip) VALUES (1, 'Apa', " \
    "NULL, NULL, NULL, NULL);"
// The one record expected from APA_ROW, from NULLS_ROW and from a create that sends only a name: a
// NULL unit, price, rate or kind must read exactly as the column default does, while cod and
// descriere stay null. The comparison is on dumped text, so the key order counts and so does the
// number form: a price answered as 0 instead of 0.0 fails.
#define APA_ANSWER                                                                               \
    R"({"id":1,"firma_id":1,"cod":null,"denumire":"Apa","um":"buc","pret":0.0,"cota_tva":19.0,)" \
    R"("tip":"serviciu","descriere":null,"activ":true,"created_at":"<now>"})"
// Each optional column set here differs from its default (l for buc, 2.5 for 0.0, 9 for 19.0,
// produs for serviciu), so a column that is dropped, swapped or reset shows up in the answer.
// activ is left out and comes from the table.
#define FULL_ROW                                                                                           \
    "INSERT INTO articole (firma_id, cod, denumire, um, pret, cota_tva, tip, descriere) VALUES (1, 'A1', " \
    "'Apa', 'l', 2.5, 9, 'produs', 'plata');"
// Expected from reading FULL_ROW, from creating with every key and from updating APA_ROW with
// every key, so all three routes must end in the same record. The rate is written as the integer 9
// and must come back as 9.0. The list case puts brackets around it by joining string literals.
#define FULL_ANSWER                                                                           \
    R"({"id":1,"firma_id":1,"cod":"A1","denumire":"Apa","um":"l","pret":2.5,"cota_tva":9.0,)" \
    R"("tip":"produs","descriere":"plata","activ":true,"created_at":"<now>"})"
// SQLite quotes the expression of the failed constraint, so this text follows the schema down to
// its spaces and quotes, and rewording the CHECK there changes it. The comparison inside the CHECK
// is case-sensitive, which is why Produs is refused just as marfa is.
#define CHECK_MESSAGE "Database error: CHECK constraint failed: tip IN ('produs', 'serviciu')"

// Names sort by bytes, so Zahar (Z is 0x5A) comes before apa (a is 0x61), and inactive rows are
// listed too. A NULL activ is an error, unlike the other NULL columns; its index 9 counts the
// selected columns from zero, so a column added before it changes the message. In an update an
// absent or null key keeps the stored value and an empty text is stored, and even empty data
// writes the defaults over NULLs. A refused update changes nothing: the valid new name sent with
// marfa is not kept either.
const CommandCase kCases[] = {
    // list_articole
    {.name = "list_empty", .cmd = "list_articole", .args = R"({"firmaId":1})", .answer = "[]"},
    {.name = "list_whole_record",
     .setup = FULL_ROW,
     .cmd = "list_articole",
     .args = R"({"firmaId":1})",
     .answer = "[" FULL_ANSWER "]"},
    {.name = "list_byte_order_of_names",
     .setup = "INSERT INTO articole (firma_id, denumire) VALUES (1, 'apa'), (1, 'Zahar'), (1, 'Ceai'), (1, 'Bere');"
              "INSERT INTO articole (firma_id, cod, denumire, activ) VALUES (1, 'X', 'Ceai', 0);",
     .cmd = "list_articole",
     .args = R"({"firmaId":1})",
     .keys = "denumire",
     .answer = R"([{"denumire":"Bere"},{"denumire":"Ceai"},{"denumire":"Ceai"},{"denumire":"Zahar"},)"
               R"({"denumire":"apa"}])"},
    {.name = "list_only_own_company",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');"
              "INSERT INTO articole (firma_id, denumire) VALUES (2, 'Strain');" APA_ROW,
     .cmd = "list_articole",
     .args = R"({"firmaId":1})",
     .keys = "id,denumire",
     .answer = R"([{"id":2,"denumire":"Apa"}])"},
    {.name = "list_null_defaults",
     .setup = NULLS_ROW,
     .cmd = "list_articole",
     .args = R"({"firmaId":1})",
     .answer = "[" APA_ANSWER "]"},
    {.name = "list_null_active_flag_fails",
     .setup = "INSERT INTO articole (firma_id, denumire, activ) VALUES (1, 'Apa', NULL);",
     .cmd = "list_articole",
     .args = R"({"firmaId":1})",
     .error = "Database error: Invalid column type Null at index: 9, name: activ (expected integer)"},

    // get_articol
    {.name = "get_by_id", .setup = FULL_ROW, .cmd = "get_articol", .args = R"({"id":1})", .answer = FULL_ANSWER},
    {.name = "get_null_defaults",
     .setup = NULLS_ROW,
     .cmd = "get_articol",
     .args = R"({"id":1})",
     .answer = APA_ANSWER},
    {.name = "get_missing_row_refused",
     .setup = APA_ROW,
     .cmd = "get_articol",
     .args = R"({"id":2})",
     .error = "Database error: Query returned no rows"},

    // create_articol
    {.name = "create_defaults",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"denumire":"Apa"}})",
     .answer = APA_ANSWER,
     .check_sql = "SELECT um || '|' || pret || '|' || cota_tva || '|' || tip || '|' || activ FROM articole",
     .check_value = "buc|0.0|19.0|serviciu|1"},
    {.name = "create_every_key",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"cod":"A1","denumire":"Apa","um":"l","pret":2.5,"cota_tva":9,)"
             R"("tip":"produs","descriere":"plata"}})",
     .answer = FULL_ANSWER},
    {.name = "create_integer_price_reads_as_number",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"denumire":"Apa","pret":10,"cota_tva":19.5}})",
     .keys = "pret,cota_tva",
     .answer = R"({"pret":10.0,"cota_tva":19.5})"},
    {.name = "create_starts_active_whatever_is_sent",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"denumire":"Apa","activ":false}})",
     .answer = APA_ANSWER},
    {.name = "create_same_code_and_name_twice",
     .setup = "INSERT INTO articole (firma_id, cod, denumire) VALUES (1, 'A1', 'Apa');",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"cod":"A1","denumire":"Apa"}})",
     .keys = "id,cod,denumire",
     .answer = R"({"id":2,"cod":"A1","denumire":"Apa"})"},
    {.name = "create_goods_kind_refused",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"denumire":"Apa","tip":"marfa"}})",
     .error = CHECK_MESSAGE,
     .check_sql = "SELECT COUNT(*) FROM articole",
     .check_value = "0"},
    {.name = "create_capitalised_kind_refused",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"denumire":"Apa","tip":"Produs"}})",
     .error = CHECK_MESSAGE,
     .check_sql = "SELECT COUNT(*) FROM articole",
     .check_value = "0"},
    {.name = "create_unknown_company_refused",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":9,"denumire":"Apa"}})",
     .error = "Database error: FOREIGN KEY constraint failed",
     .check_sql = "SELECT COUNT(*) FROM articole",
     .check_value = "0"},
    {.name = "create_rate_as_text_refused",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"denumire":"Apa","cota_tva":"19"}})",
     .error = "invalid args `data` for command `create_articol`: invalid type: string \"19\", expected f64"},
    {.name = "create_without_name_refused",
     .cmd = "create_articol",
     .args = R"({"data":{"firma_id":1,"cod":"A1"}})",
     .error = "invalid args `data` for command `create_articol`: missing field `denumire`"},

    // update_articol
    {.name = "update_active_flag_only",
     .setup = FULL_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"activ":false}})",
     .answer = R"({"id":1,"firma_id":1,"cod":"A1","denumire":"Apa","um":"l","pret":2.5,"cota_tva":9.0,)"
               R"("tip":"produs","descriere":"plata","activ":false,"created_at":"<now>"})"},
    {.name = "update_reactivates",
     .setup = "INSERT INTO articole (firma_id, denumire, activ) VALUES (1, 'Apa', 0);",
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"activ":true}})",
     .answer = APA_ANSWER},
    {.name = "update_null_code_keeps_it",
     .setup = FULL_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"cod":null,"descriere":null,"pret":null}})",
     .answer = FULL_ANSWER},
    {.name = "update_empty_code_stored_empty",
     .setup = FULL_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"cod":"","descriere":""}})",
     .keys = "cod,descriere",
     .answer = R"({"cod":"","descriere":""})"},
    {.name = "update_every_key",
     .setup = APA_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"cod":"A1","denumire":"Apa","um":"l","pret":2.5,"cota_tva":9,)"
             R"("tip":"produs","descriere":"plata","activ":true}})",
     .answer = FULL_ANSWER},
    {.name = "update_writes_back_mapped_defaults",
     .setup = NULLS_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{}})",
     .answer = APA_ANSWER,
     .check_sql = "SELECT um || '|' || pret || '|' || cota_tva || '|' || tip FROM articole WHERE id = 1",
     .check_value = "buc|0.0|19.0|serviciu"},
    {.name = "update_ignores_company_key",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');" APA_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"firma_id":2}})",
     .answer = APA_ANSWER},
    {.name = "update_goods_kind_refused",
     .setup = FULL_ROW,
     .cmd = "update_articol",
     .args = R"({"id":1,"data":{"tip":"marfa","denumire":"Alta"}})",
     .error = CHECK_MESSAGE,
     .check_sql = "SELECT denumire || '|' || tip FROM articole WHERE id = 1",
     .check_value = "Apa|produs"},
    {.name = "update_missing_row_refused",
     .cmd = "update_articol",
     .args = R"({"id":3,"data":{"denumire":"Apa"}})",
     .error = "Database error: Query returned no rows",
     .check_sql = "SELECT COUNT(*) FROM articole",
     .check_value = "0"},

    // delete_articol
    {.name = "delete_removes_row",
     .setup = APA_ROW,
     .cmd = "delete_articol",
     .args = R"({"id":1})",
     .answer = "null",
     .check_sql = "SELECT COUNT(*) FROM articole",
     .check_value = "0"},
    {.name = "delete_missing_row_answers_null",
     .setup = APA_ROW,
     .cmd = "delete_articol",
     .args = R"({"id":2})",
     .answer = "null",
     .check_sql = "SELECT COUNT(*) FROM articole",
     .check_value = "1"},
};

// Holds no state of its own, because the app and its database live inside run_case. It exists to
// tie the parameter type to the suite name used by the two macros below.
class ArticolCommands : public ::testing::TestWithParam<CommandCase> {};

// The assertion on success or failure ends run_case at once, so a call with the wrong outcome
// reports the text it gave and skips check_sql. A wrong answer or error text does not stop it, and
// the stored state is still checked.
TEST_P(ArticolCommands, Answers) { run_case(GetParam()); }

// case_name turns the name field into the last part of the test name, as in
// Cases/ArticolCommands.Answers/list_empty. googletest accepts only letters, digits and
// underscores there and refuses duplicates, so a new entry needs a name not yet used in this
// table.
INSTANTIATE_TEST_SUITE_P(Cases, ArticolCommands, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quorvane::test
