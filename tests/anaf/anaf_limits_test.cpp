// The tax authority slow, silent or hostile, against the fakes over loopback: every exchange ends, downloads are
// bounded and write only their own message's files, and the stored messages' lists stay small.

#include <gtest/gtest.h>

#include <set>

#include "anaf/anaf_commands_fixture.hpp"
#include "commands/anaf_store.hpp"
#include "services/anaf/anaf_client.hpp"
#include "services/anaf/vat_registry.hpp"
#include "services/files/staged_file.hpp"
#include "services/files/zip_extract.hpp"
#include "services/http/http.hpp"
#include "support/cli_process.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using test::AnafCommands;
using test::FakeAnafApi;
using test::FakeAnafPublic;
using test::FakeReply;
using test::ScopedEnv;

constexpr std::string_view kSilentAnaf =
    "Serviciul ANAF nu răspunde: nu a trimis nimic timp de 0,4 secunde. Încercați din nou mai târziu.";

class AnafLimits : public AnafCommands {
protected:
    ScopedEnv silence{http::kSilenceLimitEnv, "400"};
    fs::path downloads = world.data.path() / "quorvane" / "downloads";

    std::string message_id(const std::string& id_solicitare) {
        return q("SELECT id FROM facturi_anaf WHERE id_solicitare = '" + id_solicitare + "'");
    }
    // The files of a folder (not descending), by name.
    static std::set<std::string> files_in(const fs::path& folder) {
        std::set<std::string> out;
        if (!fs::exists(folder)) return out;
        for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
        return out;
    }
};

// A server that accepts and never answers, and one that sends its headers and then nothing: lookup, message list,
// download and validation each end with the sentence naming the service, and the download leaves no file.
TEST_F(AnafLimits, EveryExchangeWithASilentServiceEnds) {
    const fs::path xml = world.data.path() / "v.xml";
    std::ofstream(xml, std::ios::binary) << "<Invoice/>";
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    struct Call {
        const char* command;
        std::string args;
        test::FakeHttpServer* server;
        std::string method, path;
    };
    const Call calls[] = {
        {"lookup_cui", R"({"cui":"RO12345678"})", &world.pub, "POST", std::string(vat_registry::kRegistryPath)},
        {"fetch_messages", R"({"firmaId":1,"zile":30})", &api, "GET", FakeAnafApi::path("test", "listaMesajeFactura")},
        {"download_invoice", R"({"id":)" + message_id("8100") + "}", &api, "GET",
         FakeAnafApi::path("test", "descarcare")},
        {"validate_xml", args({{"xmlPath", xml.string()}, {"firmaId", 1}}), &world.pub, "POST",
         std::string(FakeAnafPublic::kValidationPath)},
    };
    FakeReply headers_only = FakeReply::json(200, std::string(5000, 'x'));
    headers_only.stall_body = true;
    for (const auto& call : calls) {
        for (const FakeReply& silent : {FakeReply::stalled(), headers_only}) {
            call.server->queue(call.method, call.path, silent);
            EXPECT_EQ(app.err(call.command, call.args), kSilentAnaf)
                << call.command << (silent.stall ? " (no answer)" : " (headers only)");
        }
    }
    EXPECT_EQ(files_in(downloads), std::set<std::string>{});
    EXPECT_EQ(q("SELECT COUNT(*) FROM facturi_anaf"), "1");
}

// A service that keeps a byte coming now and then, each well within the silence limit, once kept a download or a
// list waiting for hours. The whole exchange is bounded; the download's hidden partial file goes with it.
TEST_F(AnafLimits, AnAnswerThatTricklesEndsAfterTheTotalLimit) {
    ScopedEnv total(http::kTotalLimitEnv, "1500");
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    FakeReply trickle = FakeReply::text(200, "PK\x03\x04" + std::string(400, 'z'), "application/zip");
    trickle.pieces = 100;
    trickle.piece_gap = std::chrono::milliseconds(100);
    FakeReply list = FakeReply::json(200, R"({"mesaje":[],"titlu":")" + std::string(400, ' ') + R"("})");
    list.pieces = 100;
    list.piece_gap = std::chrono::milliseconds(100);
    const std::string ended =
        "Serviciul ANAF nu răspunde: răspunsul nu s-a încheiat în 1,5 secunde. Încercați din nou mai târziu.";
    api.queue("GET", FakeAnafApi::path("test", "descarcare"), trickle);
    EXPECT_EQ(app.err("download_invoice", R"({"id":)" + message_id("8100") + "}"), ended);
    api.queue("GET", FakeAnafApi::path("test", "listaMesajeFactura"), list);
    EXPECT_EQ(app.err("fetch_messages", R"({"firmaId":1,"zile":30})"), ended);
    EXPECT_EQ(files_in(downloads), std::set<std::string>{});
    EXPECT_EQ(q("SELECT COUNT(*) || COALESCE(MAX(xml_path), '-') FROM facturi_anaf"), "1-");
}

