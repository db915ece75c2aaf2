/*
 * Checks the generate_xml command from stored records to the file on disk: the name it picks, the
 * folder, the path kept in the invoice row, the refusals and the bytes written. Most tests create
 * a company, a partner and an invoice through the app's own commands, run generate_xml, and
 * compare the file at the returned or stored path with what the writer makes from the same
 * records. Two tests call the file-name functions directly, and one drives two real processes over
 * one data folder. The last two hand the written folder to the external judge and skip where it is
 * absent or cannot run. The data folder is found through APPDATA, so the variable has to point at
 * the temporary folder before any command runs.
 */
#include "commands/xml_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <barrier>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "commands/company_commands.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/partner_commands.hpp"
#include "readers/reader_support.hpp"
#include "services/einvoice/ubl_generator.hpp"
#include "services/text/text_rules.hpp"
#include "support/cli_process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

namespace fs = std::filesystem;

// The path is joined from adjacent string literals, so QUORVANE_SOURCE_DIR has to be a literal
// itself. It leads out of the source tree, which is why the tests check that it exists before
// running it.
const fs::path kJudge = QUORVANE_SOURCE_DIR "/../shared/judges/validate-ubl";

// Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
// so a missing document shows up as a failed comparison and not as an exception.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Directory iteration has no fixed order, hence the sort. Subfolders are listed too, and a missing
// folder throws.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Points the data folder at a temporary folder for one test, restoring the variable afterwards.
class ScopedAppData {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not survive a change of the environment.
    explicit ScopedAppData(const fs::path& dir) {
        if (const char* v = std::getenv("APPDATA")) saved_ = v;
        ::setenv("APPDATA", dir.c_str(), 1);
    }
    // A variable that was unset before is removed again, not left behind as an empty string, which
    // a reader could tell apart.
    ~ScopedAppData() {
        if (saved_) {
            ::setenv("APPDATA", saved_->c_str(), 1);
        } else {
            ::unsetenv("APPDATA");
        }
    }

private:
    // No value means that APPDATA was not set when the test began.
    std::optional<std::string> saved_;
};

// The VAT rate is passed as text because it is a code: "E" and "AE" stand in the same field as
// "21".
Json line(std::string denumire, double cantitate, double pret, std::string cota = "21") {
    return {{"denumire", std::move(denumire)}, {"cantitate", cantitate}, {"pret_unitar", pret}, {"cota_tva", cota}};
}

class GenerateXml : public ::testing::Test {
protected:
    // The order of these three members matters. The folder must exist before APPDATA is pointed at
    // it, and the variable must be set before the app is built; destruction runs backwards, so the
    // app goes first and the folder last.
    test::TempDir data;
    ScopedAppData appdata{data.path()};
    test::TestApp app;

    // Builds the expected path without creating it, so tests can also use it to check that no
    // folder was made.
    fs::path xml_dir(std::int64_t firma_id) { return data.path() / "quorvane" / "xml" / std::to_string(firma_id); }

    // Creates a company that generate_xml accepts, with county and IBAN filled in. Overrides
    // replace or add single keys, and a nullptr value sends an explicit null, which is how a test
    // gets a company without a county.
    std::int64_t company(Json overrides = Json::object()) {
        Json c = {{"denumire", "Exemplu Soft SRL"},      {"cui", "RO12345678"},
                  {"cod_inregistrare", "J12/1234/2015"}, {"adresa", "Str. Memorandumului 28"},
                  {"localitate", "Cluj-Napoca"},         {"judet", "Cluj"},
                  {"email", "office@exemplu.ro"},        {"iban", "RO49AAAA1B31007593840000"},
                  {"banca", "Banca Transilvania"}};
        c.update(overrides);
        return app.ok("create_company", Json{{"data", c}}.dump())["id"].get<std::int64_t>();
    }

    // Country code and VAT-payer flag are left out here, so they take the command's defaults
    // unless a test overrides them.
    std::int64_t partner(std::int64_t firma_id, Json overrides = Json::object()) {
        Json p = {{"firma_id", firma_id},       {"denumire", "Client Alfa SRL"}, {"cui", "RO87654321"},
                  {"adresa", "Bd. Eroilor 10"}, {"localitate", "Brașov"},        {"judet", "BV"}};
        p.update(overrides);
        return app.ok("create_partner", Json{{"data", p}}.dump())["id"].get<std::int64_t>();
    }

