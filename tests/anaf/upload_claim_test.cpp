// One upload of an invoice at a time, from any thread or process; an upload that may have reached the tax
// authority without its answer reaching us is remembered and the next one must be confirmed; the upload leaves
// only in the mode the user saw.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "anaf/anaf_commands_fixture.hpp"
#include "commands/anaf_commands.hpp"
#include "services/http/http.hpp"
#include "support/cli_process.hpp"

namespace quorvane {
namespace {

using Json = nlohmann::json;
using test::AnafCommands;
using test::CliProcess;
using test::FakeAnafApi;
using test::FakeHttpServer;
using test::ScopedEnv;

// The tests look at an invoice from two sides: claim_state reads the stored columns directly,
// while row asks get_invoice for what a user would be shown. A claim is a key with an expiry time,
// held while an upload is out. The mark is separate and outlives the claim when no answer came.
class UploadClaim : public AnafCommands {
protected:
    // The claim columns and the mark of one invoice: "cheie/expira/neconfirmata", "-" for NULL.
    std::string claim_state(std::int64_t id) {
        // A free, unmarked invoice reads "-/-/-" and one whose upload went unanswered
        // "-/-/marcata". The mark's own value is reduced to a fixed word, since only its presence
        // matters here.
        return q(
            "SELECT COALESCE(incarcare_cheie, '-') || '/' || COALESCE(incarcare_expira, '-') || '/' || "
            "CASE WHEN incarcare_neconfirmata IS NULL THEN '-' ELSE 'marcata' END FROM facturi WHERE id = " +
            std::to_string(id));
    }
    Json row(std::int64_t id) { return app.ok("get_invoice", args({{"id", id}}))["invoice"]; }
    // The extra arguments are taken by value, so adding the invoice id leaves the caller's object
    // as it was.
    std::string upload(std::int64_t id, Json extra = Json::object()) {
        extra["invoiceId"] = id;
        return args(extra);
    }
};

TEST_F(UploadClaim, ASecondUploadWhileTheFirstIsOutIsRefusedAndTheRowsSayItIsOut) {
    const auto id = invoice(1, 12);
    api.hold_uploads(true);
    std::pair<bool, std::string> first;
    // The call blocks in this thread while the fake holds its answer, which leaves the main thread
    // free to try the same invoice again.
    std::thread sender([&] { first = app.call("upload_xml", upload(id)); });
    // Without this wait the second upload could start first and take the claim itself.
    ASSERT_TRUE(api.wait_for_stalled(1));

    // The claim shows both in the single invoice and in the list.
    EXPECT_EQ(row(id)["incarcare_in_curs"], true);
    EXPECT_EQ(app.ok("list_invoices", args({{"firmaId", 1}}))[0]["incarcare_in_curs"], true);
    EXPECT_EQ(app.err("upload_xml", upload(id)), upload_in_flight_message("F", 12));
    // Confirming a resend overrides only the mark of an unanswered upload, never a claim that is
    // still live.
    EXPECT_EQ(app.err("upload_xml", upload(id, {{"confirmaRetrimitere", true}})), upload_in_flight_message("F", 12));
    // Another invoice of the company is not held up by it.
    api.hold_uploads(false);
    // Ending the hold affects new uploads only: the first one stays stalled until release_stalled,
    // so the claim on invoice 12 is still live while invoice 13 goes through.
    EXPECT_TRUE(app.ok("upload_xml", upload(invoice(1, 13)))["success"].get<bool>());

    api.release_stalled();
    // The result pair is written by the other thread and may be read only after this join.
    sender.join();
    ASSERT_TRUE(first.first) << first.second;
    // One upload of invoice 12 and one of invoice 13: the two refused attempts never reached the
    // service.
    EXPECT_EQ(api.uploads().size(), 2u);
    EXPECT_EQ(row(id)["incarcare_in_curs"], false);
    EXPECT_EQ(claim_state(id), "-/-/-");
    // The held upload arrived first, so it has the first index although invoice 13 was answered
    // before it.
    EXPECT_EQ(row(id)["index_incarcare"], "5001");
}

// However the exchange ends, the claim is given back; only an upload that left and got no answer marks the invoice.
TEST_F(UploadClaim, TheClaimIsGivenBackHoweverTheUploadEnds) {
    // In the cases below the two flags are always opposite: any answer, even a refusal, settles
    // the upload, and only silence leaves it in doubt.
    struct Case {
        const char* name;
        std::function<void(FakeAnafApi&)> setup;
        bool answered;  // the command answers (a success or a refusal), rather than failing
        bool marked;
    };
    // A 401 counts as an answer. The last two cases fail after the request has left, one by a
    // silent service and one by a closed connection, so the invoice may have been received.
    const Case cases[] = {
        {"accepted", [](FakeAnafApi&) {}, true, false},
        {"refused by the service", [](FakeAnafApi& a) { a.reject_uploads("Fisierul transmis nu este valid."); }, true,
         false},
        {"refused with 401", [](FakeAnafApi& a) { a.expect_token("alt-token"); }, true, false},
        {"answer held past the silence limit", [](FakeAnafApi& a) { a.hold_uploads(true); }, false, true},
        {"connection closed after the request",
         [](FakeAnafApi& a) { a.queue("POST", FakeAnafApi::path("test", "upload"), test::FakeReply::dropped()); },
         false, true},
    };
    // Makes the held upload fail by itself; nothing releases it until the command has returned.
    ScopedEnv silence(http::kSilenceLimitEnv, "300");
    int numar = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fake serves all the cases, so each setting is put back first. Otherwise the token
        // demanded in the 401 case, for example, would also refuse the uploads after it.
        api.reject_uploads("");
        api.expect_token("");
        api.hold_uploads(false);
        api.chaos(FakeAnafApi::Chaos::None);
        c.setup(api);
        // A new invoice for each case, because a mark left by one would make the next upload ask
        // for confirmation.
        const auto id = invoice(1, numar++);
        const auto [ok, answer] = app.call("upload_xml", upload(id));
        EXPECT_EQ(ok, c.answered) << answer;
        if (!c.answered) {
            EXPECT_NE(answer.find(std::string(kUnansweredUpload)), std::string::npos) << answer;
        }
        EXPECT_EQ(claim_state(id), c.marked ? "-/-/marcata" : "-/-/-");
        EXPECT_EQ(row(id)["incarcare_in_curs"], false);
        // Lets go of the request that the silent case left waiting, before the next case begins.
        api.release_stalled();
    }
}

TEST_F(UploadClaim, NothingLeavesWhenTheConnectionIsRefusedSoNothingIsMarked) {
    const auto id = invoice(1, 1);
    // Nothing listens on this port, so the connection fails before any part of the invoice is
    // sent. The command fails as in the unanswered cases, but there is no doubt about receipt and
    // so no mark.
    ScopedEnv unreachable("QUORVANE_ANAF_API_URL", "http://127.0.0.1:" + std::to_string(FakeHttpServer::unused_port()));
    EXPECT_FALSE(app.call("upload_xml", upload(id)).first);
    EXPECT_EQ(claim_state(id), "-/-/-");
    EXPECT_TRUE(row(id)["incarcare_neconfirmata"].is_null());
}

TEST_F(UploadClaim, AnUnansweredUploadIsSentAgainOnlyWhenConfirmedAndAConfirmedVerdictClearsTheMark) {
    ScopedEnv silence(http::kSilenceLimitEnv, "300");
    // An invoice sent once and answered, then sent again without an answer.
    const auto id = invoice(1, 1);
    // This answered upload stores index 5001, which gives the status checks below something to ask
    // about after the second upload brings no index.
    EXPECT_EQ(app.ok("upload_xml", upload(id))["index_incarcare"], "5001");
    api.hold_uploads(true);
    EXPECT_TRUE(app.err("upload_xml", upload(id)).starts_with(kUnansweredUpload));
    api.release_stalled();
    api.hold_uploads(false);
    EXPECT_TRUE(row(id)["incarcare_neconfirmata"].is_string());
    // The fake counted the second upload although its answer never arrived, which is exactly the
    // doubt that the mark records.
    ASSERT_EQ(api.uploads().size(), 2u);

    // A missing confirmation and an explicit false must be treated alike.
    for (const Json& unconfirmed : {Json::object(), Json{{"confirmaRetrimitere", false}}}) {
        EXPECT_EQ(app.err("upload_xml", upload(id, unconfirmed)), kMaybeReceived);
    }
    EXPECT_EQ(api.uploads().size(), 2u);

    // The status check of the stored upload: no verdict yet keeps the mark, acceptance clears it.
    EXPECT_EQ(app.ok("check_status", args({{"indexIncarcare", "5001"}, {"firmaId", 1}}))["execution_status"],
              "in prelucrare");
    // "In prelucrare" is not a verdict, so it cannot settle whether the invoice was received. The
    // next check brings "ok", and that clears the mark without another upload.
    EXPECT_TRUE(row(id)["incarcare_neconfirmata"].is_string());
    EXPECT_EQ(app.ok("check_status", args({{"indexIncarcare", "5001"}, {"firmaId", 1}}))["execution_status"], "ok");
    EXPECT_TRUE(row(id)["incarcare_neconfirmata"].is_null());

    // A confirmed upload goes, and its answer clears the mark.
    const auto other = invoice(1, 2);
    // This invoice has never had an answer, so it has no earlier index to check and only a
    // confirmed resend can clear its mark.
    api.hold_uploads(true);
    EXPECT_FALSE(app.call("upload_xml", upload(other)).first);
    api.release_stalled();
    api.hold_uploads(false);
    EXPECT_EQ(app.err("upload_xml", upload(other)), kMaybeReceived);
    const Json sent = app.ok("upload_xml", upload(other, {{"confirmaRetrimitere", true}}));
    EXPECT_TRUE(sent["success"].get<bool>());
    // Two uploads of the first invoice, then the unanswered and the confirmed one of this invoice.
    // The refusal between them sent nothing.
    EXPECT_EQ(api.uploads().size(), 4u);
    EXPECT_EQ(claim_state(other), "-/-/-");
}

TEST_F(UploadClaim, AClaimLeftByADeadProcessLapsesAndCountsAsAnUploadWithoutAnswer) {
    const auto live = invoice(1, 1);
    const auto dead = invoice(1, 2);
    // Writes the claim another process would hold. The expiry is in milliseconds since 1970:
    // 2440587.5 is the Julian day of that epoch and a day has 86400000 ms, so Julian day 2440588.5
    // gives 86400000. Adding 600000 puts the expiry ten minutes ahead.
    app.exec(
        "UPDATE facturi SET incarcare_cheie = 'alt-proces', incarcare_expira = "
        "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER) + 600000 WHERE id = " +
        std::to_string(live));
    // The same claim, but expired one second ago, as if its owner had died during the upload.
    app.exec(
        "UPDATE facturi SET incarcare_cheie = 'proces-mort', incarcare_expira = "
        "CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER) - 1000 WHERE id = " +
        std::to_string(dead));

    EXPECT_EQ(row(live)["incarcare_in_curs"], true);
    EXPECT_EQ(app.err("upload_xml", upload(live)), upload_in_flight_message("F", 1));
    EXPECT_EQ(row(dead)["incarcare_in_curs"], false);
    // The lapsed claim is already reported as an unconfirmed upload when the invoice is read,
    // before anyone tries to send it again.
    EXPECT_TRUE(row(dead)["incarcare_neconfirmata"].is_string());
    EXPECT_EQ(app.err("upload_xml", upload(dead)), kMaybeReceived);
    EXPECT_TRUE(api.uploads().empty());

    // A confirmed upload takes over the dead process's claim and, once answered, leaves neither
    // claim nor mark.
    EXPECT_TRUE(app.ok("upload_xml", upload(dead, {{"confirmaRetrimitere", true}}))["success"].get<bool>());
    EXPECT_EQ(claim_state(dead), "-/-/-");
    // A claim must outlast a slow upload: if it lapsed while the request was still out, a
    // confirmed second upload could be sent beside it.
    EXPECT_GE(upload_claim_lifetime(), std::chrono::minutes(15));
}

TEST_F(UploadClaim, TheUploadLeavesOnlyInTheModeTheUserSaw) {
    const auto test_invoice = invoice(1, 1);  // company 1 works in TEST
    const auto prod_invoice = invoice(2, 1);  // company 2 in PRODUCȚIE
    // The flag carries the mode the user saw, and the message is built from the mode the company
    // is really in: false was seen here, true is the fact. Uploads without the flag, as in the
    // tests above, are not held to a mode.
    EXPECT_EQ(app.err("upload_xml", upload(test_invoice, {{"modTest", false}})), mode_changed_message(true));
    EXPECT_EQ(app.err("upload_xml", upload(prod_invoice, {{"modTest", true}})), mode_changed_message(false));
    EXPECT_TRUE(api.uploads().empty());
    // A refusal over the mode leaves no claim or mark, so the matching upload below needs no
    // confirmation.
    EXPECT_EQ(claim_state(test_invoice), "-/-/-");

    EXPECT_TRUE(app.ok("upload_xml", upload(test_invoice, {{"modTest", true}}))["success"].get<bool>());
    EXPECT_TRUE(app.ok("upload_xml", upload(prod_invoice, {{"modTest", false}}))["success"].get<bool>());
    ASSERT_EQ(api.uploads().size(), 2u);
    EXPECT_EQ(api.uploads()[0].env, "test");
    EXPECT_EQ(api.uploads()[1].env, "prod");
}

// Two runners on one data folder: the second is refused while the first one's upload is out.
TEST(UploadClaimAcrossProcesses, ASecondProcessCannotSendTheInvoiceWhileTheFirstDoes) {
    test::TempDir dir;
    FakeAnafApi api;
    test::FakeAnafPublic pub;
    // Both processes get this same environment, and with it the same data and key folders, so the
    // claim can only be shared through what is stored there.
    const std::map<std::string, std::string> env{{"APPDATA", dir.path().string()},
                                                 {"QUORVANE_ANAF_API_URL", api.base_url()},
                                                 {"QUORVANE_ANAF_PUBLIC_URL", pub.base_url()},
                                                 {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}};
    CliProcess first(QUORVANE_CLI, env);
    // Takes the process as an argument and expects success, so the upload that must be refused is
    // sent with request directly.
    auto call = [&](CliProcess& cli, std::string_view cmd, const Json& args) {
        const Json answer = cli.request(cmd, args.dump());
        EXPECT_TRUE(answer.value("ok", false)) << cmd << ": " << answer.dump();
        return answer.value("value", Json());
    };
    const std::int64_t firma = call(first, "create_company",
                                    {{"data",
                                      {{"denumire", "Exemplu Soft SRL"},
                                       {"cui", "RO12345678"},
                                       {"cod_inregistrare", "J12/1234/2015"},
                                       {"adresa", "Str. Memorandumului 28"},
                                       {"localitate", "Cluj-Napoca"},
                                       {"judet", "Cluj"},
                                       {"iban", "RO49AAAA1B31007593840000"},
                                       {"banca", "Banca Transilvania"}}}})["id"];
    call(first, "save_token", {{"firmaId", firma}, {"accessToken", "A"}, {"refreshToken", "R"}, {"expiresIn", 3600}});
    const std::int64_t partner = call(first, "create_partner",
                                      {{"data",
                                        {{"firma_id", firma},
                                         {"denumire", "Client Alfa SRL"},
                                         {"cui", "RO87654321"},
                                         {"adresa", "Bd. Eroilor 10"},
                                         {"localitate", "Brașov"},
                                         {"judet", "BV"}}}})["id"];
    const std::int64_t id = call(
        first, "create_invoice",
        {{"data",
          {{"firma_id", firma},
           {"partener_id", partner},
           {"seria", "FCT"},
           {"numar", 12},
           {"data_emitere", "2025-03-10"},
           {"data_scadenta", "2025-04-09"},
           {"linii",
            Json::array(
                {{{"denumire", "Servicii IT"}, {"cantitate", 1}, {"pret_unitar", 100}, {"cota_tva", "21"}}})}}}})["id"];
    call(first, "generate_xml", {{"id", id}});

    api.hold_uploads(true);
    Json first_answer;
    // From here until the join the first process belongs to this thread, so the main thread asks
    // its questions through the second.
    std::thread sender([&] { first_answer = first.request("upload_xml", Json{{"invoiceId", id}}.dump()); });
    ASSERT_TRUE(api.wait_for_stalled(1));

    // Started only once the upload is out, which also shows that a starting process does not clear
    // a claim held by another.
    CliProcess second(QUORVANE_CLI, env);
    const Json refused = second.request("upload_xml", Json{{"invoiceId", id}, {"confirmaRetrimitere", true}}.dump());
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    EXPECT_EQ(refused, (Json{{"ok", false}, {"error", upload_in_flight_message("FCT", 12)}}));
    EXPECT_EQ(call(second, "get_invoice", {{"id", id}})["invoice"]["incarcare_in_curs"], true);

    api.release_stalled();
    sender.join();
    EXPECT_EQ(first_answer["value"]["success"], true) << first_answer.dump();
    // One upload in total: the second process was refused before it sent anything.
    EXPECT_EQ(api.uploads().size(), 1u);
    // The second process sees the claim given back, although it was the first one that released
    // it.
    EXPECT_EQ(call(second, "get_invoice", {{"id", id}})["invoice"]["incarcare_in_curs"], false);
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
}

}  // namespace
}  // namespace quorvane
