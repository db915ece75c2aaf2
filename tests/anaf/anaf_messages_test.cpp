// The tax authority's messages against the fakes over loopback: fetching the lists, downloading invoices and
// error reports, the store of messages and the dashboard counted from it.

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "anaf/anaf_commands_fixture.hpp"
#include "commands/anaf_commands.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::AnafCommands;
using test::FakeAnafApi;
using test::FakeReply;

// ---- message lists ----

TEST_F(AnafCommands, FetchStoresNewMessagesOnceAndReturnsTheStoredList) {
    // Only two of the five may end up in the answer: 9101 repeats upload index 8100 and gives way
    // to 9100, which came first; 9103 belongs to CIF 999; 9104 exists only in production.
    api.add_message("test", {"100", "FACTURA PRIMITA", "9100", "8100", "RO555", "Factura primita", "202401151030"});
    api.add_message("test", {"100", "FACTURA PRIMITA", "9101", "8100", "RO555", "Duplicat", "202401151031"});
    api.add_message("test", {"100", "ERORI FACTURA", "9102", "8101", "RO100", "Erori", "202401161030"});
    api.add_message("test", {"999", "FACTURA PRIMITA", "9103", "8102", "RO555", "Alta firma", "202401161030"});
    api.add_message("prod", {"100", "FACTURA PRIMITA", "9104", "8100", "RO555", "Productie", "202401171030"});

    const Json list = app.ok("fetch_messages", R"({"firmaId":1,"zile":60})");
    ASSERT_EQ(list.size(), 2u);
    // The list runs newest first, so the report of 16 January comes before the invoice of 15
    // January that was added ahead of it.
    EXPECT_EQ(list[0]["tip"], "ERORI FACTURA");
    EXPECT_EQ(list[1]["id_factura"], "9100");
    EXPECT_EQ(list[1]["cui_emitent"], "RO555");
    EXPECT_TRUE(list[1]["cui_beneficiar"].is_null());
    EXPECT_EQ(list[1]["rezolvata"], 0);
    // The number of fields in a row is fixed here, so a field added to or dropped from the
    // command's answer fails this check.
    ASSERT_EQ(list[1].size(), 21u);
    const auto sent = api.requests_to(FakeAnafApi::path("test", "listaMesajeFactura"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "zile=60&cif=100");

    // Again: nothing new is stored; in production the same index is another message.
    EXPECT_EQ(app.ok("fetch_messages", R"({"firmaId":1,"zile":-5})").size(), 2u);
    // The fake's log of requests keeps growing, so index 1 is the second fetch. The number of days
    // goes out as given, even a negative one.
    EXPECT_EQ(api.requests_to(FakeAnafApi::path("test", "listaMesajeFactura"))[1].query, "zile=-5&cif=100");
    // The company's mode decides both which service is asked and which stored rows are returned.
    // Message 9104 is stored although the test row of 9100 has the same upload index, so
    // duplicates are told apart within one mode.
    app.exec("UPDATE firme SET mod_test = 0 WHERE id = 1");
    const Json prod = app.ok("fetch_messages", R"({"firmaId":1,"zile":60})");
    ASSERT_EQ(prod.size(), 1u);
    EXPECT_EQ(prod[0]["detalii"], "Productie");
    // Two test rows from the first fetch and one production row; changing the mode deletes
    // nothing.
    EXPECT_EQ(q("SELECT COUNT(*) FROM facturi_anaf"), "3");
}

// Messages without an upload index are known by their download id; a list of thousands is stored once each (the
// lookup that tells them apart searches an index, see the index tests), and fetching it again adds none.
TEST_F(AnafCommands, AFetchOfThousandsOfMessagesWithoutUploadIndexStoresEachOnce) {
    constexpr int kMessages = 3000;
    // The minutes run from 10 to 59 and repeat, so 60 messages share each creation time. With the
    // upload index empty, the download id is the one field that differs in every message.
    for (int i = 0; i < kMessages; ++i)
        api.add_message("test", {"100", "FACTURA PRIMITA", std::to_string(20000 + i), "", "RO555", "Primita",
                                 "2024011510" + std::to_string(10 + i % 50)});
    EXPECT_EQ(app.ok("fetch_messages", R"({"firmaId":1,"zile":60})").size(), static_cast<std::size_t>(kMessages));
    EXPECT_EQ(app.ok("fetch_messages", R"({"firmaId":1,"zile":60})").size(), static_cast<std::size_t>(kMessages));
    // COUNT over a column skips NULL, so the final 0 shows that an empty upload index is stored as
    // NULL and not as an empty string.
    EXPECT_EQ(
        q("SELECT COUNT(DISTINCT id_factura) || '/' || COUNT(*) || '/' || COUNT(id_solicitare) FROM facturi_anaf"),
        "3000/3000/0");
}

// The service's own "no messages" answer is an empty list; an answer that carries no list at all (too many requests,
// a web page, an empty or unreadable body, a refusal in the service's words such as a CUI the token does not cover)
// once read as one too, and the screens said "0 facturi primite găsite". Such answers fail both fetches and store
// nothing.
TEST_F(AnafCommands, ListAnswersWithoutAListAreErrorsAndTheNoMessagesAnswerIsAnEmptyList) {
    // The fetches answer with the stored list, not with what the service sent. This row makes an
    // accepted "no messages" answer show as one row, and a refused answer must leave it alone.
    message(1, "FACTURA PRIMITA", "1", "202401010000", 1);
    // A submitted invoice whose state is read again after all the refusals: a failed fetch must
    // not move it.
    app.exec(
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, index_incarcare, status_depunere, "
        "execution_status, mod_test) VALUES (30, 1, 'F', 1, '2024-01-10', '5001', 'depusa', 'ok', 1)");
    const std::string paged = R"({"firmaId":1,"startDate":"1","endDate":"2","tip":"FACTURA PRIMITA"})";
    // The sentence is recognised with and without the diacritic in "există", and whatever interval
    // it names.
    for (const char* none : {"Nu exista mesaje in ultimele 60 zile", "Nu există mesaje in intervalul selectat"}) {
        const FakeReply reply = FakeReply::json(200, Json{{"eroare", none}, {"titlu", "Lista Mesaje"}}.dump());
        api.queue("GET", FakeAnafApi::path("test", "listaMesajeFactura"), reply);
        api.queue("GET", FakeAnafApi::path("test", "listaMesajePaginatieFactura"), reply);
        EXPECT_EQ(app.ok("fetch_messages", R"({"firmaId":1,"zile":60})").size(), 1u) << none;
        EXPECT_EQ(app.ok("fetch_messages_paginated", paged).size(), 1u) << none;
    }

    const std::string stored = "; nimic nu a fost salvat";
    FakeReply too_many = FakeReply::json(429, R"({"eroare":"Limita de apeluri depasita","titlu":"Too Many Requests"})");
    // This copy differs only in its Retry-After header, which turns "mai târziu" into "peste 45 de
    // secunde".
    FakeReply too_many_for_a_while = too_many;
    too_many_for_a_while.headers.push_back({"Retry-After", "45"});
    // Each reply is paired with the full sentence the user gets. A web page is quoted as plain
    // text, with tags dropped and runs of spaces reduced to one. A refusal in the "eroare" field
    // reads the same under status 200 and 400, while 429 has a sentence of its own.
    const std::vector<std::pair<FakeReply, std::string>> cases = {
        {too_many, "ANAF a refuzat cererea: prea multe cereri; încercați din nou mai târziu" + stored +
                       ". Răspuns ANAF: Limita de apeluri depasita"},
        {too_many_for_a_while, "ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 45 de secunde" +
                                   stored + ". Răspuns ANAF: Limita de apeluri depasita"},
        {FakeReply::text(200, "<!DOCTYPE html><html><body><h1>Request   Rejected</h1>ID 42</body></html>"),
         "ANAF a trimis o pagină web în locul răspunsului (200 OK)" + stored +
             ". Încercați din nou mai târziu. Pagina: Request Rejected ID 42"},
        {FakeReply::json(200, ""),
         "ANAF a trimis un răspuns gol (200 OK)" + stored + ". Încercați din nou mai târziu."},
        {FakeReply::json(200, R"({"eroare":"Nu aveti drept de inrcarcare/vizualizare pentru CIF=100","titlu":"x"})"),
         "ANAF a refuzat lista de mesaje: Nu aveti drept de inrcarcare/vizualizare pentru CIF=100" + stored + "."},
        {FakeReply::json(400, R"({"eroare":"CIF introdus= RO100 nu este un numar","titlu":"Lista Mesaje"})"),
         "ANAF a refuzat lista de mesaje: CIF introdus= RO100 nu este un numar" + stored + "."},
        {FakeReply::text(200, "maintenance"),
         "ANAF a trimis un răspuns care nu este o listă de mesaje (200 OK)" + stored + ". Răspuns ANAF: maintenance"},
    };
    // The fake has a real message ready during the whole loop. A fetch that stored anything after
    // a refusal would add a row to the count below.
    api.add_message("test", {"100", "FACTURA PRIMITA", "9100", "8100", "RO555", "Factura primita", "202401151030"});
    for (const auto& [reply, error] : cases) {
        // A queued reply takes the place of the fake's own list, so one is queued ahead of each
        // command.
        api.queue("GET", FakeAnafApi::path("test", "listaMesajeFactura"), reply);
        EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":1,"zile":60})"), error);
        api.queue("GET", FakeAnafApi::path("test", "listaMesajePaginatieFactura"), reply);
        EXPECT_EQ(app.err("fetch_messages_paginated", paged), error);
    }
    // A refusal on a later page refuses the whole list, as a failed page does.
    std::string full = R"({"mesaje":[)";
    // A page of 100 entries counts as full, which is what makes the program ask for the second
    // page.
    for (int i = 0; i < 100; ++i)
        full += (i ? "," : "") + std::string(R"({"id_solicitare":"7)") + std::to_string(i) + "\"}";
    api.queue("GET", FakeAnafApi::path("test", "listaMesajePaginatieFactura"), FakeReply::json(200, full + "]}"));
    api.queue("GET", FakeAnafApi::path("test", "listaMesajePaginatieFactura"), too_many);
    // This relies on the plain 429 being the first entry of the cases; a case put before it would
    // change the expected sentence.
    EXPECT_EQ(app.err("fetch_messages_paginated", paged), cases[0].second);
    // Still the one row from the start: the 100 entries of the good first page were dropped
    // together with the refused second one.
    EXPECT_EQ(q("SELECT COUNT(*) FROM facturi_anaf"), "1");
    EXPECT_EQ(invoice_state(30), "depusa/ok");

    // The service's lists are read again once it answers with one.
    EXPECT_EQ(app.ok("fetch_messages", R"({"firmaId":1,"zile":60})").size(), 2u);

    // A company that does not exist is a database error here, whereas reading its saved messages
    // gives an empty list.
    EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":77,"zile":60})"), "Database error: Query returned no rows");
    app.exec("DELETE FROM auth_tokens WHERE firma_id = 1");
    EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":1,"zile":60})"), "Auth error: No auth token found");
}

