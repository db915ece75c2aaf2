// The whole e-invoicing road through the built quorvane-cli against the fakes, once in the test
// environment (status answers in JSON) and once in production (status answers in the service's XML):
// generate, validate (the service's refusal of an invoice without its number read too), upload, status
// "in prelucrare" then "ok", fetch the messages, download the
// responses with their XML and PDF, the dashboard; and a rejected invoice whose error report downloads.

#include <gtest/gtest.h>

#include <map>

#include "anaf/anaf_fixture.hpp"
#include "support/cli_process.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::CliProcess;
using test::FakeAnafApi;

// A failed command is recorded with its whole answer but does not stop the test. The caller then
// gets a null value, so a later read such as company["id"] throws instead of passing quietly.
Json value_of(const Json& answer) {
    EXPECT_TRUE(answer.value("ok", false)) << answer.dump();
    return answer.value("value", Json());
}

// One way through the test. The two fields are paired by hand at the instantiation below, so the
// test environment runs only with JSON status answers and production only with XML.
struct Road {
    bool test_mode;
    FakeAnafApi::StatusForm form;
};

// Holds no state of its own: the test body builds a new folder, new fakes and a new process for
// each Road.
class CliAnafFlow : public ::testing::TestWithParam<Road> {};

TEST_P(CliAnafFlow, FromGenerationToTheDashboard) {
    const Road road = GetParam();
    const std::string env = road.test_mode ? "test" : "prod";
    test::TempDir dir;
    FakeAnafApi api;
    test::FakeAnafPublic pub;
    api.status_form(road.form);
    api.expect_token("ACCESS-e2e-7c1d");
    // The child process learns the fakes' addresses, its data folder and its key folder through
    // its environment, so nothing is shared between the two runs. It is declared after the folder
    // and the fakes, and is therefore destroyed before them.
    CliProcess cli(QUORVANE_CLI, {{"APPDATA", dir.path().string()},
                                  {"QUORVANE_ANAF_API_URL", api.base_url()},
                                  {"QUORVANE_ANAF_PUBLIC_URL", pub.base_url()},
                                  {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}});
    auto call = [&](std::string_view cmd, const Json& args) { return value_of(cli.request(cmd, args.dump())); };

    const Json company = call("create_company", {{"data",
                                                  {{"denumire", "Exemplu Soft SRL"},
                                                   {"cui", "RO12345678"},
                                                   {"cod_inregistrare", "J12/1234/2015"},
                                                   {"adresa", "Str. Memorandumului 28"},
                                                   {"localitate", "Cluj-Napoca"},
                                                   {"judet", "Cluj"},
                                                   {"iban", "RO49AAAA1B31007593840000"},
                                                   {"banca", "Banca Transilvania"}}}});
    const std::int64_t firma = company["id"];
    // The command flips the mode rather than setting it, so this relies on a new company starting
    // in production. The production run depends on the same default.
    if (road.test_mode) call("toggle_test_mode", {{"firmaId", firma}});
    // Must be the same token that api.expect_token was given above; the last loop looks for it in
    // every request.
    call("save_token",
         {{"firmaId", firma}, {"accessToken", "ACCESS-e2e-7c1d"}, {"refreshToken", "R"}, {"expiresIn", 3600}});
    const std::int64_t partner = call("create_partner", {{"data",
                                                          {{"firma_id", firma},
                                                           {"denumire", "Client Alfa SRL"},
                                                           {"cui", "RO87654321"},
                                                           {"adresa", "Bd. Eroilor 10"},
                                                           {"localitate", "Brașov"},
                                                           {"judet", "BV"}}}})["id"];
    // Creates, generates and validates one invoice, and returns its id with the path of its XML.
    // Callers vary only the number, so the XML carries FCT1 for the first and FCT2 for the second.
    auto make_invoice = [&](int numar) {
        const Json created = call(
            "create_invoice",
            {{"data",
              {{"firma_id", firma},
               {"partener_id", partner},
               {"seria", "FCT"},
               {"numar", numar},
               {"data_emitere", "2025-03-10"},
               {"data_scadenta", "2025-04-09"},
               {"linii",
                Json::array(
                    {{{"denumire", "Servicii IT"}, {"cantitate", 2}, {"pret_unitar", 500}, {"cota_tva", "21"}}})}}}});
        // The new id is accepted either nested under "invoice" or at the top level of the answer.
        const std::int64_t id = created.contains("invoice") ? created["invoice"]["id"] : created["id"];
        const std::string xml_path = call("generate_xml", {{"id", id}});
        EXPECT_TRUE(fs::exists(xml_path)) << xml_path;
        EXPECT_EQ(call("validate_xml", {{"xmlPath", xml_path}}), Json({{"valid", true}, {"message", "XML valid"}}));
        return std::pair{id, xml_path};
    };
    // The service's refusal reaches the answer: the program's own e-invoice with its number taken out.
    auto without_number = [&](const std::string& xml_path, int numar) {
        // Works on a copy, because the original file is compared byte for byte with the downloaded
        // XML later on.
        std::string xml = test::read_text(xml_path);
        const std::string id = "<cbc:ID>FCT" + std::to_string(numar) + "</cbc:ID>";
        const auto at = xml.find(id);
        EXPECT_NE(at, std::string::npos) << xml;
        // The expectation above does not stop the lambda, and replace at npos would throw, hence
        // the second check.
        if (at != std::string::npos) xml.replace(at, id.size(), "<cbc:ID></cbc:ID>");
        const fs::path copy = dir.path() / ("fara-numar-" + std::to_string(numar) + ".xml");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed on. Binary mode keeps the line endings as they were read.
        std::ofstream(copy, std::ios::binary) << xml;
        return copy.string();
    };
    // Joins the two statuses of an invoice into one comparable string. The second is dumped as
    // JSON, so null gives incarcata/null, the text ok gives depusa/"ok" in quotes, and a missing
    // key would show as "-" in quotes.
    auto state_of = [&](std::int64_t id) {
        const Json inv = call("get_invoice", {{"id", id}})["invoice"];
        return inv["status_depunere"].get<std::string>() + "/" + inv.value("execution_status", Json("-")).dump();
    };

    // A received invoice waits in the tax authority's list.
    const std::string received = test::received_invoice_xml("FX-9", "RO555", "RO12345678", "605.00");
    // The identifier is passed without the RO prefix that the company was saved with. The files
    // downloaded for this invoice are later expected under the name 9500.
    api.add_received(env, "12345678", "9500", "4500", "RO555", FakeAnafApi::creation_time(2), received);

    // Accepted invoice.
    const auto [invoice, xml_path] = make_invoice(1);
    EXPECT_EQ(call("validate_xml", {{"xmlPath", without_number(xml_path, 1)}}),
              Json({{"valid", false}, {"message", test::FakeAnafPublic::kNoNumberFinding}}));
    const Json upload = call("upload_xml", {{"invoiceId", invoice}});
    ASSERT_TRUE(upload["success"].get<bool>()) << upload.dump();
    const std::string index = upload["index_incarcare"];
    EXPECT_EQ(api.uploads().at(0).env, env);
    // An upload alone gives no verdict: the invoice counts as sent, with its execution status
    // still null.
    EXPECT_EQ(state_of(invoice), "incarcata/null");

    // No status sequence has been set yet, so the fake's default applies: the first check finds
    // the upload in progress and the second finds it accepted. Each check also updates the stored
    // invoice, which state_of reads back. The download id stays null until the verdict.
    const Json first = call("check_status", {{"indexIncarcare", index}, {"firmaId", firma}});
    EXPECT_EQ(first["execution_status"], "in prelucrare");
    EXPECT_TRUE(first["download_id"].is_null());
    EXPECT_EQ(state_of(invoice), "incarcata/\"in prelucrare\"");
    const Json second = call("check_status", {{"indexIncarcare", index}, {"firmaId", firma}});
    EXPECT_EQ(second["execution_status"], "ok");
    const std::string download_id = second["download_id"];
    EXPECT_EQ(state_of(invoice), "depusa/\"ok\"");

    // Rejected invoice.
    api.status_sequence({"nok"});
    // With a sequence of one element the very first check brings the verdict, so this invoice goes
    // from sent to eroare without an "in prelucrare" step.
    const auto [rejected, rejected_xml] = make_invoice(2);
    const std::string rejected_index = call("upload_xml", {{"invoiceId", rejected}})["index_incarcare"];
    EXPECT_EQ(call("check_status", {{"indexIncarcare", rejected_index}, {"firmaId", firma}})["execution_status"],
              "nok");
    EXPECT_EQ(state_of(rejected), "eroare/\"nok\"");

    // The messages: the received invoice, the confirmation and the error report.
    const Json messages = call("fetch_messages", {{"firmaId", firma}, {"zile", 60}});
    // Fatal, because the lookups by type below need all three messages.
    ASSERT_EQ(messages.size(), 3u) << messages.dump();
    std::map<std::string, Json> by_tip;
    // A repeated type would overwrite the earlier message. Three messages and three keys together
    // prove that each type came exactly once.
    for (const auto& m : messages) by_tip[m["tip"]] = m;
    ASSERT_EQ(by_tip.size(), 3u);
    // The confirmation is tied to the upload through the index it returned, and to the download id
    // that the second status check gave.
    EXPECT_EQ(by_tip["FACTURA TRIMISA"]["id_solicitare"], index);
    EXPECT_EQ(by_tip["FACTURA TRIMISA"]["id_factura"], download_id);
    EXPECT_EQ(by_tip["ERORI FACTURA"]["id_solicitare"], rejected_index);
    // Both states are read again because fetching the messages must not undo the verdicts already
    // stored.
    EXPECT_EQ(state_of(invoice), "depusa/\"ok\"");
    EXPECT_EQ(state_of(rejected), "eroare/\"nok\"");

    // Downloads with XML and PDF.
    const fs::path downloads = dir.path() / "quorvane" / "downloads";
    // The command takes the message's own "id" field, while the files are named after 9500.
    const Json got = call("download_invoice", {{"id", by_tip["FACTURA PRIMITA"]["id"]}});
    EXPECT_EQ(got, Json({{"success", true},
                         {"pdf_path", (downloads / "9500.pdf").string()},
                         {"xml_path", (downloads / "9500.xml").string()},
                         {"message", "Downloaded successfully"}}));
    EXPECT_EQ(test::read_text(downloads / "9500.xml"), received);
    const Json own = call("download_invoice", {{"id", by_tip["FACTURA TRIMISA"]["id"]}});
    ASSERT_TRUE(own["success"].get<bool>()) << own.dump();
    // The XML that comes back equals the one generate_xml wrote, so neither the upload nor the
    // download changed a byte.
    EXPECT_EQ(test::read_text(own["xml_path"].get<std::string>()), test::read_text(xml_path));
    EXPECT_TRUE(test::read_text(own["pdf_path"].get<std::string>()).starts_with("%PDF"));
    // Base64 turns each three bytes into four characters. The bytes of "%PD" are 25 50 44 in hex,
    // which split into the six-bit values 9, 21, 1 and 4, that is J, V, B and E.
    EXPECT_EQ(call("read_pdf_base64", {{"pdfPath", own["pdf_path"]}}).get<std::string>().substr(0, 4), "JVBE");

    // The error report downloads and reads.
    const Json report = call("download_error", {{"id", by_tip["ERORI FACTURA"]["id"]}});
    ASSERT_TRUE(report["success"].get<bool>()) << report.dump();
    // An error report is saved under "errors" rather than "downloads", and its name comes from
    // id_factura, not from the "id" passed to the command.
    EXPECT_EQ(report["xml_path"],
              (dir.path() / "quorvane" / "errors" / (by_tip["ERORI FACTURA"]["id_factura"].get<std::string>() + ".xml"))
                  .string());
    // Stays null if no saved message has the type, and the string read below then throws, so a
    // missing message cannot pass.
    Json saved_error;
    for (const auto& m : call("get_saved_messages", {{"firmaId", firma}}))
        if (m["tip"] == "ERORI FACTURA") saved_error = m;
    EXPECT_NE(saved_error["mesaj_eroare"].get<std::string>().find("BR-RO-030"), std::string::npos);
    EXPECT_EQ(call("get_invoice_messages", {{"indexIncarcare", rejected_index}, {"firmaId", firma}}).size(), 1u);

    // Only the received invoice counts in total_primite, cu_pdf and the 605.0, although the
    // confirmation's PDF was downloaded too. facturi_emise is 2 because the accepted and the
    // rejected invoice both count, one in total_depuse and one in total_erori.
    EXPECT_EQ(call("get_dashboard_stats", {{"firmaId", firma}}),
              Json::parse(R"({"total_primite":1,"nedescarcate":0,"cu_pdf":1,"total_depuse":1,"total_erori":1,)"
                          R"("facturi_emise":2,"recente":1,"valoare_primite":605.0,"has_token":true,)"
                          R"("valori_primite":[{"moneda":"RON","valoare":605.0}]})"));

    // Every call to the API went to the company's environment with the stored token.
    for (const auto& r : api.requests()) {
        // The slash after the environment makes the whole path segment match, not just its
        // beginning.
        EXPECT_TRUE(r.path.starts_with("/" + env + "/")) << r.path;
        EXPECT_EQ(r.header("Authorization"), "Bearer ACCESS-e2e-7c1d") << r.path;
    }
    // The process must also end normally after all these commands, with exit code 0.
    EXPECT_EQ(cli.finish(), 0);
}

// The last argument names the runs, so a failure is reported under TestJson or ProdXml instead of
// a bare index.
INSTANTIATE_TEST_SUITE_P(Modes, CliAnafFlow,
                         ::testing::Values(Road{true, FakeAnafApi::StatusForm::Json},
                                           Road{false, FakeAnafApi::StatusForm::Xml}),
                         [](const auto& info) { return std::string(info.param.test_mode ? "TestJson" : "ProdXml"); });

}  // namespace
}  // namespace quorvane
