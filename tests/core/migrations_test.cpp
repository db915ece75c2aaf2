#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "db/database.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

// Gives the first column of the first row as text, with SQLite converting numbers, so a count of
// 18 compares equal to "18". No row and a NULL value both give "NULL", which is also what
// group_concat yields over no rows. The text is copied into the returned string before the
// statement that owns it is destroyed.
std::string scalar(db::Connection& c, const std::string& sql) {
    auto s = c.prepare(sql);
    if (!s.step() || s.is_null(0)) return "NULL";
    return reinterpret_cast<const char*>(sqlite3_column_text(s.handle(), 0));
}

// Position matters: entry i must be the migration recorded with id i + 1, so a new migration goes
// at the end and the two counts of 27 below change with it.
const char* kExpectedNames[] = {
    "001_initial",
    "002_add_beneficiar",
    "003_add_mod_test",
    "004_add_mod_test_facturi",
    "005_chitante",
    "006_incasari_pin",
    "007_serie_numar_start",
    "008_chitante_doc_articole",
    "009_conturi_bancare",
    "010_serii_facturi",
    "011_proforme",
    "012_cote_tva",
    "013_anulare",
    "014_erori_rezolvate",
    "015_auth_session_token",
    "016_unitati_masura",
    "017_unitati_masura_extra",
    "018_stornare",
    "019_mod_plata_facturi",
    "020_platitor_tva_parteneri",
    "021_moneda_facturi_anaf",
    "022_pin_incercari",
    "023_cautare",
    "024_cautare_descompusa",
    "025_incarcare_in_curs",
    "026_numaratori",
    "027_facturi_neplatite",
};

// The 18 codes in the byte order SQLite sorts them (H87 before HUR), joined by group_concat's
// default comma.
const char* kUnitCodes = "ANN,CLT,DAY,GRM,H87,HUR,KGM,KMT,LTR,MLT,MMT,MON,MTK,MTQ,MTR,SET,TNE,XPK";

TEST(Migrations, FreshFolderGetsEveryMigrationInOrderAndTheUnitList) {
    test::TempDir dir;
    // The test never creates "nested", so opening the database has to.
    auto file = dir.path() / "nested" / "quorvane.db";
    auto conn = open_database_at(file);
    // An ASSERT, because the loop below indexes kExpectedNames without a bound of its own.
    ASSERT_EQ(migrations().size(), 27u);
    auto s = conn.prepare("SELECT id, name FROM _migrations ORDER BY id");
    int i = 0;
    while (s.step()) {
        EXPECT_EQ(s.get_int64(0), i + 1);
        EXPECT_EQ(s.get_text(1), kExpectedNames[i]);
        ++i;
    }
    EXPECT_EQ(i, 27);
    EXPECT_EQ(scalar(conn, "SELECT group_concat(cod) FROM (SELECT cod FROM unitati_masura ORDER BY cod)"), kUnitCodes);
    // Ids are pinned as well as codes: H87 is fifth alphabetically but has id 1.
    EXPECT_EQ(scalar(conn, "SELECT id FROM unitati_masura WHERE cod='H87'"), "1");
    EXPECT_EQ(scalar(conn, "SELECT id FROM unitati_masura WHERE cod='KMT'"), "9");
    EXPECT_EQ(scalar(conn, "SELECT id FROM unitati_masura WHERE cod='XPK'"), "18");
    EXPECT_EQ(scalar(conn, "PRAGMA journal_mode"), "wal");
    // SQLite keeps this setting per connection, not in the file, so it must be read on the
    // connection the open returned.
    EXPECT_EQ(scalar(conn, "PRAGMA foreign_keys"), "1");
}