    // An absent partner leaves the key out altogether. The overrides are applied last and win over
    // the defaults, so {"data_scadenta", nullptr} clears the due date. No payment mode is sent;
    // the refusal test below shows that such an invoice counts as 'transfer' and so needs an IBAN.
    std::int64_t invoice(std::int64_t firma_id, std::optional<std::int64_t> partener_id, std::string seria,
                         std::int64_t numar, Json linii, Json overrides = Json::object()) {
        Json i = {{"firma_id", firma_id},         {"seria", std::move(seria)},     {"numar", numar},
                  {"data_emitere", "2025-03-10"}, {"data_scadenta", "2025-04-09"}, {"linii", std::move(linii)}};
        if (partener_id) i["partener_id"] = *partener_id;
        i.update(overrides);
        return app.ok("create_invoice", Json{{"data", i}}.dump())["id"].get<std::int64_t>();
    }

    // The command answers with the path of the written file. This helper expects success; the next
    // one expects a failure and returns its message.
    std::string generate(std::int64_t id) { return app.ok("generate_xml", Json{{"id", id}}.dump()).get<std::string>(); }
    std::string generate_err(std::int64_t id) { return app.err("generate_xml", Json{{"id", id}}.dump()); }

    // An SQL NULL comes back as the text "NULL", so an invoice without a file can be told from one
    // holding an empty string.
    std::string stored_path(std::int64_t id) {
        return app.scalar("SELECT xml_path FROM facturi WHERE id = " + std::to_string(id));
    }

    // The document the writer makes from the stored records, for comparing with the file.
    std::string expected_document(std::int64_t id) {
        // The lock is held over all the reads, so company, partner, invoice and lines come from
        // one state of the database. The result comes from the same readers and writer as the
        // command, so comparing with it checks which records went into which file, not whether the
        // layout is right.
        auto db = app.db.state.db->lock();
        Invoice inv = get_invoice_by_id(*db, id);
        std::optional<Partner> p;
        if (inv.partener_id) p = get_partner_by_id(*db, *inv.partener_id);
        return ubl::generate_ubl_invoice(get_company_by_id(*db, inv.firma_id), p, inv, get_invoice_lines(*db, id));
    }
};

TEST(XmlFileName, SeriesTextAndNumber) {
    // Slash, backslash and colon each become one underscore, so the three marks in "a\/:b" give
    // "a___b". Dots, spaces and letters outside ASCII stay as they are, a negative number keeps
    // its sign, and an empty series still leaves the underscore before the number.
    const std::tuple<const char*, std::int64_t, const char*> cases[] = {
        {"FCT", 12, "FCT_12.xml"},     {"A/B", 3, "A_B_3.xml"}, {"..\\x", 3, ".._x_3.xml"},
        {"C:x", 3, "C_x_3.xml"},       {"FCT", 0, "FCT_0.xml"}, {"FCT", -5, "FCT_-5.xml"},
        {"fct Ăș", 7, "fct Ăș_7.xml"}, {"", 1, "_1.xml"},       {"a\\/:b", 10, "a___b_10.xml"},
    };
    for (const auto& [seria, numar, name] : cases) EXPECT_EQ(invoice_xml_file_name(seria, numar), name) << seria;
}

// Series stored before their length was limited: the name is cut inside the series, on a character boundary,
// and keeps the number, the own-name suffix and the extension.
TEST(XmlFileName, LongSeriesAreCutToAFileNameTheSystemTakes) {
    // Lengths are counted in bytes. Each "ă" takes two, so the wide series has 400 bytes. Under a
    // limit of 255 the tail "_7.xml" takes 6 and leaves 249, an odd number that would split a
    // letter, so the cut has to fall at 248; the tail "_7-id42.xml" takes 11 and leaves 244,
    // exactly 122 letters.
    const std::string ascii(300, 'A');
    std::string wide;
    for (int i = 0; i < 200; ++i) wide += "ă";
    const std::tuple<std::string, std::string> cases[] = {
        {invoice_xml_file_name(ascii, 1), "_1.xml"},
        {invoice_xml_file_name(wide, 7), "_7.xml"},
        {invoice_xml_own_file_name(wide, 7, 42), "_7-id42.xml"},
        {invoice_xml_file_name(std::string(300, '/'), 9), "_9.xml"},
    };
    for (const auto& [name, tail] : cases) {
        // 255 bytes is the longest name common file systems take. The lower bound keeps the cut
        // from dropping more of the series than needed, with a few bytes of slack for stepping
        // back to a character boundary.
        EXPECT_LE(name.size(), 255u) << name;
        EXPECT_GE(name.size(), 250u) << name;
        EXPECT_TRUE(name.ends_with(tail)) << name;
        EXPECT_TRUE(is_valid_utf8(name)) << "cut inside a character: " << name;
    }
    // A name that fits must come through the shortening unchanged.
    EXPECT_EQ(invoice_xml_file_name("FCT", 12), "FCT_12.xml");
}

