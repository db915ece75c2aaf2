/*
 * Checks the company lookup at the public VAT registry in two layers. The pure steps are called
 * directly: reducing a typed tax id to digits and a number, tidying locality names, and flattening
 * a registry answer into a result record. The `lookup_cui` command then runs all of them against a
 * fake HTTP server that an environment variable points to. The digits end up in the record, while
 * the number goes into the request.
 */
#include "services/anaf/vat_registry.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "fakes/fake_http_server.hpp"
#include "services/http/service_hosts.hpp"
#include "support/scoped_env.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::FakeReply;
using test::FakeVatRegistry;
using test::ScopedEnv;
using test::TestApp;

TEST(VatRegistry, TaxIdForms) {
    struct Case {
        std::string typed;
        std::string digits;
        std::uint64_t value;
    };
    // Everything except ASCII digits is dropped wherever it stands, so `RORO5` is simply 5.
    // `digits` keeps leading zeros and `value` does not. Overflow is judged by value, not by
    // length: the 25-digit entry passes because its zeros add nothing to the largest uint64.
    const Case ok[] = {
        {"RO12345678", "12345678", 12345678},
        {"ro 12345678", "12345678", 12345678},
        {"12.345.678", "12345678", 12345678},
        {"RO-12-345-678", "12345678", 12345678},
        {"0012345678", "0012345678", 12345678},
        {"RORO5", "5", 5},
        {"0", "0", 0},
        {"18446744073709551615", "18446744073709551615", 18446744073709551615u},
        {"0000018446744073709551615", "0000018446744073709551615", 18446744073709551615u},
        {"CUI: ١٢3", "3", 3},  // digits of other scripts are dropped
    };
    for (const auto& c : ok) {
        auto id = vat_registry::normalize_tax_id(c.typed);
        EXPECT_EQ(id.digits, c.digits) << c.typed;
        EXPECT_EQ(id.value, c.value) << c.typed;
    }
    // Two different refusals: the first three have no digit left after cleaning, while the last
    // two have digits whose value exceeds uint64. 18446744073709551616 is just one too many.
    const std::pair<std::string, std::string_view> refused[] = {
        {"RO", vat_registry::kCuiInvalid},
        {"ABC", vat_registry::kCuiInvalid},
        {"", vat_registry::kCuiInvalid},
        {"18446744073709551616", vat_registry::kCuiNotANumber},
        {"99999999999999999999999", vat_registry::kCuiNotANumber},
    };
    for (const auto& [typed, message] : refused) {
        try {
            vat_registry::normalize_tax_id(typed);
            ADD_FAILURE() << typed;
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Custom);
            EXPECT_EQ(e.display(), message) << typed;
        }
    }
    // The whole text is compared, so the key order and the unquoted number are part of what is
    // checked.
    EXPECT_EQ(vat_registry::request_body(12345678, "2025-06-01"), R"([{"cui":12345678,"data":"2025-06-01"}])");
}

