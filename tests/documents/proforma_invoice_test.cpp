// Turning a proforma into an invoice: what is copied (amounts to the cent), the note, the link, the refusals, and that
// a failure at any statement leaves neither an invoice nor a changed link.

#include <regex>

#include "documents/documents_fixture.hpp"

namespace quorvane::test {
namespace {

// Adds to the documents fixture the steps these tests share: proforma() stores a proforma and
// hands back its id, convert() or convert_err() sends that id with the invoice's series and
// number, and all_tables() gives one text to compare before and after. Commands go by name with
// JSON arguments, so the checks see what a caller of the command sees, while direct SQL prepares
// rows or confirms what was stored.
class ProformaInvoiceTest : public DocumentsTest {
protected:
    // Proformas of the first company name its first client unless a case says otherwise: an invoice needs one.
    std::int64_t proforma(Json data) {
        // Only a missing key is filled in. A key sent as null counts as present and stays null,
        // which is how a case gets a proforma of company 1 without a client. The argument is taken
        // by value, so the caller's object is not changed.
        if (data["firma_id"] == 1 && !data.contains("partener_id")) data["partener_id"] = 10;
        return ok("create_proforma", {{"data", data}})["id"];
    }
    // Expects the conversion to succeed and gives back the invoice as the command answered it.
    // Series and number come from the caller, so a test that converts more than once must keep the
    // pair unique within the company.
    Json convert(std::int64_t id, const std::string& seria, std::int64_t numar) {
        return ok("create_factura_din_proforma",
                  {{"proformaId", id}, {"seriaFactura", seria}, {"numarFactura", numar}});
    }
    // The same call for a conversion that must be refused; it gives the error text, which the
    // tests compare word for word.
    std::string convert_err(std::int64_t id, const std::string& seria, std::int64_t numar) {
        return err("create_factura_din_proforma",
                   {{"proformaId", id}, {"seriaFactura", seria}, {"numarFactura", numar}});
    }
    // Covers both sides of the conversion: the proforma with its link, the invoice with its lines,
    // and the invoice series counter. Two equal texts therefore mean that no header, line, link or
    // counter changed in between.
    std::string all_tables() {
        return snapshot("proforme") + "#" + snapshot("linii_proforma") + "#" + snapshot("facturi") + "#" +
               snapshot("linii_factura") + "#" + snapshot("serii_facturi");
    }
};

struct NoteCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    // nullopt leaves the key out of the request, which is a different case from sending an empty
    // text.
    std::optional<std::string> observatii;
    const char* note;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct; it has to stay in the namespace of NoteCase.
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

// The separator depends on whether a note is stored, not on whether it has text: no note gives the
// bare reference, while an empty one still gives the reference followed by " | ".
const NoteCase kNoteCases[] = {
    {"WithoutNote", std::nullopt, "Din proformă PF-12"},
    {"WithNote", "avans", "Din proformă PF-12 | avans"},
    {"EmptyNoteKeepsTheSeparator", "", "Din proformă PF-12 | "},
};

class InvoiceNote : public ProformaInvoiceTest, public ::testing::WithParamInterface<NoteCase> {};

TEST_P(InvoiceNote, NamesTheProforma) {
    // Series PF and number 12 make up the "PF-12" of every expected note, so they must change
    // together with the case list.
    Json data = proforma_json(1, "PF", 12);
    if (GetParam().observatii) data["observatii"] = *GetParam().observatii;
    auto f = convert(proforma(data), "FA", 1);
    EXPECT_EQ(f["observatii"], GetParam().note);
    // The stored row is checked as well as the answer. No WHERE is needed, as this test makes a
    // single invoice.
    EXPECT_EQ(scalar("SELECT observatii FROM facturi"), GetParam().note);
}

// The lambda names each instance after its case, for example
// Cases/InvoiceNote.NamesTheProforma/EmptyNoteKeepsTheSeparator, instead of after its index.
INSTANTIATE_TEST_SUITE_P(Cases, InvoiceNote, ::testing::ValuesIn(kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProformaInvoiceTest, CopiesHeaderTotalsAndLines) {
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'FA', 3);");
    // The three lines give 20 with VAT 4.2, 5.55 with VAT 0.5 and 7 with VAT 0, so the invoice
    // must show 20 + 5.55 + 7 = 32.55, VAT 4.7 and a total of 37.25.
    Json data = proforma_json(1, "PF", 1,
                              Json::array({proforma_line("Consultanta", 2, 10, "21"),
                                           proforma_line("Carte", 1, 5.55, "9"), proforma_line("Export", 1, 7, "24")}));
    data["partener_id"] = 10;
    // A currency other than RON, so that a copied value can be told from a default.
    data["moneda"] = "EUR";
    // An issue date far in the past shows that the invoice does not take it over: the invoice is
    // dated today, while the due date below is copied unchanged.
    data["data_emitere"] = "2020-01-01";
    data["data_scadenta"] = "2020-01-15";
    const std::int64_t pid = proforma(data);

    // The raw text is kept because the order of the keys and the printed form of the numbers are
    // part of the check. The blank before FA must come back as sent, so the series is not trimmed.
    const std::string text =
        raw("create_factura_din_proforma", {{"proformaId", pid}, {"seriaFactura", " FA"}, {"numarFactura", 500}});
    // Taken from SQLite, whose date('now') is in UTC; the local date of the machine can differ
    // from it by a day.
    const std::string today = scalar("SELECT date('now')");
    // Describes the whole answer, so an added, missing or moved field fails the match. Only
    // created_at is matched by its form, since its value depends on the moment of the run. The
    // points in the totals are escaped so that they match a point and nothing else.
    const std::regex kShape(
        R"(\{"id":1,"firma_id":1,"partener_id":10,"seria":" FA","numar":500,"data_emitere":")" + today +
        R"(","data_scadenta":"2020-01-15","moneda":"EUR","mod_plata":"transfer","observatii":"Din proformă PF-1",)"
        R"("total_fara_tva":32\.55,"total_tva":4\.7,"total":37\.25,"index_incarcare":null,)"
        R"("execution_status":null,"status_depunere":null,"date_response":null,"xml_path":null,)"
        R"("created_at":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d","anulata":0,"motiv_anulare":null,"data_anulare":null,)"
        R"("stornata":0,"storno_ref_id":null,"partener_denumire":"Client Bun SRL","suma_incasata":0\.0,)"
        R"("incarcare_in_curs":false,"incarcare_neconfirmata":null\})");
    EXPECT_TRUE(std::regex_match(text, kShape)) << text;

    const std::string lines = raw("get_invoice", {{"id", 1}});
    // 9% of 5.55 is 0.4995, which appears as 0.5. The brace at the end of the fragment also fixes
    // valoare_tva as the last field of a line.
    EXPECT_NE(lines.find(R"("nr_linie":2,"denumire":"Carte","um":"BUC","um_ubl":"H87","cantitate":1.0,)"
                         R"("pret_unitar":5.55,"cota_tva":"9","valoare_linie":5.55,"valoare_tva":0.5})"),
              std::string::npos)
        << lines;
    // An unknown code keeps the VAT of 0 the proforma gave it, though an invoice line would tax it.
    EXPECT_NE(lines.find(R"("cota_tva":"24","valoare_linie":7.0,"valoare_tva":0.0})"), std::string::npos) << lines;
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 3);

    // The link is kept on the proforma's side and holds the id of the new invoice.
    EXPECT_EQ(ok("get_proforma", {{"id", pid}})["proforma"]["factura_id"], 1);
    // The invoice series counter is neither read nor moved; the proforma keeps its own data.
    EXPECT_EQ(scalar("SELECT numar_curent FROM serii_facturi"), "3");
    EXPECT_EQ(ok("get_proforma", {{"id", pid}})["lines"].size(), 3u);
}

