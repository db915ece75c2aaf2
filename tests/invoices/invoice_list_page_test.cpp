// list_invoices with a query: one page of the list in the asked order, the filters and the search applied
// over the whole list, and the counts the list screen shows. The whole list (no query) is the reference:
// the pages must give exactly its rows, reordered only as a stable sort by the asked key would.

#include <algorithm>
#include <functional>
#include <set>

#include "commands/invoice_commands.hpp"
#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

class InvoiceListPageTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        // Equal dates, equal numbers in two series, due dates missing, several states, a cancelled invoice,
        // a partner name with Romanian capitals, and another company's invoice that must never show.
        app.exec(
            "INSERT INTO parteneri (id, firma_id, denumire) VALUES (11, 1, 'ȘTEFAN & FIII SRL'), (12, 1, 'Beta12 SA');"
            "INSERT INTO facturi (id, firma_id, partener_id, seria, numar, data_emitere, data_scadenta, total, "
            "  status_depunere, anulata) VALUES "
            "(1, 1, 10, 'FCT', 12, '2025-03-01', '2025-03-31', 100, NULL, 0),"
            "(2, 1, 11, 'FCT', 7, '2025-03-01', NULL, 250.5, 'depusa', 0),"
            "(3, 1, 12, 'ABC', 12, '2025-03-01', '2025-04-10', 80, 'validata', 0),"
            "(4, 1, NULL, 'FCT', 9, '2025-02-28', '2025-03-10', 100, 'ok', 0),"
            "(5, 1, 10, 'X', 120, '2025-01-15', NULL, -40, 'eroare', 0),"
            "(6, 1, 11, 'X', 3, '2025-04-02', '2025-05-01', 999.99, 'nok', 0),"
            "(7, 1, 10, 'FCT', 1, '2024-12-31', '2025-01-30', 5, 'incarcata', 0),"
            "(8, 1, 12, 'FCT', 2, '2025-02-28', NULL, 100, '', 1),"
            "(9, 2, 10, 'FCT', 12, '2025-03-01', NULL, 1, NULL, 0);");
        // The paid amount comes with the page's rows too.
        receipt(2, 50);
    }

    Json whole_list() { return ok("list_invoices", {{"firmaId", 1}}); }

    Json page(const Json& query) { return ok("list_invoices", {{"firmaId", 1}, {"query", query}}); }

    // Every row the query lets through, read page after page of `limit` rows; checks the counts of each page.
    Json all_pages(Json query, std::int64_t limit, std::int64_t expected_matching) {
        Json rows = Json::array();
        for (std::int64_t offset = 0;; offset += limit) {
            query["offset"] = offset;
            query["limit"] = limit;
            const Json p = page(query);
            EXPECT_EQ(p["count_all"], 8);
            EXPECT_EQ(p["count_matching"], expected_matching);
            for (const auto& r : p["rows"]) rows.push_back(r);
            if (static_cast<std::int64_t>(p["rows"].size()) < limit) break;
        }
        return rows;
    }

    // Each filter and search over the fixture's invoices, read page by page.
    void expect_filter_cases() {
        struct Case {
            Json query;
            std::vector<std::int64_t> ids;  // in the list's order
        };
        const Case cases[] = {
            {{{"status", "toate"}}, {6, 3, 1, 2, 4, 8, 5, 7}},
            // "Nouă": no status or an empty one, the cancelled invoice included.
            {{{"status", "noua"}}, {1, 8}},
            {{{"status", "incarcata"}}, {7}},
            {{{"status", "depusa"}}, {3, 2, 4}},
            {{{"status", "eroare"}}, {6, 5}},
            // What is left to send: neither cancelled nor accepted, oldest first.
            {{{"status", "de_transmis"}, {"sort", "data_emitere"}, {"direction", "asc"}}, {7, 5, 4, 1, 6}},
            // Both ends of the date range are included.
            {{{"de_la", "2025-03-01"}, {"pana_la", "2025-03-01"}}, {3, 1, 2}},
            {{{"de_la", "2025-03-01"}}, {6, 3, 1, 2}},
            {{{"pana_la", "2025-01-15"}}, {5, 7}},
            {{{"de_la", ""}, {"pana_la", ""}}, {6, 3, 1, 2, 4, 8, 5, 7}},
            // Series and number written together, in any case; a number's digits; a partner's name.
            {{{"search", "fct12"}}, {1}},
            {{{"search", "FcT1"}}, {1, 7}},
            {{{"search", "12"}}, {3, 1, 8, 5}},
            {{{"search", "ștefan"}}, {6, 2}},
            // As documents and people write a number: with a dash or a space; a name without its diacritics.
            {{{"search", "FCT-12"}}, {1}},
            {{{"search", "fct 1"}}, {1, 7}},
            {{{"search", "x-12"}}, {5}},
            {{{"search", "stefan & fiii"}}, {6, 2}},
            {{{"search", "Ştefan"}}, {6, 2}},
            {{{"search", "nimic"}}, {}},
            {{{"search", ""}}, {6, 3, 1, 2, 4, 8, 5, 7}},
            // All of them at once, in another order.
            {{{"search", "fct"},
              {"status", "depusa"},
              {"de_la", "2025-02-01"},
              {"sort", "total"},
              {"direction", "asc"}},
             {4, 2}},
        };
        for (const auto& c : cases) {
            const auto n = static_cast<std::int64_t>(c.ids.size());
            EXPECT_EQ(ids(all_pages(c.query, 2, n)), c.ids) << c.query.dump();
        }
    }

    // The rows in the asked order, those equal on its key in the order they came (a missing due date first).
    static Json stable_sorted(const Json& rows, const std::string& key, const std::string& dir) {
        auto key_of = [&](const Json& r) -> Json {
            if (key == "data_scadenta") return r[key].is_null() ? Json("") : r[key];
            return r[key];
        };
        std::vector<Json> out(rows.begin(), rows.end());
        std::stable_sort(out.begin(), out.end(), [&](const Json& a, const Json& b) {
            return dir == "asc" ? key_of(a) < key_of(b) : key_of(b) < key_of(a);
        });
        return Json(out);
    }

    static std::vector<std::int64_t> ids(const Json& rows) {
        std::vector<std::int64_t> out;
        for (const auto& r : rows) out.push_back(r["id"].get<std::int64_t>());
        return out;
    }
};

