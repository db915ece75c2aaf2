// The e-invoicing commands that speak to the tax authority about one invoice, against the fakes over loopback:
// upload, validation, and the status with its reconciliation.

#include "commands/anaf_commands.hpp"

#include <gtest/gtest.h>

#include "anaf/anaf_commands_fixture.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::AnafCommands;
using test::FakeAnafApi;
using test::FakeReply;

// ---- upload ----

TEST_F(AnafCommands, UploadSendsTheFileToTheCompanysEnvironmentAndStoresTheIndex) {
    // The two invoices have the same series, number and date but belong to different companies,
    // and the notes "unu" and "doi" make their files distinguishable, so the bodies checked below
    // show that each company's own file was sent.
    const auto test_invoice = invoice(1, 1, own_xml(1, "unu"));
    const auto prod_invoice = invoice(2, 1, own_xml(1, "doi"));
    EXPECT_EQ(app.ok("upload_xml", args({{"invoiceId", test_invoice}})),
              Json::parse(R"({"success":true,"index_incarcare":"5001","message":"Încărcat cu succes în SPV"})"));
    EXPECT_EQ(app.ok("upload_xml", args({{"invoiceId", prod_invoice}}))["index_incarcare"], "5002");

    // The uploads are read back in the order they were made. The count check is fatal because the
    // next lines index both entries.
    const auto uploads = api.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].env, "test");
    EXPECT_EQ(uploads[0].cif, "100");
    EXPECT_EQ(uploads[0].body, own_xml(1, "unu"));
    EXPECT_EQ(uploads[1].env, "prod");
    EXPECT_EQ(uploads[1].cif, "200");
    // Filtering by the test path proves that the production upload did not also reach the test
    // environment. The query carries cif=100 although the company is stored as "RO100", and the
    // token is the one saved for company 1.
    const auto sent = api.requests_to(FakeAnafApi::path("test", "upload"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "standard=UBL&cif=100");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(sent[0].header("Content-Type"), "application/xml");

    // The upload writes the index, the state and the environment in one go. The last part is what
    // later tells a test submission (1) from a real one (0), since the company's own mode can be
    // switched afterwards.
    EXPECT_EQ(q("SELECT index_incarcare || '/' || status_depunere || '/' || mod_test FROM facturi WHERE id = " +
                std::to_string(test_invoice)),
              "5001/incarcata/1");
    EXPECT_EQ(q("SELECT index_incarcare || '/' || status_depunere || '/' || mod_test FROM facturi WHERE id = " +
                std::to_string(prod_invoice)),
              "5002/incarcata/0");
}

// Follows one invoice through test upload, switch to production, production upload and switch
// back. The order matters: index 5001 belongs to the test environment and 5002 to production, so
// each reading shows which submission is being reported.
TEST_F(AnafCommands, ATestSubmissionNeverCountsAsSubmittedInProduction) {
    const auto id = invoice(1, 1);
    const std::string get = args({{"id", id}});
    // Dumping the JSON values keeps an absent value, printed as null, apart from text, which is
    // printed in quotes. "null/null/null" therefore means that all three fields are hidden.
    auto submission = [&](const Json& inv) {
        return inv["status_depunere"].dump() + "/" + inv["execution_status"].dump() + "/" +
               inv["index_incarcare"].dump();
    };
    // Asks the command again on each call, so the reading reflects the mode the company has at
    // that moment. The first entry is enough because the company has one invoice here.
    auto listed = [&] { return app.ok("list_invoices", args({{"firmaId", 1}}))[0]; };

    // Sent and accepted in the test environment.
    app.ok("upload_xml", args({{"invoiceId", id}}));
    api.on("GET", FakeAnafApi::path("test", "stareMesaj"), FakeReply::json(200, R"({"stare":"ok"})"));
    app.ok("check_status", R"({"indexIncarcare":"5001","firmaId":1})");
    // Stores the confirmation as a row of the test environment. It gives the later count something
    // that the production upload could wrongly delete.
    message(1, "FACTURA TRIMISA", "5001", "202401101000", 1);
    EXPECT_EQ(submission(listed()), R"("depusa"/"ok"/"5001")");

    // In production the same invoice reads as never sent, in the list and in the detail alike.
    app.ok("toggle_test_mode", args({{"firmaId", 1}}));
    // The row still holds the test submission at this point; it is the reading that leaves it out,
    // because the mode stored with the submission is not the company's present one.
    EXPECT_EQ(submission(listed()), "null/null/null");
    EXPECT_EQ(submission(app.ok("get_invoice", get)["invoice"]), "null/null/null");
    EXPECT_EQ(app.ok("get_dashboard_stats", args({{"firmaId", 1}}))["total_depuse"], 0);

    // The production upload takes it over; the test verdict does not stick to it, the test history stays.
    EXPECT_EQ(app.ok("upload_xml", args({{"invoiceId", id}}))["index_incarcare"], "5002");
    EXPECT_EQ(api.uploads().back().env, "prod");
    // The middle null matters: an "ok" left over from the test check would make a fresh production
    // upload look already accepted.
    EXPECT_EQ(submission(listed()), R"("incarcata"/null/"5002")");
    EXPECT_EQ(q("SELECT COUNT(*) FROM facturi_anaf WHERE id_solicitare = '5001' AND mod_test = 1"), "1");

    // A real submission counts in both modes.
    app.ok("toggle_test_mode", args({{"firmaId", 1}}));
    EXPECT_EQ(submission(listed()), R"("incarcata"/null/"5002")");
}

