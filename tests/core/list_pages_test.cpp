// The receipts, proformas and stored-messages lists with a query: pages of the whole list's own order, with
// the filters and the search applied over all of it, and the counts the screens show. The whole list (no
// query) is the reference: read page after page, a query must give exactly its rows that pass the filters.

#include <algorithm>
#include <functional>

#include "../invoices/invoice_fixture.hpp"
#include "commands/list_page.hpp"

namespace quorvane::test {
namespace {

using Keep = std::function<bool(const Json&)>;

std::string lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool contains(const Json& v, const std::string& needle) {
    return v.is_string() && lower(v.get<std::string>()).find(needle) != std::string::npos;
}

class ListPagesTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        // A few thousand rows with many equal dates (so the order among equals is the whole list's own), both
        // statuses and several payment modes, a Romanian capital in a name, and company 2's rows that never show.
        app.exec(
            "INSERT INTO parteneri (id, firma_id, denumire) VALUES (11, 1, 'ȘTEFAN SRL');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, index_incarcare)"
            " SELECT i, 1, 'F', i, date('2025-01-01', '+' || (i / 7) || ' days'),"
            "        CASE WHEN i % 5 = 0 THEN 'U' || (i / 5) END FROM n;"
            "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere, index_incarcare)"
            " VALUES (3001, 1, 'G', 1, '2024-01-01', 'U1'), (3002, 2, 'F', 1, '2023-01-01', 'U2');"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2500)"
            " INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, cui_platitor, suma, mod_plata,"
            "                       status)"
            " SELECT 1 + (i % 50 = 0), CASE WHEN i % 3 = 0 THEN 'BANCA' ELSE 'CH' END, i / 2,"
            "        date('2025-01-01', '+' || (i / 9) || ' days'), 'Client ' || (i % 40) || ' SRL',"
            "        CASE WHEN i % 4 = 0 THEN 'RO' || (i % 13) END, 10,"
            "        CASE i % 3 WHEN 0 THEN 'OP' WHEN 1 THEN 'numerar' ELSE NULL END,"
            "        CASE WHEN i % 7 = 0 THEN 'anulata' WHEN i % 11 = 0 THEN NULL ELSE 'activa' END FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
            " INSERT INTO proforme (firma_id, partener_id, seria, numar, data_emitere, total)"
            " SELECT 1 + (i % 60 = 0), CASE WHEN i % 2 = 0 THEN 11 ELSE 10 END, CASE WHEN i % 3 = 0 THEN 'PF' ELSE "
            "'PX' END,"
            "        i, date('2025-01-01', '+' || (i / 8) || ' days'), 100 FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
            " INSERT INTO facturi_anaf (firma_id, tip, id_solicitare, data_factura, data_creare, mod_test, rezolvata,"
            "                           xml_path, pdf_path)"
            " SELECT 1 + (i % 70 = 0),"
            "        CASE i % 3 WHEN 0 THEN 'FACTURA PRIMITA' WHEN 1 THEN 'FACTURA TRIMISA' ELSE 'ERORI FACTURA' END,"
            "        'U' || (i % 700), CASE i % 4 WHEN 0 THEN NULL WHEN 1 THEN date('2025-01-01', '+' || (i / 20) || ' "
            "days')"
            "        WHEN 2 THEN strftime('%d.%m.%Y', '2025-01-01', '+' || (i / 20) || ' days') ELSE 'nedatat' END,"
            "        strftime('%Y%m%d1200', '2025-01-01', '+' || (i / 30) || ' days'), i % 97 = 0, i % 5 = 0,"
            "        CASE WHEN i % 6 = 0 THEN '/x/' || i || '.xml' END, CASE WHEN i % 4 = 0 THEN '/x/' || i || '.pdf' "
            "END"
            " FROM n;");
    }

    // Every row a query lets through, page after page of `limit` rows; each page's counts checked.
    Json all_pages(std::string_view command, Json query, std::int64_t limit, std::int64_t count_all,
                   std::int64_t count_matching) {
        Json rows = Json::array();
        for (std::int64_t offset = 0;; offset += limit) {
            query["offset"] = offset;
            query["limit"] = limit;
            const Json p = ok(command, {{"firmaId", 1}, {"query", query}});
            EXPECT_EQ(p["count_all"], count_all) << command << query;
            EXPECT_EQ(p["count_matching"], count_matching) << command << query;
            for (const auto& r : p["rows"]) rows.push_back(r);
            if (static_cast<std::int64_t>(p["rows"].size()) < limit) break;
        }
        return rows;
    }

    static Json filtered(const Json& whole, const Keep& keep) {
        Json out = Json::array();
        for (const auto& r : whole)
            if (keep(r)) out.push_back(r);
        return out;
    }

    // The query's pages equal the whole list through `scope` then `keep`, at a small and a large page size.
    void expect_pages(std::string_view command, const Json& query, const Keep& scope, const Keep& keep) {
        const Json whole = ok(command, {{"firmaId", 1}});
        ASSERT_TRUE(whole.is_array());
        const Json in_scope = filtered(whole, scope);
        const Json expected = filtered(in_scope, keep);
        for (std::int64_t limit : {97, 1000}) {
            const Json rows = all_pages(command, query, limit, static_cast<std::int64_t>(in_scope.size()),
                                        static_cast<std::int64_t>(expected.size()));
            EXPECT_EQ(rows, expected) << command << query << " limit " << limit;
        }
    }
};