// A refused token or a failed service is no empty list: the fetches and downloads fail and store nothing, so the
// screens never report "0 facturi" to a user whose authorization has lapsed.
TEST_F(AnafCommands, ARefusedExchangeFailsTheFetchesAndDownloads) {
    const std::string renew =
        "Auth error: ANAF a refuzat tokenul de acces (401 Unauthorized). Autorizarea trebuie "
        "reînnoită: deschideți ecranul Autorizare și autorizați din nou firma.";
    // The archives are in place for both messages, so the downloads below can fail only because of
    // the token or the service's status.
    api.add_received("test", "100", "9100", "8100", "RO999", "202401151030",
                     test::received_invoice_xml("A1", "RO999", "RO100", "10.00"));
    api.add_message("test", {"100", "ERORI FACTURA", "9101", "8101", "RO100", "Erori", "202401161030"},
                    test::response_zip("9101", "<header/>"));
    // The rows are written straight to the store, because the downloads need a stored id and the
    // fetches in this test must fail.
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    message(1, "ERORI FACTURA", "8101", "202401161030", 1, "9101");
    const std::string received = q("SELECT id FROM facturi_anaf WHERE id_solicitare = '8100'");
    const std::string report = q("SELECT id FROM facturi_anaf WHERE id_solicitare = '8101'");
    const std::string paged = R"({"firmaId":1,"startDate":"1","endDate":"2","tip":"FACTURA PRIMITA"})";

    // The fake now wants a token other than the stored one and answers 401. All four commands must
    // turn that into the same request to authorize again.
    api.expect_token("another-token");
    EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":1,"zile":60})"), renew);
    EXPECT_EQ(app.err("fetch_messages_paginated", paged), renew);
    EXPECT_EQ(app.err("download_invoice", R"({"id":)" + received + "}"), renew);
    EXPECT_EQ(app.err("download_error", R"({"id":)" + report + "}"), renew);

    api.expect_token("");
    const std::string failed =
        "HTTP error: Serviciul ANAF a răspuns cu o eroare (502 Bad Gateway). Încercați din nou mai târziu.";
    // With status 502 the HTML body is not quoted; the status alone makes the sentence. A web page
    // under status 200 is instead reported with its text, as in the test of list answers.
    for (const char* service : {"listaMesajeFactura", "listaMesajePaginatieFactura", "descarcare"})
        api.on("GET", FakeAnafApi::path("test", service), FakeReply::text(502, "<html>Bad Gateway</html>"));
    EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":1,"zile":60})"), failed);
    EXPECT_EQ(app.err("fetch_messages_paginated", paged), failed);
    EXPECT_EQ(app.err("download_invoice", R"({"id":)" + received + "}"), failed);

    // COUNT over a column leaves out NULL, so "2/0/0" means both rows are still there and neither
    // got a file path or a report text.
    EXPECT_EQ(q("SELECT COUNT(*) || '/' || COUNT(xml_path) || '/' || COUNT(mesaj_eroare) FROM facturi_anaf"), "2/0/0");
    for (const char* folder : {"downloads", "errors"}) {
        const fs::path path = world.data.path() / "quorvane" / folder;
        // A folder may have been created before the exchange failed, so an empty one passes as
        // well as a missing one.
        EXPECT_TRUE(!fs::exists(path) || fs::is_empty(path)) << folder;
    }
}