// Uses two stored proformas, one without lines and one with lines whose sums differ from its
// header, to show which figures the invoice takes in each case.
TEST_F(ProformaInvoiceTest, KeepsLineNumbersAndGivesTotalsToTheCent) {
    // Rows as an earlier version stored them: amounts with all their digits, and totals that need not match the lines.
    app.exec(
        "INSERT INTO proforme (id, firma_id, partener_id, seria, numar, data_emitere, total_fara_tva, total_tva, total)"
        " VALUES (1, 1, 10, 'PF', 1, '2025-01-01', 10.123, 2.1258, 12.2488),"
        " (2, 1, 10, 'PF', 2, '2025-01-01', 5, 1, 6);"
        "INSERT INTO linii_proforma (proforma_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar, cota_tva,"
        " valoare_linie, valoare_tva) VALUES (2, 7, 'B', NULL, NULL, 1, 1, '21', 1, 0.21),"
        " (2, 3, 'A', 'KG', 'KGM', 2, 2, 'E', 4, 0);");
    // Without lines: an invoice without lines, carrying the stored totals to the cent.
    auto f = convert(1, "FA", 1);
    // Nothing can be summed here, so the header figures are rounded: 10.123 gives 10.12, 2.1258
    // gives 2.13 and 12.2488 gives 12.25.
    EXPECT_EQ(f["total_fara_tva"].get<double>(), 10.12);
    EXPECT_EQ(f["total_tva"].get<double>(), 2.13);
    EXPECT_EQ(f["total"].get<double>(), 12.25);
    EXPECT_EQ(ok("get_invoice", {{"id", f["id"]}})["lines"].size(), 0u);

    // With lines: the invoice's totals are those of its lines, as on every invoice.
    auto g = convert(2, "FA", 2);
    // The lines give 4 + 1 = 5 and VAT 0 + 0.21 = 0.21, hence 5.21. The stored header says VAT 1
    // and total 6, so these checks fail if the header is copied instead.
    EXPECT_EQ(g["total_fara_tva"].get<double>(), 5.0);
    EXPECT_EQ(g["total_tva"].get<double>(), 0.21);
    EXPECT_EQ(g["total"].get<double>(), 5.21);
    auto lines = ok("get_invoice", {{"id", g["id"]}})["lines"];
    // Stops the test here if the count is wrong, because the checks below index into the array.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["nr_linie"], 3);
    EXPECT_EQ(lines[0]["um"], "KG");
    EXPECT_EQ(lines[0]["um_ubl"], "KGM");
    EXPECT_EQ(lines[1]["nr_linie"], 7);
    // This line was stored with both units NULL, and the invoice shows BUC and H87 in their place.
    EXPECT_EQ(lines[1]["um"], "BUC");
    EXPECT_EQ(lines[1]["um_ubl"], "H87");
    EXPECT_EQ(g["moneda"], "RON");
    EXPECT_EQ(g["partener_id"], 10);
    EXPECT_EQ(g["partener_denumire"], "Client Bun SRL");
    EXPECT_TRUE(g["data_scadenta"].is_null());
}