TEST_F(InvoiceListPageTest, WholeListIsUnchangedAndPagesGiveItsRowsExactly) {
    const Json whole = whole_list();
    ASSERT_TRUE(whole.is_array());
    EXPECT_EQ(ids(whole), (std::vector<std::int64_t>{6, 3, 1, 2, 4, 8, 5, 7}));
    // An empty query is the first page of the same list, row for row (paid amounts included).
    const Json first = page(Json::object());
    EXPECT_EQ(first["rows"], whole);
    EXPECT_EQ(first["count_all"], 8);
    EXPECT_EQ(first["count_matching"], 8);
    for (std::int64_t limit : {1, 3, 8, 1000}) EXPECT_EQ(all_pages(Json::object(), limit, 8), whole) << limit;
    // A page past the end is empty and still counts.
    const Json past = page({{"offset", 50}});
    EXPECT_EQ(past["rows"], Json::array());
    EXPECT_EQ(past["count_matching"], 8);
    // A company without invoices, or without a row: empty, zero counts.
    const Json none = ok("list_invoices", {{"firmaId", 77}, {"query", Json::object()}});
    EXPECT_EQ(none, (Json{{"rows", Json::array()}, {"count_all", 0}, {"count_matching", 0}}));
}

TEST_F(InvoiceListPageTest, EveryOrderIsAStableSortOfTheWholeList) {
    const Json whole = whole_list();
    for (const std::string key : {"data_emitere", "numar", "data_scadenta", "total"}) {
        for (const std::string dir : {"asc", "desc"}) {
            const Json got = all_pages({{"sort", key}, {"direction", dir}}, 3, 8);
            EXPECT_EQ(ids(got), ids(stable_sorted(whole, key, dir))) << key << " " << dir;
        }
    }
}

TEST_F(InvoiceListPageTest, FiltersAndSearchApplyOverTheWholeListWithTheirCounts) { expect_filter_cases(); }