// The list has no total to go by: a page of 100 messages means there may be another, and a shorter
// one ends the fetch. So 103 messages take two requests, 99 take one, and exactly 100 take a
// second request that finds nothing more.
TEST_F(AnafCommands, PagesAreFetchedWhileTheyAreFull) {
    const std::tuple<int, std::size_t> cases[] = {{103, 2}, {99, 1}, {100, 2}, {0, 1}};
    for (const auto& [count, requests] : cases) {
        // Each case has its own fake, so its log holds that case's requests alone. The application
        // is already running when the variable changes, so this works only while the address is
        // read at the time of the exchange. The variable is restored before the fake it names is
        // destroyed.
        test::FakeAnafApi fresh;
        test::ScopedEnv url("QUORVANE_ANAF_API_URL", fresh.base_url());
        // The command returns the stored list, so rows left from the previous case would add to
        // this one's count.
        app.exec("DELETE FROM facturi_anaf");
        for (int i = 0; i < count; ++i)
            fresh.add_message("test", {"100", "FACTURA PRIMITA", std::to_string(20000 + i), std::to_string(30000 + i),
                                       "RO555", "", "2024011510" + std::to_string(10 + i % 50)});
        // A message of another type, which the type filter must keep out of the result.
        fresh.add_message("test", {"100", "ERORI FACTURA", "1", "2", "RO100", "", "202401151000"});
        const Json list =
            app.ok("fetch_messages_paginated",
                   R"({"firmaId":1,"startDate":"1704060000000","endDate":"1706738400000","tip":"FACTURA PRIMITA"})");
        EXPECT_EQ(list.size(), static_cast<std::size_t>(count)) << count;
        const auto sent = fresh.requests_to(FakeAnafApi::path("test", "listaMesajePaginatieFactura"));
        ASSERT_EQ(sent.size(), requests) << count;
        // Pages are numbered from 1, and the space in the type is sent as %20, not as a plus sign.
        for (std::size_t i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i].query, "startTime=1704060000000&endTime=1706738400000&cif=100&pagina=" +
                                         std::to_string(i + 1) + "&tipFiltru=FACTURA%20PRIMITA");
    }
}