TEST_F(GenerateXml, ADueDateEmptiedByAnUpdateIsNoDueDate) {
    // The editor sends "" for a due date the user emptied; the stored text is then empty, and the e-invoice must
    // carry no DueDate (an empty one is refused) but the payment terms that stand for it.
    auto firma = company();
    auto inv = invoice(firma, partner(firma), "FCT", 8, {line("Servicii IT", 1, 100)});
    // Proves that the date is written at first, so that its absence below is the effect of the
    // update.
    EXPECT_NE(read_file(generate(inv)).find("<cbc:DueDate>2025-04-09</cbc:DueDate>"), std::string::npos);

    app.ok("update_invoice", Json{{"id", inv}, {"data", {{"data_scadenta", ""}}}}.dump());
    // Pins the stored value as an empty string and not NULL, since that is the case the writer has
    // to treat as no date.
    EXPECT_EQ(app.scalar("SELECT data_scadenta FROM facturi WHERE id = " + std::to_string(inv)), "");
    const std::string xml = read_file(generate(inv));
    // The bare word is searched, not a full tag, so an empty or self-closing element would be
    // found as well.
    EXPECT_EQ(xml.find("DueDate"), std::string::npos);
    EXPECT_NE(xml.find("<cac:PaymentTerms>"), std::string::npos);
}

TEST_F(GenerateXml, WritesTheDocumentIntoTheCompanysFolderAndStoresThePath) {
    auto firma = company();
    auto inv = invoice(firma, partner(firma), "FCT", 12, {line("Servicii IT", 3, 150), line("Cărți", 4, 37.5, "9")});
    const std::string expected_path = (xml_dir(firma) / "FCT_12.xml").string();

    EXPECT_EQ(generate(inv), expected_path);
    EXPECT_EQ(stored_path(inv), expected_path);
    const std::string first = read_file(expected_path);
    // The whole file is compared, so a partial write or text added around the document would fail
    // here.
    EXPECT_EQ(first, expected_document(inv));
    EXPECT_TRUE(first.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Invoice "));
    EXPECT_TRUE(first.ends_with("</Invoice>"));

    // A second run after a change replaces the file under the same name; nothing else is left behind.
    app.exec("UPDATE facturi SET observatii = 'A doua versiune', status_depunere = 'depusa' WHERE id = " +
             std::to_string(inv));
    EXPECT_EQ(generate(inv), expected_path);
    EXPECT_NE(read_file(expected_path).find("<cbc:Note>A doua versiune</cbc:Note>"), std::string::npos);
    // Listing the folder also shows that no temporary file and no second version remains.
    EXPECT_EQ(names_in(xml_dir(firma)), std::vector<std::string>{"FCT_12.xml"});
    // Writing the file again must touch the path alone: the submission status set above has to
    // survive.
    EXPECT_EQ(app.scalar("SELECT status_depunere FROM facturi WHERE id = " + std::to_string(inv)), "depusa");
}

// Both invoices make the name FCT_1.xml. The company id in the folder path is what keeps them
// apart.
TEST_F(GenerateXml, CompaniesWithTheSameSeriesAndNumberKeepSeparateFiles) {
    auto a = company();
    auto b = company({{"denumire", "Alta Firma SRL"}, {"cui", "RO99999999"}});
    auto inv_a = invoice(a, partner(a), "FCT", 1, {line("Produs A", 1, 100)});
    auto inv_b = invoice(b, partner(b), "FCT", 1, {line("Produs B", 1, 200)});
    auto path_a = generate(inv_a);
    auto path_b = generate(inv_b);
    EXPECT_NE(path_a, path_b);
    // Reads through the stored path and not the returned one, so the column and the file are
    // checked together.
    EXPECT_EQ(read_file(stored_path(inv_a)), expected_document(inv_a));
    EXPECT_EQ(read_file(stored_path(inv_b)), expected_document(inv_b));
    EXPECT_NE(read_file(path_a).find("Produs A"), std::string::npos);
    EXPECT_NE(read_file(path_b).find("Produs B"), std::string::npos);
}

// "FA/26", "FA_26" and "FA:26" all make the name FA_26_1.xml: the first invoice keeps it, the others get names
// of their own, and every stored path names a file holding that invoice's document, also after each is
// written again in any order.
TEST_F(GenerateXml, SeriesThatMakeTheSameNameKeepSeparateFiles) {
    auto firma = company();
    auto p = partner(firma);
    // Elements in braces are evaluated in order, so the ids follow the order of the series here.
    const std::int64_t ids[] = {invoice(firma, p, "FA/26", 1, {line("Produs unu", 1, 100)}),
                                invoice(firma, p, "FA_26", 1, {line("Produs doi", 1, 200)}),
                                invoice(firma, p, "FA:26", 1, {line("Produs trei", 1, 300)})};
    std::vector<std::string> first;
    // The order of generation decides who gets the plain name: the first call finds it free, the
    // other two must fall back to the name with their id.
    for (auto id : ids) first.push_back(generate(id));
    EXPECT_EQ(first[0], (xml_dir(firma) / "FA_26_1.xml").string());
    EXPECT_EQ(first[1], (xml_dir(firma) / ("FA_26_1-id" + std::to_string(ids[1]) + ".xml")).string());
    EXPECT_EQ(first[2], (xml_dir(firma) / ("FA_26_1-id" + std::to_string(ids[2]) + ".xml")).string());
    EXPECT_EQ(names_in(xml_dir(firma)).size(), 3u);

    // Starts with the last invoice and writes it twice, so neither order nor repetition may move
    // an invoice to another name or let it overwrite a neighbour's file.
    for (auto id : {ids[2], ids[0], ids[1], ids[2]}) generate(id);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stored_path(ids[i]), first[i]) << "the name stays the invoice's own";
        EXPECT_EQ(read_file(stored_path(ids[i])), expected_document(ids[i])) << ids[i];
    }

    // Freed by the first invoice, the plain name goes to the next invoice written that has it; an invoice that
    // has its own name keeps that one.
    app.ok("delete_invoice", Json{{"id", ids[0]}}.dump());
    // The plain name is free now, yet the second invoice must stay with the path it already has.
    EXPECT_EQ(generate(ids[1]), first[1]);
}