TEST(VatRegistry, Localities) {
    // A prefix is removed only as a whole word with something after it, so `Satu Mare` and a lone
    // `MUNICIPIUL` stay. Its spelling decides the case of the rest: after an all-capitals prefix
    // the name is kept as typed (`COM. Ciugud` gives `Ciugud`), after any other spelling it is put
    // in capitals (`Mun. Cluj` gives `CLUJ`). Trimming also covers non-ASCII spaces such as U+00A0
    // and U+3000.
    const std::pair<std::string, std::string> cases[] = {
        {"MUNICIPIUL CLUJ-NAPOCA", "CLUJ-NAPOCA"},
        {"  COM. Ciugud \t", "Ciugud"},
        {"Mun. Cluj", "CLUJ"},
        {"ORASUL Huedin", "Huedin"},
        {"ORAS  Huedin ", "Huedin"},
        {"SAT Sânpaul", "Sânpaul"},
        {"sat sânpaul", "SÂNPAUL"},
        {"Satu Mare", "Satu Mare"},
        {"Bucuresti Sectorul 1", "Bucuresti Sectorul 1"},
        {"MUNICIPIUL", "MUNICIPIUL"},
        {"\u00A0Com Feleacu\u3000", "FELEACU"},
        {"\u00A0COM Feleacu\u3000", "Feleacu"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(vat_registry::normalize_locality(in), out) << in;
    // One letter can become two, as ß does, so upper-casing cannot work in place byte by byte.
    EXPECT_EQ(vat_registry::to_upper("straße ăîșț"), "STRASSE ĂÎȘȚ");
}

TEST(VatRegistry, ReadingTheMatch) {
    struct Case {
        const char* match;
        const char* expected;  // the result record's JSON
    };
    // Fields come from the nested sections, or from the match itself when a section is absent, as
    // in the second case. A section that is present but null blocks that fallback, so `IGNORED` is
    // not used. A known county code gives its name, case-sensitively; an unknown code such as `XY`
    // or `cj` is shown as it is, and an empty one yields to `sdenumire_Judet`. Only the boolean
    // true marks a VAT payer, neither "true" nor 1.
    const Case cases[] = {
        {R"({"date_generale":{"denumire":"ACME SRL","nrRegCom":"J12/1/2020","telefon":"0264","stare_inregistrare":"INREGISTRAT din data 01.01.2020"},
             "adresa_sediu_social":{"sdenumire_Strada":"Lalelelor","snumar_Strada":"7","sdetalii_Adresa":"","sdenumire_Localitate":"Mun. Cluj-Napoca","scod_JudetAuto":"CJ","sdenumire_Judet":"CLUJ"},
             "inregistrare_scop_Tva":{"scpTVA":true}})",
         R"({"cui":"0123","denumire":"ACME SRL","adresa":"Str. Lalelelor, Nr. 7","cod_inregistrare":"J12/1/2020","telefon":"0264","localitate":"CLUJ-NAPOCA","judet":"Cluj","platitor_tva":true,"stare_inregistrare":"INREGISTRAT din data 01.01.2020"})"},
        {R"({"denumire":"FLAT SRL","sdetalii_Adresa":"Bl. A2","scod_JudetAuto":"B","inregistrare_scop_Tva":{"scpTVA":"true"}})",
         R"({"cui":"0123","denumire":"FLAT SRL","adresa":"Bl. A2","cod_inregistrare":"","telefon":"","localitate":"","judet":"Bucuresti","platitor_tva":false,"stare_inregistrare":""})"},
        {R"({"date_generale":null,"denumire":"IGNORED","adresa_sediu_social":{"scod_JudetAuto":"XY"}})",
         R"({"cui":"0123","denumire":"","adresa":"","cod_inregistrare":"","telefon":"","localitate":"","judet":"XY","platitor_tva":false,"stare_inregistrare":""})"},
        {R"({"adresa_sediu_social":{"scod_JudetAuto":"cj","sdenumire_Strada":5}})",
         R"({"cui":"0123","denumire":"","adresa":"","cod_inregistrare":"","telefon":"","localitate":"","judet":"cj","platitor_tva":false,"stare_inregistrare":""})"},
        {R"({"adresa_sediu_social":{"scod_JudetAuto":"","sdenumire_Judet":"CLUJ"},"inregistrare_scop_Tva":{"scpTVA":1}})",
         R"({"cui":"0123","denumire":"","adresa":"","cod_inregistrare":"","telefon":"","localitate":"","judet":"CLUJ","platitor_tva":false,"stare_inregistrare":""})"},
        {R"("just text")",
         R"({"cui":"0123","denumire":"","adresa":"","cod_inregistrare":"","telefon":"","localitate":"","judet":"","platitor_tva":false,"stare_inregistrare":""})"},
    };
    for (const auto& c : cases) {
        // The second match is there to show that only the first is read: for `"just text"` the
        // name must stay empty and not become `second`.
        Json answer =
            Json::parse(std::string(R"({"found":[)") + c.match + R"(,{"date_generale":{"denumire":"second"}}]})");
        // The record's `cui` is the caller's "0123", leading zero included, because it is not
        // taken from the match. Parsing both sides keeps spacing out of the comparison.
        EXPECT_EQ(Json::parse(to_json(vat_registry::read_answer(answer, "0123"))), Json::parse(c.expected)) << c.match;
    }
    // A `found` that is missing, empty or not an array, and answers that are not objects, count as
    // no match instead of as a malformed answer.
    for (const char* answer : {R"({"found":[]})", R"({"found":"x"})", R"({"notFound":[1]})", R"([])", R"(null)"}) {
        try {
            vat_registry::read_answer(Json::parse(answer), "1");
            ADD_FAILURE() << answer;
        } catch (const AppError& e) {
            EXPECT_EQ(e.display(), vat_registry::kNotFound) << answer;
        }
    }
    // The 42 entries are the 41 counties and Bucharest.
    auto counties = vat_registry::county_code_map();
    EXPECT_EQ(counties.size(), 42u);
    EXPECT_EQ(counties.at("BN"), "Bistrita-Nasaud");
    EXPECT_EQ(counties.at("SM"), "Satu Mare");
}

// The member order matters. The server must exist before `url` can take its address, and the
// variable must be set before the app is used. Destruction runs the other way round, so the app
// goes first and the server last.
class LookupCui : public ::testing::Test {
protected:
    FakeVatRegistry registry;
    ScopedEnv url{kAnafPublicUrlEnv, registry.base_url()};
    TestApp app;
};