TEST(Migrations, SecondStartChangesNothing) {
    test::TempDir dir;
    auto file = dir.path() / "quorvane.db";
    std::string before;
    {
        auto conn = open_database_at(file);
        // A fixed marker replaces the recorded times, so a migration recorded again would show
        // even if it ran within the same instant. The first row then reads "1001_initialmarker".
        conn.execute_batch("UPDATE _migrations SET applied_at = 'marker'");
        before = scalar(conn, "SELECT group_concat(id || name || applied_at) FROM _migrations");
    }
    auto conn = open_database_at(file);
    EXPECT_EQ(scalar(conn, "SELECT group_concat(id || name || applied_at) FROM _migrations"), before);
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM unitati_masura"), "18");
}

TEST(Migrations, DatabaseAtFifteenWithTwoCompaniesReachesTheSameUnits) {
    test::TempDir dir;
    auto file = dir.path() / "quorvane.db";
    {
        // Takes indexes 0 to 14, ending at 015_auth_session_token. Both iterators must come from
        // one container, so this relies on migrations() returning a reference to the same list.
        std::vector<Migration> first15(migrations().begin(), migrations().begin() + 15);
        auto conn = open_database_at(file, first15);
        conn.execute_batch("INSERT INTO firme (denumire, cui) VALUES ('A', '1'), ('B', '2')");
    }
    auto conn = open_database_at(file);
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM _migrations"), std::to_string(migrations().size()));
    // No DISTINCT here: units added once per company would repeat their codes and break the match.
    EXPECT_EQ(scalar(conn, "SELECT group_concat(cod) FROM (SELECT cod FROM unitati_masura ORDER BY cod)"), kUnitCodes);
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM firme"), "2");
}

// A file from before the search texts: its rows are found, folded, as soon as it opens, and the texts then follow
// every write.
TEST(Migrations, RowsFromBeforeTheSearchTextsAreFound) {
    test::TempDir dir;
    auto file = dir.path() / "quorvane.db";
    {
        std::vector<Migration> before;
        for (const auto& m : migrations()) {
            if (m.name == "023_cautare") break;
            before.push_back(m);
        }
        // Had the name not matched, the loop would have copied the whole list and the second open
        // would have nothing to upgrade. Here 22 is less than 27.
        ASSERT_LT(before.size(), migrations().size());
        auto conn = open_database_at(file, before);
        // Each row gets id 1, the rowid the searches below expect.
        conn.execute_batch(
            "INSERT INTO firme (id, denumire, cui) VALUES (1, 'A', '1');"
            "INSERT INTO parteneri (id, firma_id, denumire, cui) VALUES (1, 1, 'ȘTEFĂNESCU SRL', 'RO99');"
            "INSERT INTO articole (id, firma_id, cod, denumire) VALUES (1, 1, 'ÎNC-1', 'Încălțăminte');"
            "INSERT INTO facturi (id, firma_id, partener_id, seria, numar, data_emitere) VALUES"
            " (1, 1, 1, 'GV', 1946, '2025-01-01');"
            "INSERT INTO proforme (id, firma_id, seria, numar, data_emitere) VALUES (1, 1, 'PFȚ', 7, '2025-01-01');"
            "INSERT INTO chitante (id, firma_id, serie, numar, data_emitere, platitor, suma) VALUES"
            " (1, 1, 'CH', 3, '2025-01-01', 'Țuțuianu', 1);");
    }
    auto conn = open_database_at(file);
    // The double quotes make the text an FTS5 phrase, so the dash in "gv-1946" is not read as
    // query syntax. The phrase goes into the SQL unescaped and must hold no quotes. The result is
    // the matching rowids, or "NULL" if there are none.
    const auto found = [&](const std::string& index, const std::string& phrase) {
        return scalar(conn,
                      "SELECT group_concat(rowid) FROM " + index + " WHERE " + index + " MATCH '\"" + phrase + "\"'");
    };
    EXPECT_EQ(found("cautare_parteneri", "stefanescu"), "1");
    EXPECT_EQ(found("cautare_parteneri", "ro99"), "1");
    EXPECT_EQ(found("cautare_articole", "incaltaminte"), "1");
    EXPECT_EQ(found("cautare_articole", "inc-1"), "1");
    // Series and number are separate columns, yet they are found joined by a dash, by a space
    // ("pft 7") or by nothing ("gv1947").
    EXPECT_EQ(found("cautare_facturi", "gv-1946"), "1");
    EXPECT_EQ(found("cautare_proforme", "pft 7"), "1");
    EXPECT_EQ(found("cautare_chitante", "tutuianu"), "1");
    conn.execute_batch("UPDATE facturi SET numar = 1947 WHERE id = 1; DELETE FROM chitante;");
    EXPECT_EQ(found("cautare_facturi", "gv-1946"), "NULL");
    EXPECT_EQ(found("cautare_facturi", "gv1947"), "1");
    EXPECT_EQ(found("cautare_chitante", "tutuianu"), "NULL");
    // With rank 1, FTS5 also compares an index with its external content, and the INSERT fails on
    // a mismatch. Running it after the UPDATE and DELETE catches entries left stale by those
    // writes.
    for (const char* index :
         {"cautare_parteneri", "cautare_articole", "cautare_facturi", "cautare_proforme", "cautare_chitante"})
        conn.execute_batch(std::string("INSERT INTO ") + index + " (" + index +
                           ", rank) VALUES ('integrity-check', 1)");
}

