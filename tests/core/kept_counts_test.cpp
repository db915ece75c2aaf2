// The counts kept beside the invoices and the stored messages as rows are written: after every kind of write (by
// the commands or by plain SQL, as another writer of the file would), they equal a fresh count of the rows, and the
// dashboard's counters equal the counts of the statements they once ran over every row.

#include <algorithm>

#include "../invoices/invoice_fixture.hpp"
#include "db/database.hpp"

namespace quorvane::test {
namespace {

// Runs writes against a test database and, after each step, compares counts stored in their own
// tables with counts taken afresh from the rows. Each test builds on the rows left by its earlier
// steps, so the order of writes matters and a step's label tells which write first broke the
// match. The invoice and message tests compare the count tables and the dashboard's answer with
// plain SQL; the unpaid-invoice test compares the paged answer with the unpaged one. The last test
// opens a file whose schema stops short of the count tables, fills it, then reopens it so that the
// rows already there must be counted.
class KeptCounts : public InvoiceTest {
protected:
    // The kept counts beside a fresh count over the rows, as text; groups counted down to 0 read as absent.
    void expect_current(const std::string& step) {
        // The n != 0 filter is needed because GROUP BY yields no group for a company without
        // invoices, while a kept row may stay at 0. Both sides are ordered by company, so equal
        // counts give equal text, such as "1:2 2:1".
        EXPECT_EQ(app.scalar("SELECT group_concat(firma_id || ':' || n, ' ') FROM"
                             " (SELECT firma_id, n FROM numaratori_facturi WHERE n != 0 ORDER BY firma_id)"),
                  app.scalar("SELECT group_concat(firma_id || ':' || n, ' ') FROM"
                             " (SELECT firma_id, COUNT(*) AS n FROM facturi GROUP BY firma_id ORDER BY firma_id)"))
            << step;
        // The group key folds values that count alike: a NULL mod_test becomes -1, and a NULL or
        // empty path gives flag 0. Sorting by the built text puts both sides in the same order.
        EXPECT_EQ(app.scalar("SELECT group_concat(k, ' ') FROM (SELECT firma_id || '|' || mod_test || '|' || tip || '|'"
                             " || rezolvata || '|' || cu_xml || '|' || cu_pdf || ':' || n AS k FROM numaratori_mesaje"
                             " WHERE n != 0 ORDER BY 1)"),
                  app.scalar("SELECT group_concat(k, ' ') FROM (SELECT firma_id || '|' || COALESCE(mod_test, -1) || '|'"
                             " || tip || '|' || rezolvata || '|' || (COALESCE(xml_path, '') != '') || '|'"
                             " || (COALESCE(pdf_path, '') != '') || ':' || COUNT(*) AS k FROM facturi_anaf"
                             " GROUP BY firma_id, COALESCE(mod_test, -1), tip, rezolvata, COALESCE(xml_path, '') != '',"
                             " COALESCE(pdf_path, '') != '' ORDER BY 1)"))
            << step;
        // Both companies are checked after each step, as a write that moves a row must lower one
        // company's count and raise the other's.
        for (const int firma : {1, 2}) {
            const Json stats = ok("get_dashboard_stats", {{"firmaId", firma}});
            const std::string mode =
                app.scalar("SELECT COALESCE(mod_test, 0) FROM firme WHERE id = " + std::to_string(firma));
            // A message with a NULL mod_test passes neither mode here, since NULL = 0 is not true
            // in SQL; its kept group under -1 must stay out of the dashboard too.
            const std::string where =
                " FROM facturi_anaf WHERE firma_id = " + std::to_string(firma) + " AND mod_test = " + mode;
            const auto fresh = [&](const std::string& sql) { return std::stoll(app.scalar(sql)); };
            EXPECT_EQ(stats["total_primite"], fresh("SELECT COUNT(*)" + where + " AND tip = 'FACTURA PRIMITA'"))
                << step;
            // Only the XML decides this counter: a message with a PDF and an empty xml_path still
            // counts as not downloaded.
            EXPECT_EQ(stats["nedescarcate"],
                      fresh("SELECT COUNT(*)" + where +
                            " AND tip = 'FACTURA PRIMITA' AND (xml_path IS NULL OR xml_path = '')"))
                << step;
            EXPECT_EQ(stats["cu_pdf"],
                      fresh("SELECT COUNT(*)" + where +
                            " AND tip = 'FACTURA PRIMITA' AND pdf_path IS NOT NULL AND pdf_path != ''"))
                << step;
            EXPECT_EQ(stats["total_depuse"], fresh("SELECT COUNT(*)" + where + " AND tip = 'FACTURA TRIMISA'")) << step;
            // SQLite's LIKE ignores ASCII case, so "Erori la factura" matches as well as "ERORI
            // FACTURA"; a kept count that compared kinds exactly would miss it.
            EXPECT_EQ(stats["total_erori"],
                      fresh("SELECT COUNT(*)" + where + " AND tip LIKE '%ERORI%' AND rezolvata = 0"))
                << step;
            // No filter on mode or state: cancelled invoices count as long as their row exists.
            EXPECT_EQ(stats["facturi_emise"],
                      fresh("SELECT COUNT(*) FROM facturi WHERE firma_id = " + std::to_string(firma)))
                << step;
        }
    }

