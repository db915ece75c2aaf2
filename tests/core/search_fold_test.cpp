// Every letter the searches fold, on every list, stored and typed both composed and decomposed (a letter followed
// by its combining mark, as some keyboards and pasted texts give it), with one, two and three letters or more; and
// the searches of three letters or more read the search index instead of every row.

#include <mutex>
#include <set>

#include "../invoices/invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// The combining marks, as UTF-8.
const std::string kBreve = "\xCC\x86";       // U+0306
const std::string kCircumflex = "\xCC\x82";  // U+0302
const std::string kCommaBelow = "\xCC\xA6";  // U+0326
const std::string kCedilla = "\xCC\xA7";     // U+0327
const std::string kAcute = "\xCC\x81";       // U+0301
const std::string kNul(1, '\0');

// A stored name and the text a user means by it: the Romanian letters as their plain letters, a decomposed letter
// as its plain letter, A-Z in lower case; a composed "é" stays "é", in either case.
struct Stored {
    std::string name, plain;
};
const Stored kNames[] = {
    {"Dăbuleni", "dabuleni"},
    {"DĂBULENI", "dabuleni"},
    {"Da" + kBreve + "buleni", "dabuleni"},
    {"DA" + kBreve + "BULENI", "dabuleni"},
    {"Brâncoveanu", "brancoveanu"},
    {"BRÂNCOVEANU", "brancoveanu"},
    {"Bra" + kCircumflex + "ncoveanu", "brancoveanu"},
    {"BRA" + kCircumflex + "NCOVEANU", "brancoveanu"},
    {"Întorsura", "intorsura"},
    {"întorsura", "intorsura"},
    {"I" + kCircumflex + "ntorsura", "intorsura"},
    {"i" + kCircumflex + "ntorsura", "intorsura"},
    {"Ștefan", "stefan"},
    {"ștefan", "stefan"},
    {"S" + kCommaBelow + "tefan", "stefan"},
    {"s" + kCommaBelow + "tefan", "stefan"},
    {"Şerban", "serban"},
    {"şerban", "serban"},
    {"S" + kCedilla + "erban", "serban"},
    {"s" + kCedilla + "erban", "serban"},
    {"Ticleni Țăndărei", "ticleni tandarei"},
    {"ticleni țăndărei", "ticleni tandarei"},
    {"Ticleni T" + kCommaBelow + "a" + kBreve + "nda" + kBreve + "rei", "ticleni tandarei"},
    {"ticleni t" + kCommaBelow + "a" + kBreve + "nda" + kBreve + "rei", "ticleni tandarei"},
    {"Ţara", "tara"},
    {"ţara", "tara"},
    {"T" + kCedilla + "ara", "tara"},
    {"t" + kCedilla + "ara", "tara"},
    {"Épure", "épure"},
    {"épure", "épure"},
    {"E" + kAcute + "pure", "epure"},
    {"Popa" + kNul + "Zăvoi", "popazavoi"},
};