// A download cut off by the end of the process (the window closed, a crash) once left its hidden partial file for
// good. The process removes its own as it ends; what a crash left, the next start removes, once no running
// exchange can still own it. Only the names the program gives its partial files are touched.
TEST_F(AnafLimits, PartialFilesOfDownloadsCutOffAreRemoved) {
    fs::create_directories(downloads);
    {
        StagedFile growing(downloads);
        growing.write("PK half");
        EXPECT_EQ(files_in(downloads).size(), 1u);
        remove_live_staged_files();
        EXPECT_EQ(files_in(downloads), std::set<std::string>{});
    }

    const fs::path errors = downloads.parent_path() / "errors";
    fs::create_directories(errors);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    auto leave = [&](const fs::path& file, bool aged) {
        std::ofstream(file, std::ios::binary) << "PK half";
        if (aged) fs::last_write_time(file, old);
    };
    leave(downloads / ".quorvane-0123456789abcdef.part", true);
    leave(errors / ".quorvane-fedcba9876543210.part", true);
    leave(downloads / ".quorvane-00000000000000aa.part", false);  // another program's, still growing
    leave(downloads / ".quorvane-notours.part", true);
    leave(downloads / "9100.zip", true);
    fs::create_directories(downloads / ".quorvane-1111111111111111.part");
    fs::last_write_time(downloads / ".quorvane-1111111111111111.part", old);

    test::CliProcess cli(QUORVANE_CLI, {{"APPDATA", world.data.path().string()},
                                        {"QUORVANE_KEY_DIR", (world.data.path() / "keys").string()}});
    EXPECT_TRUE(cli.request("list_companies")["ok"].get<bool>());
    EXPECT_EQ(cli.finish(), 0);
    EXPECT_EQ(files_in(downloads), (std::set<std::string>{".quorvane-00000000000000aa.part", ".quorvane-notours.part",
                                                          "9100.zip", ".quorvane-1111111111111111.part"}));
    EXPECT_EQ(files_in(errors), std::set<std::string>{});
}

// A 2 GB answer once filled the memory and stayed in the downloads folder. The answer goes to disk as it arrives,
// and past the bound the download ends, leaving no file and the message as it was.
TEST_F(AnafLimits, AnAnswerLargerThanAnArchiveCanBeIsRefusedAndLeavesNoFile) {
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    FakeReply huge = FakeReply::text(200, "PK\x03\x04", "application/zip");
    huge.stream_total = kMaxArchiveBytes + 4 * 1024 * 1024;
    api.queue("GET", FakeAnafApi::path("test", "descarcare"), huge);
    EXPECT_EQ(app.err("download_invoice", R"({"id":)" + message_id("8100") + "}"),
              "Răspunsul serviciului ANAF depășește 50 MB și nu a fost păstrat.");
    EXPECT_EQ(files_in(downloads), std::set<std::string>{});
    EXPECT_EQ(q("SELECT COALESCE(xml_path, '-') || COALESCE(pdf_path, '-') FROM facturi_anaf"), "--");
}

// The archive of message 9 once carried message 2's file name and replaced message 2's invoice and PDF; message 2
// then showed message 9's invoice.
TEST_F(AnafLimits, AnArchiveNeverWritesOverAnotherMessagesFiles) {
    const std::string invoice_2 = test::received_invoice_xml("DOI-2", "RO555", "RO100", "200");
    const std::string invoice_9 = test::received_invoice_xml("NOUA-9", "RO555", "RO100", "900");
    // The service names an archive's invoice after the upload index.
    api.set_archive("test", "9002", test::response_zip("8002", invoice_2));
    api.set_archive("test", "9009",
                    test::build_zip({{"8002.xml", invoice_9, {}, {}, false}, {"9002.pdf", "%PDF-9", {}, {}, false}}));
    message(1, "FACTURA PRIMITA", "8002", "202401151030", 1, "9002");
    message(1, "FACTURA PRIMITA", "8009", "202401161030", 1, "9009");

    const Json first = app.ok("download_invoice", R"({"id":)" + message_id("8002") + "}");
    EXPECT_EQ(first["xml_path"], (downloads / "8002.xml").string());
    EXPECT_EQ(first["pdf_path"], (downloads / "9002.pdf").string());
    const Json second = app.ok("download_invoice", R"({"id":)" + message_id("8009") + "}");
    EXPECT_EQ(second["xml_path"], (downloads / "9009" / "8002.xml").string());
    EXPECT_EQ(second["pdf_path"], (downloads / "9009" / "9002.pdf").string());

    EXPECT_EQ(test::read_text(downloads / "8002.xml"), invoice_2);
    EXPECT_EQ(test::read_text(downloads / "9002.pdf"), FakeAnafPublic::sample_pdf());
    EXPECT_EQ(test::read_text(downloads / "9009" / "8002.xml"), invoice_9);
    const Json saved = app.ok("get_saved_messages", R"({"firmaId":1})");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["id_solicitare"], "8002");
    EXPECT_EQ(saved[1]["numar_factura"], "DOI-2");
    EXPECT_EQ(saved[0]["numar_factura"], "NOUA-9");
}