const Keep kAll = [](const Json&) { return true; };

TEST_F(ListPagesTest, ReceiptPagesAreTheWholeListThroughStatusModeAndSearch) {
    const Json whole = ok("list_chitante", {{"firmaId", 1}});
    ASSERT_EQ(whole.size(), 2450u);  // the whole list without a query is still the plain array
    EXPECT_EQ(whole[0]["firma_id"], 1);
    expect_pages("list_chitante", Json::object(), kAll, kAll);
    expect_pages("list_chitante", {{"status", "anulata"}}, kAll,
                 [](const Json& r) { return r["status"] == "anulata"; });
    // A receipt stored without a status reads "activa", without a mode "numerar", as the list shows them.
    expect_pages("list_chitante", {{"status", "activa"}, {"mod_plata", "numerar"}}, kAll,
                 [](const Json& r) { return r["status"] == "activa" && r["mod_plata"] == "numerar"; });
    for (const std::string search : {"client 1", "banca-1", "ro1", "CH-12"}) {
        const std::string needle = lower(search);
        expect_pages("list_chitante", {{"search", search}, {"mod_plata", ""}, {"status", "toate"}}, kAll,
                     [&](const Json& r) {
                         const std::string label = r["serie"].get<std::string>() + "-" + r["numar"].dump();
                         return contains(r["platitor"], needle) || lower(label).find(needle) != std::string::npos ||
                                contains(r["cui_platitor"], needle);
                     });
    }
}

TEST_F(ListPagesTest, ProformaPagesAreTheWholeListThroughTheSearch) {
    expect_pages("list_proforme", Json::object(), kAll, kAll);
    // "ș" finds the capital "Ș" of the customer's name; "pf1" the series and number written together.
    const Json stefan = ok("list_proforme", {{"firmaId", 1}, {"query", {{"search", "ștefan"}}}});
    EXPECT_EQ(stefan["count_matching"], 967);
    for (const std::string needle : {"ștefan", "pf1", "px", "99"}) {
        expect_pages("list_proforme", {{"search", needle}}, kAll, [&](const Json& r) {
            const std::string seria = lower(r["seria"].get<std::string>()), numar = r["numar"].dump();
            const std::string name =
                r["partener_denumire"].is_string() ? r["partener_denumire"].get<std::string>() : "";
            const bool stefan_name = needle == "ștefan" && name == "ȘTEFAN SRL";
            return (seria + numar).find(needle) != std::string::npos || numar.find(needle) != std::string::npos ||
                   lower(name).find(needle) != std::string::npos || stefan_name;
        });
    }
}