TEST_F(AnafCommands, TheCompanysTaxIdGoesOutAsItsDigitsAloneAndStaysStoredAsTyped) {
    // The fake refuses a cif that is not all digits, as the tax authority does ("... nu este un numar").
    api.add_message("test", {"18547290", "FACTURA PRIMITA", "9100", "8100", "RO555", "", "202401151030"});
    // The three spellings put a blank, nothing, and a hyphen with outer blanks and small letters
    // around the same digits. All must leave as 18547290, so " ro-18547290 " loses five characters
    // on the wire and none in the database.
    const char* const stored[] = {"RO 18547290", "RO18547290", " ro-18547290 "};
    int numar = 0;
    for (const char* cui : stored) {
        app.exec("UPDATE firme SET cui = '" + std::string(cui) + "' WHERE id = 1");
        // Requests pile up over the rounds, so the count before each round marks where its own
        // requests begin.
        const auto before = api.requests().size();

        const auto id = invoice(1, ++numar);
        const Json upload = app.ok("upload_xml", args({{"invoiceId", id}}));
        EXPECT_TRUE(upload["success"].get<bool>()) << cui << ": " << upload.dump();
        EXPECT_FALSE(app.ok("fetch_messages", R"({"firmaId":1,"zile":60})").empty()) << cui;
        EXPECT_FALSE(
            app.ok("fetch_messages_paginated", R"({"firmaId":1,"startDate":"1","endDate":"2","tip":"FACTURA PRIMITA"})")
                .empty())
            << cui;

        const auto sent = api.requests();
        // Each of the three commands sends exactly one request, so after the first round the total
        // is 3 and after the last it is 9. A surplus or missing request stops the test before the
        // loop reads them.
        ASSERT_EQ(sent.size(), before + 3) << cui;
        for (auto i = before; i < sent.size(); ++i) EXPECT_EQ(sent[i].query_value("cif"), "18547290") << cui;
        EXPECT_EQ(q("SELECT cui FROM firme WHERE id = 1"), cui);
    }
}

TEST_F(AnafCommands, ACompanyWhoseTaxIdHasNoDigitIsRefusedBeforeAnyRequest) {
    app.exec("UPDATE firme SET cui = 'RO' WHERE id = 1");
    const auto id = invoice(1, 1);
    // The expected text comes from the program's own message function, given the tax id as stored.
    // The test thus pins that all three commands give the same refusal, not how it is worded.
    const std::string refusal = cui_fara_cifre_message("RO");
    EXPECT_EQ(app.err("upload_xml", args({{"invoiceId", id}})), refusal);
    EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":1,"zile":60})"), refusal);
    EXPECT_EQ(app.err("fetch_messages_paginated", R"({"firmaId":1,"startDate":"1","endDate":"2","tip":"P"})"), refusal);
    // An empty request log shows that the check comes ahead of the network in all three commands;
    // the invoice state "-/-" means that neither state column was written.
    EXPECT_TRUE(api.requests().empty());
    EXPECT_EQ(invoice_state(id), "-/-");
    EXPECT_EQ(q("SELECT cui FROM firme WHERE id = 1"), "RO");
}

