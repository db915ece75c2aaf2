/*
 * Drives the document commands by name with JSON arguments and compares the JSON answers or error
 * texts they return. The fixture points APPDATA at the test database's directory, so the
 * application folder is "quorvane" below it, and points the public ANAF address at a local fake
 * server. PDF generation starts from a row in facturi_anaf, reads the XML that row names, posts it
 * to the fake server and stores both the file and its path. The viewer tests also call
 * viewer_size_refusal directly, and the last test calls pdf_name_for_xml with no fixture.
 */
#include "commands/document_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fakes/fake_anaf_public.hpp"
#include "readers/reader_support.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

const std::string kDenied = "Acces refuzat: calea este în afara directorului aplicației.";

// Dumping through Json adds the surrounding quotes and escapes the text, so the result can be
// pasted straight into a hand-written argument object.
std::string quoted(const std::string& text) { return Json(text).dump(); }

// The members depend on their order of declaration: appdata and folder read app, and anaf_url
// reads anaf. Destruction runs in reverse, so the environment is restored before the server and
// the database directory go away.
class DocumentCommands : public ::testing::Test {
protected:
    test::TestApp app;
    test::EnvOverride appdata{"APPDATA", app.db.dir.path().string()};
    test::FakeAnafPublic anaf;
    test::EnvOverride anaf_url{"QUORVANE_ANAF_PUBLIC_URL", anaf.base_url()};
    fs::path folder = app.db.dir.path() / "quorvane";

    // message_row stores its rows under company 1, so that company has to exist first.
    void SetUp() override { app.exec("INSERT INTO firme (id, denumire, cui) VALUES (1, 'Firma', 'RO1')"); }

    // Adds a received invoice message and returns its id. No value stores SQL NULL while an empty
    // string stores '', two states that GeneratePdfRefusals tests separately. MAX(id) finds the
    // new row because ids grow with each insert here.
    std::int64_t message_row(const std::optional<std::string>& xml_path) {
        app.exec("INSERT INTO facturi_anaf (firma_id, tip, xml_path) VALUES (1, 'FACTURA PRIMITA', " +
                 (xml_path ? "'" + *xml_path + "'" : std::string("NULL")) + ")");
        return std::stoll(app.scalar("SELECT MAX(id) FROM facturi_anaf"));
    }
};

TEST_F(DocumentCommands, ReadPdfBase64) {
    // The length is given because the bytes contain a NUL, at which a plain literal would end
    // after "%PDF-". Seven bytes encode to twelve characters, the last two being padding.
    test::write_bytes(folder / "downloads" / "1.pdf", std::string("%PDF-\x00\xff", 7));
    test::write_bytes(folder / "downloads" / "empty.pdf", "");
    test::write_bytes(folder / "xml" / "a.xml", "<x/>");
    // This file really exists, so the refusal of the ".." path below comes from its location and
    // not from a missing file.
    test::write_bytes(app.db.dir.path() / "outside.pdf", "%PDF");
    struct Case {
        fs::path path;
        bool ok;
        std::string answer;
    };
    const Case cases[] = {
        {folder / "downloads" / "1.pdf", true, "JVBERi0A/w=="},
        {folder / "downloads" / "empty.pdf", true, ""},
        {folder / "xml" / "a.xml", true, "PHgvPg=="},  // any file inside the folder, not only PDFs
        {folder / "downloads" / ".." / ".." / "outside.pdf", false, kDenied},
        {folder / "downloads" / "none.pdf", false, "Cale invalidă: No such file or directory (os error 2)"},
        {folder / "downloads", false, "Cannot read PDF file: Is a directory (os error 21)"},
        // A FIFO would wait for a writer forever.
        {folder / "downloads" / "pipe.pdf", false, "Cannot read PDF file: Not a regular file"},
    };
    // The writes above have already created the downloads folder, which mkfifo does not do itself.
    // If the pipe were missing, its case would fail with a different error, hence the assertion.
    ASSERT_EQ(::mkfifo((folder / "downloads" / "pipe.pdf").c_str(), 0600), 0);
    for (const auto& c : cases) {
        // The answer is raw JSON text. Both a result and an error are JSON strings here, so one
        // parse serves both outcomes.
        auto [ok, answer] = app.call("read_pdf_base64", R"({"pdfPath":)" + quoted(c.path.string()) + "}");
        EXPECT_EQ(ok, c.ok) << c.path;
        EXPECT_EQ(Json::parse(answer).get<std::string>(), c.answer) << c.path;
    }
}

