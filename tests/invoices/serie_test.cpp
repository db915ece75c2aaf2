// The twelve series commands: one suite run for each document kind.

#include <limits>

#include "commands/serie_commands.hpp"
#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// Describes one document kind by its command names, its tables and a way to insert a document, so
// that the same tests can run against invoices, proformas and receipts. SerieTest reads the
// current kind through k() and builds its calls and SQL from these fields. The series tables share
// their column names, while the document tables do not, which is why inserting a document is a
// function and not a table name.
struct Kind {
    const char* name;
    const char* list;
    const char* create;
    const char* remove;
    const char* set_default;
    const char* table;
    const char* document_table;
    // Inserts a document of the kind: company, series text, number.
    std::string (*document)(int firma, const std::string& text, int numar);
};

// Returns SQL for a direct insert, which skips the create command: the document exists while the
// series' stored counter stays where it was. The text is pasted between quotes unescaped, so it
// must not contain a quote.
std::string invoice_doc(int f, const std::string& s, int n) {
    return "INSERT INTO facturi (firma_id, seria, numar, data_emitere) VALUES (" + std::to_string(f) + ", '" + s +
           "', " + std::to_string(n) + ", '2025-01-01')";
}
// The proforma is inserted as cancelled, so the tests that count documents also show that
// cancelled ones keep their numbers taken.
std::string proforma_doc(int f, const std::string& s, int n) {
    return "INSERT INTO proforme (firma_id, seria, numar, data_emitere, anulata) VALUES (" + std::to_string(f) + ", '" +
           s + "', " + std::to_string(n) + ", '2025-01-01', 1)";
}
// Cancelled like the proforma; this table names its series column serie, not seria.
std::string receipt_doc(int f, const std::string& s, int n) {
    return "INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma, status) VALUES (" +
           std::to_string(f) + ", '" + s + "', " + std::to_string(n) + ", '2025-01-01', 'X', 1, 'anulata')";
}

// Values are matched to the fields by position, so the order must follow Kind. The receipts'
// default command is set_serie_implicita, without the kind in its name.
const Kind kKinds[] = {
    {"invoices", "list_serii_facturi", "create_serie_factura", "delete_serie_factura", "set_serie_factura_implicita",
     "serii_facturi", "facturi", invoice_doc},
    {"proformas", "list_serii_proforme", "create_serie_proforma", "delete_serie_proforma",
     "set_serie_proforma_implicita", "serii_proforme", "proforme", proforma_doc},
    {"receipts", "list_serii_chitante", "create_serie_chitanta", "delete_serie_chitanta", "set_serie_implicita",
     "serii_chitante", "chitante", receipt_doc},
};

// GoogleTest finds this by argument lookup and prints the kind's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

class SerieTest : public InvoiceTest, public ::testing::WithParamInterface<Kind> {
protected:
    const Kind& k() const { return GetParam(); }
    Json list(int firma = 1) { return ok(k().list, {{"firmaId", firma}}); }
    // The start has three forms: a number is sent as it is, the default nullptr sends an explicit
    // null, and a discarded value leaves numarStart out of the request.
    Json make(const std::string& text, Json start = nullptr, int firma = 1) {
        Json args = {{"firmaId", firma}, {"serie", text}};
        if (!start.is_discarded()) args["numarStart"] = start;
        return ok(k().create, args);
    }
    Json set_default(int firma, const Json& serie_id) {
        return ok(k().set_default, {{"firmaId", firma}, {"serieId", serie_id}});
    }
    // Sums up the kind's series table in one string, in order of creation, as company:text=flag,
    // for example "1:A=0 1:B=1". The inner query does the sorting, because group_concat takes rows
    // as they come.
    std::string flags() {
        return app.scalar(std::string("SELECT group_concat(firma_id || ':' || serie || '=' || implicita, ' ') FROM "
                                      "(SELECT * FROM ") +
                          k().table + " ORDER BY id)");
    }
};

