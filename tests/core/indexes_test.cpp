// Lookup indexes: a data folder written before they existed gets them at its next start, its migration
// records stay as they were, the reads answer exactly as before, and the hot lookups use them.

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "commands/anaf_commands.hpp"
#include "commands/anaf_store.hpp"
#include "commands/chitanta_commands.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/proforma_commands.hpp"
#include "commands/serie_commands.hpp"
#include "db/database.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

const char* kIndexNames[] = {
    "idx_linii_factura_factura",
    "idx_linii_proforma_proforma",
    "idx_incasari_facturi_factura",
    "idx_incasari_facturi_chitanta",
    "idx_chitante_factura",
    "idx_chitante_firma",
    "idx_facturi_partener",
    "idx_facturi_storno_ref",
    "idx_proforme_factura",
    "idx_proforme_partener",
    "idx_facturi_anaf_firma",
    "idx_parteneri_firma",
    "idx_articole_firma",
    "idx_firme_denumire",
    "idx_chitante_serie_numar",
    "idx_facturi_index_incarcare",
    "idx_facturi_anaf_solicitare",
    "idx_facturi_firma_data_partener",
    "idx_facturi_firma_stare",
    "idx_facturi_firma_numar",
    "idx_facturi_firma_scadenta",
    "idx_facturi_firma_total_asc",
    "idx_facturi_firma_total_desc",
    "idx_facturi_anaf_factura",
    "idx_parteneri_firma_denumire",
    "idx_articole_firma_denumire",
    "idx_facturi_anaf_lista",
    "idx_facturi_anaf_valoare",
    "idx_facturi_anaf_de_completat",
    "idx_facturi_de_incasat",
    "idx_facturi_de_incasat_partener",
    "idx_chitante_firma_data",
    "idx_proforme_firma_data",
};

// Two companies; invoices with lines stored out of order, receipts (one cancelled) allocated across them,
// equal dates and numbers in two series (proformas in three, written out of their order), so that any change of
// order or of the paid sums shows.
constexpr const char* kBooks = R"(
INSERT INTO firme (id, denumire, cui) VALUES (1, 'Alfa SRL', 'RO1'), (2, 'Beta SRL', 'RO2'), (5, 'Alfa SRL', 'RO5'),
  (3, 'Alfa SRL', 'RO3'), (4, 'Aaa', 'RO4');
INSERT INTO parteneri (id, firma_id, denumire) VALUES (1, 1, 'Client'), (2, 1, 'Client'), (3, 2, 'Altul');
INSERT INTO facturi (id, firma_id, partener_id, seria, numar, data_emitere, total) VALUES
  (1, 1, 1, 'A', 1, '2025-01-10', 119.0), (2, 1, 2, 'B', 1, '2025-01-10', 238.0),
  (3, 1, 1, 'A', 2, '2025-02-01', 50.0), (4, 2, 3, 'X', 1, '2025-01-10', 10.0);
INSERT INTO linii_factura (factura_id, nr_linie, denumire, cantitate, pret_unitar, valoare_linie, valoare_tva)
VALUES (1, 2, 'doi', 1, 10, 10, 1.9), (1, 1, 'unu', 1, 90, 90, 17.1), (2, 1, 'trei', 2, 100, 200, 38),
       (4, 1, 'patru', 1, 10, 10, 0);
INSERT INTO chitante (id, firma_id, factura_id, serie, numar, data_emitere, platitor, suma, status) VALUES
  (1, 1, 1, 'CH', 1, '2025-01-11', 'Client', 100, 'activa'),
  (2, 1, NULL, 'BANCA', 1, '2025-01-11', 'Client', 150, 'activa'),
  (3, 1, 2, 'CH', 2, '2025-01-12', 'Client', 70, 'anulata');
INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES
  (1, 1, 100), (2, 1, 19), (2, 2, 131), (3, 2, 70);