// One invoice meets four failures in turn: a refusal by the service, a refused token, a web page
// and a request limit. Each block lifts the fault before it, so the message checked comes from the
// new one. All four are normal answers with "success" false, not command errors, which is why they
// are read through app.ok.
TEST_F(AnafCommands, UploadRefusalsLeaveTheInvoiceAsItWas) {
    const auto id = invoice(1, 1);
    api.reject_uploads("Fisierul transmis nu este valid.");
    const Json refused = app.ok("upload_xml", args({{"invoiceId", id}}));
    EXPECT_FALSE(refused["success"].get<bool>());
    EXPECT_TRUE(refused["index_incarcare"].is_null());
    // Start and content are checked separately because the message quotes the whole XML answer and
    // the test does not fix the text in between.
    const std::string message = refused["message"];
    EXPECT_TRUE(message.starts_with("Răspuns ANAF: <?xml")) << message;
    EXPECT_NE(message.find(R"(<Errors errorMessage="Fisierul transmis nu este valid."/>)"), std::string::npos);

    api.reject_uploads("");
    api.expect_token("another-token");
    const Json unauthorized = app.ok("upload_xml", args({{"invoiceId", id}}));
    EXPECT_FALSE(unauthorized["success"].get<bool>());
    // The status line is part of the message, followed by the body, here the opening brace of a
    // JSON error.
    EXPECT_TRUE(unauthorized["message"].get<std::string>().starts_with("Upload failed (401 Unauthorized): {"));

    api.expect_token("");
    api.chaos(FakeAnafApi::Chaos::Firewall);
    const Json firewall = app.ok("upload_xml", args({{"invoiceId", id}}));
    EXPECT_FALSE(firewall["success"].get<bool>());
    EXPECT_TRUE(firewall["message"].get<std::string>().starts_with("Răspuns ANAF: <html>"));

    api.chaos(FakeAnafApi::Chaos::TooManyRequests);
    EXPECT_TRUE(app.ok("upload_xml", args({{"invoiceId", id}}))["message"].get<std::string>().starts_with(
        "Upload failed (429 Too Many Requests): "));
    // Checked once after all the failures: a write by any of them would still show here, since
    // nothing in between resets the row.
    EXPECT_EQ(invoice_state(id), "-/-");
    EXPECT_EQ(q("SELECT index_incarcare FROM facturi WHERE id = " + std::to_string(id)), "NULL");
}

// Takes away one requirement at a time: the invoice row, its stored path, the file at that path,
// then the company's token. Each has its own error text, so the user learns what is missing, and
// the final count shows that none of the attempts reached the network.
TEST_F(AnafCommands, UploadErrorsBeforeAnythingIsSent) {
    const auto id = invoice(1, 1);
    EXPECT_EQ(app.err("upload_xml", R"({"invoiceId":999})"), "Database error: Query returned no rows");
    app.exec("UPDATE facturi SET xml_path = NULL WHERE id = " + std::to_string(id));
    EXPECT_EQ(app.err("upload_xml", args({{"invoiceId", id}})), "XML not generated yet");
    app.exec("UPDATE facturi SET xml_path = '" + (world.data.path() / "gone.xml").string() +
             "' WHERE id = " + std::to_string(id));
    EXPECT_TRUE(app.err("upload_xml", args({{"invoiceId", id}})).starts_with("IO error: "));
    // A second invoice is used because the first now points at a missing file; with this one the
    // token is all that is lacking.
    const auto other = invoice(1, 2);
    app.exec("DELETE FROM auth_tokens WHERE firma_id = 1");
    EXPECT_EQ(app.err("upload_xml", args({{"invoiceId", other}})),
              "Auth error: No auth token found. Please authenticate first.");
    EXPECT_EQ(api.requests().size(), 0u);
}