TEST_F(DocumentCommands, GetInvoiceHtml) {
    // The ID decodes to F<1>. The page must hold it escaped again, otherwise text from an invoice
    // would become markup in the viewer.
    test::write_bytes(folder / "downloads" / "5.xml",
                      "<Invoice><cbc:ID>F&lt;1&gt;</cbc:ID><cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode></Invoice>");
    // The sibling folder's name begins with "quorvane", so comparing paths as plain strings would
    // accept it. The check has to respect whole path components.
    test::write_bytes(app.db.dir.path() / "quorvane-old" / "5.xml", "<Invoice/>");
    auto page = app.ok("get_invoice_html", R"({"xmlPath":)" + quoted((folder / "downloads" / "5.xml").string()) + "}");
    EXPECT_NE(page.get<std::string>().find("<strong style=\"font-size:18px\">F&lt;1&gt;</strong>"), std::string::npos);
    EXPECT_EQ(app.err("get_invoice_html",
                      R"({"xmlPath":)" + quoted((app.db.dir.path() / "quorvane-old" / "5.xml").string()) + "}"),
              kDenied);
    // The folder itself passes the location check and fails only when read, which is why the error
    // is not kDenied.
    EXPECT_EQ(app.err("get_invoice_html", R"({"xmlPath":)" + quoted(folder.string()) + "}"),
              "IO error: Is a directory (os error 21)");
    ASSERT_EQ(::mkfifo((folder / "downloads" / "pipe.xml").c_str(), 0600), 0);
    EXPECT_EQ(
        app.err("get_invoice_html", R"({"xmlPath":)" + quoted((folder / "downloads" / "pipe.xml").string()) + "}"),
        "IO error: Not a regular file");
}