// Pages are written to the store only once the last of them has arrived. Saving each page as it
// came would leave a partial list behind when the connection drops on the second.
TEST_F(AnafCommands, AFailedPageStoresNothingOfTheEarlierOnes) {
    for (int i = 0; i < 100; ++i)
        api.add_message("test",
                        {"100", "FACTURA PRIMITA", std::to_string(i), std::to_string(i), "RO5", "", "202401151000"});
    // The first reply is built by hand with exactly 100 entries, each with just an upload index,
    // so that it counts as full and the dropped connection meets the request for page two.
    api.queue("GET", FakeAnafApi::path("test", "listaMesajePaginatieFactura"),
              FakeReply::json(
                  200, R"({"mesaje":[)" + [] {
                      std::string items;
                      for (int i = 0; i < 100; ++i)
                          items += (i ? "," : "") + std::string(R"({"id_solicitare":")") + std::to_string(i) + "\"}";
                      return items;
                  }() + "]}"));
    api.queue("GET", FakeAnafApi::path("test", "listaMesajePaginatieFactura"), FakeReply::dropped());
    EXPECT_TRUE(app.err("fetch_messages_paginated", R"({"firmaId":1,"startDate":"1","endDate":"2","tip":"P"})")
                    .starts_with("HTTP error: "));
    EXPECT_EQ(q("SELECT COUNT(*) FROM facturi_anaf"), "0");
}

// ---- downloads ----

