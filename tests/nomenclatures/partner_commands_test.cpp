/*
 * Checks the list, create, update and delete commands on parteneri, one test per table entry, with
 * the answer or error compared as exact text. Most entries concern the three columns that have
 * defaults, cod_tara, tara and platitor_tva: how NULL reads, what an absent or null key does, and
 * what is then stored. Reading and storing are checked separately, since a row holding NULL
 * answers the same as one holding the defaults and only check_sql tells them apart. The delete
 * entries add a rule of their own: a partner named on an invoice or proforma cannot be removed.
 */
#include "nomenclatures/command_cases.hpp"

namespace quorvane::test {
namespace {

// A partner of company 1 with only its name, as the column defaults leave it.
#define CLIENT_ROW "INSERT INTO parteneri (firma_id, denumire) VALUES (1, 'Client');"
// The same partner written before the VAT flag existed, or by hand: NULL where the table has defaults.
#define CLIENT_ROW_NULLS \
    "INSERT INTO parteneri (firma_id, denumire, cod_tara, tara, platitor_tva) VALUES (1, 'Client', NULL, NULL, NULL);"
// Both CLIENT_ROW and CLIENT_ROW_NULLS must read as this record, and so must a create that sends
// only the name or sends null for the defaulted keys. NULL becomes RO, Romania and true in the
// three defaulted columns, but stays null in the others. Empty text is not treated as NULL: the
// case list_empty_texts_stay_empty expects it back unchanged. The key order is part of the
// expectation, because the dumped texts are compared.
#define CLIENT_ANSWER                                                                                           \
    R"({"id":1,"firma_id":1,"denumire":"Client","cui":null,"cod_tara":"RO","adresa":null,"localitate":null,)"   \
    R"("judet":null,"tara":"Romania","cod_inregistrare":null,"email":null,"telefon":null,"platitor_tva":true,)" \
    R"("created_at":"<now>"})"
// Just the inner data object, without the key around it. The cases join it between literals, so
// that create sends {"data":{...}} and update puts "id":1 in front. It gives each optional key a
// value different from its default, false for platitor_tva among them, so a key that is not
// carried over shows up. firma_id is required by create and ignored by update.
#define FULL_DATA                                                                                          \
    R"({"firma_id":1,"denumire":"Alfa SRL","cui":"RO123","cod_tara":"DE","adresa":"Str. Mare 1",)"         \
    R"("localitate":"Berlin","judet":"BE","tara":"Germania","cod_inregistrare":"HRB 1","email":"a@b.de",)" \
    R"("telefon":"+49 1","platitor_tva":false})"
// Creating in an empty table and updating CLIENT_ROW must both end in this record, and both have
// id 1. The values come back exactly as sent: a cui beginning with RO together with cod_tara DE is
// accepted, since the two are not compared with each other. A column added to the record has to be
// added here, in CLIENT_ANSWER and in FULL_DATA.
#define FULL_ANSWER                                                                                        \
    R"({"id":1,"firma_id":1,"denumire":"Alfa SRL","cui":"RO123","cod_tara":"DE","adresa":"Str. Mare 1",)"  \
    R"("localitate":"Berlin","judet":"BE","tara":"Germania","cod_inregistrare":"HRB 1","email":"a@b.de",)" \
    R"("telefon":"+49 1","platitor_tva":false,"created_at":"<now>"})"

// Names sort by their UTF-8 bytes, so Ștefan, whose first byte is 0xC8, comes after apa.
// platitor_tva is false only for the integer 0: NULL, text and 0.5 read as true, and so does
// 4294967296, which is 2 to the power 32 and would turn into 0 if cut to 32 bits. An update keeps
// the stored value for a null key but stores an empty text. A missing row is an error for update
// and a plain null for delete. The refusal to delete is a message for the user, without the
// "Database error" prefix, and names only the kinds of document that exist.
const CommandCase kCases[] = {
    // list_partners
    {.name = "list_empty", .cmd = "list_partners", .args = R"({"firmaId":1})", .answer = "[]"},
    {.name = "list_unknown_company",
     .setup = CLIENT_ROW,
     .cmd = "list_partners",
     .args = R"({"firmaId":99})",
     .answer = "[]"},
    {.name = "list_whole_record",
     .setup = CLIENT_ROW,
     .cmd = "list_partners",
     .args = R"({"firmaId":1})",
     .answer = "[" CLIENT_ANSWER "]"},
    {.name = "list_only_own_company",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');"
              "INSERT INTO parteneri (firma_id, denumire) VALUES (2, 'Strain'), (1, 'Propriu');",
     .cmd = "list_partners",
     .args = R"({"firmaId":1})",
     .keys = "id,denumire",
     .answer = R"([{"id":2,"denumire":"Propriu"}])"},
    {.name = "list_byte_order_of_names",
     .setup = "INSERT INTO parteneri (firma_id, denumire) VALUES (1, 'apa'), (1, 'Ștefan'), (1, 'Zahar'), (1, 'Bere');",
     .cmd = "list_partners",
     .args = R"({"firmaId":1})",
     .keys = "denumire",
     .answer = R"([{"denumire":"Bere"},{"denumire":"Zahar"},{"denumire":"apa"},{"denumire":"Ștefan"}])"},
    {.name = "list_vat_flag_false_only_for_integer_zero",
     .setup = "INSERT INTO parteneri (firma_id, denumire, platitor_tva) VALUES (1, 'a', 0), (1, 'b', 1), (1, 'c', 2),"
              " (1, 'd', -1), (1, 'e', NULL), (1, 'f', 'nu'), (1, 'g', 0.5), (1, 'h', 4294967296);",
     .cmd = "list_partners",
     .args = R"({"firmaId":1})",
     .keys = "denumire,platitor_tva",
     .answer = R"([{"denumire":"a","platitor_tva":false},{"denumire":"b","platitor_tva":true},)"
               R"({"denumire":"c","platitor_tva":true},{"denumire":"d","platitor_tva":true},)"
               R"({"denumire":"e","platitor_tva":true},{"denumire":"f","platitor_tva":true},)"
               R"({"denumire":"g","platitor_tva":true},{"denumire":"h","platitor_tva":true}])"},
    {.name = "list_null_defaults",
     .setup = CLIENT_ROW_NULLS,
     .cmd = "list_partners",
     .args = R"({"firmaId":1})",
     .answer = "[" CLIENT_ANSWER "]"},
    {.name = "list_empty_texts_stay_empty",
     .setup = "INSERT INTO parteneri (firma_id, denumire, cod_tara, tara) VALUES (1, 'x', '', '');",
     .cmd = "list_partners",
     .args = R"({"firmaId":1})",
     .keys = "cod_tara,tara",
     .answer = R"([{"cod_tara":"","tara":""}])"},

    // create_partner
    {.name = "create_defaults",
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":1,"denumire":"Client"}})",
     .answer = CLIENT_ANSWER,
     .check_sql = "SELECT cod_tara || '|' || tara || '|' || platitor_tva FROM parteneri",
     .check_value = "RO|Romania|1"},
    {.name = "create_null_defaulted_keys_as_absent",
     .cmd = "create_partner",
     .args =
         R"({"data":{"firma_id":1,"denumire":"Client","cod_tara":null,"tara":null,"platitor_tva":null,"cui":null}})",
     .answer = CLIENT_ANSWER},
    {.name = "create_every_key",
     .cmd = "create_partner",
     .args = R"({"data":)" FULL_DATA "}",
     .answer = FULL_ANSWER,
     .check_sql = "SELECT platitor_tva FROM parteneri WHERE id = 1",
     .check_value = "0"},
    {.name = "create_stores_texts_unchanged",
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":1,"denumire":"","cui":" ro 123 ","email":""}})",
     .keys = "denumire,cui,email",
     .answer = R"({"denumire":"","cui":" ro 123 ","email":""})"},
    {.name = "create_same_data_twice_gives_new_id",
     .setup = CLIENT_ROW,
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":1,"denumire":"Client"}})",
     .keys = "id,denumire",
     .answer = R"({"id":2,"denumire":"Client"})"},
    {.name = "create_ignores_unknown_keys",
     .cmd = "create_partner",
     .args = R"({"data":{"id":50,"firma_id":1,"denumire":"Client","created_at":"ieri"}})",
     .answer = CLIENT_ANSWER},
    {.name = "create_unknown_company_refused",
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":7,"denumire":"Client"}})",
     .error = "Database error: FOREIGN KEY constraint failed",
     .check_sql = "SELECT COUNT(*) FROM parteneri",
     .check_value = "0"},
    {.name = "create_without_name_refused",
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":1}})",
     .error = "invalid args `data` for command `create_partner`: missing field `denumire`"},
    {.name = "create_null_name_refused",
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":1,"denumire":null}})",
     .error = "invalid args `data` for command `create_partner`: invalid type: null, expected a string"},
    {.name = "create_vat_flag_as_text_refused",
     .cmd = "create_partner",
     .args = R"({"data":{"firma_id":1,"denumire":"x","platitor_tva":"true"}})",
     .error = "invalid args `data` for command `create_partner`: invalid type: string \"true\", expected a boolean",
     .check_sql = "SELECT COUNT(*) FROM parteneri",
     .check_value = "0"},

    // update_partner
    {.name = "update_empty_data_keeps_record",
     .setup = CLIENT_ROW,
     .cmd = "update_partner",
     .args = R"({"id":1,"data":{}})",
     .answer = CLIENT_ANSWER},
    {.name = "update_writes_back_mapped_defaults",
     .setup = CLIENT_ROW_NULLS,
     .cmd = "update_partner",
     .args = R"({"id":1,"data":{}})",
     .answer = CLIENT_ANSWER,
     .check_sql = "SELECT cod_tara || '|' || tara || '|' || platitor_tva FROM parteneri WHERE id = 1",
     .check_value = "RO|Romania|1"},
    {.name = "update_every_key",
     .setup = CLIENT_ROW,
     .cmd = "update_partner",
     .args = R"({"id":1,"data":)" FULL_DATA "}",
     .answer = FULL_ANSWER},
    {.name = "update_null_keeps_and_empty_text_stores",
     .setup = "INSERT INTO parteneri (firma_id, denumire, cui, email) VALUES (1, 'Client', 'RO9', 'x@y.ro');",
     .cmd = "update_partner",
     .args = R"({"id":1,"data":{"denumire":null,"cui":null,"email":"","platitor_tva":null}})",
     .keys = "denumire,cui,email,platitor_tva",
     .answer = R"({"denumire":"Client","cui":"RO9","email":"","platitor_tva":true})"},
    {.name = "update_vat_flag_false_stored_as_zero",
     .setup = CLIENT_ROW,
     .cmd = "update_partner",
     .args = R"({"id":1,"data":{"platitor_tva":false}})",
     .keys = "denumire,platitor_tva",
     .answer = R"({"denumire":"Client","platitor_tva":false})",
     .check_sql = "SELECT platitor_tva FROM parteneri WHERE id = 1",
     .check_value = "0"},
    {.name = "update_ignores_company_and_id_keys",
     .setup = "INSERT INTO firme (denumire, cui) VALUES ('Alta', 'RO200');" CLIENT_ROW,
     .cmd = "update_partner",
     .args = R"({"id":1,"data":{"id":5,"firma_id":2,"denumire":"Nou"}})",
     .keys = "id,firma_id,denumire",
     .answer = R"({"id":1,"firma_id":1,"denumire":"Nou"})"},
    {.name = "update_missing_row_refused",
     .setup = CLIENT_ROW,
     .cmd = "update_partner",
     .args = R"({"id":2,"data":{"denumire":"Nou"}})",
     .error = "Database error: Query returned no rows"},
    {.name = "update_wrong_type_refused",
     .setup = CLIENT_ROW,
     .cmd = "update_partner",
     .args = R"({"id":1,"data":{"cui":123}})",
     .error = "invalid args `data` for command `update_partner`: invalid type: integer `123`, expected a string",
     .check_sql = "SELECT cui FROM parteneri WHERE id = 1",
     .check_value = "NULL"},

    // delete_partner
    {.name = "delete_removes_row",
     .setup = CLIENT_ROW,
     .cmd = "delete_partner",
     .args = R"({"id":1})",
     .answer = "null",
     .check_sql = "SELECT COUNT(*) FROM parteneri",
     .check_value = "0"},
    {.name = "delete_missing_row_answers_null", .cmd = "delete_partner", .args = R"({"id":42})", .answer = "null"},
    {.name = "delete_used_by_invoice_refused",
     .setup = CLIENT_ROW "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere)"
                         " VALUES (1, 1, 'F', 1, '2025-01-31');",
     .cmd = "delete_partner",
     .args = R"({"id":1})",
     .error = "Clientul nu poate fi șters: are 1 factură emisă.",
     .check_sql = "SELECT COUNT(*) FROM parteneri",
     .check_value = "1"},
    {.name = "delete_used_by_proforma_only_refused",
     .setup = CLIENT_ROW "INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere)"
                         " VALUES (1, 1, 'P', 1, '2025-01-31');",
     .cmd = "delete_partner",
     .args = R"({"id":1})",
     .error = "Clientul nu poate fi șters: are 1 proformă.",
     .check_sql = "SELECT COUNT(*) FROM parteneri",
     .check_value = "1"},
    // Counts are written as the lists write them: thousands point, "de" before the plural where Romanian puts it.
    {.name = "delete_used_by_many_documents_refused_with_counts",
     .setup = CLIENT_ROW "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
                         " INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere)"
                         " SELECT 1, 1, 'F', i, '2025-01-31' FROM n;"
                         "INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere)"
                         " VALUES (1, 1, 'P', 1, '2025-01-31'), (1, 1, 'P', 2, '2025-01-31');",
     .cmd = "delete_partner",
     .args = R"({"id":1})",
     .error = "Clientul nu poate fi șters: are 1.500 de facturi emise și 2 proforme.",
     .check_sql = "SELECT COUNT(*) FROM parteneri",
     .check_value = "1"},
};

// An empty fixture that carries the parameter type. Setup shared by all cases belongs in run_case,
// which also serves the other nomenclature tests, so a change there reaches them as well.
class PartnerCommands : public ::testing::TestWithParam<CommandCase> {};

// One body serves all commands, because the entry itself says what to call and what to expect. An
// entry with error set must fail and its answer is not read; one without it must succeed and needs
// an answer, since that text is parsed for the comparison.
TEST_P(PartnerCommands, Answers) { run_case(GetParam()); }

// Entries are registered before any test runs, and each can then be run alone by its name, for
// example with a filter ending in delete_used_by_invoice_refused. A new case needs only a new
// entry in the table, with a name of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PartnerCommands, ::testing::ValuesIn(kCases), case_name);

}  // namespace
}  // namespace quorvane::test