// The viewer shows what it can draw: a file past its size is refused with the path to open it elsewhere, and bytes
// that are no XML are an error instead of an empty invoice; a document that breaks off still shows its start.
TEST_F(DocumentCommands, GetInvoiceHtmlRefusesWhatTheViewerCannotShow) {
    const fs::path big = folder / "downloads" / "big.xml";
    test::write_bytes(big, "<Invoice>");
    // Growing the file fills it with zero bytes, which puts it one byte past the limit without
    // writing megabytes of XML. The size still rounds to 10,0 MB.
    fs::resize_file(big, kMaxViewedXmlBytes + 1);
    EXPECT_EQ(app.err("get_invoice_html", R"({"xmlPath":)" + quoted(big.string()) + "}"),
              "Documentul are 10,0 MB, mai mult decât poate afișa vizualizatorul (cel mult 10 MB). Deschideți-l cu "
              "alt program: " +
                  fs::canonical(big).string());
    EXPECT_EQ(viewer_size_refusal(110u << 20, "/x.xml").substr(0, 24), "Documentul are 110,0 MB,");
    // 943,718 bytes are just under 0.9 of 1,048,576, so the size is about 100.8999996 MB. The
    // expected 100,9 shows that the decimal is rounded; cutting it off would give 100,8.
    EXPECT_EQ(viewer_size_refusal(104'857'600 + 943'718, "/x.xml").substr(0, 23), "Documentul are 100,9 MB");
    // Exactly the limit is still accepted. The content is an unclosed <Invoice> followed by zero
    // bytes, so this also passes as a document that breaks off.
    fs::resize_file(big, kMaxViewedXmlBytes);
    EXPECT_TRUE(app.call("get_invoice_html", R"({"xmlPath":)" + quoted(big.string()) + "}").first);

    const std::pair<std::string, bool> contents[] = {
        {std::string("%PDF-1.7\n\x00\xff binary", 18), false},
        {"just some text", false},
        {"", false},
        {"<Invoice/>", true},
        {"<Invoice><cbc:ID>F1</cbc:ID><cac:InvoiceLine>", true},
    };
    for (const auto& [bytes, shown] : contents) {
        test::write_bytes(folder / "downloads" / "c.xml", bytes);
        auto [ok, answer] =
            app.call("get_invoice_html", R"({"xmlPath":)" + quoted((folder / "downloads" / "c.xml").string()) + "}");
        EXPECT_EQ(ok, shown) << bytes;
        if (!shown) {
            // The answer is unparsed JSON, hence the leading quote. Only the start is compared,
            // leaving the reason after the colon free to vary.
            EXPECT_TRUE(answer.starts_with("\"Fișierul nu este un document XML: ")) << answer;
        }
    }
}

TEST_F(DocumentCommands, GeneratePdfStoresThePdfInDownloads) {
    // The XML may lie anywhere (it is read as stored); the PDF always goes to the downloads folder.
    test::write_bytes(folder / "errors" / "77.xml", "<Invoice>77</Invoice>");
    auto id = message_row((folder / "errors" / "77.xml").string());
    // An older PDF of the same name lies in the way, so the byte comparison below proves that it
    // is overwritten.
    test::write_bytes(folder / "downloads" / "77.pdf", "old content");

    auto r = app.ok("generate_pdf", R"({"id":)" + std::to_string(id) + "}");
    const std::string pdf = (folder / "downloads" / "77.pdf").string();
    EXPECT_EQ(r,
              Json::parse(R"({"success":true,"pdf_path":)" + quoted(pdf) + R"(,"xml_path":)" +
                          quoted((folder / "errors" / "77.xml").string()) + R"(,"message":"PDF generat cu succes."})"));
    EXPECT_EQ(test::read_bytes(pdf), test::FakeAnafPublic::sample_pdf());  // replaced without notice
    EXPECT_EQ(app.scalar("SELECT pdf_path FROM facturi_anaf WHERE id = " + std::to_string(id)), pdf);

    auto sent = anaf.requests_to(test::FakeAnafPublic::kTransformPath);
    // An assertion, because the checks below index the first request.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].header("Content-Type"), "text/plain");
    EXPECT_FALSE(sent[0].has_header("Authorization"));
    EXPECT_EQ(sent[0].body, "<Invoice>77</Invoice>");
}

TEST_F(DocumentCommands, GeneratePdfRefusals) {
    auto no_xml = message_row(std::nullopt);
    auto empty_xml = message_row("");
    auto missing_file = message_row((folder / "downloads" / "gone.xml").string());
    test::write_bytes(folder / "downloads" / "9.xml", "<Invoice/>");
    auto ok_xml = message_row((folder / "downloads" / "9.xml").string());

    // Expects the command to fail and returns its error text.
    auto gen = [&](std::int64_t id) { return app.err("generate_pdf", R"({"id":)" + std::to_string(id) + "}"); };
    EXPECT_EQ(gen(9999), "Database error: Query returned no rows");
    EXPECT_EQ(gen(no_xml), "XML not downloaded yet. Download the invoice first.");
    EXPECT_EQ(gen(empty_xml), "XML not downloaded yet. Download the invoice first.");
    EXPECT_EQ(anaf.count(test::FakeAnafPublic::kTransformPath), 0u);  // nothing sent for those
    EXPECT_EQ(gen(missing_file), "IO error: No such file or directory (os error 2)");

    struct Case {
        const char* what;
        test::FakeReply reply;
        std::string error;
    };
    // The body has 501 bytes and the excerpt stops after 500, leaving a lone \xc8. It must appear
    // as the replacement character U+FFFD, since half a character is not valid UTF-8 for the JSON
    // answer.
    std::string long_body = std::string(499, 'x') + "\xc8\x9b";  // byte 500 is the first half of "ț"
    // The last two replies have status 200, and one even claims to be application/pdf. Both are
    // refused, so the decision rests on the leading bytes and not on status or content type.
    const Case cases[] = {
        {"a refused status", test::FakeReply::text(500, "boom"),
         "PDF transform failed (500 Internal Server Error): boom"},
        {"an excerpt cut inside a character", test::FakeReply::text(400, long_body),
         "PDF transform failed (400 Bad Request): " + std::string(499, 'x') + "\xef\xbf\xbd"},
        {"a JSON refusal with status 200",
         test::FakeReply::json(200, R"({"stare":"nok","Messages":[{"message":"XML invalid"}]})"),
         R"(ANAF nu a returnat PDF: {"stare":"nok","Messages":[{"message":"XML invalid"}]})"},
        {"three bytes of a PDF", test::FakeReply::text(200, "%PD", "application/pdf"), "ANAF nu a returnat PDF: %PD"},
    };
    for (const auto& c : cases) {
        // The reply is queued right before the call that uses it, so the cases can share one
        // stored message.
        anaf.queue("POST", std::string(test::FakeAnafPublic::kTransformPath), c.reply);
        EXPECT_EQ(gen(ok_xml), c.error) << c.what;
    }
    // A refused conversion leaves no PDF and no path.
    EXPECT_FALSE(fs::exists(folder / "downloads" / "9.pdf"));
    EXPECT_EQ(app.scalar("SELECT pdf_path FROM facturi_anaf WHERE id = " + std::to_string(ok_xml)), "NULL");

    // Exactly "%PDF" is a PDF.
    anaf.answer_pdf("%PDF");
    EXPECT_EQ(app.ok("generate_pdf", R"({"id":)" + std::to_string(ok_xml) + "}")["success"], true);

    // An unreachable service is an HTTP error.
    test::EnvOverride dead("QUORVANE_ANAF_PUBLIC_URL",
                           "http://127.0.0.1:" + std::to_string(test::FakeHttpServer::unused_port()));
    // The row already has a PDF from the call above, yet the command contacts the service again
    // instead of returning the stored file. Just the prefix is compared, as the rest depends on
    // the HTTP client.
    EXPECT_EQ(gen(ok_xml).rfind("HTTP error: ", 0), 0u);
}

TEST(PdfName, FromTheStoredXmlPath) {
    struct Case {
        const char* xml;
        const char* pdf;
    };
    // Only the last extension is replaced, and a leading dot starts a name, not an extension.
    // Trailing slashes and "." fall back to the folder's name, while ".." and the root have no
    // usable name and give factura.pdf.
    const Case cases[] = {
        {"/a/downloads/4211.xml", "4211.pdf"},
        {"/a/inv.2024.xml", "inv.2024.pdf"},
        {"/a/.xml", ".xml.pdf"},
        {"/a/noext", "noext.pdf"},
        {"/a/b/..", "factura.pdf"},
        {"/", "factura.pdf"},
        {"/a/b/", "b.pdf"},
        {"/a/b/.", "b.pdf"},
        {"rel.xml", "rel.pdf"},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf_name_for_xml(c.xml), c.pdf) << c.xml;
    // A stem that fills a whole file name leaves room for ".pdf".
    EXPECT_EQ(pdf_name_for_xml("/a/" + std::string(251, 'x') + ".xml"), std::string(251, 'x') + ".pdf");
    // 255 characters plus ".pdf" would exceed the usual 255-byte limit for a file name, so the
    // stem is cut to 251: 251 + 4 = 255.
    EXPECT_EQ(pdf_name_for_xml("/a/" + std::string(255, 'x')), std::string(251, 'x') + ".pdf");
}

}  // namespace
}  // namespace quorvane