TEST_P(SerieTest, CreateStoresTextAsReceivedWithItsFirstNumber) {
    EXPECT_EQ(list(), Json::array());
    struct Case {
        const char* text;
        Json start;
        std::int64_t stored_start;
    };
    // A missing and a null start both give 1, while 0 and -3 are kept as sent, so zero must not be
    // treated as "not given". Blanks around the text and an empty text are stored unchanged.
    const Case cases[] = {{"FCT", Json(Json::value_t::discarded), 1},
                          {"N", nullptr, 1},
                          {"Z", 0, 0},
                          {" lower ", -3, -3},
                          {"", 100, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto s = make(c.text, c.start);
        EXPECT_EQ(s["serie"], c.text);
        EXPECT_EQ(s["numar_start"], c.stored_start);
        EXPECT_EQ(s["numar_curent"], 0);
        EXPECT_EQ(s["implicita"], false);
        EXPECT_EQ(s["firma_id"], 1);
        EXPECT_TRUE(s["created_at"].is_string());
    }
    // Key order is checked on the raw answer, since a parsed object need not keep it. Position 1
    // is right after the opening brace, so "id" must come first.
    auto [ok_, raw] = app.call(k().create, R"({"firmaId":1,"serie":"K"})");
    ASSERT_TRUE(ok_);
    EXPECT_EQ(raw.find("\"id\":"), 1u);
    EXPECT_LT(raw.find("\"numar_curent\""), raw.find("\"numar_start\""));
    EXPECT_LT(raw.find("\"implicita\""), raw.find("\"created_at\""));
}

TEST_P(SerieTest, CreateRefusals) {
    EXPECT_EQ(err(k().create, {{"firmaId", 99}, {"serie", "X"}}), "Database error: FOREIGN KEY constraint failed");
    // A fractional start is refused with a text that names the command, and a missing series with
    // one that names the key.
    EXPECT_NE(err(k().create, {{"firmaId", 1}, {"serie", "X"}, {"numarStart", 1.5}}).find(k().create),
              std::string::npos);
    EXPECT_NE(err(k().create, {{"firmaId", 1}}).find("serie"), std::string::npos);
    // Past 50 characters (counted as characters, not bytes) a series could not name its documents' files.
    std::string wide;
    // This letter takes two bytes in UTF-8, so the text has 51 characters but 102 bytes.
    for (int i = 0; i < 51; ++i) wide += "ș";
    EXPECT_EQ(err(k().create, {{"firmaId", 1}, {"serie", std::string(51, 'A')}}), std::string(kSeriesTooLong));
    EXPECT_EQ(err(k().create, {{"firmaId", 1}, {"serie", wide}}), std::string(kSeriesTooLong));
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + k().table), 0);
    // Cutting two bytes removes exactly one letter. The remaining 50 characters fill 100 bytes and
    // are accepted, which a limit counted in bytes would not allow.
    EXPECT_EQ(make(wide.substr(2))["serie"], wide.substr(2));
}

TEST_P(SerieTest, ListOrdersByTextBytesAndShowsTheEffectiveCounter) {
    // A10 is made twice on purpose: equal texts within a company are allowed and stay separate
    // rows.
    for (const char* text : {"a", "B", "A2", "A10", "A10"}) make(text);
    app.exec(std::string("UPDATE ") + k().table + " SET numar_curent = 5 WHERE serie = 'B'");
    // For B the stored counter is 5 and the highest document number is 12, so the list must show
    // 12, the larger of the two.
    for (int n : {3, 12}) app.exec(k().document(1, "B", n));
    app.exec(k().document(1, "a", 4));
    app.exec(k().document(1, "A2 ", 30));  // blanks count: not "A2"
    app.exec(k().document(2, "A10", 99));  // another company's documents do not count

    auto got = list();
    std::vector<std::string> texts;
    std::vector<std::int64_t> counters;
    for (const auto& s : got) {
        texts.push_back(s["serie"]);
        counters.push_back(s["numar_curent"]);
    }
    // Byte order puts A10 before A2, because '1' sorts before '2', and capitals before small
    // letters.
    EXPECT_EQ(texts, (std::vector<std::string>{"A10", "A10", "A2", "B", "a"}));
    EXPECT_EQ(counters, (std::vector<std::int64_t>{0, 0, 0, 12, 4}));
    EXPECT_NE(got[0]["id"], got[1]["id"]);

    // The set-default answer carries the stored counter, not the effective one.
    const auto b = got[3]["id"];
    EXPECT_EQ(set_default(1, b)["numar_curent"], 5);
    // Company 2 has a document in A10 but no series row, and a document alone does not make a
    // series appear.
    EXPECT_EQ(list(2), Json::array());
}

TEST_P(SerieTest, NullCounterAndStartReadAsDefaultsAndABadFlagFailsTheList) {
    make("S");
    // Written by SQL because create always stores numbers here; NULL must read as counter 0 and
    // start 1.
    app.exec(std::string("UPDATE ") + k().table + " SET numar_curent = NULL, numar_start = NULL");
    auto s = list()[0];
    EXPECT_EQ(s["numar_curent"], 0);
    EXPECT_EQ(s["numar_start"], 1);
    // SQLite accepts text in a numeric column, so the bad flag comes to light only on reading.
    // Just the start of the error is compared, as the rest depends on the database layer.
    app.exec(std::string("UPDATE ") + k().table + " SET implicita = 'da'");
    EXPECT_EQ(err(k().list, {{"firmaId", 1}}).rfind("Database error: ", 0), 0u);
}