// The file a stored path names must be the invoice's own: one written for another invoice (series "FA/26" and
// "FA:26" once shared a file), for another date, or no e-invoice at all is refused before anything is sent.
TEST_F(AnafCommands, UploadRefusesAFileThatIsNotTheInvoices) {
    // The message names what the file holds first and what the invoice is second, so a wrong
    // number reads "F2 din 2024-01-10, nu F1 din 2024-01-10".
    const std::string refusal =
        "Fișierul XML nu este al acestei facturi; generați din nou XML-ul înainte de trimitere (fișierul are factura ";
    // The cases are a different number, a different date, XML without the two elements and text
    // that is not XML. A dash stands for a number or date that could not be found, so the last two
    // give the same message.
    const std::pair<std::string, std::string> cases[] = {
        {own_xml(2), "F2 din 2024-01-10, nu F1 din 2024-01-10)"},
        {R"(<Invoice xmlns:cbc="urn:cbc"><cbc:ID>F1</cbc:ID><cbc:IssueDate>2024-01-11</cbc:IssueDate></Invoice>)",
         "F1 din 2024-01-11, nu F1 din 2024-01-10)"},
        {"<Invoice>factura</Invoice>", "- din -, nu F1 din 2024-01-10)"},
        {"not xml at all", "- din -, nu F1 din 2024-01-10)"},
    };
    for (const auto& [xml, detail] : cases) {
        const auto id = invoice(1, 1, xml);
        EXPECT_EQ(app.err("upload_xml", args({{"invoiceId", id}})), refusal + detail);
        EXPECT_EQ(invoice_state(id), "-/-");
        // Removes the row so that the next round again starts with a single invoice F1 whose file
        // alone differs.
        app.exec("DELETE FROM facturi WHERE id = " + std::to_string(id));
    }
    EXPECT_EQ(api.requests().size(), 0u);

    // The same invoice with its own file goes through, which shows that the refusals above come
    // from the file's content and not from the setup.
    EXPECT_TRUE(app.ok("upload_xml", args({{"invoiceId", invoice(1, 1)}}))["success"].get<bool>());
}

// ---- validation ----

TEST_F(AnafCommands, ValidationUsesTheProductionPathWithoutTokenAndRefusesNonUtf8Files) {
    const fs::path file = world.data.path() / "v.xml";
    std::ofstream(file, std::ios::binary) << "<Invoice>ă</Invoice>";
    // Two errors surround a warning. The expected message joins the errors with a separator line
    // and leaves the warning out.
    world.pub.answer_validation("nok", {"E1 FailedAssert a", "W SuccessfulReport", "E2 FailedAssert b"});
    // Company 1 is in test mode, yet the request is looked for at the one validation path, and
    // below it must carry no token.
    EXPECT_EQ(app.ok("validate_xml", args({{"xmlPath", file.string()}, {"firmaId", 1}})),
              Json({{"valid", false}, {"message", "E1 FailedAssert a\n---\nE2 FailedAssert b"}}));
    const auto sent = world.pub.requests_to(test::FakeAnafPublic::kValidationPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "<Invoice>ă</Invoice>");
    EXPECT_EQ(sent[0].header("Content-Type"), "text/plain");
    EXPECT_FALSE(sent[0].has_header("Authorization"));

    const fs::path latin = world.data.path() / "latin.xml";
    // The byte E2 opens a three-byte UTF-8 sequence, but "<" follows instead of a continuation
    // byte, so the file is not valid UTF-8.
    std::ofstream(latin, std::ios::binary) << "<Invoice>\xE2</Invoice>";
    EXPECT_EQ(app.err("validate_xml", args({{"xmlPath", latin.string()}})),
              "IO error: stream did not contain valid UTF-8");
    EXPECT_TRUE(app.err("validate_xml", args({{"xmlPath", (world.data.path() / "none.xml").string()}}))
                    .starts_with("IO error: "));
    // Still one request, the one from the first file: the unreadable and the missing file were
    // both refused before sending.
    EXPECT_EQ(world.pub.requests_to(test::FakeAnafPublic::kValidationPath).size(), 1u);
}

// ---- status and reconciliation ----