// Three lines whose products and VAT run past the cent: what is stored, listed and invoiced is one figure to the cent.
TEST_F(ProformaInvoiceTest, AwkwardPricesAreStoredListedAndInvoicedToTheCent) {
    // Chosen so that the place of the rounding shows. The exact VAT amounts 18.99981, 98.35644 and
    // 7.77861 add up to 125.13486, which would round to 125.13; rounding each line first gives 19
    // + 98.36 + 7.78 = 125.14.
    const Json linii =
        Json::array({proforma_line("Consultanta", 3, 33.333, "19"), proforma_line("Transport", 2.5, 187.3456, "21"),
                     proforma_line("Carte", 7, 12.347, "9")});
    const std::int64_t pid = proforma(proforma_json(1, "PF", 1, linii));
    // Each pair is the line's value and its VAT, the VAT being taken from the rounded value: 2.5 x
    // 187.3456 = 468.364 becomes 468.36, and 21% of that is 98.3556, so 98.36.
    const Json expected_lines = Json::parse(R"([[100.0, 19.0], [468.36, 98.36], [86.43, 7.78]])");
    const Json expected_totals = Json::parse(R"([654.79, 125.14, 779.93])");
    // These two helpers cut a record or a list of lines down to its amounts, so that the proforma,
    // the list and the invoice can be held against the same expected figures.
    auto totals_of = [](const Json& record) {
        return Json::array({record["total_fara_tva"], record["total_tva"], record["total"]});
    };
    auto amounts_of = [](const Json& lines) {
        Json out = Json::array();
        for (const auto& l : lines) out.push_back(Json::array({l["valoare_linie"], l["valoare_tva"]}));
        return out;
    };

    const Json stored = ok("get_proforma", {{"id", pid}});
    EXPECT_EQ(amounts_of(stored["lines"]), expected_lines);
    EXPECT_EQ(totals_of(stored["proforma"]), expected_totals);
    EXPECT_EQ(totals_of(ok("list_proforme", {{"firmaId", 1}})[0]), expected_totals);

    const Json invoice = convert(pid, "FA", 1);
    EXPECT_EQ(totals_of(invoice), expected_totals);
    EXPECT_EQ(amounts_of(ok("get_invoice", {{"id", invoice["id"]}})["lines"]), expected_lines);
}