TEST_F(AnafCommands, DownloadInvoiceStoresFilesMakesThePdfAndCopiesTheSummary) {
    std::string xml = test::received_invoice_xml("FX-77", "RO555", "RO100", "1190.50");
    // The text replaced, quotes included, is 16 characters long. If the fixture's XML no longer
    // held it, find would return npos and replace would throw, ending the test here.
    xml.replace(xml.find(R"(currencyID="RON")"), 16, R"(currencyID="EUR")");
    api.add_received("test", "100", "9100", "8100", "RO999", "202401151030", xml);
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    const std::string id = q("SELECT id FROM facturi_anaf");

    const Json r = app.ok("download_invoice", R"({"id":)" + id + "}");
    const fs::path folder = world.data.path() / "quorvane" / "downloads";
    // The whole answer is compared, so an extra or missing key fails too. The files carry the
    // download id 9100, not the upload index 8100.
    EXPECT_EQ(r, Json({{"success", true},
                       {"pdf_path", (folder / "9100.pdf").string()},
                       {"xml_path", (folder / "9100.xml").string()},
                       {"message", "Downloaded successfully"}}));
    EXPECT_EQ(test::read_text(folder / "9100.xml"), xml);
    // This PDF is not from the archive: it is what the public conversion service returned, which
    // is why the refused conversion further down yields none.
    EXPECT_EQ(test::read_text(folder / "9100.pdf"), test::FakeAnafPublic::sample_pdf());
    EXPECT_TRUE(fs::exists(folder / "9100.zip"));
    EXPECT_FALSE(fs::exists(folder / "semnatura_9100.xml"));
    // Joining with || gives NULL as soon as one column is NULL, so this single comparison proves
    // every column was filled. The amount is kept as a number, so "1190.50" comes back as 1190.5.
    EXPECT_EQ(
        q("SELECT numar_factura || '|' || data_factura || '|' || emitent || '|' || beneficiar || '|' || valoare || "
          "'|' || cui_emitent || '|' || cui_beneficiar FROM facturi_anaf"),
        "FX-77|2024-01-15|Furnizor Exemplu SRL|Firma Unu SRL|1190.5|RO555|RO100");
    // The list carries each row's own currency beside its amount.
    const Json saved = app.ok("get_saved_messages", R"({"firmaId":1})");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0]["valoare"].get<double>(), 1190.5);
    EXPECT_EQ(saved[0]["moneda"], "EUR");
    const auto sent = api.requests_to(FakeAnafApi::path("test", "descarcare"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].query, "id=9100");
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-1");

    // A refused conversion still downloads; the earlier PDF path stays.
    world.pub.answer_nok("nu");
    EXPECT_TRUE(app.ok("download_invoice", R"({"id":)" + id + "}")["pdf_path"].is_null());
    // The null in the answer speaks of that download alone. The update must leave the stored path
    // as it is, or a failed conversion would lose a PDF that still exists.
    EXPECT_EQ(q("SELECT pdf_path FROM facturi_anaf"), (folder / "9100.pdf").string());
}

// A refusal in the service's own words is a normal answer that carries those words in its message.
// An answer without any, such as a web page or an empty body, fails the command. Both kinds leave
// the row without paths.
TEST_F(AnafCommands, DownloadRefusalsAndErrors) {
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    const std::string id = q("SELECT id FROM facturi_anaf");
    const std::string by_id = R"({"id":)" + id + "}";

    EXPECT_EQ(
        app.ok("download_invoice", by_id)["message"],
        R"(ANAF nu a returnat ZIP (application/json): {"eroare":"Pentru id=9100 nu exista inregistrata nici o factura","titlu":"Descarcare mesaj"})");
    // A long refusal is cut: of the 300 characters sent, 200 are quoted.
    api.queue("GET", FakeAnafApi::path("test", "descarcare"), FakeReply::json(404, std::string(300, 'x')));
    EXPECT_EQ(app.ok("download_invoice", by_id)["message"],
              "ANAF a refuzat descărcarea (404 Not Found): " + std::string(200, 'x'));

    // Answers with nothing of the service's in them are errors of the exchange, for both downloads.
    message(1, "ERORI FACTURA", "8101", "202401161030", 1, "9101");
    const std::string report = q("SELECT id FROM facturi_anaf WHERE id_solicitare = '8101'");
    // A wait of 600 seconds is told as 10 minutes; the 45 seconds of the list test stay in
    // seconds.
    FakeReply too_many = FakeReply::json(429, R"({"eroare":"Limita de apeluri depasita"})");
    too_many.headers.push_back({"Retry-After", "600"});
    // The copy still carries Retry-After 600, but its body breaks off. Nothing from such an answer
    // is used, so the sentence names neither the 10 minutes nor the service's words.
    FakeReply too_many_cut = too_many;
    too_many_cut.truncate = true;
    const std::string stored = "; nimic nu a fost salvat";
    const std::vector<std::pair<FakeReply, std::string>> cases = {
        {too_many, "ANAF a refuzat cererea: prea multe cereri; încercați din nou peste 10 minute" + stored +
                       ". Răspuns ANAF: Limita de apeluri depasita"},
        {too_many_cut, "ANAF a refuzat cererea: prea multe cereri; încercați din nou mai târziu" + stored + "."},
        {FakeReply::text(200, "<html><head><title>Request Rejected</title></head></html>", "text/html"),
         "ANAF a trimis o pagină web în locul răspunsului (200 OK)" + stored +
             ". Încercați din nou mai târziu. Pagina: Request Rejected"},
        {FakeReply::text(200, "", "application/zip"),
         "ANAF a trimis un răspuns gol (200 OK)" + stored + ". Încercați din nou mai târziu."},
    };
    for (const auto& [reply, error] : cases) {
        api.queue("GET", FakeAnafApi::path("test", "descarcare"), reply);
        EXPECT_EQ(app.err("download_invoice", by_id), error);
        api.queue("GET", FakeAnafApi::path("test", "descarcare"), reply);
        EXPECT_EQ(app.err("download_error", R"({"id":)" + report + "}"), error);
    }
    // Each row gives three dashes, one for each column that is still NULL, and group_concat joins
    // the two rows with a comma.
    EXPECT_EQ(q("SELECT group_concat(COALESCE(xml_path, '-') || COALESCE(pdf_path, '-') || "
                "COALESCE(mesaj_eroare, '-'), ',') FROM facturi_anaf"),
              "---,---");
    for (const char* name : {"downloads", "errors"}) {
        const fs::path folder = world.data.path() / "quorvane" / name;
        EXPECT_TRUE(!fs::exists(folder) || fs::is_empty(folder)) << name;
    }
    // From here on a single row is left, so the updates below need no WHERE.
    app.exec("DELETE FROM facturi_anaf WHERE id = " + report);

    EXPECT_EQ(app.err("download_invoice", R"({"id":9999})"), "Database error: Query returned no rows");
    // The download id becomes part of file names such as 9100.zip, so one with path characters is
    // refused instead of being used.
    app.exec("UPDATE facturi_anaf SET id_factura = '../../evil'");
    EXPECT_EQ(app.err("download_invoice", by_id), "Invalid download ID");
    app.exec("UPDATE facturi_anaf SET id_factura = '', id_solicitare = NULL");
    EXPECT_EQ(app.err("download_invoice", by_id), "No download ID available for this invoice");
    EXPECT_EQ(app.err("download_error", by_id), "No download ID available");
    // The row gets an upload index again, so that the missing token, and not a missing id, is what
    // ends the download.
    app.exec("UPDATE facturi_anaf SET id_solicitare = '5001'; DELETE FROM auth_tokens WHERE firma_id = 1");
    EXPECT_EQ(app.err("download_invoice", by_id), "Auth error: No auth token found");
}

