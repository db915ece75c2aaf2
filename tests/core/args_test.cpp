/*
 * Checks how JSON arguments become typed values and pins the exact text of each refusal. The
 * `read` helper turns one `read_argument` call into "ok" or its error text, so most tests are
 * tables of input and expected string. They go from single values to whole records, then to where
 * the values land in a record. The last test sends bad calls through the real dispatcher to see
 * the complete messages and that nothing was written.
 */
#include "core/args.hpp"

#include <gtest/gtest.h>

#include "models/input_records.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

// Reads `key` of `args_json` as T for command `cmd`; returns "ok" or the failure text.
template <class T>
std::string read(const char* args_json, const char* key = "v", const char* cmd = "c") {
    Payload p;
    p.json = Json::parse(args_json);
    // Only `ArgumentError` becomes text; another exception escapes and fails the test, so a table
    // cannot hide it.
    try {
        (void)read_argument<T>(p, cmd, key);
        // This says only that the value was accepted. What was read is checked separately in
        // `ReadValuesLandInTheirFields`.
        return "ok";
    } catch (const ArgumentError& e) {
        return e.text;
    }
}

// Matches the helper's default key and command, so the tables need to spell out only the reason.
const std::string kPre = "invalid args `v` for command `c`: ";

TEST(ArgumentKinds, ScalarsAreReadStrictlyByJsonKind) {
    struct Case {
        // `got` is filled while the table is being built, so all reads have already run before the
        // first comparison.
        std::string got, want;
    };
    // The JSON kind decides, not the numeric value: `5.0` and `5e0` are floating point and refused
    // for an integer, although they equal 5. A wrong kind is an "invalid type", while an integer
    // that does not fit is an "invalid value": 2147483648 is one above the i32 maximum, whereas
    // -2147483648 is still allowed. The optional kinds accept null and an absent key, but a value
    // of the wrong kind is refused as strictly as for required ones.
    const Case cases[] = {
        {read<std::int64_t>(R"({"v":5})"), "ok"},
        {read<std::int64_t>(R"({"v":5.0})"), kPre + "invalid type: floating point `5.0`, expected i64"},
        {read<std::int64_t>(R"({"v":5e0})"), kPre + "invalid type: floating point `5.0`, expected i64"},
        {read<std::int64_t>(R"({"v":9223372036854775808})"),
         kPre + "invalid value: integer `9223372036854775808`, expected i64"},
        {read<std::int64_t>(R"({"v":-9223372036854775808})"), "ok"},
        {read<std::int64_t>(R"({"v":"7"})"), kPre + "invalid type: string \"7\", expected i64"},
        {read<std::int64_t>(R"({"v":null})"), kPre + "invalid type: null, expected i64"},
        {read<std::int64_t>(R"({"v":true})"), kPre + "invalid type: boolean `true`, expected i64"},
        {read<std::int64_t>(R"({"v":[]})"), kPre + "invalid type: sequence, expected i64"},
        {read<std::int64_t>(R"({"v":{}})"), kPre + "invalid type: map, expected i64"},
        {read<std::int64_t>(R"({})"), kPre + "command c missing required key v"},
        {read<std::int32_t>(R"({"v":2147483648})"), kPre + "invalid value: integer `2147483648`, expected i32"},
        {read<std::int32_t>(R"({"v":-2147483649})"), kPre + "invalid value: integer `-2147483649`, expected i32"},
        {read<std::int32_t>(R"({"v":-2147483648})"), "ok"},
        {read<std::string>(R"({"v":""})"), "ok"},
        {read<std::string>(R"({"v":12})"), kPre + "invalid type: integer `12`, expected a string"},
        {read<std::string>(R"({"v":-1.5})"), kPre + "invalid type: floating point `-1.5`, expected a string"},
        {read<OptText>(R"({"v":null})"), "ok"},
        {read<OptText>(R"({})"), "ok"},
        {read<OptText>(R"({"v":1})"), kPre + "invalid type: integer `1`, expected a string"},
        {read<OptInt>(R"({"v":1.5})"), kPre + "invalid type: floating point `1.5`, expected i64"},
        // A key that differs only in case is a different key.
        {read<std::int64_t>(R"({"V":1})"), kPre + "command c missing required key v"},
        // A payload that is not an object: every key is absent.
        {read<std::int64_t>(R"([1])"), kPre + "command c missing required key v"},
        {read<OptInt>(R"("x")"), "ok"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ArgumentKinds, BytesPayloadIsRefusedForEveryKind) {
    Payload p;
    // With this flag the refusal must come before any key lookup. `OptText` shows that, since it
    // would otherwise accept the absent key and return normally.
    p.bytes = true;
    try {
        (void)read_argument<OptText>(p, "set_pin", "pin");
        FAIL();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.text,
                  "invalid args `pin` for command `set_pin`: command set_pin expected a value for key pin but the IPC "
                  "call used a bytes payload");
    }
}

// The same prefix serves for records, because an error deep inside one still names the argument
// `v`, not the field. Only the reason after it can mention a field.
const std::string kData = "invalid args `v` for command `c`: ";

// A record can arrive as an object, matched by field name, or as an array, matched by position.
// Nested records follow the same rules, so an invoice line may be an array inside an invoice that
// is an array too.
TEST(InputRecords, ObjectAndArrayForms) {
    struct Case {
        // Both strings are complete messages, so a change in wording fails here even when the same
        // input is still refused.
        std::string got, want;
    };
    // Null is accepted only where the field is optional: `alocari` may be null, `linii` of a new
    // invoice may not, though it may be empty. A number field takes 19 as well as 19.5, but
    // `cota_tva` is a number in an article and a string in an invoice line. In array form optional
    // fields still need a null in their place, and elements are read before the length is judged:
    // `["KGM"]` fails on its length, `[1]` already on its first element.
    const Case cases[] = {
        {read<CreateCompany>(R"({"v":{"denumire":"A","cui":"1"}})"), "ok"},
        {read<CreateCompany>(R"({"v":{}})"), kData + "missing field `denumire`"},
        {read<CreateCompany>(R"({"v":{"cui":"1"}})"), kData + "missing field `denumire`"},
        // A refused value is reported before a missing field.
        {read<CreateCompany>(R"({"v":{"tara":5}})"), kData + "invalid type: integer `5`, expected a string"},
        // Of several refused values, the key that sorts first wins.
        {read<CreateInvoice>(R"({"v":{"moneda":1,"data_emitere":2}})"),
         kData + "invalid type: integer `2`, expected a string"},
        {read<CreateInvoice>(R"({"v":{"firma_id":1,"seria":"A","numar":1,"data_emitere":"2026-01-01"}})"),
         kData + "missing field `linii`"},
        {read<CreateInvoice>(R"({"v":{"firma_id":1,"seria":"A","numar":1,"data_emitere":"x","linii":null}})"),
         kData + "invalid type: null, expected a sequence"},
        {read<CreateInvoice>(R"({"v":{"firma_id":1,"seria":"A","numar":1,"data_emitere":"x","linii":[]}})"), "ok"},
        {read<CreateInvoice>(
             R"({"v":{"firma_id":1,"seria":"A","numar":1,"data_emitere":"x","linii":[{"denumire":"a","cantitate":1,"pret_unitar":2,"cota_tva":"19"},{"denumire":"b","pret_unitar":1}]}})"),
         kData + "missing field `cantitate`"},
        {read<CreateInvoice>(
             R"({"v":{"firma_id":1,"seria":"A","numar":1,"data_emitere":"x","linii":[{"denumire":"a","cantitate":1,"pret_unitar":2,"cota_tva":19}]}})"),
         kData + "invalid type: integer `19`, expected a string"},
        {read<CreateInvoice>(R"({"v":{"firma_id":1,"seria":"A","numar":1,"data_emitere":"x","linii":[5]}})"),
         kData + "invalid type: integer `5`, expected struct CreateInvoiceLine"},
        {read<CreateArticol>(R"({"v":{"firma_id":1,"denumire":"x","cota_tva":19}})"), "ok"},
        {read<CreateArticol>(R"({"v":{"firma_id":1,"denumire":"x","cota_tva":19.5}})"), "ok"},
        {read<CreateArticol>(R"({"v":{"firma_id":1,"denumire":"x","cota_tva":"19"}})"),
         kData + "invalid type: string \"19\", expected f64"},
        {read<CreatePartner>(R"({"v":{"firma_id":1,"denumire":"x","platitor_tva":1}})"),
         kData + "invalid type: integer `1`, expected a boolean"},
        {read<CreatePartner>(R"({"v":{"firma_id":1,"denumire":"x","platitor_tva":"true"}})"),
         kData + "invalid type: string \"true\", expected a boolean"},
        // Keys outside the record are skipped, whatever they hold.
        {read<CreatePartner>(R"({"v":{"firma_id":1,"denumire":"x","id":"?","firmaId":[],"Denumire":{}}})"), "ok"},
        {read<UpdateCompany>(R"({"v":{"denumire":null}})"), "ok"},
        {read<UpdateInvoice>(R"({"v":null})"), kData + "invalid type: null, expected struct UpdateInvoice"},
        {read<CreateChitanta>(R"({"v":{"firma_id":1,"data_emitere":"d","platitor":"p","suma":5}})"), "ok"},
        {read<CreateChitanta>(R"({"v":{"firma_id":1,"data_emitere":"d","platitor":"p","suma":5,"alocari":null}})"),
         "ok"},
        {read<CreateChitanta>(R"({"v":{"firma_id":1,"data_emitere":"d","platitor":"p","suma":5,"alocari":[]}})"), "ok"},
        // Array form: every field has its position.
        {read<CreateUnitateMasura>(R"({"v":["KGM","Kilogram"]})"), "ok"},
        {read<CreateUnitateMasura>(R"({"v":["KGM"]})"),
         kData + "invalid length 1, expected struct CreateUnitateMasura with 2 elements"},
        {read<CreateUnitateMasura>(R"({"v":["KGM","Kilogram","x"]})"),
         kData + "invalid length 3, expected fewer elements in array"},
        {read<UpdateUnitateMasura>(R"({"v":[null,null,null]})"), "ok"},
        {read<CreateUnitateMasura>(R"({"v":[1]})"), kData + "invalid type: integer `1`, expected a string"},
        {read<CreateInvoice>(R"({"v":[1,null,"A",7,"2026-01-01",null,null,null,null,[["x",null,null,1,2,"19"]]]})"),
         "ok"},
        {read<CreateInvoice>(R"({"v":[1,null,"A",7,"2026-01-01",null,null,null,null,[["x",null,null,1]]]})"),
         kData + "invalid length 4, expected struct CreateInvoiceLine with 6 elements"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(InputRecords, ReadValuesLandInTheirFields) {
    Payload p;
    p.json = Json::parse(
        R"({"data":{"firma_id":4,"seria":"F","numar":9,"data_emitere":"2026-02-03","moneda":null,"linii":[{"denumire":"Ș","cantitate":2,"pret_unitar":1.5}]}})");
    // The table above shows only that input is accepted. This checks that each value reaches its
    // own field, which matters most for neighbours of the same type.
    auto inv = read_argument<CreateInvoice>(p, "create_invoice", "data");
    EXPECT_EQ(inv.firma_id, 4);
    EXPECT_EQ(inv.numar, 9);
    // A null for an optional field leaves it empty, just like the absent `cota_tva` in the line
    // below.
    EXPECT_FALSE(inv.moneda.has_value());
    // Stops the test here if the line is missing, since the checks below index into the list.
    ASSERT_EQ(inv.linii.size(), 1u);
    EXPECT_EQ(inv.linii[0].denumire, "Ș");
    // The JSON holds the integer 2, which a floating point field accepts and converts.
    EXPECT_EQ(inv.linii[0].cantitate, 2.0);
    EXPECT_FALSE(inv.linii[0].cota_tva.has_value());

    p.json = Json::parse(R"({"data":{"linii":[]}})");
    auto upd = read_argument<UpdateInvoice>(p, "update_invoice", "data");
    // For an update, an empty list and an absent one must stay distinct: `[]` gives a value that
    // is empty, while leaving the key out gives no value at all. Merging the two would lose the
    // difference between "no lines" and "lines not mentioned".
    ASSERT_TRUE(upd.linii.has_value());
    EXPECT_TRUE(upd.linii->empty());
    p.json = Json::parse(R"({"data":{}})");
    EXPECT_FALSE(read_argument<UpdateInvoice>(p, "update_invoice", "data").linii.has_value());
}

// The four whole texts, through the real dispatcher: a refused call never runs its body.
TEST(ArgumentErrors, WholeTextsThroughTheDispatcher) {
    test::TestApp app;
    struct Case {
        const char* cmd;
        const char* args;
        const char* error;
    };
    // Here the prefix names the real command and argument. In `update_company` both arguments are
    // wrong and only `id` is reported; in `create_serie_factura` the first is fine, so the error
    // moves on to `serie`. The array for `create_company` has a valid first element and therefore
    // fails on its length. Command names must match exactly: a capital letter or a trailing space
    // makes the name unknown, and that answer has no argument prefix.
    const Case cases[] = {
        {"delete_company", "{}",
         "invalid args `id` for command `delete_company`: command delete_company missing required key id"},
        {"fetch_messages", R"({"firmaId":1,"zile":30.0})",
         "invalid args `zile` for command `fetch_messages`: invalid type: floating point `30.0`, expected i32"},
        {"create_partner", R"({"data":{"firma_id":1,"denumire":"x","platitor_tva":1}})",
         "invalid args `data` for command `create_partner`: invalid type: integer `1`, expected a boolean"},
        {"create_company", R"({"data":["x"]})",
         "invalid args `data` for command `create_company`: invalid length 1, expected struct CreateCompany with 14 "
         "elements"},
        {"create_invoice", R"({"data":{"firma_id":1,"numar":1,"data_emitere":"x","linii":[]}})",
         "invalid args `data` for command `create_invoice`: missing field `seria`"},
        // Arguments are read in table order: the first bad one is reported.
        {"update_company", R"({"id":"1","data":5})",
         "invalid args `id` for command `update_company`: invalid type: string \"1\", expected i64"},
        {"create_serie_factura", R"({"firmaId":1,"serie":5})",
         "invalid args `serie` for command `create_serie_factura`: invalid type: integer `5`, expected a string"},
        {"List_companies", "{}", "Command List_companies not found"},
        {"list_companies ", "{}", "Command list_companies  not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(app.err(c.cmd, c.args), c.error) << c.cmd;
    // None of the calls may create a company, so the table must still be empty. This would catch a
    // `create_company` that reported its error only after writing.
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM firme"), "0");
}

}  // namespace
}  // namespace quorvane
