/*
 * Runs the company and PIN lock commands through a test application, comparing each JSON answer or
 * error text with the expected one and reading the tables by SQL to see what was really stored.
 * The company tests cover creating, listing, merging updates, refused deletions and the choice of
 * the active company. The PIN tests follow one stored text in `firme` and one count of wrong
 * entries in `pin_incercari`, where the order of entries matters because each wrong one lengthens
 * the next wait. Most of them replace the clock with a variable, so waits pass by assignment; the
 * last process test runs on real time and widens the stored wait instead.
 */
#include "commands/company_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "support/cli_process.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

using test::TestApp;

// `data` is spliced in as raw JSON text and must be a complete object, which lets a test send
// nulls, blank strings and unknown keys as they stand.
Json create(TestApp& app, const std::string& data) { return app.ok("create_company", R"({"data":)" + data + "}"); }

TEST(Companies, CreateAppliesDefaultsAndIgnoresForeignKeys) {
    TestApp app;
    auto c = create(app, R"({"denumire":"Alfa","cui":"RO1","selectata":true,"pin":"1234","tara":null})");
    const char* keys[] = {"id",         "denumire", "cui",     "cod_inregistrare", "adresa",
                          "localitate", "judet",    "tara",    "telefon",          "email",
                          "iban",       "banca",    "iban2",   "banca2",           "tip_tva",
                          "selectata",  "mod_test", "has_pin", "created_at"};
    // `selectata: true` in the request must not select the company, so there is still no active
    // one.
    auto raw = nlohmann::ordered_json::parse(app.call("get_active_company").second);
    EXPECT_TRUE(raw.is_null());
    // `ordered_json` keeps the keys in the order of the text; the default nlohmann object sorts
    // them, which would hide a change in field order.
    auto ordered = nlohmann::ordered_json::parse(app.call("list_companies").second)[0];
    // The size is asserted before the loop, because a longer answer would make `keys[i]` read past
    // the array.
    ASSERT_EQ(ordered.size(), 19u);
    int i = 0;
    for (auto it = ordered.begin(); it != ordered.end(); ++it, ++i) EXPECT_EQ(it.key(), keys[i]);
    EXPECT_EQ(c["tara"], "RO");
    EXPECT_EQ(c["tip_tva"], "normal");
    EXPECT_EQ(c["selectata"], false);
    EXPECT_EQ(c["mod_test"], false);
    EXPECT_EQ(c["has_pin"], false);
    EXPECT_TRUE(c["judet"].is_null());
    EXPECT_TRUE(std::regex_match(c["created_at"].get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    // An empty string is a value and is kept, while the null `tara` above became "RO".
    EXPECT_EQ(create(app, R"({"denumire":"","cui":"","tara":""})")["tara"], "");
    // For the same reason an empty `cui` takes part in the UNIQUE constraint: the second company
    // without a tax id is refused.
    EXPECT_EQ(app.err("create_company", R"({"data":{"denumire":"X","cui":""}})"),
              "Database error: UNIQUE constraint failed: firme.cui");
    // Tax ids compare as exact text.
    create(app, R"({"denumire":"B","cui":"1"})");
    create(app, R"({"denumire":"C","cui":"RO1 "})");
    // Four rows are "RO1", "", "1" and "RO1 " with its trailing space; the refused creation left
    // none.
    EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM firme"), "4");
}

TEST(Companies, ListIsInByteOrderOfNames) {
    TestApp app;
    EXPECT_EQ(app.ok("list_companies"), Json::array());
    create(app, R"({"denumire":"alfa","cui":"1"})");
    create(app, R"({"denumire":"Ștefan","cui":"2"})");
    create(app, R"({"denumire":"Zeta","cui":"3"})");
    // Names sort by their UTF-8 bytes: 'Z' is 0x5A, 'a' is 0x61 and 'Ș' starts with 0xC8, so
    // capitals come before small letters and Romanian letters after both.
    auto list = app.ok("list_companies");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["denumire"], "Zeta");
    EXPECT_EQ(list[1]["denumire"], "alfa");
    EXPECT_EQ(list[2]["denumire"], "Ștefan");
}

TEST(Companies, UpdateMergesGivenKeysOnly) {
    TestApp app;
    create(app, R"({"denumire":"Alfa","cui":"1","email":"a@b.ro","judet":"Cluj"})");
    // These columns are set by SQL because creation ignores such keys; the update below must carry
    // them through unchanged.
    app.exec("UPDATE firme SET selectata = 1, mod_test = 1, pin = 'x', tara = NULL");
    auto same = app.ok("update_company", R"({"id":1,"data":{}})");
    EXPECT_EQ(same["email"], "a@b.ro");
    EXPECT_EQ(same["tara"], "RO");
    EXPECT_EQ(app.scalar("SELECT tara FROM firme"), "RO");  // the mapped default is written back

    // Null counts as a key not given, so the e-mail stays, whereas an empty string overwrites the
    // county.
    auto u = app.ok("update_company", R"({"id":1,"data":{"email":null,"judet":"","denumire":"Alfa 2"}})");
    EXPECT_EQ(u["email"], "a@b.ro");
    EXPECT_EQ(u["judet"], "");
    EXPECT_EQ(u["denumire"], "Alfa 2");
    EXPECT_EQ(u["selectata"], true);
    EXPECT_EQ(u["mod_test"], true);
    EXPECT_EQ(u["has_pin"], true);

    create(app, R"({"denumire":"Beta","cui":"2"})");
    EXPECT_EQ(app.err("update_company", R"({"id":2,"data":{"cui":"1"}})"),
              "Database error: UNIQUE constraint failed: firme.cui");
    // The refused update leaves the row as it was.
    EXPECT_EQ(app.scalar("SELECT cui FROM firme WHERE id = 2"), "2");
    EXPECT_EQ(app.err("update_company", R"({"id":99,"data":{}})"), "Database error: Query returned no rows");
}

TEST(Companies, DeleteRefusesWhileReferencedAndIsQuietForMissingIds) {
    TestApp app;
    create(app, R"({"denumire":"Alfa","cui":"1"})");
    app.exec("INSERT INTO parteneri (firma_id, denumire) VALUES (1, 'P')");
    struct Case {
        const char* rows;
        const char* refusal;
    };
    // Each case adds to what the ones before left, so documents are named before the other records, by count.
    const Case cases[] = {
        {"", "Firma nu poate fi ștearsă: are înregistrate clienți."},
        {"INSERT INTO cote_tva (firma_id, cod, denumire, procent) VALUES (1, '21', 'TVA', 21);"
         "INSERT INTO serii_facturi (firma_id, serie) VALUES (1, 'F');"
         "INSERT INTO auth_tokens (firma_id, access_token) VALUES (1, 'dpapi:x');",
         "Firma nu poate fi ștearsă: are înregistrate clienți, cote TVA, serii de facturi și autorizarea ANAF."},
        {"INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma) "
         "VALUES (1, 'C', 1, '2025-01-01', 'X', 1);",
         "Firma nu poate fi ștearsă: are documente emise: 1 chitanță."},
        {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
         "INSERT INTO facturi (firma_id, seria, numar, data_emitere) SELECT 1, 'F', i, '2025-01-31' FROM n;",
         "Firma nu poate fi ștearsă: are documente emise: 20 de facturi și 1 chitanță."},
    };
    // The rows pile up from case to case. The first case adds nothing and relies on the partner
    // inserted above; once a document exists, the refusal names documents alone, though the
    // partner, rate, series and token are still there. The last case also checks the plural: 20
    // takes "de", 1 takes the singular.
    for (const auto& c : cases) {
        if (*c.rows != '\0') app.exec(c.rows);
        EXPECT_EQ(app.err("delete_company", R"({"id":1})"), c.refusal) << c.rows;
        EXPECT_EQ(app.scalar("SELECT COUNT(*) FROM firme"), "1");
    }
    // Every record that blocked the deletion has to go first, or the next call would be refused
    // again.
    for (const char* table : {"facturi", "chitante", "parteneri", "cote_tva", "serii_facturi", "auth_tokens"})
        app.exec(std::string("DELETE FROM ") + table);
    EXPECT_TRUE(app.ok("delete_company", R"({"id":1})").is_null());
    // Deleting an id that no longer exists succeeds with the same null answer.
    EXPECT_TRUE(app.ok("delete_company", R"({"id":1})").is_null());
    EXPECT_EQ(create(app, R"({"denumire":"Next","cui":"1"})")["id"], 2);  // ids are never given again
}

TEST(ActiveCompany, SelectAndToggle) {
    TestApp app;
    EXPECT_TRUE(app.ok("get_active_company").is_null());
    create(app, R"({"denumire":"A","cui":"1"})");
    create(app, R"({"denumire":"B","cui":"2"})");
    EXPECT_EQ(app.ok("select_company", R"({"id":1})")["selectata"], true);
    EXPECT_EQ(app.ok("select_company", R"({"id":2})")["selectata"], true);
    // Selecting the second company clears the mark on the first, so at most one row holds 1.
    EXPECT_EQ(app.scalar("SELECT group_concat(selectata) FROM (SELECT selectata FROM firme ORDER BY id)"), "0,1");
    EXPECT_EQ(app.ok("get_active_company")["id"], 2);
    EXPECT_EQ(app.ok("select_company", R"({"id":2})")["id"], 2);

    // Test mode belongs to the company named in the call, not to the active one: company 2 is
    // selected here while company 1 is toggled.
    EXPECT_EQ(app.ok("toggle_test_mode", R"({"firmaId":1})")["mod_test"], true);
    EXPECT_EQ(app.ok("toggle_test_mode", R"({"firmaId":1})")["mod_test"], false);
    app.ok("toggle_test_mode", R"({"firmaId":1})");
    EXPECT_EQ(app.scalar("SELECT group_concat(mod_test) FROM (SELECT mod_test FROM firme ORDER BY id)"), "1,0");
    EXPECT_EQ(app.err("toggle_test_mode", R"({"firmaId":9})"), "Database error: Query returned no rows");

    // A failed selection still drops the earlier one: company 2 was active before this call and
    // none is after it.
    EXPECT_EQ(app.err("select_company", R"({"id":9})"), "Database error: Query returned no rows");
    EXPECT_TRUE(app.ok("get_active_company").is_null());
    app.ok("select_company", R"({"id":1})");
    // Deleting the active company leaves no active one; no other company takes its place.
    app.ok("delete_company", R"({"id":1})");
    EXPECT_TRUE(app.ok("get_active_company").is_null());
}

TEST(PinLock, StoredFormAndVerification) {
    TestApp app;
    create(app, R"({"denumire":"A","cui":"1"})");
    EXPECT_EQ(app.ok("has_pin", R"({"firmaId":1})"), false);
    // Without a lock no PIN is right, not even the empty one.
    EXPECT_EQ(app.ok("verify_pin", R"({"firmaId":1,"pin":""})"), false);

    app.ok("set_pin", R"({"firmaId":1,"pin":"1234"})");
    std::string first = app.scalar("SELECT pin FROM firme");
    // The stored text is the scheme, the round count, a 16-byte salt and a 32-byte digest, both in
    // lower-case hex and parted by dollar signs.
    EXPECT_TRUE(std::regex_match(first, std::regex("pbkdf2-sha256\\$600000\\$[0-9a-f]{32}\\$[0-9a-f]{64}"))) << first;
    EXPECT_EQ(app.ok("verify_pin", R"({"firmaId":1,"pin":"1234"})"), true);
    EXPECT_EQ(app.ok("verify_pin", R"({"firmaId":1,"pin":"12345"})"), false);
    app.ok("set_pin", R"({"firmaId":1,"pin":"1234"})");
    EXPECT_NE(app.scalar("SELECT pin FROM firme"), first);  // fresh salt every time
    EXPECT_EQ(app.ok("verify_pin", R"({"firmaId":1,"pin":"1234"})"), true);
    EXPECT_EQ(app.ok("has_pin", R"({"firmaId":1})"), true);

    // The company record says only that a lock is set; no form of the stored text reaches the page.
    app.ok("select_company", R"({"id":1})");
    for (const char* cmd : {"list_companies", "get_active_company"}) {
        // The raw answer text is searched, not a parsed field, so the stored form is caught
        // wherever in the record it might appear.
        const std::string answer = app.call(cmd).second;
        EXPECT_NE(answer.find(R"("has_pin":true)"), std::string::npos) << answer;
        EXPECT_EQ(answer.find("pbkdf2"), std::string::npos) << answer;
        EXPECT_EQ(answer.find(R"("pin")"), std::string::npos) << answer;
    }

    // An empty PIN, a null one and a missing key all remove the lock. It is set again in each
    // round so that every form has something to remove.
    for (const char* removal : {R"({"firmaId":1,"pin":""})", R"({"firmaId":1,"pin":null})", R"({"firmaId":1})"}) {
        app.ok("set_pin", R"({"firmaId":1,"pin":"9"})");
        EXPECT_TRUE(app.ok("set_pin", removal).is_null());
        // `scalar` gives SQL NULL as the text "NULL": the lock is removed as NULL, not as an empty
        // string.
        EXPECT_EQ(app.scalar("SELECT pin FROM firme"), "NULL") << removal;
        EXPECT_EQ(app.ok("has_pin", R"({"firmaId":1})"), false);
        EXPECT_EQ(app.ok("get_active_company")["has_pin"], false);
    }
    // Setting a PIN for an unknown company passes quietly, while asking about or checking one is
    // an error.
    EXPECT_TRUE(app.ok("set_pin", R"({"firmaId":7,"pin":"1"})").is_null());
    EXPECT_EQ(app.err("has_pin", R"({"firmaId":7})"), "Database error: Query returned no rows");
    EXPECT_EQ(app.err("verify_pin", R"({"firmaId":7,"pin":"1"})"), "Database error: Query returned no rows");
}

// Locks stored before the slow form (one SHA-256 round, or the PIN itself) open once with the right PIN and are
// then stored again in the slow form; a wrong PIN or a text that does not read as its form changes nothing.
TEST(PinLock, OlderFormsOpenOnceAndAreStoredAgainSlowly) {
    TestApp app;
    create(app, R"({"denumire":"A","cui":"1"})");
    struct Case {
        std::string stored;
        const char* entered;
        bool answer;
    };
    // The first three cases open the lock: two digest forms and a plain PIN. The others are wrong
    // PINs or near misses of a form, such as a missing separator, capital hex digits, trailing
    // characters or a huge round count. An empty stored text does not open with an empty PIN.
    const Case cases[] = {
        {hash_pin("abc-Ș", "salt"), "abc-Ș", true},
        {"sha256$$" + hash_pin("77", "").substr(8), "77", true},  // empty salt: digest of the PIN alone
        {"2468", "2468", true},
        {"2468", "1111", false},
        {hash_pin("1234", "s"), "1235", false},
        {"sha256$nodollar", "nodollar", false},
        {"sha256$s$" + std::string(64, 'A'), "x", false},
        {hash_pin("5", "s") + "tail", "5", false},
        {hash_pin_slow("5", "s", 10) + "0", "5", false},
        {"pbkdf2-sha256$99999999$s$" + std::string(64, '0'), "5", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        // Wrong entries would otherwise add up over the cases, and `verify_pin` could answer with
        // a wait error in place of false.
        app.exec("DELETE FROM pin_incercari");
        app.exec("UPDATE firme SET pin = '" + c.stored + "'");
        EXPECT_EQ(app.ok("verify_pin", Json{{"firmaId", 1}, {"pin", c.entered}}.dump()), c.answer) << c.stored;
        const std::string after = app.scalar("SELECT pin FROM firme");
        if (c.answer) {
            EXPECT_TRUE(after.starts_with("pbkdf2-sha256$600000$")) << after;
            // The second check runs against the rewritten text, proving that the conversion kept
            // the same PIN.
            EXPECT_EQ(app.ok("verify_pin", Json{{"firmaId", 1}, {"pin", c.entered}}.dump()), true) << c.stored;
        } else {
            EXPECT_EQ(after, c.stored) << c.stored;
        }
    }
    // A stored slow form with another round count still opens: the count is read from the text.
    app.exec("UPDATE firme SET pin = '" + hash_pin_slow("42", "sare", 1000) + "'");
    EXPECT_EQ(app.ok("verify_pin", R"({"firmaId":1,"pin":"42"})"), true);
}

// Each wrong entry after the second waits twice as long as the one before; an entry during the wait is refused
// at once, unchecked (no time passes here: the clock is the test's), and the right PIN clears the count.
TEST(PinLock, WrongEntriesWaitLongerEachTime) {
    TestApp app;
    create(app, R"({"denumire":"A","cui":"1"})");
    create(app, R"({"denumire":"B","cui":"2"})");
    auto now = PinAttempts::Clock::time_point{} + std::chrono::hours(1);
    // The lambda captures `now` by reference, so each later change to `now` moves the lock's time.
    app.db.state.pin_attempts->use_clock([&] { return now; });
    app.ok("set_pin", R"({"firmaId":1,"pin":"1234"})");
    const std::string wrong = R"({"firmaId":1,"pin":"0000"})", right = R"({"firmaId":1,"pin":"1234"})";
    auto wait_text = [](const char* seconds) { return std::string(kPinWaitPrefix) + seconds + "."; };

    // The third wrong entry is itself still checked and answered false; the wait it causes meets
    // the next entry.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.ok("verify_pin", wrong), false) << i;
    EXPECT_EQ(app.err("verify_pin", right), wait_text("2 secunde"));
    // Half a second of the two is left and is rounded up to a whole one.
    now += std::chrono::milliseconds(1500);
    EXPECT_EQ(app.err("verify_pin", wrong), wait_text("o secundă"));
    // Another company is not held up.
    EXPECT_EQ(app.ok("verify_pin", R"({"firmaId":2,"pin":"1"})"), false);
    // Exactly two seconds have now passed, and the entry is checked again. The refused entries in
    // between did not count: this is the fourth wrong one, so the wait becomes 4 seconds, not
    // more.
    now += std::chrono::milliseconds(500);
    EXPECT_EQ(app.ok("verify_pin", wrong), false);
    EXPECT_EQ(app.err("verify_pin", right), wait_text("4 secunde"));
    now += std::chrono::seconds(4);
    EXPECT_EQ(app.ok("verify_pin", right), true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(app.ok("verify_pin", wrong), false) << "the count started again, " << i;

    // From the third entry the wait is 2 to the power of entries minus 2: 11 entries give 512
    // seconds. Twelve would give 1024 and are held at 900, and 500 entries check that the doubling
    // does not overflow.
    const std::pair<int, std::int64_t> waits[] = {{1, 0}, {2, 0},    {3, 2},    {4, 4},
                                                  {5, 8}, {11, 512}, {12, 900}, {500, 900}};
    for (const auto& [entries, seconds] : waits)
        EXPECT_EQ(PinAttempts::wait_after(entries).count(), seconds) << entries;
    // Romanian puts "de" before the noun from 20 on, judged by the last two digits: 101 goes
    // without it, 120 takes it.
    const std::pair<std::int64_t, const char*> texts[] = {
        {1, "o secundă"},     {2, "2 secunde"},        {19, "19 secunde"},     {20, "20 de secunde"},
        {101, "101 secunde"}, {120, "120 de secunde"}, {900, "900 de secunde"}};
    for (const auto& [n, text] : texts) EXPECT_EQ(seconds_text(n), text);
}

// A runner over one database file with the test's clock: a restarted program, or another process beside it.
class PinRunner {
public:
    PinRunner(const std::filesystem::path& file, const PinAttempts::Now& clock)
        : dispatcher_(make_app_state(open_database_at(file))) {
        // The clock is replaced before any entry is checked, so no real time gets into the stored
        // waits.
        dispatcher_.state().pin_attempts->use_clock(clock);
    }
    // The answer's value when it succeeded, else its error text.
    Json verify(std::int64_t firma, const char* pin) {
        // Success and failure are both parsed as JSON, so a refusal comes back as a JSON string
        // and can never equal true or false.
        Payload payload;
        payload.json = Json{{"firmaId", firma}, {"pin", pin}};
        auto [ok, answer] = dispatcher_.call("verify_pin", std::move(payload));
        return Json::parse(answer);
    }
    Dispatcher& dispatcher() { return dispatcher_; }

private:
    Dispatcher dispatcher_;
};

// The count of wrong entries and its wait are the company's own in the database: a restarted runner and a
// second one working at the same time meet the same wait, a right entry ends it for all, and a wait left by a
// clock since set back lasts no longer than its count allows.
TEST(PinLock, WrongEntriesAndTheirWaitOutliveARestartAndReachEveryRunner) {
    test::TempDir dir;
    const auto file = dir.path() / "quorvane.db";
    auto now = PinAttempts::Clock::time_point{} + std::chrono::hours(24 * 365 * 50);
    const PinAttempts::Now clock = [&] { return now; };
    const std::string lock = hash_pin_slow("1234", "sare", 1000);
    // Each call opens its own connection, as another process would, and returns the first column
    // of the first row, or -1 when the statement yields none. The open mode does not create the
    // file, so a runner has to have opened it before the first call.
    auto sql = [&](const std::string& text) {
        db::Connection conn(file.string(), SQLITE_OPEN_READWRITE);
        auto stmt = conn.prepare(text);
        return stmt.step() ? stmt.get_int64(0) : std::int64_t{-1};
    };
    auto wait_text = [](const char* seconds) { return Json(std::string(kPinWaitPrefix) + seconds + "."); };
    {
        // This runner is destroyed at the end of the block, so what the next one knows can only
        // come from the file.
        PinRunner first(file, clock);
        sql("INSERT INTO firme (id, denumire, cui, pin) VALUES (1, 'A', '1', '" + lock + "'), (2, 'B', '2', '" + lock +
            "')");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(first.verify(1, "0000"), false) << i;
    }
    EXPECT_EQ(sql("SELECT gresite FROM pin_incercari WHERE firma_id = 1"), 3);

    PinRunner restarted(file, clock);
    EXPECT_EQ(restarted.verify(1, "1234"), wait_text("2 secunde"));
    EXPECT_EQ(restarted.verify(2, "0000"), false) << "another company is not held up";
    // Both runners stay open from here on and take turns; neither may rely on a count kept in its
    // own memory.
    PinRunner beside(file, clock);
    now += std::chrono::seconds(2);
    EXPECT_EQ(beside.verify(1, "0000"), false);
    EXPECT_EQ(restarted.verify(1, "1234"), wait_text("4 secunde"));
    now += std::chrono::seconds(4);
    EXPECT_EQ(restarted.verify(1, "1234"), true);
    // The right entry removes the company's row instead of setting its count to zero.
    EXPECT_EQ(sql("SELECT COUNT(*) FROM pin_incercari WHERE firma_id = 1"), 0);
    EXPECT_EQ(beside.verify(1, "0000"), false) << "the count started again";

    // Set back a year: the wait of three wrong entries is still two seconds, not a year.
    sql("UPDATE pin_incercari SET gresite = 3, nu_inainte_ms = nu_inainte_ms + 365 * 86400000 WHERE firma_id = 1");
    EXPECT_EQ(beside.verify(1, "1234"), wait_text("2 secunde"));
    // The shortened wait has to be stored when it is first met. If each entry only cut the year
    // down to two seconds anew, this one would be refused as well.
    now += std::chrono::seconds(2);
    EXPECT_EQ(restarted.verify(1, "1234"), true);

    // A company goes with its count.
    EXPECT_EQ(beside.verify(2, "0000"), false);
    Payload id;
    id.json = Json{{"id", 2}};
    EXPECT_TRUE(beside.dispatcher().call("delete_company", std::move(id)).first);
    EXPECT_EQ(sql("SELECT COUNT(*) FROM pin_incercari"), 0);
}

// The same through the command-line runner: what one process counted holds up the next one started after it.
TEST(PinLock, AWaitImposedInOneProcessHoldsInTheNext) {
    test::TempDir dir;
    // Both processes get the same folders inside the temporary directory, so they share one
    // database.
    const std::map<std::string, std::string> env = {{"APPDATA", dir.path().string()},
                                                    {"QUORVANE_KEY_DIR", (dir.path() / "keys").string()}};
    const auto file = dir.path() / "quorvane" / "quorvane.db";
    auto sql = [&](const std::string& text) {
        db::Connection conn(file.string(), SQLITE_OPEN_READWRITE);
        auto stmt = conn.prepare(text);
        return stmt.step() ? stmt.get_int64(0) : std::int64_t{-1};
    };
    {
        test::CliProcess first(QUORVANE_CLI, env);
        ASSERT_EQ(first.request("create_company", R"({"data":{"denumire":"A","cui":"1"}})")["ok"], true);
        // The lock is written from outside while the process runs; its next `verify_pin` must read
        // the row afresh.
        sql("UPDATE firme SET pin = '" + hash_pin_slow("1234", "sare", 1000) + "'");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(first.request("verify_pin", R"({"firmaId":1,"pin":"0000"})")["value"], false);
        EXPECT_EQ(first.finish(), 0);
    }
    EXPECT_EQ(sql("SELECT gresite FROM pin_incercari WHERE firma_id = 1"), 3);
    // Ten minutes more than the first process set, so that the next start cannot come after the wait's end.
    sql("UPDATE pin_incercari SET gresite = 12, nu_inainte_ms = nu_inainte_ms + 600000");
    // The count was raised together with the time because a wait is cut to what its count allows:
    // three entries would permit 2 seconds, twelve permit 900, which leaves room for the added
    // 600.
    test::CliProcess next(QUORVANE_CLI, env);
    const auto answer = next.request("verify_pin", R"({"firmaId":1,"pin":"1234"})");
    EXPECT_EQ(answer["ok"], false);
    // Only the prefix is compared, since the seconds left depend on how long the new process took
    // to start.
    EXPECT_TRUE(answer["error"].get<std::string>().starts_with(kPinWaitPrefix)) << answer.dump();
    EXPECT_EQ(next.finish(), 0);
}

TEST(PinLock, HexLower) {
    // Bytes below 0x10 must keep their leading zero, and a length of zero gives an empty text.
    const unsigned char bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(hex_lower(bytes, 4), "000fa0ff");
    EXPECT_EQ(hex_lower(bytes, 0), "");
}

}  // namespace
}  // namespace quorvane