// The download waits on its own thread while this one runs other commands. If it kept a lock on
// the database or the dispatcher during the exchange, the dashboard call would hang until the
// answer came.
TEST_F(AnafCommands, AStalledDownloadHoldsNoLock) {
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    const std::string id = q("SELECT id FROM facturi_anaf");
    api.chaos(FakeAnafApi::Chaos::Stall);
    // The launch policy matters: a deferred call would not start before get(), and no stalled
    // request would ever reach the fake. The lambda borrows the id, which outlives it because the
    // future waits for its thread when destroyed.
    auto pending = std::async(std::launch::async, [&] { return app.call("download_invoice", R"({"id":)" + id + "}"); });
    // Without this wait the commands below could finish before the download had sent its request,
    // and the test would prove nothing.
    ASSERT_TRUE(api.wait_for_stalled(1));
    EXPECT_EQ(app.ok("get_dashboard_stats", R"({"firmaId":1})")["total_primite"], 1);
    EXPECT_EQ(app.ok("get_saved_messages", R"({"firmaId":1})").size(), 1u);
    // Stalling is turned off before the held request is let go, so nothing that arrives afterwards
    // is held as well.
    api.chaos(FakeAnafApi::Chaos::None);
    api.release_stalled();
    // The held answer is an empty one, which is no archive: the download ends with that error.
    const auto [ok, answer] = pending.get();
    EXPECT_FALSE(ok);
    EXPECT_NE(answer.find("ANAF a trimis un răspuns gol"), std::string::npos) << answer;
}

// An error report goes to the errors folder, and its XML is also kept word for word in the row. No
// PDF is made from it, so the conversion service must see no request.
TEST_F(AnafCommands, DownloadErrorStoresTheReportText) {
    const std::string report = R"(<header><Error errorMessage="E: [BR-RO-030] moneda"/></header>)";
    api.set_archive("test", "9200", test::response_zip("9200", report));
    message(1, "ERORI FACTURA", "5001", "202401151030", 1, "9200");
    const std::string id = q("SELECT id FROM facturi_anaf");
    const Json r = app.ok("download_error", R"({"id":)" + id + "}");
    const fs::path folder = world.data.path() / "quorvane" / "errors";
    EXPECT_EQ(r["xml_path"], (folder / "9200.xml").string());
    EXPECT_TRUE(r["pdf_path"].is_null());
    EXPECT_EQ(q("SELECT mesaj_eroare FROM facturi_anaf"), report);
    EXPECT_EQ(q("SELECT xml_path FROM facturi_anaf"), (folder / "9200.xml").string());
    EXPECT_EQ(world.pub.count(test::FakeAnafPublic::kTransformPath), 0u);

    // The byte E2 opens a three-byte UTF-8 character, but a "<" follows, so the report is not
    // valid text. The row then gets an empty string, which also replaces the report stored before.
    api.set_archive("test", "9200", test::response_zip("9200", "<r>\xE2</r>"));
    app.ok("download_error", R"({"id":)" + id + "}");
    EXPECT_EQ(q("SELECT mesaj_eroare FROM facturi_anaf"), "");
}

