// The lists' searches as Romanians type them (no diacritics, any case, a document's number with a dash or a
// space), answered from the stored search texts; and the pages of the partner and article lists, which must be the
// whole list's rows, in its order, through the same filters.

#include <functional>

#include "../invoices/invoice_fixture.hpp"

namespace quorvane::test {
namespace {

using Keep = std::function<bool(const Json&)>;

// The reading a user expects of a search, independent of the program's own: the Romanian letters as their plain
// letters, and any case.
std::string plain(std::string s) {
    static const std::pair<std::string, std::string> kLetters[] = {
        {"ă", "a"}, {"â", "a"}, {"î", "i"}, {"ș", "s"}, {"ş", "s"}, {"ț", "t"}, {"ţ", "t"},
        {"Ă", "a"}, {"Â", "a"}, {"Î", "i"}, {"Ș", "s"}, {"Ş", "s"}, {"Ț", "t"}, {"Ţ", "t"},
    };
    for (const auto& [from, to] : kLetters)
        for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, from.size(), to);
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool holds(const Json& v, const std::string& typed) {
    return v.is_string() && plain(v.get<std::string>()).find(plain(typed)) != std::string::npos;
}

std::vector<std::string> names_of(const Json& rows, const char* key = "denumire") {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r[key].is_string() ? r[key].get<std::string>() : r[key].dump());
    return out;
}

class SearchPagesTest : public InvoiceTest {
protected:
    // Every row a query lets through, page after page of `limit` rows; each page's counts checked.
    Json all_pages(std::string_view command, Json query, std::int64_t limit, std::size_t count_all,
                   std::size_t count_matching) {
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

    // The query's pages, at a small and a large page size, equal the whole list through `keep`.
    void expect_pages(std::string_view command, const Json& query, const Keep& keep) {
        const Json whole = ok(command, {{"firmaId", 1}});
        ASSERT_TRUE(whole.is_array());
        Json expected = Json::array();
        for (const auto& r : whole)
            if (keep(r)) expected.push_back(r);
        for (std::int64_t limit : {97, 1000})
            EXPECT_EQ(all_pages(command, query, limit, whole.size(), expected.size()), expected)
                << command << query << " limit " << limit;
    }

    // The names a search finds on the first page of a list.
    std::vector<std::string> found(std::string_view command, const std::string& typed, Json query = Json::object()) {
        query["search"] = typed;
        return names_of(ok(command, {{"firmaId", 1}, {"query", query}})["rows"]);
    }
};

// Names as they are written in Romania: comma-below and cedilla forms, capitals, and the same name without them.
constexpr const char* kPartners =
    "INSERT INTO parteneri (id, firma_id, denumire, cui) VALUES"
    " (20, 1, 'Ștefănescu Construct SRL', 'RO12345'), (21, 1, 'ŞTEFAN & FIII', NULL), (22, 1, 'stefan ion PFA', "
    "'4123'),"
    " (23, 1, 'Șantierul Naval', 'RO555'), (24, 1, 'Întreprinderea Țării', NULL), (25, 1, 'Alfa \"Beta\" 100%', 'X'),"
    " (26, 2, 'Ștefan la alta firmă', 'RO12345');";

TEST_F(SearchPagesTest, PartnersAreFoundAsTyped) {
    app.exec(kPartners);
    struct Case {
        std::string typed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"stefan", {"stefan ion PFA", "ŞTEFAN & FIII", "Ștefănescu Construct SRL"}},
        {"ȘTEFAN", {"stefan ion PFA", "ŞTEFAN & FIII", "Ștefănescu Construct SRL"}},
        {"ştefan", {"stefan ion PFA", "ŞTEFAN & FIII", "Ștefănescu Construct SRL"}},
        {"stefanescu", {"Ștefănescu Construct SRL"}},
        {"santier", {"Șantierul Naval"}},
        {"tarii", {"Întreprinderea Țării"}},
        {"INTREPRINDEREA", {"Întreprinderea Țării"}},
        // The CUI, anywhere in it and in any case; a partner without one is found by its name alone.
        {"123", {"stefan ion PFA", "Ștefănescu Construct SRL"}},
        {"ro5", {"Șantierul Naval"}},
        // One or two letters, which no trigram answers, fold the same way.
        {"ș", {"stefan ion PFA", "ŞTEFAN & FIII", "Ștefănescu Construct SRL", "Șantierul Naval", "Client Bun SRL"}},
        {"ța", {"Întreprinderea Țării", "Alfa \"Beta\" 100%"}},
        // What the index's query language or LIKE would read as operators is looked for as typed.
        {"\"beta\"", {"Alfa \"Beta\" 100%"}},
        {"100%", {"Alfa \"Beta\" 100%"}},
        {"0%", {"Alfa \"Beta\" 100%"}},
        {"a*", {}},
        {"alf*", {}},
        {"stefan OR santier", {}},
        {"x", {"Alfa \"Beta\" 100%"}},
        {"nimic", {}},
    };
    for (const auto& c : cases) {
        auto names = found("list_partners", c.typed);
        auto expected = c.names;
        std::sort(names.begin(), names.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names, expected) << c.typed;
    }
    // One partner by its id, for a screen that shows one; never another company's.
    EXPECT_EQ(found("list_partners", "", {{"id", 23}}), std::vector<std::string>{"Șantierul Naval"});
    EXPECT_EQ(found("list_partners", "naval", {{"id", 23}}), std::vector<std::string>{"Șantierul Naval"});
    EXPECT_EQ(found("list_partners", "", {{"id", 26}}), std::vector<std::string>{});
}

TEST_F(SearchPagesTest, PartnerPagesAreTheWholeListThroughTheSearch) {
    // Two thousand partners with many equal names (the order among equals is the whole list's own), diacritics
    // in some, and another company's that never show.
    app.exec(kPartners);
    app.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
        " INSERT INTO parteneri (firma_id, denumire, cui)"
        " SELECT 1 + (i % 40 = 0), CASE i % 5 WHEN 0 THEN 'Șerban ' || (i % 30) WHEN 1 THEN 'SERBAN ' || (i % 30)"
        "        WHEN 2 THEN 'Client ' || (i % 300) || ' SRL' ELSE 'Dunărea ' || (i % 7) END,"
        "        CASE WHEN i % 3 = 0 THEN 'RO' || (i * 7) END FROM n;");
    expect_pages("list_partners", Json::object(), [](const Json&) { return true; });
    for (const std::string typed : {"serban", "Șerban 1", "SRL", "dunarea 3", "ro7", "1", "ș", "ştefan", "nimic"}) {
        expect_pages("list_partners", {{"search", typed}},
                     [&](const Json& r) { return holds(r["denumire"], typed) || holds(r["cui"], typed); });
    }
}