// A search's found invoices, read by their ids and sorted, or the whole list read in its order when they are many:
// in every band the same rows, order and counts, for every order and with a filter. The bands are made of another
// company's books, which never show.
TEST_F(InvoiceListPageTest, ASearchAnswersAlikeWhateverItFinds) {
    const auto up_to = [](std::int64_t n) {
        return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(n) + ")";
    };
    const std::pair<const char*, std::string> bands[] = {
        {"few", ""},
        {"many names", up_to(kInvoiceSearchSortedByClient + 1) +
                           " INSERT INTO parteneri (firma_id, denumire) SELECT 2, 'Ștefan & fiii ' || i FROM n;"},
        {"many numbers", up_to(kInvoiceSearchSortedFound + 1) +
                             " INSERT INTO facturi (firma_id, seria, numar, data_emitere, total) SELECT 2, 'FCT', "
                             "1000 + i, '2025-03-01', 1 FROM n;"},
        {"numbers far apart", up_to(kInvoiceSearchSortedSpread + 1) +
                                  " INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, total) SELECT "
                                  "1000 + 64 * i, 2, 'FCT', 1000 + i, '2025-03-01', 1 FROM n;"},
        {"one name with a long history",
         "INSERT INTO parteneri (id, firma_id, denumire) VALUES (20, 2, 'Ștefan & fiii de demult');" +
             up_to(kInvoiceSearchSortedByClient + 1) +
             " INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, total) SELECT 2, 20, 'Y', i, "
             "'2025-03-01', 1 FROM n;"},
    };
    // Each search's invoices, as the table of filter cases finds them in the list's order.
    const std::pair<const char*, std::set<std::int64_t>> searches[] = {
        {"fct", {1, 2, 4, 7, 8}}, {"ștefan", {6, 2}}, {"12", {3, 1, 8, 5}}};
    for (const auto& [band, rows] : bands) {
        SCOPED_TRACE(band);
        app.exec("DELETE FROM facturi WHERE firma_id = 2 AND id <> 9; DELETE FROM parteneri WHERE firma_id = 2;" +
                 rows);
        expect_filter_cases();
        const Json whole = whole_list();
        for (const auto& [search, found] : searches) {
            for (const bool filtered : {false, true}) {
                Json kept = Json::array();
                for (const auto& r : whole)
                    if (found.count(r["id"].get<std::int64_t>()) && (!filtered || r["data_emitere"] >= "2025-02-28"))
                        kept.push_back(r);
                for (const std::string key : {"data_emitere", "numar", "data_scadenta", "total"}) {
                    for (const std::string dir : {"asc", "desc"}) {
                        Json query = {{"search", search}, {"sort", key}, {"direction", dir}};
                        if (filtered) query["de_la"] = "2025-02-28";
                        const Json got = all_pages(query, 2, static_cast<std::int64_t>(kept.size()));
                        EXPECT_EQ(ids(got), ids(stable_sorted(kept, key, dir))) << query.dump();
                    }
                }
            }
        }
    }
}

// The list in its own order is read once for its pages and for a search that finds many clients; what is written
// after a page or a key, through the program or by another connection to the file, shows in the next: a new date,
// a new client, a new invoice, a deleted one.
TEST_F(InvoiceListPageTest, ASearchSeesWhatWasWrittenSinceTheLastKey) {
    // Another company's clients, found by both searches and never shown, so that they read the whole list.
    app.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
             std::to_string(kInvoiceSearchSortedByClient + 1) +
             ") INSERT INTO parteneri (firma_id, denumire) SELECT 2, 'FCT Ștefan ' || i FROM n");
    const auto found = [&](const char* search) {
        const Json p = page({{"search", search}, {"limit", 100}});
        EXPECT_EQ(p["count_matching"], p["rows"].size());
        return ids(p["rows"]);
    };
    db::Connection other((app.db.dir.path() / "quorvane.db").string(), SQLITE_OPEN_READWRITE);
    const auto by_other = [&](const std::string& sql) { other.execute_batch(sql); };
    struct Step {
        std::function<void()> write;
        const char* search;
        std::vector<std::int64_t> ids;
    };
    const Step steps[] = {
        {[] {}, "fct", {1, 2, 4, 8, 7}},
        {[] {}, "", {6, 3, 1, 2, 4, 8, 5, 7}},
        {[&] { app.exec("UPDATE facturi SET data_emitere = '2025-05-01' WHERE id = 7"); }, "fct", {7, 1, 2, 4, 8}},
        {[] {}, "", {7, 6, 3, 1, 2, 4, 8, 5}},
        {[&] { app.exec("UPDATE facturi SET partener_id = 11 WHERE id = 5"); }, "ștefan", {6, 2, 5}},
        {[&] { by_other("UPDATE facturi SET partener_id = 10 WHERE id = 6"); }, "ștefan", {2, 5}},
        {[&] {
             by_other(
                 "INSERT INTO facturi (id, firma_id, partener_id, seria, numar, data_emitere) "
                 "VALUES (20, 1, 11, 'Q', 1, '2025-06-01')");
         },
         "ștefan",
         {20, 2, 5}},
        {[] {}, "", {20, 7, 6, 3, 1, 2, 4, 8, 5}},
        {[&] { app.exec("DELETE FROM facturi WHERE id = 20"); }, "ștefan", {2, 5}},
        {[] {}, "", {7, 6, 3, 1, 2, 4, 8, 5}},
    };
    for (const auto& step : steps) {
        step.write();
        EXPECT_EQ(found(step.search), step.ids) << step.search;
    }
}