TEST_P(SerieTest, SetDefaultMovesTheFlagWithinTheCompanyAndKind) {
    auto a = make("A")["id"];
    auto b = make("B")["id"];
    auto other = make("O", nullptr, 2)["id"];
    set_default(2, other);
    EXPECT_EQ(set_default(1, a)["implicita"], true);
    auto answer = set_default(1, b);
    EXPECT_EQ(answer["implicita"], true);
    EXPECT_EQ(answer["id"], b);
    // Choosing the current default again gives the same answer and must not switch the flag off.
    EXPECT_EQ(set_default(1, b), answer);
    // B took the flag from A, while company 2 keeps O as its own default.
    EXPECT_EQ(flags(), "1:A=0 1:B=1 2:O=1");

    // The other kinds' defaults are untouched.
    for (const auto& kind : kKinds) {
        // The names are compared as std::string because == on two const char* compares addresses,
        // not text.
        if (std::string(kind.table) == k().table) continue;
        app.exec(std::string("INSERT INTO ") + kind.table + " (firma_id, serie, implicita) VALUES (1, 'X', 1)");
    }
    // Moves the flag away and back once the other kinds have defaults, so that clearing the old
    // flag in a wrong table would show.
    set_default(1, a);
    set_default(1, b);
    for (const auto& kind : kKinds) {
        if (std::string(kind.table) == k().table) continue;
        EXPECT_EQ(app.scalar(std::string("SELECT implicita FROM ") + kind.table), "1") << kind.name;
    }

    // Deleting the default leaves the company without one; an unknown id changes nothing.
    EXPECT_TRUE(ok(k().remove, {{"id", 424242}}).is_null());
    // After B is deleted, A stays at 0: no other series is promoted to default.
    EXPECT_TRUE(ok(k().remove, {{"id", b}}).is_null());
    EXPECT_EQ(flags(), "1:A=0 2:O=1");
}

// Mend: another company's series id (or an unknown one) is refused before any flag moves.
TEST_P(SerieTest, SetDefaultWithAForeignOrUnknownIdChangesNothing) {
    auto mine = make("M")["id"];
    auto theirs = make("T", nullptr, 2)["id"];
    // M must hold the flag first; otherwise a command that cleared the old default before failing
    // would go unnoticed.
    set_default(1, mine);
    const auto before = flags();
    for (const Json& id : {theirs, Json(424242)}) {
        EXPECT_EQ(err(k().set_default, {{"firmaId", 1}, {"serieId", id}}), "Database error: Query returned no rows");
        EXPECT_EQ(flags(), before);
    }
    // Confirms that the state compared in the loop really had a default to lose.
    EXPECT_EQ(before, "1:M=1 2:T=0");
}

TEST_P(SerieTest, DeletingASeriesKeepsItsDocumentsAndTheirNumbersCount) {
    auto s = make("D");
    for (int n : {1, 2, 3}) app.exec(k().document(1, "D", n));
    ok(k().remove, {{"id", s["id"]}});
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + k().table), 0);
    // The new row starts with a stored counter of 0, but documents belong to a series by its text,
    // so the list finds numbers 1 to 3 again and shows 3. The next number therefore does not
    // repeat an old one.
    auto again = make("D");
    EXPECT_EQ(again["numar_curent"], 0);
    EXPECT_EQ(list()[0]["numar_curent"], 3);
}

// Each kind issues a document through its series the way its screen does: invoices and proformas ask for the
// number the series proposes (its start before the first document), receipts name the series.
Json issue(TestApp& app, const Kind& kind, const Json& serie, std::int64_t numar) {
    const std::string name = kind.name;
    Json request;
    if (name == "receipts") {
        request = {{"data",
                    {{"firma_id", 1},
                     {"serie_id", serie["id"]},
                     {"data_emitere", "2025-03-02"},
                     {"platitor", "Client"},
                     {"suma", 10}}}};
    } else {
        request = {{"data", invoice_json(1, serie["serie"], numar, Json::array({line_json("L", 1, 10)}))}};
    }
    const char* command = name == "receipts"   ? "create_chitanta"
                          : name == "invoices" ? "create_invoice"
                                               : "create_proforma";
    // An answer or, for a refusal, its text.
    return Json::parse(app.call(command, request.dump()).second);
}