TEST_F(LookupCui, SendsTheNormalisedIdAndReturnsTheRecord) {
    registry.answer_match(R"({"date_generale":{"denumire":"ACME SRL"},"inregistrare_scop_Tva":{"scpTVA":true}})");
    // The zeros typed here come back in the result, but the request below must carry the plain
    // number 12345678.
    auto result = app.ok("lookup_cui", R"({"cui":"ro 0012.345.678"})");
    EXPECT_EQ(result["cui"], "0012345678");
    EXPECT_EQ(result["denumire"], "ACME SRL");
    EXPECT_EQ(result["platitor_tva"], true);
    auto sent = registry.requests_to(FakeVatRegistry::kPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
    EXPECT_FALSE(sent[0].has_header("Authorization"));
    std::smatch m;
    // The pattern must match the whole body, so an extra field or a quoted id would fail. Only the
    // date is captured.
    ASSERT_TRUE(
        std::regex_match(sent[0].body, m, std::regex(R"re(\[\{"cui":12345678,"data":"(\d{4}-\d\d-\d\d)"\}\])re")))
        << sent[0].body;
    // The local date of the call (allowing for a call made across midnight).
    auto local_date = [] {
        time_t now = time(nullptr);
        tm t{};
        // The request carries the local date, which can differ from the UTC one: 23:30 UTC on 1
        // June is already 2 June at +03:00.
        localtime_r(&now, &t);
        char buf[16];
        strftime(buf, sizeof buf, "%Y-%m-%d", &t);
        return std::string(buf);
    };
    std::string today = local_date();
    // `today` is read after the call, so the date sent is equal or, past midnight, earlier.
    // Comparing as text works because year-month-day sorts by time.
    EXPECT_TRUE(m[1] == today || m[1] < today) << m[1];
}

TEST_F(LookupCui, Failures) {
    struct Case {
        FakeReply reply;
        std::string error;  // exact, or a prefix when it ends with ": "
    };
    FakeReply cut = FakeReply::json(200, R"({"found":[{"date_generale":{"denumire":"ACME"}}]})");
    // A successful status whose body breaks off is reported as a parse error, not as a connection
    // error.
    cut.truncate = true;
    FakeReply cut_404 = FakeReply::text(404, "Not here at all");
    // The status is judged first, so a broken error body must not change the message.
    cut_404.truncate = true;
    // The cases follow the stages of a lookup: status, body parsing, search for a match, and a
    // connection that yields no response. A 500 with valid JSON still fails on its status, and 520
    // has no standard reason phrase, hence the placeholder text.
    const Case cases[] = {
        {FakeReply::text(404, "Not Found"), "ANAF a raspuns cu status: 404 Not Found"},
        {FakeReply::text(500, "{}"), "ANAF a raspuns cu status: 500 Internal Server Error"},
        {FakeReply::text(520, "{}"), "ANAF a raspuns cu status: 520 <unknown status code>"},
        {cut_404, "ANAF a raspuns cu status: 404 Not Found"},
        {FakeReply::text(200, "<html><body>Service unavailable</body></html>", "text/html"),
         "Eroare parsare raspuns ANAF: "},
        {FakeReply::json(200, ""), "Eroare parsare raspuns ANAF: "},
        {cut, "Eroare parsare raspuns ANAF: "},
        {FakeReply::json(200, R"({"found":[],"notFound":[12345678]})"), "CUI negasit in baza de date ANAF"},
        {FakeReply::json(200, R"({"found":"none"})"), "CUI negasit in baza de date ANAF"},
        {FakeReply::json(200, R"({"cod":200})"), "CUI negasit in baza de date ANAF"},
        {FakeReply::dropped(), "Eroare conexiune ANAF: "},
    };
    for (const auto& c : cases) {
        registry.queue("POST", std::string(FakeVatRegistry::kPath), c.reply);
        std::string error = app.err("lookup_cui", R"({"cui":"RO12345678"})");
        // After these prefixes comes wording from the HTTP or JSON library, so just the prefix and
        // the presence of a description are checked.
        if (c.error.ends_with(": ")) {
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
            EXPECT_GT(error.size(), c.error.size()) << "the client's description follows";
        } else {
            EXPECT_EQ(error, c.error);
        }
    }
    // Refused tax ids never reach the registry.
    const auto before = registry.requests().size();
    EXPECT_EQ(app.err("lookup_cui", R"({"cui":"ABC"})"), "CUI invalid");
    EXPECT_EQ(app.err("lookup_cui", R"({"cui":"18446744073709551616"})"), "CUI invalid - nu este un numar valid");
    EXPECT_EQ(registry.requests().size(), before);

    // Overrides the fixture's address for the rest of this test with a port on which nothing
    // listens. Being refused a connection must read the same as having one dropped.
    ScopedEnv down(kAnafPublicUrlEnv, "http://127.0.0.1:" + std::to_string(test::FakeHttpServer::unused_port()));
    std::string error = app.err("lookup_cui", R"({"cui":"RO12345678"})");
    EXPECT_EQ(error.rfind("Eroare conexiune ANAF: ", 0), 0u) << error;
}

}  // namespace
}  // namespace quorvane