TEST_F(GenerateXml, SeriesTextsNeverLeaveTheFolder) {
    auto firma = company();
    auto inv = invoice(firma, partner(firma), "../x:y", 3, {line("P", 1, 1)});
    // With the slash replaced, ".." is just the start of a file name and no longer a step to the
    // parent folder.
    EXPECT_EQ(generate(inv), (xml_dir(firma) / ".._x_y_3.xml").string());
    EXPECT_EQ(names_in(xml_dir(firma)), std::vector<std::string>{".._x_y_3.xml"});
}

TEST_F(GenerateXml, RecordsReachTheWriterWithTheirDefaults) {
    auto firma = company();
    auto p = partner(firma);
    auto inv = invoice(firma, p, "FCT", 5, Json::array());
    // NULL country and VAT type read as "RO" and "normal"; a NULL VAT-payer flag as a payer.
    app.exec("UPDATE firme SET tara = NULL, tip_tva = NULL; UPDATE parteneri SET platitor_tva = NULL;");
    const std::string xml = read_file(generate(inv));
    // Both sides read the records through the same functions, so this equality cannot show what
    // the defaults are. The literal searches that follow do.
    EXPECT_EQ(xml, expected_document(inv));
    EXPECT_NE(xml.find("<cbc:IdentificationCode>RO</cbc:IdentificationCode>"), std::string::npos);
    EXPECT_EQ(xml.find("TVA la incasare"), std::string::npos);
    // The number has to stand directly before a TaxScheme, so the search runs across the line
    // break and depends on the writer's indent of eight spaces.
    EXPECT_NE(xml.find("<cbc:CompanyID>RO87654321</cbc:CompanyID>\n        <cac:TaxScheme>"), std::string::npos);
    // No lines: a tax total of zero and no invoice line.
    EXPECT_NE(xml.find("<cac:TaxTotal>\n    <cbc:TaxAmount currencyID=\"RON\">0.00</cbc:TaxAmount>\n  </cac:TaxTotal>"),
              std::string::npos);
    EXPECT_EQ(xml.find("cac:InvoiceLine"), std::string::npos);
}

