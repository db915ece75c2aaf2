// Amounts and numbers a document may hold: nothing infinite or past a thousand billion reaches an invoice, a
// proforma, a receipt or an e-invoice, and no document takes the one number no next one can follow.

#include <filesystem>
#include <limits>

#include "invoice_fixture.hpp"
#include "support/scoped_env.hpp"

namespace quorvane::test {
namespace {

const std::string kOver = " depășește 1.000.000.000.000 sau nu este un număr.";
const std::string kLast =
    "Numărul 9223372036854775807 nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie.";
const std::string kMax = std::to_string(std::numeric_limits<std::int64_t>::max());

// Lines and documents as JSON text, the numbers written as a caller would write them.
std::string line(const std::string& q, const std::string& p, const std::string& cota = "21") {
    return R"({"denumire":"Servicii","cantitate":)" + q + R"(,"pret_unitar":)" + p + R"(,"cota_tva":")" + cota + "\"}";
}
std::string document(const std::string& linii, const std::string& numar = "1", const std::string& seria = "F") {
    return R"({"data":{"firma_id":1,"partener_id":10,"seria":")" + seria + R"(","numar":)" + numar +
           R"(,"data_emitere":"2025-03-01","linii":[)" + linii + "]}}";
}

class AmountLimits : public InvoiceTest {
protected:
    // Every row of the document tables: a refused command changes none of them.
    std::string snapshot() {
        std::string out;
        for (const char* table : {"facturi", "linii_factura", "proforme", "linii_proforma", "chitante",
                                  "incasari_facturi", "serii_facturi", "serii_proforme"}) {
            auto conn = app.db.state.db->lock();
            auto stmt = conn->prepare(std::string("SELECT * FROM ") + table + " ORDER BY rowid");
            out += table;
            while (stmt.step()) {
                for (int i = 0; i < sqlite3_column_count(stmt.handle()); ++i) {
                    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.handle(), i));
                    out += '|';
                    out += text ? text : "NULL";
                }
                out += '\n';
            }
        }
        return out;
    }
};

TEST_F(AmountLimits, AmountsPastTheLimitAndTheLastNumberAreRefusedAndStoreNothing) {
    const auto invoice = create(invoice_json(1, "F", 1, {line_json("Servicii", 2, 50)}))["id"].get<std::int64_t>();
    const auto proforma =
        ok("create_proforma", {{"data", invoice_json(1, "P", 1, {line_json("Servicii", 1, 10)})}})["id"]
            .get<std::int64_t>();
    const auto receipt = ok("create_chitanta", {{"data",
                                                 {{"firma_id", 1},
                                                  {"data_emitere", "2025-03-02"},
                                                  {"platitor", "Client"},
                                                  {"suma", 10},
                                                  {"mod_plata", "transfer"}}}})["id"]
                             .get<std::int64_t>();
    const std::string inv = std::to_string(invoice), pro = std::to_string(proforma), rec = std::to_string(receipt);
    const std::string receipt_of = R"({"data":{"firma_id":1,"data_emitere":"2025-03-02","platitor":"Client",)"
                                   R"("mod_plata":"transfer",)";
    struct Case {
        const char* command;
        std::string args;
        std::string error;
    };
    const Case cases[] = {
        {"create_invoice", document(line("1e308", "1e308")), "Linia 1: cantitatea" + kOver},
        {"create_invoice", document(line("1", "1") + "," + line("1e7", "1e6")), "Linia 2: valoarea liniei" + kOver},
        {"create_invoice", document(line("1", "1000000000000.01")), "Linia 1: prețul unitar" + kOver},
        {"create_invoice", document(line("2", "300000000000", "0") + "," + line("1", "500000000000", "0")),
         "Totalul documentului" + kOver},
        // A line of exactly the limit, whose VAT takes the total past it.
        {"create_invoice", document(line("1", "1e12")), "Totalul documentului" + kOver},
        {"create_invoice", document(line("1", "1"), kMax), kLast},
        {"update_invoice", R"({"id":)" + inv + R"(,"data":{"linii":[)" + line("1e13", "0.5") + "]}}",
         "Linia 1: cantitatea" + kOver},
        {"update_invoice", R"({"id":)" + inv + R"(,"data":{"numar":)" + kMax + "}}", kLast},
        {"create_proforma", document(line("-1e6", "1e7")), "Linia 1: valoarea liniei" + kOver},
        {"create_proforma", document(line("1", "1"), kMax, "P"), kLast},
        {"update_proforma", R"({"id":)" + pro + R"(,"data":{"linii":[)" + line("1", "-1e13") + "]}}",
         "Linia 1: prețul unitar" + kOver},
        {"update_proforma", R"({"id":)" + pro + R"(,"data":{"numar":)" + kMax + "}}", kLast},
        {"create_factura_din_proforma",
         R"({"proformaId":)" + pro + R"(,"seriaFactura":"F","numarFactura":)" + kMax + "}", kLast},
        {"create_chitanta", receipt_of + R"("suma":1e13}})", "Suma chitanței" + kOver},
        {"create_chitanta",
         receipt_of + R"("suma":10,"alocari":[{"factura_id":)" + inv + R"(,"suma_alocata":1e300}]}})",
         "Suma alocată facturii de pe rândul 1" + kOver},
        {"update_chitanta", R"({"id":)" + rec + R"(,"data":{"suma":-1e13}})", "Suma chitanței" + kOver},
    };
    const std::string before = snapshot();
    for (const auto& c : cases) {
        EXPECT_EQ(app.err(c.command, c.args), c.error) << c.command << " " << c.args;
        EXPECT_EQ(snapshot(), before) << c.command << " " << c.args;
    }
}