// A submission made in the test environment never counts while the company works in production: the filters
// see the state the rows show, in each environment.
TEST_F(InvoiceListPageTest, StatusFiltersSeeTheStateTheRowsShowInEachEnvironment) {
    app.exec("UPDATE facturi SET mod_test = 1 WHERE id = 3");  // "validata", in the test environment
    struct Case {
        int company_test_mode;
        const char* status;
        std::vector<std::int64_t> ids;
    };
    const Case cases[] = {
        {0, "noua", {3, 1}}, {0, "depusa", {2}},    {0, "de_transmis", {6, 3, 1}},
        {1, "noua", {1}},    {1, "depusa", {3, 2}}, {1, "de_transmis", {6, 1}},
    };
    for (const auto& c : cases) {
        app.exec("UPDATE firme SET mod_test = " + std::to_string(c.company_test_mode) + " WHERE id = 1");
        const Json query = {{"status", c.status}, {"de_la", "2025-03-01"}};
        EXPECT_EQ(ids(all_pages(query, 10, static_cast<std::int64_t>(c.ids.size()))), c.ids)
            << c.status << " " << c.company_test_mode;
    }
}

TEST_F(InvoiceListPageTest, BadQueriesAreRefusedWithTheirText) {
    const std::pair<Json, std::string> cases[] = {
        {{{"sort", "partener"}}, "Unknown invoice list order: partener"},
        {{{"direction", "up"}}, "Unknown invoice list direction: up"},
        {{{"status", "platita"}}, "Unknown invoice status filter: platita"},
        {{{"limit", 0}}, std::string(kInvoiceListBadPage)},
        {{{"limit", 1001}}, std::string(kInvoiceListBadPage)},
        {{{"offset", -1}}, std::string(kInvoiceListBadPage)},
        {{{"limit", "10"}},
         "invalid args `query` for command `list_invoices`: invalid type: string \"10\", expected i64"},
        {Json("toate"),
         "invalid args `query` for command `list_invoices`: invalid type: string \"toate\", expected struct "
         "InvoiceListQuery"},
    };
    for (const auto& [query, text] : cases)
        EXPECT_EQ(err("list_invoices", {{"firmaId", 1}, {"query", query}}), text) << query.dump();
    // A null query is no query: the whole list.
    EXPECT_EQ(ok("list_invoices", {{"firmaId", 1}, {"query", nullptr}}), whole_list());
}

// A page is read from its place in an index, not by sorting the company's whole history at every call.
TEST_F(InvoiceListPageTest, PagesOfTheMainOrdersReadAnIndex) {
    auto db = app.db.state.db->lock();
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT f.id FROM facturi f WHERE f.firma_id = ?1 ORDER BY f.data_emitere DESC, f.numar DESC, f.seria "
         "LIMIT 100 OFFSET 0",
         "idx_facturi_firma_data"},
        {"SELECT COUNT(*) FROM facturi WHERE firma_id = ?1", "idx_facturi_firma"},
        {"SELECT f.id FROM facturi f WHERE f.firma_id = ?1 ORDER BY f.total DESC, f.data_emitere DESC, f.numar "
         "DESC, f.seria LIMIT 100 OFFSET 0",
         "idx_facturi_firma_total"},
        {"SELECT f.id FROM facturi f WHERE f.firma_id = ?1 ORDER BY f.numar ASC, f.data_emitere DESC, f.seria "
         "LIMIT 100 OFFSET 0",
         "idx_facturi_firma_numar"},
    };
    for (const auto& [sql, index] : cases) {
        auto plan = db->prepare(std::string("EXPLAIN QUERY PLAN ") + sql);
        std::string details;
        while (plan.step()) details += plan.get_text(3) + "\n";
        EXPECT_NE(details.find(index), std::string::npos) << sql << "\n" << details;
    }
}

}  // namespace
}  // namespace quorvane::test