TEST_F(GenerateXml, RefusalsWriteNothingAndKeepTheStoredPath) {
    // The steps below reuse one invoice, and each repairs the previous obstacle so that generation
    // gets as far as the next check.
    EXPECT_EQ(generate_err(999), "Not found: Invoice 999 not found");

    auto firma = company({{"judet", nullptr}});
    auto inv = invoice(firma, partner(firma), "FCT", 1, {line("P", 1, 10)});
    // A recognisable old path, so that any refusal that changed or cleared the column would be
    // noticed at the end.
    app.exec("UPDATE facturi SET xml_path = 'old.xml' WHERE id = " + std::to_string(inv));
    EXPECT_EQ(generate_err(inv), std::string(ubl::kMissingCountyMessage));

    // An IBAN of blanks counts as missing. The update needs no WHERE because the test has one
    // company.
    app.exec("UPDATE firme SET judet = 'CJ', iban = '  '");
    EXPECT_EQ(generate_err(inv),
              "Modul de plată 'transfer' necesită IBAN completat la firma Exemplu Soft SRL. "
              "Completează IBAN-ul în Setări.");

    // The customer's row is gone (written with the database's key checks off, as older versions could).
    app.exec(
        "UPDATE firme SET iban = 'RO49AAAA1B31007593840000';"
        "PRAGMA foreign_keys = OFF; UPDATE facturi SET partener_id = 4242; PRAGMA foreign_keys = ON;");
    EXPECT_EQ(generate_err(inv), "Database error: Query returned no rows");
    app.exec(
        "PRAGMA foreign_keys = OFF; UPDATE facturi SET firma_id = 4242;"
        "PRAGMA foreign_keys = ON;");
    EXPECT_EQ(generate_err(inv), "Database error: Query returned no rows");

    EXPECT_EQ(stored_path(inv), "old.xml");
    // Not even the parent folder exists, so all refusals above came before anything was created on
    // disk.
    EXPECT_FALSE(fs::exists(data.path() / "quorvane" / "xml"));
}

TEST_F(GenerateXml, FileSystemFailuresLeaveNoPartialFileAndKeepTheStoredPath) {
    auto firma = company();
    const auto p = partner(firma);
    auto inv = invoice(firma, p, "FCT", 12, {line("P", 1, 10)});
    app.exec("UPDATE facturi SET xml_path = 'old.xml' WHERE id = " + std::to_string(inv));

    // A folder standing where the file goes: the rename fails after the content was written.
    fs::create_directories(xml_dir(firma) / "FCT_12.xml");
    // The number and text are the system's own for EISDIR, so these expectations are tied to
    // Linux.
    EXPECT_EQ(generate_err(inv), "IO error: Is a directory (os error 21)");
    // The one entry is the blocking folder itself. A temporary file left over from the failed
    // rename would appear beside it.
    EXPECT_EQ(names_in(xml_dir(firma)), std::vector<std::string>{"FCT_12.xml"});
    EXPECT_EQ(stored_path(inv), "old.xml");

    // A series text with a NUL byte (JSON allows one): refused rather than cut short by the system.
    auto nul = invoice(firma, p, std::string("..\0x", 4), 3, {line("P", 1, 10)});
    // The series was built with an explicit length of 4, since a string made from the bare literal
    // would end at the NUL and the test would see only "..".
    EXPECT_EQ(generate_err(nul), "IO error: file name contained an unexpected NUL byte");
    EXPECT_EQ(names_in(xml_dir(firma)), std::vector<std::string>{"FCT_12.xml"});
    EXPECT_EQ(stored_path(nul), "NULL");

    // A file standing where the company's folder goes.
    fs::remove_all(data.path() / "quorvane" / "xml");
    // With a plain file called xml in the way, the company's folder cannot be created below it,
    // and the system answers ENOTDIR.
    std::ofstream(data.path() / "quorvane" / "xml") << "x";
    EXPECT_EQ(generate_err(inv), "IO error: Not a directory (os error 20)");
    EXPECT_EQ(stored_path(inv), "old.xml");
}