// The old figures must be read back digit for digit, and only the invoice made from them is
// rounded.
TEST_F(ProformaInvoiceTest, AStoredUnroundedProformaKeepsItsFiguresAndIsInvoicedToTheCent) {
    // As an earlier version stored it: every amount with all the digits of the double arithmetic.
    app.exec(
        "INSERT INTO proforme (id, firma_id, partener_id, seria, numar, data_emitere, total_fara_tva, total_tva, total)"
        " VALUES (1, 1, 10, 'PF', 1, '2025-01-01', 474.34000000000003, 99.6114, 573.9514);"
        "INSERT INTO linii_proforma (proforma_id, nr_linie, denumire, cantitate, pret_unitar, cota_tva,"
        " valoare_linie, valoare_tva) VALUES (1, 1, 'A', 1, 10.116, '21', 10.116, 2.12436),"
        " (1, 2, 'B', 2.5, 185.6896, '21', 464.22400000000005, 97.48704000000001);");
    // Compared as text, so that a figure rounded or shortened while being read would show.
    const std::string stored = raw("get_proforma", {{"id", 1}});
    EXPECT_NE(stored.find(R"("total_fara_tva":474.34000000000003,"total_tva":99.6114,"total":573.9514,)"),
              std::string::npos)
        << stored;
    // Taken before the conversion, while the proforma has no link yet; the link is cleared again
    // below before the comparison.
    const std::string before = snapshot("proforme") + snapshot("linii_proforma");

    const Json invoice = convert(1, "FA", 1);
    EXPECT_EQ(invoice["total_fara_tva"].get<double>(), 474.34);
    // Rounding the stored header would give 99.61 and 573.95; the sums of the invoice's lines give
    // 99.62 and 573.96.
    EXPECT_EQ(invoice["total_tva"].get<double>(), 99.62);
    EXPECT_EQ(invoice["total"].get<double>(), 573.96);
    const Json lines = ok("get_invoice", {{"id", invoice["id"]}})["lines"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["valoare_linie"].get<double>(), 10.12);
    // The VAT follows the rounded value: 21% of 10.12 is 2.1252, so 2.13. The stored 2.12436 would
    // have given 2.12.
    EXPECT_EQ(lines[0]["valoare_tva"].get<double>(), 2.13);
    EXPECT_EQ(lines[1]["valoare_linie"].get<double>(), 464.22);
    EXPECT_EQ(lines[1]["valoare_tva"].get<double>(), 97.49);

    // The invoice's VAT is that of its rounded lines (2.13 + 97.49), as on any invoice; the proforma keeps its
    // figures, only its link to the invoice changed.
    app.exec("UPDATE proforme SET factura_id = NULL");
    EXPECT_EQ(snapshot("proforme") + snapshot("linii_proforma"), before);
}

// An existing link does not prevent another conversion. The proforma holds one link, so the second
// invoice's id replaces the first, while both invoices stay with a line of their own. The two
// series differ because company, series and number must be unique together.
TEST_F(ProformaInvoiceTest, ConvertingTwiceMakesTwoInvoicesAndLinksTheLater) {
    const std::int64_t pid = proforma(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 10)})));
    auto first = convert(pid, "FA", 1);
    auto second = convert(pid, "FB", 1);
    EXPECT_NE(first["id"], second["id"]);
    EXPECT_EQ(ok("get_proforma", {{"id", pid}})["proforma"]["factura_id"], second["id"]);
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_factura"), 2);
}

TEST_F(ProformaInvoiceTest, RefusalsWriteNothing) {
    const std::int64_t pid = proforma(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 10)})));
    // A successful conversion first, so that FA 7 is taken and the proforma already has a link.
    // The snapshot comes after it, and a refused second conversion must leave that link on the
    // first invoice.
    convert(pid, "FA", 7);
    const std::string before = all_tables();
    EXPECT_EQ(convert_err(404, "FA", 8), "Database error: Query returned no rows");
    EXPECT_EQ(convert_err(pid, "FA", 7),
              "Database error: UNIQUE constraint failed: facturi.firma_id, facturi.seria, facturi.numar");
    EXPECT_EQ(all_tables(), before);
}

TEST_F(ProformaInvoiceTest, ACancelledProformaIsNotInvoiced) {
    const std::int64_t pid = proforma(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 10)})));
    ok("anulare_proforma", {{"id", pid}, {"motiv", "inlocuita"}});
    const std::string before = all_tables();
    // The text has no "Database error: " prefix, unlike the messages of failed statements: this is
    // a rule of the conversion itself. FA 1 stays free and is used by the other proforma below.
    EXPECT_EQ(convert_err(pid, "FA", 1), "Proforma este anulată și nu poate fi transformată în factură.");
    EXPECT_EQ(all_tables(), before);
    // Another proforma of the company is still turned into an invoice.
    convert(proforma(proforma_json(1, "PF", 2, Json::array({proforma_line("B", 1, 5)}))), "FA", 1);
}