INSERT INTO serii_chitante (firma_id, serie, numar_curent) VALUES (1, 'CH', 1), (1, 'BANCA', 0);
UPDATE facturi SET index_incarcare = '5001' WHERE id IN (1, 2);
INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, detalii, data_creare, mod_test) VALUES
  (1, 'FACTURA TRIMISA', '5001', 'doi', '2025-01-11 10:00', 0),
  (1, 'ERORI FACTURA', '5001', 'unu', '2025-01-11 10:00', 0),
  (2, 'FACTURA TRIMISA', '5001', 'alta firma', '2025-01-11 10:00', 0),
  (1, 'FACTURA PRIMITA', NULL, 'primita', '2025-01-11 10:00', 0);
INSERT INTO proforme (id, firma_id, partener_id, seria, numar, data_emitere, total) VALUES
  (1, 1, 2, 'PB', 4, '2025-01-10', 10), (2, 1, 1, 'PA', 4, '2025-01-10', 20), (3, 1, NULL, 'PC', 4, '2025-01-10', 30),
  (4, 1, 1, 'PA', 5, '2025-01-09', 40), (5, 2, 3, 'PA', 4, '2025-01-10', 50);
)";

// The reads whose plans the indexes change, with their arguments.
const std::pair<const char*, const char*> kReads[] = {
    {"list_invoices", R"({"firmaId":1})"},
    {"list_invoices", R"({"firmaId":2})"},
    {"get_invoice", R"({"id":1})"},
    {"get_invoice", R"({"id":2})"},
    {"list_chitante", R"({"firmaId":1})"},
    {"get_facturi_neplatite", R"({"firmaId":1})"},
    {"get_facturi_neplatite", R"({"firmaId":1,"query":{"partener_id":1}})"},
    {"get_dashboard_stats", R"({"firmaId":1})"},
    {"get_incasari_factura", R"({"chitantaId":2})"},
    {"list_partners", R"({"firmaId":1})"},
    {"list_companies", "{}"},
    {"list_serii_chitante", R"({"firmaId":1})"},
    {"get_invoice_messages", R"({"indexIncarcare":"5001","firmaId":1})"},
    {"get_saved_messages", R"({"firmaId":1})"},
    {"get_saved_messages", R"({"firmaId":1,"query":{"nerezolvate_intai":true}})"},
    {"list_proforme", R"({"firmaId":1})"},
    {"list_proforme", R"({"firmaId":1,"query":{"offset":1,"limit":2}})"},
    {"list_proforme", R"({"firmaId":1,"query":{"search":"p"}})"},
    {"list_proforme", R"({"firmaId":1,"query":{"search":"client"}})"},
};

std::vector<std::string> answers(db::Connection conn) {
    Dispatcher dispatcher(make_app_state(std::move(conn)), 1);
    std::vector<std::string> out;
    for (const auto& [name, args] : kReads) {
        Payload payload;
        payload.json = Json::parse(args);
        auto [ok, json] = dispatcher.call(name, std::move(payload));
        EXPECT_TRUE(ok) << name << ": " << json;
        out.push_back(json);
    }
    return out;
}

std::string migration_records(db::Connection& conn) {
    auto s = conn.prepare("SELECT group_concat(id || '|' || name || '|' || applied_at, ';') FROM _migrations");
    return s.step() ? s.get_text(0) : "";
}

int index_count(db::Connection& conn) {
    auto s =
        conn.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx\\_%' ESCAPE '\\'");
    s.step();
    return s.get_int32(0);
}