TEST_F(AnafCommands, AHostileArchiveWritesNothingOutsideItsFolder) {
    // The mode 0120777 marks the entry as a symbolic link, with its content as the target.
    // Extracted as a link, it would lead out of the folder.
    test::ZipEntry link{"link.xml", "/etc/passwd", {}, 0120777u, false};
    // Four entries try to leave the folder, by parent steps, an absolute path, a drive letter and
    // a link. The fifth is ordinary and must still be extracted, since bad entries are skipped
    // without failing the archive.
    api.set_archive("test", "9300",
                    test::build_zip({{"../../escaped.xml", "<x/>", {}, {}, false},
                                     {"/tmp/absolute.xml", "<x/>", {}, {}, false},
                                     {"C:\\drive.xml", "<x/>", {}, {}, false},
                                     link,
                                     {"ok.xml", "<Invoice/>", {}, {}, false}}));
    message(1, "FACTURA PRIMITA", "8300", "202401151030", 1, "9300");
    const Json r = app.ok("download_invoice", R"({"id":)" + q("SELECT id FROM facturi_anaf") + "}");
    const fs::path folder = world.data.path() / "quorvane" / "downloads";
    // The name ok.xml matches neither the download id nor the upload index, so the file goes into
    // a subfolder named after the message, where it cannot replace another message's file.
    EXPECT_EQ(r["xml_path"], (folder / "9300" / "ok.xml").string());
    std::set<std::string> files;
    // The whole program folder is walked, so a stray file shows up wherever it landed. The
    // database and the files SQLite keeps beside it share one prefix and are taken out before
    // comparing.
    for (const auto& e : fs::recursive_directory_iterator(world.data.path() / "quorvane"))
        if (!e.is_directory()) files.insert(fs::relative(e.path(), world.data.path()).generic_string());
    std::erase_if(files, [](const std::string& f) { return f.starts_with("quorvane/quorvane.db"); });
    EXPECT_EQ(files, (std::set<std::string>{"quorvane/downloads/9300.zip", "quorvane/downloads/9300/ok.xml",
                                            "quorvane/downloads/9300.pdf"}));
    // Two steps up from downloads is the data folder, outside the tree walked above, so it needs
    // its own check. Two steps up from downloads/9300 would still be inside that tree.
    EXPECT_FALSE(fs::exists(world.data.path() / "escaped.xml"));
}

// ---- the store ----

TEST_F(AnafCommands, SavedMessagesAreCompletedFromTheirFiles) {
    // Reading the list fills in a row from its XML file, and what the invoice says wins: RO000
    // becomes RO777.
    const fs::path file = world.data.path() / "r.xml";
    std::ofstream(file) << test::received_invoice_xml("R-1", "RO777", "RO100", "250");
    message(1, "FACTURA PRIMITA", "1", "202401151030", 1);
    message(1, "FACTURA PRIMITA", "2", "202401161030", 1);
    message(1, "FACTURA PRIMITA", "3", "202401171030", 0);
    app.exec("UPDATE facturi_anaf SET cui_emitent = 'RO000', xml_path = '" + file.string() +
             "' WHERE id_solicitare IN ('1', '3')");
    // A file that has gone missing must not break the list; its message is still returned, with
    // the issuer left null.
    app.exec("UPDATE facturi_anaf SET xml_path = '/nonexistent/file.xml' WHERE id_solicitare = '2'");
    const Json list = app.ok("get_saved_messages", R"({"firmaId":1})");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["id_solicitare"], "2");
    EXPECT_TRUE(list[0]["emitent"].is_null());
    EXPECT_EQ(list[1]["numar_factura"], "R-1");
    EXPECT_EQ(list[1]["cui_emitent"], "RO777");
    EXPECT_EQ(list[1]["valoare"], 250.0);
    // Message 3 points at the same readable file but belongs to production, so a list read in test
    // mode leaves its row untouched.
    EXPECT_EQ(q("SELECT COALESCE(emitent, '-') FROM facturi_anaf WHERE id_solicitare = '3'"), "-");
    EXPECT_TRUE(app.ok("get_saved_messages", R"({"firmaId":404})").empty());
}