// Two processes on one data folder generating at once the e-invoices of series whose file names come out the same
// ("FA/k" and "FA_k"): every invoice ends with a file of its own, holding its own document.
TEST(GenerateXmlInTwoProcesses, InvoicesWhoseNamesCollideNeverShareAFile) {
    test::TempDir dir;
    // Both child processes get the same data and key folders, so they work on one database. The
    // test's own environment is left alone.
    const std::map<std::string, std::string> env = {{"APPDATA", dir.path().string()},
                                                    {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}};
    constexpr int kPairs = 60;
    std::vector<std::int64_t> slashed, underscored;
    {
        // One process prepares all the records and ends before the two competitors start, so they
        // contend only over generating.
        test::CliProcess setup(QUORVANE_CLI, env);
        ASSERT_EQ(
            setup.request("create_company",
                          R"({"data":{"denumire":"Alfa SRL","cui":"RO1","adresa":"Str. Mare 1",)"
                          R"("localitate":"Cluj-Napoca","judet":"Cluj","iban":"RO49AAAA1B31007593840000"}})")["ok"],
            true);
        // The requests use id 1 for company and partner, which holds because the database is new
        // and these are the first rows.
        ASSERT_EQ(setup.request("create_partner", R"({"data":{"firma_id":1,"denumire":"Client SRL"}})")["ok"], true);
        for (int k = 1; k <= kPairs; ++k) {
            for (const char* mark : {"/", "_"}) {
                // For k = 1 the series are "FA/1" and "FA_1" with number 1, and both make the name
                // FA_1_1.xml.
                const Json data = {{"firma_id", 1},
                                   {"partener_id", 1},
                                   {"seria", "FA" + std::string(mark) + std::to_string(k)},
                                   {"numar", 1},
                                   {"data_emitere", "2026-03-01"},
                                   {"linii", Json::array({line("Servicii", 1, 100)})}};
                auto answer = setup.request("create_invoice", Json{{"data", data}}.dump());
                ASSERT_EQ(answer["ok"], true) << answer.dump();
                (*mark == '/' ? slashed : underscored).push_back(answer["value"]["id"].get<std::int64_t>());
            }
        }
        EXPECT_EQ(setup.finish(), 0);
    }
    test::CliProcess first(QUORVANE_CLI, env), second(QUORVANE_CLI, env);
    // Failures are collected and judged after the join. A thread that left the loop early would
    // leave the other waiting at the barrier for good.
    std::vector<std::string> failures;
    std::mutex failures_mu;
    // Each pair is asked for at the same moment in both processes.
    std::barrier together(2);
    // Both lists hold kPairs ids, so the two threads reach the barrier equally often. Each thread
    // talks to its own process; they share just the barrier and the guarded failure list.
    auto generate_all = [&](test::CliProcess& cli, const std::vector<std::int64_t>& ids) {
        for (auto id : ids) {
            together.arrive_and_wait();
            auto answer = cli.request("generate_xml", Json{{"id", id}}.dump());
            if (answer["ok"] != true) {
                std::lock_guard lock(failures_mu);
                failures.push_back(answer.dump());
            }
        }
    };
    std::thread one([&] { generate_all(first, slashed); });
    std::thread other([&] { generate_all(second, underscored); });
    one.join();
    other.join();
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
    ASSERT_TRUE(failures.empty()) << failures.size() << " failed, first " << failures.front();

    // Opened after both processes have ended, and read-only, so the check sees their final state
    // and cannot alter it.
    db::Connection conn((dir.path() / "quorvane" / "quorvane.db").string(), SQLITE_OPEN_READONLY);
    auto rows = conn.prepare("SELECT seria, numar, xml_path FROM facturi ORDER BY id");
    std::set<std::string> paths;
    while (rows.step()) {
        // The document's ID is series and number joined without a separator: "FA/1" and 1 give
        // "FA/11".
        const std::string id = rows.get_text(0) + std::to_string(rows.get_int64(1));
        const std::string path = rows.get_opt_text(2).value_or("");
        // A missing path counts as an empty string. It then fails on the next check, because no
        // document can be read from it.
        EXPECT_TRUE(paths.insert(path).second) << id << " shares " << path;
        EXPECT_NE(read_file(path).find("<cbc:ID>" + id + "</cbc:ID>"), std::string::npos) << id << " in " << path;
    }
    EXPECT_EQ(paths.size(), 2u * kPairs);
}