TEST(Migrations, FailingMigrationRollsBackAndStopsTheRest) {
    test::TempDir dir;
    auto file = dir.path() / "quorvane.db";
    // The second entry creates t2 before failing on a column t1 already has, so t2 shows whether
    // the work done ahead of the error is undone.
    std::vector<Migration> list = {
        {"a_ok", "CREATE TABLE t1 (x INTEGER);"},
        {"b_fails", "CREATE TABLE t2 (x INTEGER); ALTER TABLE t1 ADD COLUMN x INTEGER;"},
        {"c_never", "CREATE TABLE t3 (x INTEGER);"},
    };
    try {
        open_database_at(file, list);
        FAIL() << "expected the migration to fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Database);
        EXPECT_EQ(e.display(), "Database error: duplicate column name: x");
    }
    // Opened directly, since open_database_at without a list would run the program's own
    // migrations on this file. Without the create flag, an absent file is an error, not a new
    // empty database.
    db::Connection conn(file.string(), SQLITE_OPEN_READWRITE);
    EXPECT_EQ(scalar(conn, "SELECT group_concat(name) FROM _migrations"), "a_ok");
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name IN ('t2', 't3')"), "0");
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name = 't1'"), "1");
}

TEST(DataFolder, EnvironmentRule) {
    struct Case {
        const char* appdata;
        const char* home;
        std::optional<std::string> want;
    };
    // A null pointer means the variable is unset. An empty APPDATA still counts as set and gives
    // an empty path instead of falling back to HOME.
    const Case cases[] = {
        {"/data/roaming", "/home/u", "/data/roaming"},
        {nullptr, "/home/u", "/home/u/.config"},
        {nullptr, nullptr, std::nullopt},
        {"", "/home/u", ""},
        {"\xff\xfe", "/home/u", "/home/u/.config"},  // not UTF-8: counts as unset
    };
    const char* saved_appdata = std::getenv("APPDATA");
    const char* saved_home = std::getenv("HOME");
    // Copied before the loop because setenv may invalidate the pointers getenv returned.
    std::optional<std::string> keep_appdata = saved_appdata ? std::optional<std::string>(saved_appdata) : std::nullopt;
    std::optional<std::string> keep_home = saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
    for (const auto& c : cases) {
        if (c.appdata)
            setenv("APPDATA", c.appdata, 1);
        else
            unsetenv("APPDATA");
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        auto got = app_data_base_dir();
        if (c.want) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->string(), *c.want);
        } else {
            EXPECT_FALSE(got.has_value());
        }
    }
    // A variable that was unset is removed again, not left empty, because the rule tells the two
    // apart for APPDATA.
    if (keep_appdata)
        setenv("APPDATA", keep_appdata->c_str(), 1);
    else
        unsetenv("APPDATA");
    if (keep_home)
        setenv("HOME", keep_home->c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
}  // namespace quorvane