    // The mode is SQL text, not a quoted value, so "NULL" stores a real NULL. The other strings
    // are placed between quotes and must not contain one.
    void message(int firma, const char* tip, const char* mode, const char* index) {
        app.exec(
            std::string("INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, data_creare, mod_test) VALUES (") +
            std::to_string(firma) + ", '" + tip + "', '" + index + "', '202501011200', " + mode + ")");
    }
};

TEST_F(KeptCounts, FollowEveryWriteOfInvoicesAndMessages) {
    expect_current("empty");
    const std::int64_t a = create(invoice_json(1, "FA", 1, Json::array({line_json("Unu", 1, 100)})))["id"];
    const std::int64_t b = create(invoice_json(1, "FA", 2, Json::array({line_json("Doi", 2, 50)})))["id"];
    create(invoice_json(2, "FB", 1, Json::array({line_json("Trei", 1, 10)})));
    expect_current("invoices created");
    ok("anulare_factura", {{"id", a}, {"motiv", "greșeală"}});
    expect_current("cancelled");
    ok("stornare_factura", {{"id", b}});
    expect_current("reversed");
    const std::int64_t c = create(invoice_json(1, "FA", 3, Json::array({line_json("Patru", 1, 30)})))["id"];
    receipt(c, 20);
    receipt(c, 5, "anulata");
    expect_current("receipts");
    ok("delete_invoice", {{"id", c}});
    expect_current("deleted");
    // One UPDATE touches two groups: company 1 loses an invoice and company 2 gains it.
    app.exec("UPDATE facturi SET firma_id = 2 WHERE id = " + std::to_string(a));
    expect_current("moved to another company");

    // The messages cover both modes, a NULL mode, both spellings of an error kind, and an index,
    // '3', shared by an error and a sent message.
    message(1, "FACTURA PRIMITA", "0", "1");
    message(1, "FACTURA PRIMITA", "1", "2");
    message(1, "ERORI FACTURA", "0", "3");
    message(1, "Erori la factura", "0", "4");
    message(1, "FACTURA TRIMISA", "0", "3");
    message(2, "FACTURA PRIMITA", "NULL", "5");
    expect_current("messages stored");
    app.exec("UPDATE facturi_anaf SET xml_path = '/x.xml' WHERE id_solicitare = '1'");
    // Setting xml_path to an empty string must leave the XML flag at 0, while the PDF flag goes to
    // 1 in the same statement.
    app.exec("UPDATE facturi_anaf SET pdf_path = '/x.pdf', xml_path = '' WHERE id_solicitare = '2'");
    expect_current("downloaded");
    // The kind is part of the condition because the sent message with index '3' would otherwise be
    // resolved too.
    app.exec("UPDATE facturi_anaf SET rezolvata = 1 WHERE id_solicitare = '3' AND tip LIKE '%ERORI%'");
    expect_current("resolved");
    app.exec("UPDATE facturi_anaf SET mod_test = 0 WHERE mod_test IS NULL");
    // The kind is part of the group key and detalii is not, so the message must move from one
    // group to another exactly once.
    app.exec("UPDATE facturi_anaf SET tip = 'FACTURA TRIMISA', detalii = 'alt text' WHERE id_solicitare = '4'");
    expect_current("kind and environment changed");
    // No message changes here, only the mode the dashboard reads. Of company 1's messages just '2'
    // has mode 1, so its received, not downloaded and with-PDF counters should each be 1.
    app.exec("UPDATE firme SET mod_test = 1 WHERE id = 1");
    expect_current("company in the test environment");
    const std::string id = app.scalar("SELECT id FROM facturi_anaf WHERE id_solicitare = '1'");
    EXPECT_EQ(ok("delete_anaf_message", {{"id", std::stoll(id)}}), Json(true));
    app.exec("DELETE FROM facturi_anaf WHERE firma_id = 2");
    expect_current("messages deleted");
}

// The unpaid invoices kept beside the invoices, receipts and allocations: after each write, the paged answer's counts
// (read from the kept rows) equal those of the whole list, which sums the allocations afresh, for every currency.
class KeptUnpaid : public InvoiceTest {
protected:
    // The receipt belongs to company 1 and its whole sum goes to one invoice, so the sum and the
    // allocation start equal.
    std::int64_t receipt_paying(std::int64_t factura_id, double suma, const char* moneda = "RON") {
        return ok("create_chitanta", {{"data",
                                       {{"firma_id", 1},
                                        {"data_emitere", "2025-03-02"},
                                        {"platitor", "Client Bun SRL"},
                                        {"suma", suma},
                                        {"moneda", moneda},
                                        {"mod_plata", "OP"},
                                        {"alocari", {{{"factura_id", factura_id}, {"suma_alocata", suma}}}}}}})["id"];
    }