// An entry that declares 4 GB, or 100 bytes and inflates far past the bound, once answered "Downloaded
// successfully" without an invoice.
TEST_F(AnafLimits, AnArchiveBombIsAnErrorNotASuccess) {
    message(1, "FACTURA PRIMITA", "8100", "202401151030", 1, "9100");
    test::ZipEntry declares_4gb{"9100.xml", "<Invoice/>", 0xFFFFFFFEu, {}, false};
    test::ZipEntry inflates{"9100.xml", "", 100u, {}, false, 200ull * 1024 * 1024};
    for (const auto& bomb : {declares_4gb, inflates}) {
        api.set_archive("test", "9100", test::build_zip({bomb}));
        EXPECT_EQ(app.err("download_invoice", R"({"id":)" + message_id("8100") + "}"),
                  std::string(kArchiveRefused) + "fișierul „9100.xml” depășește 64 MB.");
        EXPECT_EQ(files_in(downloads), std::set<std::string>{});
        EXPECT_EQ(q("SELECT COALESCE(xml_path, '-') FROM facturi_anaf"), "-");
    }
}

// A downloaded error report of megabytes once made every list of stored messages as large. Lists carry the
// beginning of a long report; the whole of it is read for its one message.
TEST_F(AnafLimits, ListsCarryTheBeginningOfALongReportAndOneMessageItsWhole) {
    const std::string report =
        "<header>" + std::string(3 * 1024 * 1024, 'e') + "<Error errorMessage=\"ultima\"/></header>";
    const fs::path file = world.data.path() / "report.xml";
    std::ofstream(file, std::ios::binary) << report;
    api.set_archive("test", "9200", test::response_zip("5001", report));
    message(1, "ERORI FACTURA", "5001", "202401151030", 1, "9200");
    message(1, "ERORI FACTURA", "5002", "202401161030", 1);
    app.exec("UPDATE facturi_anaf SET mesaj_eroare = 'scurt' WHERE id_solicitare = '5002'");
    const std::string id = message_id("5001");
    app.ok("download_error", R"({"id":)" + id + "}");
    ASSERT_EQ(q("SELECT length(mesaj_eroare) FROM facturi_anaf WHERE id = " + id), std::to_string(report.size()));

    const std::string excerpt = report.substr(0, anaf_store::kReportExcerptChars) + "…";
    const auto [ok_all, all] = app.call("get_saved_messages", R"({"firmaId":1})");
    ASSERT_TRUE(ok_all);
    EXPECT_LT(all.size(), 20'000u);
    const Json listed = Json::parse(all);
    EXPECT_EQ(listed[1]["mesaj_eroare"], excerpt);
    EXPECT_EQ(listed[0]["mesaj_eroare"], "scurt");
    const auto [ok_invoice, of_invoice] = app.call("get_invoice_messages", R"({"indexIncarcare":"5001","firmaId":1})");
    ASSERT_TRUE(ok_invoice);
    EXPECT_LT(of_invoice.size(), 20'000u);
    const auto [ok_page, page] =
        app.call("get_saved_messages", R"({"firmaId":1,"query":{"tip":"ERORI FACTURA","offset":0,"limit":100}})");
    ASSERT_TRUE(ok_page);
    EXPECT_LT(page.size(), 20'000u);
    EXPECT_EQ(Json::parse(page)["rows"][1]["mesaj_eroare"], excerpt);

    const Json one = app.ok("get_saved_messages", R"({"firmaId":1,"query":{"id":)" + id + "}}");
    ASSERT_EQ(one["rows"].size(), 1u);
    EXPECT_EQ(one["rows"][0]["mesaj_eroare"], report);
    // Another company's message is not read through this one's.
    EXPECT_EQ(app.ok("get_saved_messages", R"({"firmaId":2,"query":{"id":)" + id + "}}")["rows"].size(), 0u);
}

}  // namespace
}  // namespace quorvane