// The limit itself is an amount like any other; a series that reached the number before the last one refuses the
// next with the same clear text, instead of meeting the database's uniqueness rule.
TEST_F(AmountLimits, TheLimitItselfIsStoredAndASeriesAtItsLastNumberSaysSo) {
    auto at_limit = ok("create_invoice", Json::parse(document(line("1", "1e12", "0"))));
    EXPECT_EQ(at_limit["total"], 1e12);
    const std::string before_last = std::to_string(std::numeric_limits<std::int64_t>::max() - 1);
    for (const char* seria : {"S", "P"}) {
        const bool invoice = *seria == 'S';
        const char* command = invoice ? "create_invoice" : "create_proforma";
        EXPECT_EQ(ok(command, Json::parse(document(line("1", "1"), before_last, seria)))["numar"].dump(), before_last);
        EXPECT_EQ(app.err(command, document(line("1", "1"), "1", seria)), kLast) << command;
    }
    // A reversal would take the last number too.
    const auto id = std::stoll(app.scalar("SELECT id FROM facturi WHERE seria = 'S'"));
    EXPECT_EQ(err("stornare_factura", {{"id", id}}), kLast);
    EXPECT_EQ(count("SELECT COUNT(*) FROM facturi WHERE seria = 'S'"), 1);
}

// An invoice stored with an infinite figure before amounts were bounded (or edited by hand) gives no e-invoice.
TEST_F(AmountLimits, NoEInvoiceIsWrittenFromAnInfiniteStoredAmount) {
    TempDir data;
    ScopedEnv appdata("APPDATA", data.path().string());
    const auto id = create(invoice_json(1, "F", 1, {line_json("Servicii", 2, 50)}))["id"].get<std::int64_t>();
    app.exec("UPDATE linii_factura SET valoare_linie = 1e999");
    EXPECT_EQ(err("generate_xml", {{"id", id}}), "Linia 1: valoarea liniei" + kOver);
    app.exec("UPDATE linii_factura SET valoare_linie = 100; UPDATE facturi SET total = -1e999");
    EXPECT_EQ(err("generate_xml", {{"id", id}}), "Totalul documentului" + kOver);
    EXPECT_FALSE(std::filesystem::exists(data.path() / "quorvane" / "xml" / "1" / "F_1.xml"));
    EXPECT_EQ(app.scalar("SELECT xml_path FROM facturi"), "NULL");
}

}  // namespace
}  // namespace quorvane::test