TEST(Indexes, FolderFromBeforeGetsThemAtNextStartWithRecordsAndAnswersUnchanged) {
    test::TempDir dir;
    const auto file = dir.path() / "quorvane.db";
    std::string records_before;
    std::vector<std::string> answers_before;
    {
        // The folder as the program wrote it before the indexes: the migrations alone.
        db::Connection conn(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        conn.execute_batch("PRAGMA journal_mode=WAL;\nPRAGMA foreign_keys=ON;");
        run_migrations(conn, migrations());
        conn.execute_batch(kBooks);
        conn.execute_batch("UPDATE _migrations SET applied_at = 'before-' || id");
        ASSERT_EQ(index_count(conn), 0);
        records_before = migration_records(conn);
    }
    {
        db::Connection conn(file.string(), SQLITE_OPEN_READWRITE);
        conn.execute_batch("PRAGMA foreign_keys=ON;");
        answers_before = answers(std::move(conn));
    }

    // The messages of one upload, tied on their date: the order among them is part of what must not change.
    const auto& messages = answers_before[std::size(kReads) - 7];
    ASSERT_NE(messages.find("\"doi\""), std::string::npos) << messages;
    ASSERT_NE(messages.find("\"unu\""), std::string::npos) << messages;
    // Proformas of one date and number come in series order, the whole list and its pages alike.
    const auto proforma_ids = [&](std::size_t from_end) {
        const Json v = Json::parse(answers_before[std::size(kReads) - from_end]);
        std::vector<std::int64_t> ids;
        for (const auto& r : v.is_array() ? v : v["rows"]) ids.push_back(r["id"].get<std::int64_t>());
        return ids;
    };
    EXPECT_EQ(proforma_ids(4), (std::vector<std::int64_t>{2, 1, 3, 4}));
    EXPECT_EQ(proforma_ids(3), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(proforma_ids(1), (std::vector<std::int64_t>{2, 1, 4}));

    auto conn = open_database_at(file);
    for (const char* name : kIndexNames) {
        auto s = conn.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?1");
        s.bind(1, name);
        s.step();
        EXPECT_EQ(s.get_int32(0), 1) << name;
    }
    EXPECT_EQ(index_count(conn), static_cast<int>(std::size(kIndexNames)));
    EXPECT_EQ(migration_records(conn), records_before);

    auto after = answers(std::move(conn));
    ASSERT_EQ(after.size(), answers_before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i], answers_before[i]) << kReads[i].first;

    // A later start finds them all and changes nothing.
    auto again = open_database_at(file);
    EXPECT_EQ(index_count(again), static_cast<int>(std::size(kIndexNames)));
    EXPECT_EQ(migration_records(again), records_before);
}

std::string statement(std::string_view head, std::string_view tail = "") {
    return std::string(head) + std::string(tail);
}

// The plans of the per-invoice lookups, read from the very statements the commands run: a search by key, never a
// scan of every row of the table, and (where the statement has an order the index gives) no sorting apart.
TEST(Indexes, PerInvoiceLookupsSearchInsteadOfScanning) {
    test::TestDb tdb;
    auto db = tdb.state.db->lock();
    struct Case {
        std::string sql;
        const char* index;
        bool sorted_by_index;
    };
    const Case cases[] = {
        // The paid amount of each invoice read.
        {statement(INVOICE_SELECT, kInvoiceByIdWhere), "idx_incasari_facturi_factura", true},
        {statement(INVOICE_LINE_SELECT, kInvoiceLinesWhere), "idx_linii_factura_factura", true},
        {statement(PROFORMA_LINE_SELECT, kProformaLinesWhere), "idx_linii_proforma_proforma", true},
        {statement(kDeleteInvoiceAllocationsSql), "idx_incasari_facturi_factura", true},
        {statement(kUnlinkInvoiceReceiptsSql), "idx_chitante_factura", true},
        {statement(kDeleteInvoiceLinesSql), "idx_linii_factura_factura", true},
        {statement(kReceiptAllocationsSql), "idx_incasari_facturi_chitanta", true},
        {statement(kAllocationInOtherCurrencySql), "idx_incasari_facturi_chitanta", true},
        {statement(CHITANTA_SELECT, kReceiptsPayingInvoiceWhere), "idx_incasari_facturi_chitanta", false},
        {statement(kHighestBankNumberSql), "idx_chitante_serie_numar", true},
        {list_serii_sql(kReceiptSeries), "idx_chitante_serie_numar", false},
        {statement(kHighestInvoiceNumberSql), "sqlite_autoindex_facturi_1", true},
        {statement(kNextStornoNumberSql), "sqlite_autoindex_facturi_1", true},
        {statement(kHighestProformaNumberSql), "sqlite_autoindex_proforme_1", true},
        {statement("UPDATE facturi SET execution_status = ?4", kUploadInvoicesWhere), "idx_facturi_index_incarcare",
         true},
        {statement(anaf_store::kMessageSelect, anaf_store::kWhereUpload), "idx_facturi_anaf_solicitare", true},
        {statement(kStoredByIndexSql), "idx_facturi_anaf_solicitare", true},
        // A fetched message without an upload index, once per message of the list.
        {statement(kStoredByDownloadIdSql), "idx_facturi_anaf_factura", true},
        // The few messages of one upload are sorted for its latest.
        {statement(kReconcileInvoices), "idx_facturi_anaf_solicitare", false},
    };
    for (const auto& c : cases) {
        auto plan = db->prepare("EXPLAIN QUERY PLAN " + c.sql);
        std::string details;
        while (plan.step()) details += plan.get_text(3) + "\n";
        EXPECT_NE(details.find(c.index), std::string::npos) << c.sql << "\n" << details;
        if (c.sorted_by_index) {
            EXPECT_EQ(details.find("USE TEMP B-TREE"), std::string::npos) << c.sql << "\n" << details;
        }
    }
}

// The long lists' pages and the dashboard's reads, planned from the statements the commands build: each reads its
// index from the page's place (a sort, where any, only among rows equal on the index's keys), never every row.
TEST(Indexes, PagesAndCountersOfALargeCompanyReadTheirIndexes) {
    test::TestDb tdb;
    auto db = tdb.state.db->lock();
    const std::string messages = std::string(anaf_store::kMessageSelect) + std::string(anaf_store::kWhereCompanyMode);
    struct Case {
        std::string sql;
        const char* index;
        bool sorted_by_index;
    };
    const Case cases[] = {
        // The invoice list by total, both ways, far down the list.
        {"SELECT f.id FROM facturi f WHERE f.firma_id = ?1 ORDER BY " +
             std::string(invoice_list_order("total", "desc")) + " LIMIT ?2 OFFSET ?3",
         "idx_facturi_firma_total_desc", true},
        {"SELECT f.id FROM facturi f WHERE f.firma_id = ?1 ORDER BY " +
             std::string(invoice_list_order("total", "asc")) + " LIMIT ?2 OFFSET ?3",
         "idx_facturi_firma_total_asc", true},
        // A page of messages of one kind, the unresolved first, and the dashboard's recent received messages.
        {messages + " AND tip = ?3 AND rezolvata != 1" + std::string(anaf_store::kMessageOrder) + " LIMIT ?4 OFFSET ?5",
         "idx_facturi_anaf_lista", false},
        {std::string(kRecentReceivedSql), "idx_facturi_anaf_lista", true},
        {"SELECT tip, rezolvata, cu_xml, cu_pdf, n FROM numaratori_mesaje WHERE firma_id=?1 AND mod_test=?2",
         "PRIMARY KEY", true},
        // A page of proformas far down the list, the list read for a search, and the whole list.
        {std::string(kProformaPageIdsSql), "COVERING INDEX idx_proforme_firma_data", true},
        {std::string(kProformaSearchWalkSql), "COVERING INDEX idx_proforme_firma_data", true},
        {statement(PROFORMA_SELECT, " WHERE p.firma_id = ?1") + std::string(kProformaListOrder),
         "idx_proforme_firma_data", true},
    };
    for (const auto& c : cases) {
        auto plan = db->prepare("EXPLAIN QUERY PLAN " + c.sql);
        std::string details;
        while (plan.step()) details += plan.get_text(3) + "\n";
        EXPECT_NE(details.find(c.index), std::string::npos) << c.sql << "\n" << details;
        if (c.sorted_by_index) {
            EXPECT_EQ(details.find("USE TEMP B-TREE"), std::string::npos) << c.sql << "\n" << details;
        } else {
            // Only the order's last key, among rows of one creation time.
            EXPECT_EQ(details.find("USE TEMP B-TREE FOR ORDER BY"), std::string::npos) << c.sql << "\n" << details;
        }
    }
}

}  // namespace
}  // namespace quorvane