// An invoice imported from a CSV file or a workbook is stored to the cent as the same invoice typed in the program
// (3 x 1.2345 is 3.70, not 3.7035), so that its e-invoice's lines add up to its written totals (BR-CO-10).
TEST_F(GenerateXml, ImportedInvoicesAddUpAsTypedOnesAndPassTheJudge) {
    auto firma = company();
    auto client = partner(firma);
    // Unrounded, the two lines make 7.407 (7.41) while their written amounts make 7.40.
    const std::vector<std::tuple<const char*, double, double, const char*>> rows = {
        {"Piese", 3, 1.2345, "21"}, {"Piese", 3, 1.2345, "21"}, {"Manopera", 7, 0.333, "9"}, {"Mic", 1, 10.005, "19"}};
    // The CSV carries decimal commas, which do not clash with its semicolon separators: 1.2345
    // becomes "1,2345" and 3 becomes "3,0".
    auto decimal_comma = [](double x) {
        std::string text = Json(x).dump();
        std::replace(text.begin(), text.end(), '.', ',');
        return text;
    };
    Json typed_lines = Json::array();
    std::string csv = "seria;numar;data_emitere;data_scadenta;denumire_produs;um;cantitate;pret_unitar;cota_tva\n";
    // The heading row has text in its first cell alone. The data cells follow the column order of
    // the CSV heading, with D (due date) and F (unit) left out.
    std::string sheet = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>seria</t></is></c></row>";
    int r = 2;
    for (const auto& [name, qty, price, cota] : rows) {
        typed_lines.push_back(line(name, qty, price, cota));
        // Series, number and date repeat on each row, and that makes the four rows one invoice
        // with four lines.
        csv += std::string("CSV;1;2025-03-10;2025-04-09;") + name + ";BUC;" + decimal_comma(qty) + ";" +
               decimal_comma(price) + ";" + cota + "\n";
        const std::string n = std::to_string(r++);
        sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>XLS</t></is></c><c r=\"B" + n +
                 "\"><v>1</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>2025-03-10</t></is></c><c r=\"E" + n +
                 "\" t=\"inlineStr\"><is><t>" + name + "</t></is></c><c r=\"G" + n + "\"><v>" + Json(qty).dump() +
                 "</v></c><c r=\"H" + n + "\"><v>" + Json(price).dump() + "</v></c><c r=\"I" + n +
                 "\" t=\"inlineStr\"><is><t>" + cota + "</t></is></c></row>";
    }
    // The typed invoice is the reference that both imports are measured against.
    const auto typed = invoice(firma, client, "TYP", 1, typed_lines);
    const fs::path in = data.path() / "in";
    test::write_bytes(in / "f.csv", csv);
    test::write_xlsx(in / "f.xlsx", {sheet, {}});
    std::vector<std::int64_t> ids = {typed};
    for (const char* name : {"f.csv", "f.xlsx"}) {
        auto stored = app.ok("import_csv", Json{{"filePath", (in / name).string()}, {"firmaId", firma}}.dump());
        ASSERT_EQ(stored.size(), 1u) << name;
        ids.push_back(stored[0]["id"].get<std::int64_t>());
    }
    // Imports carry no customer, and no e-invoice is written until the editor gives them one.
    const std::vector<std::int64_t> imported(ids.begin() + 1, ids.end());
    // The typed invoice is left out because it already has its customer.
    for (auto id : imported) {
        EXPECT_EQ(generate_err(id), "O factură nu poate fi emisă fără client. Alegeți clientul facturii.");
        EXPECT_EQ(stored_path(id), "NULL");
    }
    EXPECT_FALSE(fs::exists(xml_dir(firma)));
    for (auto id : imported) app.ok("update_invoice", Json{{"id", id}, {"data", {{"partener_id", client}}}}.dump());

    // Read once before the loop; the typed invoice also passes through the loop so that its file
    // gets written with the others.
    const Json expected = app.ok("get_invoice", Json{{"id", typed}}.dump());
    for (auto id : ids) {
        const Json got = app.ok("get_invoice", Json{{"id", id}}.dump());
        for (const char* key : {"total_fara_tva", "total_tva", "total"})
            EXPECT_EQ(got["invoice"][key], expected["invoice"][key]) << key << " of " << id;
        // Has to stop the test on a mismatch, because the loop below indexes the lines by
        // position.
        ASSERT_EQ(got["lines"].size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            for (const char* key : {"cantitate", "pret_unitar", "valoare_linie", "valoare_tva"})
                EXPECT_EQ(got["lines"][i][key], expected["lines"][i][key]) << key << " of line " << i << " of " << id;
        }
        generate(id);
    }
    EXPECT_EQ(expected["invoice"]["total_fara_tva"], 19.74);  // 3.70 + 3.70 + 2.33 + 10.01 (1 x 10.005 rounds up)

    // The skip comes after the amount checks, so those still run on a machine without the judge.
    if (!fs::exists(kJudge)) GTEST_SKIP() << "validate-ubl not found at " << kJudge;
    std::string output;
    // The quotes keep paths with spaces whole, and 2>&1 brings error messages into the text shown
    // on failure.
    FILE* pipe = popen(("'" + kJudge.string() + "' '" + xml_dir(firma).string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    const int rc = pclose(pipe);
    // Exit status 2 is taken as the judge being unable to run and skips the test; any other
    // non-zero status fails it. The status is read only after a normal exit, as it means nothing
    // for a process ended by a signal.
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 2) GTEST_SKIP() << "validate-ubl cannot run here: " << output;
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << output;
    // The count matters as much as the zero: a judge that looked at fewer files must not pass.
    EXPECT_NE(output.find("3 files, 0 with fatal findings"), std::string::npos) << output;
}

TEST_F(GenerateXml, WrittenInvoicesPassTheJudge) {
    if (!fs::exists(kJudge)) GTEST_SKIP() << "validate-ubl not found at " << kJudge;
    auto firma = company();
    auto alfa = partner(firma);
    auto person = partner(firma, {{"denumire", "Ionescu Maria"},
                                  {"cui", "1850101123456"},
                                  {"platitor_tva", false},
                                  {"localitate", "Iași"},
                                  {"judet", "Iași"}});
    auto bucharest = partner(
        firma,
        {{"adresa", "Calea Victoriei 100, sector 3"}, {"localitate", "București"}, {"judet", "Municipiul București"}});
    // A null county is accepted for this customer abroad, whereas the company itself cannot do
    // without one.
    auto german = partner(firma, {{"denumire", "Beispiel GmbH"},
                                  {"cui", "DE811234567"},
                                  {"cod_tara", "DE"},
                                  {"adresa", "Hauptstraße 1"},
                                  {"localitate", "Berlin"},
                                  {"judet", nullptr}});
    // Created ahead of the list because the storno at its end needs this invoice's id.
    auto normal = invoice(firma, alfa, "FCT", 1, {line("Licență", 1, 1000), line("Consultanță", 2.5, 100)});
    // Covers the rate codes alone and mixed, cash payment and a missing due date. The line "Mic"
    // makes 3 x 0.125 = 0.375, half a cent to be rounded, so the totals have to agree with the
    // rounded line.
    const std::vector<std::int64_t> invoices = {
        normal,
        invoice(firma, alfa, "FCT", 2,
                {line("Servicii", 3, 150), line("Cărți", 4, 37.5, "9"), line("Abonament", 1, 199.99, "24"),
                 line("Curs", 1, 500, "E"), line("Deșeuri", 1, 765.51, "AE"), line("Transport", 1, 10, "0"),
                 line("Mic", 3, 0.125, "19")}),
        invoice(firma, person, "FCT", 3, {line("Reparație", 1, 80)}, {{"mod_plata", "numerar"}}),
        invoice(firma, bucharest, "FCT", 4, {line("Găzduire", 12, 25)}, {{"data_scadenta", nullptr}}),
        invoice(firma, german, "FCT", 5, {line("Dezvoltare", 42, 100, "AE")}),
        invoice(firma, alfa, "FCT", 6, {line("Scutit", 1, 1200, "E")}),
        invoice(firma, alfa, "FCT", 7, {line("Export", 2, 320, "0")}),
        app.ok("stornare_factura", Json{{"id", normal}}.dump())["id"].get<std::int64_t>(),
    };
    for (auto id : invoices) generate(id);
    // One file per invoice, the storno included, so that the judge's count below can be compared
    // with the list.
    ASSERT_EQ(names_in(xml_dir(firma)).size(), invoices.size());

    std::string output;
    FILE* pipe = popen(("'" + kJudge.string() + "' '" + xml_dir(firma).string() + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    int rc = pclose(pipe);
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 2) GTEST_SKIP() << "validate-ubl cannot run here: " << output;
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << output;
    EXPECT_NE(output.find(std::to_string(invoices.size()) + " files, 0 with fatal findings"), std::string::npos)
        << output;
}

}  // namespace
}  // namespace quorvane