TEST_F(SearchPagesTest, ArticlePagesAreTheWholeListThroughTypeStatusAndSearch) {
    app.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
        " INSERT INTO articole (firma_id, cod, denumire, tip, activ)"
        " SELECT 1 + (i % 50 = 0), CASE WHEN i % 4 <> 0 THEN 'ART' || (i % 200) END,"
        "        CASE i % 3 WHEN 0 THEN 'Cartuș ' || (i % 20) WHEN 1 THEN 'Șurub ' || (i % 10) ELSE 'Manoperă' END,"
        "        CASE i % 5 WHEN 0 THEN 'produs' WHEN 1 THEN NULL ELSE 'serviciu' END, i % 7 <> 0 FROM n;");
    const auto all = [](const Json&) { return true; };
    expect_pages("list_articole", Json::object(), all);
    // An article stored without a kind is a service, as the list shows it.
    expect_pages("list_articole", {{"tip", "serviciu"}}, [](const Json& r) { return r["tip"] == "serviciu"; });
    expect_pages("list_articole", {{"tip", "produs"}, {"status", "inactiv"}},
                 [](const Json& r) { return r["tip"] == "produs" && r["activ"] == false; });
    for (const std::string typed : {"cartus", "ȘURUB 1", "art1", "manopera", "a", "12"}) {
        expect_pages("list_articole", {{"search", typed}, {"status", "activ"}, {"tip", "toate"}}, [&](const Json& r) {
            return r["activ"] == true && (holds(r["denumire"], typed) || holds(r["cod"], typed));
        });
    }
}

TEST_F(SearchPagesTest, BadPartnerAndArticlePagesAreRefused) {
    for (const auto& command : {"list_partners", "list_articole"}) {
        for (const Json& q : {Json{{"limit", 0}}, Json{{"limit", 1001}}, Json{{"offset", -1}}})
            EXPECT_EQ(err(command, {{"firmaId", 1}, {"query", q}}),
                      "List page: offset must be 0 or more, limit 1 to 1000")
                << command << q;
        // A null query is the whole list, as before.
        EXPECT_TRUE(ok(command, {{"firmaId", 1}, {"query", nullptr}}).is_array());
    }
    EXPECT_EQ(err("list_articole", {{"firmaId", 1}, {"query", {{"tip", "Produs"}}}}),
              "Unknown article type filter: Produs");
    EXPECT_EQ(err("list_articole", {{"firmaId", 1}, {"query", {{"status", "activa"}}}}),
              "Unknown article status filter: activa");
}