// What is typed, and what it means (the plain text a found name holds).
struct Typed {
    std::string typed, plain;
};
const Typed kTyped[] = {
    // Three letters or more: the trigram index.
    {"dabuleni", "dabuleni"},
    {"DĂBULENI", "dabuleni"},
    {"da" + kBreve + "buleni", "dabuleni"},
    {"brancoveanu", "brancoveanu"},
    {"brâncoveanu", "brancoveanu"},
    {"BRA" + kCircumflex + "NCOVEANU", "brancoveanu"},
    {"intorsura", "intorsura"},
    {"ÎNTORSURA", "intorsura"},
    {"i" + kCircumflex + "ntorsura", "intorsura"},
    {"stefan", "stefan"},
    {"ștefan", "stefan"},
    {"ŞTEFAN", "stefan"},
    {"s" + kCommaBelow + "tefan", "stefan"},
    {"S" + kCedilla + "TEFAN", "stefan"},
    {"serban", "serban"},
    {"Şerban", "serban"},
    {"ȘERBAN", "serban"},
    {"s" + kCedilla + "erban", "serban"},
    {"tandarei", "tandarei"},
    {"țăndărei", "tandarei"},
    {"ŢĂNDĂREI", "tandarei"},
    {"t" + kCommaBelow + "a" + kBreve + "nda" + kBreve + "rei", "tandarei"},
    {"tara", "tara"},
    {"ţara", "tara"},
    {"ȚARA", "tara"},
    {"T" + kCedilla + "ara", "tara"},
    {"épure", "épure"},
    {"ÉPURE", "épure"},
    {"e" + kAcute + "pure", "epure"},
    {"zavoi", "zavoi"},
    {"popazăvoi", "popazavoi"},
    // One and two letters: the folded texts, read row by row, folded alike.
    {"ă", "a"},
    {"Â", "a"},
    {"a" + kBreve, "a"},
    {"î", "i"},
    {"I" + kCircumflex, "i"},
    {"ș", "s"},
    {"Ş", "s"},
    {"s" + kCommaBelow, "s"},
    {"ţ", "t"},
    {"Ț", "t"},
    {"T" + kCedilla, "t"},
    {"é", "é"},
    {"É", "é"},
    {"E" + kAcute, "e"},
    {"ţa", "ta"},
    {"ŢA", "ta"},
    {"ân", "an"},
    {"A" + kCircumflex + "N", "an"},
    {"șt", "st"},
    {"S" + kCommaBelow + "T", "st"},
    {"ép", "ép"},
    {"ÉP", "ép"},
    {"az", "az"},
};

std::string sql_text(const std::string& s) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out = "CAST(X'";
    for (const unsigned char c : s) {
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out + "' AS TEXT)";
}

// The name of row i on every list: partner, article, invoice and proforma (their customer), receipt (its payer).
// All belong to company 2, which has nothing else.
std::string rows_sql() {
    std::string sql;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const std::string id = std::to_string(100 + i);
        const std::string name = sql_text(kNames[i].name);
        sql += "INSERT INTO parteneri (id, firma_id, denumire) VALUES (" + id + ", 2, " + name + ");";
        sql += "INSERT INTO articole (id, firma_id, denumire) VALUES (" + id + ", 2, " + name + ");";
        sql += "INSERT INTO facturi (id, firma_id, partener_id, seria, numar, data_emitere) VALUES (" + id + ", 2, " +
               id + ", 'Q', " + id + ", '2025-03-01');";
        sql += "INSERT INTO proforme (id, firma_id, partener_id, seria, numar, data_emitere, total) VALUES (" + id +
               ", 2, " + id + ", 'Q', " + id + ", '2025-03-01', 1);";
        sql += "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, suma) VALUES (" + id +
               ", 2, 'Q', " + id + ", '2025-03-01', " + name + ", 1);";
    }
    return sql;
}

const char* kLists[] = {"list_invoices", "list_proforme", "list_chitante", "list_partners", "list_articole"};

class SearchFoldTest : public InvoiceTest {
protected:
    std::set<std::int64_t> found(const std::string& list, const std::string& typed) {
        const Json page = ok(list, {{"firmaId", 2}, {"query", {{"search", typed}, {"limit", 1000}}}});
        std::set<std::int64_t> ids;
        for (const auto& r : page["rows"]) ids.insert(r["id"].get<std::int64_t>());
        EXPECT_EQ(page["count_matching"], ids.size()) << list << " " << typed;
        return ids;
    }
};

TEST_F(SearchFoldTest, EveryLetterIsFoundAsTypedOnEveryList) {
    app.exec(rows_sql());
    for (const auto& t : kTyped) {
        std::set<std::int64_t> expected;
        for (std::size_t i = 0; i < std::size(kNames); ++i)
            if (kNames[i].plain.find(t.plain) != std::string::npos) expected.insert(100 + i);
        ASSERT_FALSE(expected.empty()) << t.typed;
        for (const std::string list : kLists) EXPECT_EQ(found(list, t.typed), expected) << list << " " << t.typed;
    }
}