TEST_F(AnafCommands, StatusAnswersInBothFormsSetTheInvoiceState) {
    struct Case {
        FakeReply reply;
        std::string status;
        std::string state;  // status_depunere/execution_status after the check
    };
    // The state follows from the verdict: "ok" gives "depusa", "nok" gives "eroare", and any other
    // text here leaves "incarcata" while being stored word for word as the execution status. The
    // JSON and XML forms must lead to the same state.
    const std::vector<Case> cases = {
        {FakeReply::json(200, R"({"stare":"ok","id_descarcare":"9001"})"), "ok", "depusa/ok"},
        {FakeReply::text(
             200, R"(<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1" stare="ok" id_descarcare="1234"/>)",
             "application/xml"),
         "ok", "depusa/ok"},
        {FakeReply::json(200, R"({"stare":"in prelucrare"})"), "in prelucrare", "incarcata/in prelucrare"},
        {FakeReply::text(
             200, R"(<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1" stare="nok" id_descarcare="77"/>)",
             "application/xml"),
         "nok", "eroare/nok"},
        {FakeReply::json(200, R"({"stare":"XML cu erori nepreluat de sistem"})"), "XML cu erori nepreluat de sistem",
         "incarcata/XML cu erori nepreluat de sistem"},
    };
    for (const auto& c : cases) {
        // Every round starts from a fresh row in state "incarcata" without a response date, so
        // nothing an earlier answer wrote can satisfy the checks.
        app.exec("DELETE FROM facturi");
        app.exec(
            "INSERT INTO facturi (firma_id, seria, numar, data_emitere, index_incarcare, status_depunere, mod_test) "
            "VALUES (1, 'F', 1, '2024-01-10', '5001', 'incarcata', 1)");
        api.queue("GET", FakeAnafApi::path("test", "stareMesaj"), c.reply);
        const Json r = app.ok("check_status", R"({"indexIncarcare":"5001","firmaId":1})");
        EXPECT_EQ(r["execution_status"], c.status) << c.reply.body;
        EXPECT_EQ(q("SELECT status_depunere || '/' || execution_status FROM facturi"), c.state) << c.reply.body;
        // The response date is set for unfinished answers too, as "in prelucrare" is among the
        // cases.
        EXPECT_NE(q("SELECT date_response FROM facturi"), "NULL");
    }
    const auto sent = api.requests_to(FakeAnafApi::path("test", "stareMesaj"));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].query, "id_incarcare=5001");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-1");
}