TEST_F(AnafCommands, InvoiceMessagesFollowTheCurrentModeAndDeleteAnswersABoolean) {
    // Both modes hold a message for upload index 5001; only the one of the company's current mode
    // may be returned.
    message(1, "FACTURA TRIMISA", "5001", "202401151030", 1);
    message(1, "ERORI FACTURA", "5001", "202401141030", 0);
    const Json test_mode = app.ok("get_invoice_messages", R"({"indexIncarcare":"5001","firmaId":1})");
    ASSERT_EQ(test_mode.size(), 1u);
    EXPECT_EQ(test_mode[0]["tip"], "FACTURA TRIMISA");
    EXPECT_TRUE(app.ok("get_invoice_messages", R"({"indexIncarcare":"9","firmaId":1})").empty());

    const std::string id = std::to_string(test_mode[0]["id"].get<std::int64_t>());
    EXPECT_EQ(app.ok("delete_anaf_message", R"({"id":)" + id + "}"), Json(true));
    // Deleting an id that is already gone answers false and is not an error.
    EXPECT_EQ(app.ok("delete_anaf_message", R"({"id":)" + id + "}"), Json(false));
    // The production row with this index still exists, but it does not take the deleted one's
    // place.
    EXPECT_TRUE(app.ok("get_invoice_messages", R"({"indexIncarcare":"5001","firmaId":1})").empty());
}

TEST_F(AnafCommands, DashboardCountsTheCurrentMode) {
    // An unknown company gets zeros and no token instead of an error, so the answer has the same
    // fields for every company.
    EXPECT_EQ(
        app.ok("get_dashboard_stats", R"({"firmaId":404})"),
        Json::parse(R"({"total_primite":0,"nedescarcate":0,"cu_pdf":0,"total_depuse":0,"total_erori":0,)"
                    R"("facturi_emise":0,"recente":0,"valoare_primite":0.0,"has_token":false,"valori_primite":[]})"));
    // The ages 6 and 8 lie on either side of the limit for recent messages, so only the first
    // counts in "recente". Message 3 is recent too, but counts only in production.
    message(1, "FACTURA PRIMITA", "1", FakeAnafApi::creation_time(6), 1);
    message(1, "FACTURA PRIMITA", "2", FakeAnafApi::creation_time(8), 1);
    message(1, "FACTURA PRIMITA", "3", FakeAnafApi::creation_time(1), 0);
    message(1, "FACTURA TRIMISA", "4", "202401011000", 1);
    // The type is matched whatever its case, so this one is an error. Message 6 is marked resolved
    // below, which leaves total_erori at 1.
    message(1, "Erori Factura", "5", "202401011000", 1);
    message(1, "ERORI FACTURA", "6", "202401011000", 1);
    // An empty xml_path counts as not downloaded, just like NULL. Message 1 has no currency set
    // here and is counted as RON.
    app.exec(
        "UPDATE facturi_anaf SET valoare = 100, xml_path = '/x.xml', pdf_path = '/x.pdf' WHERE id_solicitare = '1';"
        "UPDATE facturi_anaf SET xml_path = '', valoare = 50, moneda = 'EUR' WHERE id_solicitare = '2';"
        "UPDATE facturi_anaf SET rezolvata = 1 WHERE id_solicitare = '6';"
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere, mod_test, anulata) VALUES "
        "(1, 'F', 1, '2024-01-01', 0, 1), (1, 'F', 2, '2024-01-01', 1, 0)");
    // The field valoare_primite adds amounts across currencies, 100 + 50 = 150, while
    // valori_primite keeps one sum per currency. The sent message and the errors have no file
    // either, yet nedescarcate is 1, since it looks at received invoices alone.
    EXPECT_EQ(app.ok("get_dashboard_stats", R"({"firmaId":1})"),
              Json::parse(R"({"total_primite":2,"nedescarcate":1,"cu_pdf":1,"total_depuse":1,"total_erori":1,)"
                          R"("facturi_emise":2,"recente":1,"valoare_primite":150.0,"has_token":true,)"
                          R"("valori_primite":[{"moneda":"EUR","valoare":50.0},{"moneda":"RON","valoare":100.0}]})"));
    app.exec("UPDATE firme SET mod_test = 0 WHERE id = 1");
    const Json prod = app.ok("get_dashboard_stats", R"({"firmaId":1})");
    EXPECT_EQ(prod["total_primite"], 1);
    EXPECT_EQ(prod["recente"], 1);
    // Issued invoices are counted across both modes, cancelled ones included, so this stays 2 when
    // the mode changes.
    EXPECT_EQ(prod["facturi_emise"], 2);
}

}  // namespace
}  // namespace quorvane