// A file written before decomposed letters were folded: its rows are found as soon as it opens, and the texts the
// user wrote are answered as they were stored.
TEST_F(SearchFoldTest, NamesStoredBeforeAreFoundAfterTheUpgrade) {
    TempDir dir;
    const auto file = dir.path() / "quorvane.db";
    {
        std::vector<Migration> before;
        for (const auto& m : migrations()) {
            if (m.name == "024_cautare_descompusa") break;
            before.push_back(m);
        }
        ASSERT_LT(before.size(), migrations().size());
        auto conn = open_database_at(file, before);
        conn.execute_batch("INSERT INTO firme (id, denumire, cui) VALUES (2, 'Doi', 'RO2');" + rows_sql());
    }
    Dispatcher dispatcher(make_app_state(open_database_at(file)));
    const auto search = [&](const std::string& list, const std::string& typed) {
        Payload payload;
        payload.json = Json{{"firmaId", 2}, {"query", {{"search", typed}}}};
        auto [done, answer] = dispatcher.call(list, std::move(payload));
        EXPECT_TRUE(done) << list << " " << answer;
        return Json::parse(answer);
    };
    const std::pair<const char*, std::size_t> cases[] = {{"stefan", 4}, {"tara", 4}, {"popazavoi", 1}};
    for (const std::string list : kLists)
        for (const auto& [typed, count] : cases)
            EXPECT_EQ(search(list, typed)["count_matching"], count) << list << " " << typed;
    const Json stefan = search("list_partners", "ştefan");
    std::set<std::string> names;
    for (const auto& r : stefan["rows"]) names.insert(r["denumire"].get<std::string>());
    EXPECT_EQ(names,
              (std::set<std::string>{"Ștefan", "ștefan", "S" + kCommaBelow + "tefan", "s" + kCommaBelow + "tefan"}));
}

// A NUL typed is refused in Romanian on every list, and the list answers the next search as before.
TEST_F(SearchFoldTest, ANulInASearchIsRefusedInRomanian) {
    app.exec(rows_sql());
    for (const std::string list : kLists) {
        for (const std::string& typed : {kNul, "ste" + kNul + "fan", "s" + kNul})
            EXPECT_EQ(err(list, {{"firmaId", 2}, {"query", {{"search", typed}}}}),
                      "Textul căutat conține un caracter nepermis (NUL).")
                << list;
        EXPECT_EQ(found(list, "stefan").size(), 4u) << list;
    }
}

// The statements the lists run for a search of three letters, traced as they run: each reads the search index
// through its trigram lookup, none reads the folded texts row by row.
TEST_F(SearchFoldTest, AThreeLetterSearchReadsTheIndex) {
    app.exec(rows_sql());
    struct Traced {
        std::mutex mutex;
        std::vector<std::string> sql;
    } traced;
    {
        auto db = app.db.state.db->lock();
        sqlite3_trace_v2(
            db->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* ctx, void* stmt, void*) {
                auto* t = static_cast<Traced*>(ctx);
                const std::lock_guard lock(t->mutex);
                t->sql.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
                return 0;
            },
            &traced);
    }
    const std::pair<const char*, const char*> indexes[] = {
        {"list_invoices", "cautare_facturi"},  {"list_proforme", "cautare_proforme"},
        {"list_chitante", "cautare_chitante"}, {"list_partners", "cautare_parteneri"},
        {"list_articole", "cautare_articole"},
    };
    for (const auto& [list, index] : indexes) {
        {
            const std::lock_guard lock(traced.mutex);
            traced.sql.clear();
        }
        EXPECT_EQ(found(list, "ște").size(), 4u) << list;
        std::vector<std::string> statements;
        {
            const std::lock_guard lock(traced.mutex);
            for (const auto& s : traced.sql)
                // The program's own (they read the index by its name), not those the index runs on its tables.
                if (s.find("FROM " + std::string(index) + " WHERE") != std::string::npos) statements.push_back(s);
        }
        ASSERT_FALSE(statements.empty()) << list;
        auto db = app.db.state.db->lock();
        for (const auto& s : statements) {
            auto plan = db->prepare("EXPLAIN QUERY PLAN " + s);
            std::string details;
            while (plan.step()) details += plan.get_text(3) + "\n";
            EXPECT_NE(details.find("SCAN " + std::string(index) + " VIRTUAL TABLE INDEX"), std::string::npos)
                << list << "\n"
                << s << "\n"
                << details;
            EXPECT_EQ(details.find(std::string(index) + "_text"), std::string::npos) << list << "\n" << details;
        }
    }
    auto db = app.db.state.db->lock();
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
}

}  // namespace
}  // namespace quorvane::test