// Answers that carry no verdict on the upload (a refused token, a failed service, too many requests, a web page, an
// empty or unreadable body, an object without "stare") fail the check and leave an accepted invoice accepted: read
// as "nok" or "eroare" they once showed it refused and invited a second submission.
TEST_F(AnafCommands, AStatusAnswerWithoutAVerdictFailsAndLeavesTheInvoiceAsItWas) {
    const std::string renew =
        "Auth error: ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie "
        "reînnoită: deschideți ecranul Autorizare și autorizați din nou firma.";
    const std::string no_verdict =
        "ANAF nu a comunicat starea facturii; starea salvată a rămas neschimbată. Răspuns ANAF: ";
    const std::string kept = "starea salvată a facturii a rămas neschimbată";
    // The page has both a title and body text; the expected error quotes the title. The 404 page
    // further down has no title, and there the body text "Not here" is quoted.
    const std::string firewall_page =
        "<html><head><title>Request Rejected</title></head><body>The requested URL was rejected.</body></html>";
    FakeReply with_retry = FakeReply::json(429, R"({"eroare":"Limita de apeluri depasita"})");
    // The header gives 120 seconds, which the message turns into "peste 2 minute"; the same 429
    // answer without it says "mai târziu".
    with_retry.headers.push_back({"Retry-After", "120"});
    struct Case {
        std::optional<FakeReply> reply;  // none: the fake refuses the company's token
        std::string error;
    };
    // The HTTP status is weighed before the body: a 500 whose body says "nok" is a failed service,
    // not a refused invoice. With status 200 the error text is pulled out of either form when
    // there is one, otherwise the body is quoted as it came, for example {"stare":5}, where the
    // state is not text.
    const std::vector<Case> cases = {
        {std::nullopt, renew},
        {FakeReply::json(401, R"({"status":401,"error":"Unauthorized"})"), renew},
        {FakeReply::text(403, "<html>Forbidden</html>", "text/html"),
         "Auth error: ANAF a refuzat tokenul de acces (403 Forbidden). Autorizarea trebuie reînnoită: deschideți "
         "ecranul Autorizare și autorizați din nou firma."},
        {FakeReply::text(503, "<html>down</html>", "text/html"),
         "HTTP error: Serviciul ANAF a răspuns cu o eroare (503 Service Unavailable). Încercați din nou mai târziu."},
        {FakeReply::json(500, R"({"stare":"nok"})"),
         "HTTP error: Serviciul ANAF a răspuns cu o eroare (500 Internal Server Error). Încercați din nou mai târziu."},
        {FakeReply::json(200, R"({"Errors":[{"errorMessage":"Nu exista factura cu id_incarcare= 5001"}]})"),
         no_verdict + "Nu exista factura cu id_incarcare= 5001"},
        {FakeReply::text(200,
                         R"(<header xmlns="mfp:anaf:dgti:efactura:stareMesajFactura:v1"><Errors errorMessage="Id )"
                         R"(incarcare introdus= 5001 nu este un numar intreg"/></header>)",
                         "application/xml"),
         no_verdict + "Id incarcare introdus= 5001 nu este un numar intreg"},
        {FakeReply::json(429, R"({"eroare":"Limita de apeluri depasita","titlu":"Too Many Requests"})"),
         "ANAF a refuzat cererea: prea multe cereri; încercați din nou mai târziu; " + kept +
             ". Răspuns ANAF: Limita de apeluri depasita"},
        {with_retry, "ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 2 minute; " + kept +
                         ". Răspuns ANAF: Limita de apeluri depasita"},
        {FakeReply::text(200, firewall_page, "text/html; charset=utf-8"),
         "ANAF a trimis o pagină web în locul răspunsului (200 OK); " + kept +
             ". Încercați din nou mai târziu. Pagina: Request Rejected"},
        {FakeReply::text(404, "<html>Not here</html>"),
         "ANAF a trimis o pagină web în locul răspunsului (404 Not Found); " + kept +
             ". Încercați din nou mai târziu. Pagina: Not here"},
        {FakeReply::text(200, " \n"),
         "ANAF a trimis un răspuns gol (200 OK); " + kept + ". Încercați din nou mai târziu."},
        {FakeReply::text(200, "Service busy"), no_verdict + "Service busy"},
        {FakeReply::json(200, R"({"stare":5})"), no_verdict + R"({"stare":5})"},
        {FakeReply::json(200, "[]"), no_verdict + "[]"},
    };
    // The invoice begins as accepted with a fixed response date, so a change to any of the four
    // columns read below is noticed, including a mere refresh of the date.
    app.exec(
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, index_incarcare, status_depunere, "
        "execution_status, date_response, mod_test) VALUES (30, 1, 'F', 1, '2024-01-10', '5001', 'depusa', 'ok', "
        "'2024-01-11 10:00:00', 1)");
    for (const auto& c : cases) {
        // A case without a reply makes the fake expect a token other than the company's, so the
        // refusal is the fake's own; the other cases queue the answer to be given.
        api.expect_token(c.reply ? "" : "expired-or-revoked");
        if (c.reply) api.queue("GET", FakeAnafApi::path("test", "stareMesaj"), *c.reply);
        EXPECT_EQ(app.err("check_status", R"({"indexIncarcare":"5001","firmaId":1})"), c.error);
        EXPECT_EQ(q("SELECT status_depunere || '/' || execution_status || '/' || index_incarcare || '/' || "
                    "date_response FROM facturi"),
                  "depusa/ok/5001/2024-01-11 10:00:00")
            << c.error;
    }
    // One request per case proves that each error came from an answer and not from a check made
    // before sending.
    EXPECT_EQ(api.requests_to(FakeAnafApi::path("test", "stareMesaj")).size(), cases.size());

    // The verdicts are still read: a refusal in the service's words marks the invoice refused.
    api.expect_token("");
    // Status 200 with "nok" is a real verdict, so the same row that withstood all the failures now
    // changes. Without this step a command that never wrote anything would pass.
    api.queue("GET", FakeAnafApi::path("test", "stareMesaj"), FakeReply::json(200, R"({"stare":"nok"})"));
    EXPECT_EQ(app.ok("check_status", R"({"indexIncarcare":"5001","firmaId":1})")["execution_status"], "nok");
    EXPECT_EQ(invoice_state(30), "eroare/nok");
}