TEST_F(ListPagesTest, MessagePagesOfOneKindThroughDatesDownloadsAndTheUnresolvedFirst) {
    const auto of = [](std::string tip) { return [tip](const Json& r) { return r["tip"] == tip; }; };
    expect_pages("get_saved_messages", {{"tip", "FACTURA PRIMITA"}}, of("FACTURA PRIMITA"), kAll);
    const Keep undownloaded = [](const Json& r) { return !r["xml_path"].is_string() && !r["pdf_path"].is_string(); };
    expect_pages("get_saved_messages", {{"tip", "FACTURA TRIMISA"}, {"nedescarcate", true}}, of("FACTURA TRIMISA"),
                 undownloaded);
    // The invoice's date in either stored form, else the message's; a message with neither readable never passes.
    const auto date_of = [](const Json& r) -> std::string {
        const std::string d = r["data_factura"].is_string() ? r["data_factura"].get<std::string>() : "";
        if (d.size() == 10 && d[4] == '-') return d;
        if (d.size() == 10 && d[2] == '.') return d.substr(6, 4) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2);
        const std::string c = r["data_creare"].get<std::string>();
        return c.substr(0, 4) + "-" + c.substr(4, 2) + "-" + c.substr(6, 2);
    };
    expect_pages("get_saved_messages", {{"tip", "FACTURA TRIMISA"}, {"de_la", "2025-02-01"}, {"pana_la", "2025-03-15"}},
                 of("FACTURA TRIMISA"), [&](const Json& r) {
                     const std::string d = date_of(r);
                     return d >= "2025-02-01" && d <= "2025-03-15";
                 });

    // The errors: the unresolved first, each group in the list's order; the counts of the shown rows.
    const Json whole = ok("get_saved_messages", {{"firmaId", 1}});
    Json expected = Json::array();
    for (const int resolved : {0, 1})
        for (const auto& r : whole)
            if (r["tip"] == "ERORI FACTURA" && r["rezolvata"] == resolved) expected.push_back(r);
    const Json errors =
        all_pages("get_saved_messages", {{"tip", "ERORI FACTURA"}, {"nerezolvate_intai", true}}, 50,
                  static_cast<std::int64_t>(expected.size()), static_cast<std::int64_t>(expected.size()));
    EXPECT_EQ(errors, expected);
    const Json first =
        ok("get_saved_messages", {{"firmaId", 1}, {"query", {{"tip", "ERORI FACTURA"}, {"limit", 1000}}}});
    ASSERT_EQ(first["rows"].size(), expected.size());
    std::int64_t none = 0, pdf = 0;
    for (const auto& r : expected) {
        none += undownloaded(r) ? 1 : 0;
        pdf += r["pdf_path"].is_string() ? 1 : 0;
    }
    EXPECT_EQ(first["count_nedescarcate"], none);
    EXPECT_EQ(first["count_cu_pdf"], pdf);
    // Each upload index on the page names the company's invoice carrying it, the oldest of two (U1), never
    // another company's (U2's oldest is company 2's); an index no invoice carries names none.
    const Json& facturi = first["facturi"];
    std::size_t named = 0;
    for (const auto& r : first["rows"]) {
        const std::string index = r["id_solicitare"].get<std::string>();
        const int k = std::stoi(index.substr(1));
        if (k == 1) {
            EXPECT_EQ(facturi[index], (Json{{"id", 3001}, {"seria", "G"}, {"numar", 1}}));
        } else if (k >= 1 && k * 5 <= 3000) {
            EXPECT_EQ(facturi[index], (Json{{"id", k * 5}, {"seria", "F"}, {"numar", k * 5}})) << index;
        } else {
            EXPECT_FALSE(facturi.contains(index)) << index;
        }
        named += facturi.contains(index) ? 1 : 0;
    }
    EXPECT_GT(named, 0u);
}

// The ids a search found answer alike whether kept as bits (small ids) or as a sorted list (a large or negative one).
TEST(FoundIds, AnswerAlikeAsBitsAndAsASortedList) {
    constexpr std::int64_t kFar = std::int64_t{1} << 40;
    const std::vector<std::int64_t> sets[] = {{}, {3, 1, 7}, {3, kFar, 1, 7}, {7, 3, -2, 1}};
    for (const auto& ids : sets) {
        const IdSet found(ids);
        for (const std::int64_t id : {std::int64_t{-2}, std::int64_t{0}, std::int64_t{1}, std::int64_t{2},
                                      std::int64_t{3}, std::int64_t{7}, std::int64_t{8}, kFar, kFar + 1})
            EXPECT_EQ(found.contains(id), std::find(ids.begin(), ids.end(), id) != ids.end()) << id;
    }
}

TEST_F(ListPagesTest, BadPagesAreRefused) {
    for (const auto& command : {"list_chitante", "list_proforme", "get_saved_messages"}) {
        for (const Json& q : {Json{{"limit", 0}}, Json{{"limit", 1001}}, Json{{"offset", -1}}})
            EXPECT_EQ(err(command, {{"firmaId", 1}, {"query", q}}),
                      "List page: offset must be 0 or more, limit 1 to 1000")
                << command << q;
        // A null query is the whole list.
        EXPECT_TRUE(ok(command, {{"firmaId", 1}, {"query", nullptr}}).is_array());
    }
}

}  // namespace
}  // namespace quorvane::test