// A series may neither start at nor reach a number no next one can follow: the start is refused when the series is
// made, and the document that would take the last number is refused, never given a number already used.
TEST_P(SerieTest, NoSeriesStartsAtOrIssuesTheLastNumber) {
    const std::string last =
        "Numărul 9223372036854775807 nu poate fi folosit: niciun număr nu l-ar mai putea urma în serie.";
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // The largest 64-bit number is refused already as a start, and the count after it shows that
    // no row was left behind.
    EXPECT_EQ(err(k().create, {{"firmaId", 1}, {"serie", "Z"}, {"numarStart", max}}), last);
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + k().table), 0);

    // One below the limit is the highest start accepted, and it allows exactly one document.
    const Json serie = make("Z", max - 1);
    // Gives the number of documents and the highest number as "count:max"; COALESCE supplies 0 for
    // an empty table.
    const std::string documents =
        std::string("SELECT COUNT(*) || ':' || COALESCE(MAX(numar), 0) FROM ") + k().document_table;
    EXPECT_EQ(issue(app, k(), serie, max - 1)["numar"], max - 1);
    const std::string after_first = app.scalar(documents);
    EXPECT_EQ(after_first, "1:" + std::to_string(max - 1));
    // Read after the first document instead of being written as a constant, because what matters
    // is that refusals do not move it.
    const std::string counter = app.scalar(std::string("SELECT numar_curent FROM ") + k().table);
    // The screen proposes the next number after the first document; the core refuses whatever is asked for.
    for (std::int64_t asked : {max - 1, std::int64_t{1}}) {
        EXPECT_EQ(issue(app, k(), serie, asked), Json(last)) << asked;
        EXPECT_EQ(app.scalar(documents), after_first);
        EXPECT_EQ(app.scalar(std::string("SELECT numar_curent FROM ") + k().table), counter);
    }
}

// The kind's name becomes the end of each test name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, SerieTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

// Invoice creation advances the invoice series its text names, and storno leaves it where it is.
TEST_F(InvoiceTest, InvoiceNumberingMovesTheSeriesCounter) {
    auto id = ok("create_serie_factura", {{"firmaId", 1}, {"serie", "F"}, {"numarStart", 1}})["id"];
    auto inv = create(invoice_json(1, "F", 1));
    // Asks for number 1 again, and the core gives the next one instead of failing on the unique
    // key.
    create(invoice_json(1, "F", 1));
    ok("stornare_factura", {{"id", inv["id"]}});
    auto s = ok("set_serie_factura_implicita", {{"firmaId", 1}, {"serieId", id}});
    // The two invoices moved the stored counter to 2. The reversal took number 3 in the same
    // series without moving it, so only the list, which looks at the documents too, shows 3.
    EXPECT_EQ(s["numar_curent"], 2);
    EXPECT_EQ(ok("list_serii_facturi", {{"firmaId", 1}})[0]["numar_curent"], 3);
}

// Every command that stores a series text it is given refuses one past 50 characters, before anything is written.
TEST_F(InvoiceTest, DocumentCommandsRefuseASeriesTooLongToNameAFile) {
    // Existing documents for the update and conversion calls. They have no customer, so the length
    // refusal must also come before the one for a missing client on the invoice.
    app.exec(
        "INSERT INTO facturi (id, firma_id, seria, numar, data_emitere) VALUES (5, 1, 'F', 1, '2025-01-01');"
        "INSERT INTO proforme (id, firma_id, seria, numar, data_emitere) VALUES (7, 1, 'P', 1, '2025-01-01');");
    const std::string long_series(51, 'S');
    Json proforma = invoice_json(1, long_series, 2);
    const std::pair<const char*, Json> calls[] = {
        {"create_invoice", {{"data", invoice_json(1, long_series, 2)}}},
        {"update_invoice", {{"id", 5}, {"data", {{"seria", long_series}}}}},
        {"create_proforma", {{"data", proforma}}},
        {"update_proforma", {{"id", 7}, {"data", {{"seria", long_series}}}}},
        {"create_factura_din_proforma", {{"proformaId", 7}, {"seriaFactura", long_series}, {"numarFactura", 3}}},
    };
    for (const auto& [name, args] : calls) EXPECT_EQ(err(name, args), std::string(kSeriesTooLong)) << name;
    // One text checks both things: the stored series are unchanged, and no refused call added a
    // row.
    EXPECT_EQ(app.scalar("SELECT group_concat(seria) FROM (SELECT seria FROM facturi UNION ALL "
                         "SELECT seria FROM proforme)"),
              "F,P");
    // Exactly 50 characters is still allowed.
    EXPECT_EQ(create(invoice_json(1, std::string(50, 'S'), 2))["seria"], std::string(50, 'S'));
}

}  // namespace
}  // namespace quorvane::test