TEST_F(AnafCommands, StatusTouchesOnlyTheCompanysInvoicesOfItsCurrentMode) {
    // All three invoices share index 5001, so the index alone cannot pick the right one: 11
    // differs from 10 in its mode and 12 in its company. Only 10 may take the "nok".
    app.exec(
        "INSERT INTO firme (id, denumire, cui) VALUES (3, 'Firma Trei SRL', 'RO300');"
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, index_incarcare, status_depunere, mod_test) "
        "VALUES (10, 1, 'F', 1, '2024-01-10', '5001', 'incarcata', 1),"
        "(11, 1, 'F', 2, '2024-01-10', '5001', 'incarcata', 0),"
        "(12, 3, 'F', 1, '2024-01-10', '5001', 'incarcata', 1)");
    api.on("GET", FakeAnafApi::path("test", "stareMesaj"), FakeReply::json(200, R"({"stare":"nok"})"));
    app.ok("check_status", R"({"indexIncarcare":"5001","firmaId":1})");
    EXPECT_EQ(invoice_state(10), "eroare/nok");
    EXPECT_EQ(invoice_state(11), "incarcata/-");
    EXPECT_EQ(invoice_state(12), "incarcata/-");

    // With the token gone the check ends in an error; its text is shorter than the upload's,
    // without the request to authenticate first.
    app.exec("DELETE FROM auth_tokens WHERE firma_id = 1");
    EXPECT_EQ(app.err("check_status", R"({"indexIncarcare":"5001","firmaId":1})"), "Auth error: No auth token found");
}

TEST_F(AnafCommands, ReconciliationFollowsTheLatestRelatedMessageOfTheSameMode) {
    // The five invoices start in the same state, so a difference at the end comes from the stored
    // messages alone. Each has its own index, except 24, which has none and must match no message.
    app.exec(
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, index_incarcare, status_depunere, mod_test) "
        "VALUES (20, 1, 'F', 1, '2024-01-10', '7001', 'incarcata', 1),"  // error later than confirmation
        "(21, 1, 'F', 2, '2024-01-10', '7002', 'incarcata', 1),"         // only the other mode's confirmation
        "(22, 1, 'F', 3, '2024-01-10', '7003', 'incarcata', 1),"         // same date: the later row decides
        "(23, 1, 'F', 4, '2024-01-10', '7004', 'incarcata', 1),"         // only a received invoice
        "(24, 1, 'F', 5, '2024-01-10', NULL, 'incarcata', 1)");
    // Insertion order is part of the data. For 7001 the error is a day later than the confirmation
    // and wins; for 7003 both have the same date, so the confirmation wins by being inserted last.
    message(1, "FACTURA TRIMISA", "7001", "202401101000", 1);
    message(1, "ERORI FACTURA", "7001", "202401111000", 1);
    message(1, "FACTURA TRIMISA", "7002", "202401101000", 0);
    message(1, "ERORI FACTURA", "7003", "202401101000", 1);
    message(1, "FACTURA TRIMISA", "7003", "202401101000", 1);
    message(1, "FACTURA PRIMITA", "7004", "202401101000", 1);
    // Written in small letters and stored for the other mode, like the only confirmation of 7002.
    // It is therefore expected as resolved in the final list, while invoice 21, which is in test
    // mode, stays untouched by both rows.
    message(1, "erori factura", "7002", "202401091000", 0);
    // A neutral answer for an index that no invoice has keeps the status check itself from
    // changing a row, so what is seen below is the work of the reconciliation that the same
    // command runs.
    api.on("GET", FakeAnafApi::path("test", "stareMesaj"), FakeReply::json(200, R"({"stare":"in prelucrare"})"));
    app.ok("check_status", R"({"indexIncarcare":"none","firmaId":1})");

    // The newer error decides the invoice's state, although the report itself counts as resolved
    // in the list below because 7001 was also confirmed in test mode. The two rules are separate:
    // dates matter for the invoice, not for the report.
    EXPECT_EQ(invoice_state(20), "eroare/nok");
    EXPECT_EQ(invoice_state(21), "incarcata/-");
    EXPECT_EQ(invoice_state(22), "depusa/ok");
    // A received invoice with the same request id says nothing about the company's own upload, so
    // the state is kept.
    EXPECT_EQ(invoice_state(23), "incarcata/-");
    EXPECT_EQ(invoice_state(24), "incarcata/-");
    // Reports whose upload was confirmed in their own mode are resolved, whatever their dates.
    EXPECT_EQ(q("SELECT group_concat(id_solicitare || ':' || mod_test || ':' || rezolvata, ' ') FROM "
                "(SELECT * FROM facturi_anaf WHERE tip LIKE '%ERORI%' ORDER BY id)"),
              "7001:1:1 7003:1:1 7002:0:1");
}

}  // namespace
}  // namespace quorvane