// A receipt or proforma is found as the documents that name it write its number ("GV-1946", "GV 1946"), and by
// its payer or customer typed without diacritics.
TEST_F(SearchPagesTest, ReceiptsAndProformasAreFoundByNumberAndNameAsTyped) {
    app.exec(kPartners);
    app.exec(
        "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, cui_platitor, suma) VALUES"
        " (1, 1, 'GV', 1946, '2025-03-01', 'Țuțuianu Ștefan', 'RO777', 10),"
        " (2, 1, 'GV', 194, '2025-03-02', 'ŞERBAN SRL', NULL, 10),"
        " (3, 1, 'BANCA', 1946, '2025-03-03', 'Alfa', 'RO1946', 10),"
        " (4, 2, 'GV', 1946, '2025-03-01', 'Țuțuianu', NULL, 10);"
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere) VALUES (1, 1, 'F', 1, '2025-03-01');"
        "UPDATE chitante SET factura_id = 1 WHERE id IN (1, 3);"
        "UPDATE chitante SET status = 'anulata' WHERE id = 3;"
        "INSERT INTO proforme (id, firma_id, partener_id, seria, numar, data_emitere, total) VALUES"
        " (1, 1, 20, 'PF', 5, '2025-03-01', 1), (2, 1, 23, 'PF', 51, '2025-03-02', 1),"
        " (3, 1, 10, 'PFX', 5, '2025-03-03', 1), (4, 2, 26, 'PF', 5, '2025-03-01', 1);");
    struct Case {
        std::string command, typed;
        std::vector<std::int64_t> ids;  // in the list's order, newest first
    };
    const Case cases[] = {
        {"list_chitante", "GV-1946", {1}},    {"list_chitante", "gv 1946", {1}},
        {"list_chitante", "GV1946", {1}},     {"list_chitante", "gv-194", {2, 1}},
        {"list_chitante", "1946", {3, 1}},    {"list_chitante", "tutuianu stefan", {1}},
        {"list_chitante", "serban", {2}},     {"list_chitante", "ro7", {1}},
        {"list_chitante", "banca 19", {3}},   {"list_proforme", "PF-5", {2, 1}},
        {"list_proforme", "pf 51", {2}},      {"list_proforme", "pfx5", {3}},
        {"list_proforme", "stefanescu", {1}}, {"list_proforme", "SANTIERUL", {2}},
        {"list_proforme", "client bun", {3}}, {"list_proforme", "pf", {3, 2, 1}},
    };
    for (const auto& c : cases) {
        const Json p = ok(c.command, {{"firmaId", 1}, {"query", {{"search", c.typed}}}});
        std::vector<std::int64_t> ids;
        for (const auto& r : p["rows"]) ids.push_back(r["id"].get<std::int64_t>());
        EXPECT_EQ(ids, c.ids) << c.command << " " << c.typed;
        EXPECT_EQ(p["count_matching"], c.ids.size()) << c.command << " " << c.typed;
        EXPECT_EQ(p["count_all"], 3) << c.command << " " << c.typed;
    }
    // The receipts issued for one invoice, cancelled ones too, newest first: what the invoice's detail shows.
    const Json issued = ok("list_chitante", {{"firmaId", 1}, {"query", {{"factura_id", 1}}}});
    EXPECT_EQ(names_of(issued["rows"], "id"), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(issued["count_matching"], 2);
    EXPECT_EQ(issued["count_all"], 3);
    const Json found_issued =
        ok("list_chitante", {{"firmaId", 1}, {"query", {{"factura_id", 1}, {"search", "gv 1946"}}}});
    EXPECT_EQ(names_of(found_issued["rows"], "id"), (std::vector<std::string>{"1"}));
}

// A row's search text follows it through the commands: a renamed partner is found by its new name only, a deleted one
// no more, an article by its new code only.
TEST_F(SearchPagesTest, SearchTextsFollowEveryWrite) {
    app.exec(kPartners);
    ok("update_partner", {{"id", 23}, {"data", {{"denumire", "Șoseaua Nouă"}}}});
    EXPECT_EQ(found("list_partners", "santier"), std::vector<std::string>{});
    EXPECT_EQ(found("list_partners", "soseaua noua"), std::vector<std::string>{"Șoseaua Nouă"});
    ok("delete_partner", {{"id", 22}});
    EXPECT_EQ(found("list_partners", "4123"), std::vector<std::string>{});
    const Json created = ok("create_articol", {{"data", {{"firma_id", 1}, {"denumire", "Țiglă"}, {"cod", "TG-1"}}}});
    EXPECT_EQ(found("list_articole", "tigla"), std::vector<std::string>{"Țiglă"});
    ok("update_articol", {{"id", created["id"]}, {"data", {{"cod", "ȚG-2"}}}});
    EXPECT_EQ(found("list_articole", "tg-2"), std::vector<std::string>{"Țiglă"});
    EXPECT_EQ(found("list_articole", "tg-1"), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvane::test