TEST_F(ProformaInvoiceTest, AProformaWithoutClientIsNotInvoiced) {
    Json data = proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 10)}));
    // Sent as null rather than left out, because proforma() would give a missing key the first
    // client.
    data["partener_id"] = nullptr;
    const std::int64_t pid = proforma(data);
    const std::string before = all_tables();
    EXPECT_EQ(convert_err(pid, "FA", 1),
              "Proforma nu are client și nu poate fi transformată în factură. Alegeți clientul proformei.");
    EXPECT_EQ(all_tables(), before);
}

// The invoice's own rule on lines holds at the conversion: a proforma may carry a negative line (a discount), the
// invoice made from it may not, since its editor could never save it again.
TEST_F(ProformaInvoiceTest, ALineAnInvoiceRefusesStopsTheConversion) {
    const std::string refused = "Cantitatea și prețul unitar nu pot fi negative pe o factură normală.";
    // With a counter row present, all_tables() would also show a refused conversion that moved the
    // counter.
    app.exec("INSERT INTO serii_facturi (firma_id, serie, numar_curent) VALUES (1, 'FA', 4)");
    struct Case {
        const char* name;
        Json lines;
        std::string error;  // empty: converted
    };
    // Zero is the limit and is still accepted. One negative line is enough for a refusal, even
    // when the other lines are valid.
    const Case cases[] = {
        {"negative quantity", Json::array({proforma_line("A", 2, 10), proforma_line("Retur", -1, 10)}), refused},
        {"negative price", Json::array({proforma_line("Reducere", 1, -5)}), refused},
        {"zero quantity and price", Json::array({proforma_line("Gratuit", 0, 0), proforma_line("A", 1, 10)}), ""},
    };
    // Gives each case a proforma number of its own. The invoice number can stay FA 5 throughout
    // because a refused conversion does not use it up; a second case that converts would need
    // another one.
    std::int64_t numar = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t pid = proforma(proforma_json(1, "PF", numar++, c.lines));
        const std::string before = all_tables();
        if (c.error.empty()) {
            // The free line adds nothing, and 10 plus 21% VAT gives 12.1.
            EXPECT_EQ(convert(pid, "FA", 5)["total"].get<double>(), 12.1);
        } else {
            EXPECT_EQ(convert_err(pid, "FA", 5), c.error);
            EXPECT_EQ(all_tables(), before);
        }
    }
}

// Two lines, so that the failure set for the second one is reached after the conversion has begun
// writing. Whatever was written by then must be undone, not just the failing statement.
TEST_F(ProformaInvoiceTest, FailureAtALineLeavesNoInvoice) {
    const std::int64_t pid =
        proforma(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 10), proforma_line("B", 1, 20)})));
    const std::string before = all_tables();
    fail_on_insert("linii_factura", 2);
    EXPECT_EQ(convert_err(pid, "FA", 1), "Database error: injected failure");
    EXPECT_EQ(all_tables(), before);
}

// The trigger fires only when factura_id is updated, so the failure hits the link and not the
// inserts. RAISE(ABORT) undoes just its own statement, so an invoice already inserted disappears
// only if the command rolls back its whole transaction. Being TEMP, the trigger lives with the
// connection and is not stored in the database.
TEST_F(ProformaInvoiceTest, FailureAtTheLinkLeavesNoInvoice) {
    const std::int64_t pid = proforma(proforma_json(1, "PF", 1, Json::array({proforma_line("A", 1, 10)})));
    const std::string before = all_tables();
    app.exec(
        "CREATE TEMP TRIGGER keep_link BEFORE UPDATE OF factura_id ON main.proforme "
        "BEGIN SELECT RAISE(ABORT, 'injected failure'); END;");
    EXPECT_EQ(convert_err(pid, "FA", 1), "Database error: injected failure");
    EXPECT_EQ(all_tables(), before);
}

// The invoice owns copies of its lines and of the note text, so it still names PF-3 after the
// proforma and its lines are gone.
TEST_F(ProformaInvoiceTest, DeletingTheProformaKeepsTheInvoice) {
    const std::int64_t pid = proforma(proforma_json(1, "PF", 3, Json::array({proforma_line("A", 1, 10)})));
    auto f = convert(pid, "FA", 1);
    ok("delete_proforma", {{"id", pid}});
    EXPECT_EQ(count("SELECT COUNT(*) FROM proforme"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM linii_proforma"), 0);
    auto kept = ok("get_invoice", {{"id", f["id"]}});
    EXPECT_EQ(kept["invoice"]["observatii"], "Din proformă PF-3");
    EXPECT_EQ(kept["lines"].size(), 1u);
}

}  // namespace
}  // namespace quorvane::test