    void expect_current(const std::string& step) {
        for (const int firma : {1, 2}) {
            const Json whole = ok("get_facturi_neplatite", {{"firmaId", firma}});
            const Json page = ok("get_facturi_neplatite", {{"firmaId", firma}, {"query", Json::object()}});
            EXPECT_EQ(page["count_all"], whole.size()) << step;
            // The query gives no limit, so this holds only while the few invoices made here fit on
            // one default page.
            EXPECT_EQ(page["rows"], whole) << step;
            for (const char* moneda : {"RON", "EUR"}) {
                std::size_t fresh = 0;
                for (const auto& f : whole) fresh += f["moneda"] == moneda ? 1 : 0;
                const Json in = ok("get_facturi_neplatite", {{"firmaId", firma}, {"query", {{"moneda", moneda}}}});
                EXPECT_EQ(in["count_matching"], fresh) << step << " " << moneda;
                EXPECT_EQ(in["rows"].size(), fresh) << step << " " << moneda;
            }
        }
    }
};

TEST_F(KeptUnpaid, FollowEveryWriteOfInvoicesReceiptsAndAllocations) {
    const auto invoice = [&](int firma, std::int64_t numar, double pret) -> std::int64_t {
        // Company 2's invoice needs a customer of its own; OR IGNORE lets the lambda be called
        // again for it.
        if (firma == 2)
            app.exec("INSERT OR IGNORE INTO parteneri (id, firma_id, denumire) VALUES (20, 2, 'Alt Client')");
        Json data = invoice_json(firma, "FA", numar, Json::array({line_json("Marfă", 1, pret, "0")}));
        if (firma == 2) data["partener_id"] = 20;
        return create(data)["id"];
    };
    const std::int64_t a = invoice(1, 1, 100);
    const std::int64_t b = invoice(1, 2, 50);
    const std::int64_t c = invoice(1, 3, 30);
    const std::int64_t d = invoice(1, 4, 10);
    invoice(2, 1, 20);
    expect_current("invoices created");
    const std::int64_t paid_in_full = receipt_paying(b, 50);
    // 100 - 99.996 leaves 0.004, under the 0.005 that would round to one ban, so both answers must
    // treat such a remainder alike.
    const std::int64_t partly = receipt_paying(a, 99.996);
    expect_current("one paid in full, one but for less than half a ban");
    ok("anuleaza_chitanta", {{"id", paid_in_full}, {"motiv", "greșeală"}});
    expect_current("receipt cancelled");
    ok("reactiveaza_chitanta", {{"id", paid_in_full}});
    expect_current("receipt reactivated");
    // Only the allocation changes, not the receipt's sum: invoice a now has 100 - 40 = 60 left to
    // pay.
    app.exec("UPDATE incasari_facturi SET suma_alocata = 40 WHERE chitanta_id = " + std::to_string(partly));
    expect_current("allocation lowered");
    // Two invoices change at once: a owes its full 100 again, and c has its 30 covered.
    app.exec("UPDATE incasari_facturi SET factura_id = " + std::to_string(c) +
             ", suma_alocata = 30 WHERE chitanta_id = " + std::to_string(partly));
    expect_current("allocation moved to another invoice");
    ok("delete_chitanta", {{"id", paid_in_full}});
    expect_current("receipt deleted with its allocations");
    app.exec("PRAGMA foreign_keys = OFF; DELETE FROM chitante WHERE id = " + std::to_string(partly) +
             "; PRAGMA foreign_keys = ON");
    expect_current("receipt deleted by another writer, its allocation left behind");
    ok("anulare_factura", {{"id", a}, {"motiv", "greșeală"}});
    expect_current("invoice cancelled");
    ok("stornare_factura", {{"id", b}});
    expect_current("invoice reversed");
    // The number of unpaid invoices need not change, but d must leave the RON count and enter the
    // EUR one.
    app.exec("UPDATE facturi SET moneda = 'EUR' WHERE id = " + std::to_string(d));
    expect_current("currency changed");
    app.exec("UPDATE facturi SET total = 0.004 WHERE id = " + std::to_string(c));
    expect_current("total lowered to less than half a ban");
    app.exec("UPDATE facturi SET firma_id = 2 WHERE id = " + std::to_string(d));
    expect_current("moved to another company");
    ok("delete_invoice", {{"id", d}});
    expect_current("invoice deleted");
}

// A file written before the counts were kept: its rows are counted when it opens, and the counts then follow.
TEST(KeptCountsOfAnEarlierFile, AreCountedWhenItOpens) {
    // Declared before the connections, so the directory outlives them: locals are destroyed in
    // reverse order.
    TempDir dir;
    const auto file = dir.path() / "quorvane.db";
    auto scalar = [](db::Connection& conn, const char* sql) {
        auto s = conn.prepare(sql);
        return s.step() ? s.get_text(0) : std::string();
    };
    {
        auto counts = std::find_if(migrations().begin(), migrations().end(),
                                   [](const Migration& m) { return m.name == "026_numaratori"; });
        // If the migration were renamed, the search would give end() and the first open would
        // apply the whole list, leaving nothing to count later.
        ASSERT_NE(counts, migrations().end());
        // The range stops before the found migration, so this file has the earlier schema without
        // the count tables. The connection closes at the end of the block, before the file is
        // reopened.
        auto conn = open_database_at(file, std::vector<Migration>(migrations().begin(), counts));
        conn.execute_batch(
            "INSERT INTO firme (id, denumire, cui) VALUES (1, 'A', '1'), (2, 'B', '2');"
            "INSERT INTO facturi (firma_id, seria, numar, data_emitere) VALUES (1, 'F', 1, '2025-01-01'),"
            " (1, 'F', 2, '2025-01-01'), (2, 'F', 1, '2025-01-01');"
            "INSERT INTO facturi_anaf (firma_id, tip, mod_test, xml_path, pdf_path) VALUES"
            " (1, 'FACTURA PRIMITA', 0, '/a.xml', NULL), (1, 'FACTURA PRIMITA', 0, '', '/a.pdf'),"
            " (1, 'FACTURA PRIMITA', 0, NULL, NULL), (1, 'ERORI FACTURA', NULL, NULL, NULL);");
    }
    auto conn = open_database_at(file);
    EXPECT_EQ(scalar(conn, "SELECT group_concat(firma_id || ':' || n, ' ') FROM numaratori_facturi"), "1:2 2:1");
    // The text is mode, kind, XML flag, PDF flag, then count. The row with an empty xml_path and
    // '/a.pdf' gives "01", the one with two NULLs "00", and the error with a NULL mode comes first
    // under -1.
    EXPECT_EQ(scalar(conn,
                     "SELECT group_concat(mod_test || tip || cu_xml || cu_pdf || ':' || n, ' ') FROM"
                     " (SELECT * FROM numaratori_mesaje ORDER BY mod_test, tip, cu_xml, cu_pdf)"),
              "-1ERORI FACTURA00:1 0FACTURA PRIMITA00:1 0FACTURA PRIMITA01:1 0FACTURA PRIMITA10:1");
    // Written by plain SQL after the reopening, so company 2's count must go from 1 to 2 without
    // any command's help.
    conn.execute_batch("INSERT INTO facturi (firma_id, seria, numar, data_emitere) VALUES (2, 'F', 2, '2025-01-01')");
    EXPECT_EQ(scalar(conn, "SELECT CAST(n AS TEXT) FROM numaratori_facturi WHERE firma_id = 2"), "2");
}

}  // namespace
}  // namespace quorvane::test
