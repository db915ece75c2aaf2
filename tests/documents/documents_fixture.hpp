#pragma once

// Shared setup of the proforma and receipt tests: two companies and partners written with plain SQL, small
// builders for requests, and a way to make one statement fail midway through a command.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/test_db.hpp"

namespace quorvane::test {

inline Json proforma_line(std::string denumire, double cantitate, double pret,
                          std::optional<std::string> cota = std::string("21")) {
    Json l = {{"denumire", std::move(denumire)}, {"cantitate", cantitate}, {"pret_unitar", pret}};
    if (cota) l["cota_tva"] = *cota;
    return l;
}

inline Json proforma_json(std::int64_t firma_id, std::string seria, std::int64_t numar, Json linii = Json::array()) {
    return {{"firma_id", firma_id},
            {"seria", std::move(seria)},
            {"numar", numar},
            {"data_emitere", "2025-03-01"},
            {"linii", std::move(linii)}};
}

class DocumentsTest : public ::testing::Test {
protected:
    TestApp app;

    void SetUp() override {
        app.exec(
            "INSERT INTO firme (id, denumire, cui) VALUES (1, 'Firma Unu SRL', 'RO100'), (2, 'Firma Doi SRL', 'RO200');"
            "INSERT INTO parteneri (id, firma_id, denumire, cui) VALUES (10, 1, 'Client Bun SRL', 'RO555'),"
            " (11, 1, 'Alt Client SRL', NULL);");
    }

    Json ok(std::string_view name, const Json& args) { return app.ok(name, args.dump()); }
    std::string err(std::string_view name, const Json& args) { return app.err(name, args.dump()); }
    // The answer's raw text, to check the exact digits that reach the interface.
    std::string raw(std::string_view name, const Json& args) {
        auto [ok, text] = app.call(name, args.dump());
        EXPECT_TRUE(ok) << text;
        return text;
    }

    std::string scalar(const std::string& sql) { return app.scalar(sql); }
    std::int64_t count(const std::string& sql) { return std::stoll(app.scalar(sql)); }

    // Every row of a table as text: any change to any column of any row changes it.
    std::string snapshot(const std::string& table) {
        auto conn = app.db.state.db->lock();
        auto stmt = conn->prepare("SELECT * FROM " + table + " ORDER BY rowid");
        std::string out;
        while (stmt.step()) {
            for (int i = 0; i < sqlite3_column_count(stmt.handle()); ++i) {
                auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.handle(), i));
                out += text ? text : "NULL";
                out += ',';
            }
            out += '\n';
        }
        return out;
    }

    // Makes the Nth insert into `table` fail from inside the engine, as a full disk or a constraint
    // would, so that a command's statements stop midway.
    void fail_on_insert(const std::string& table, int nth) {
        app.exec(
            "CREATE TEMP TABLE IF NOT EXISTS insert_count (n INTEGER);"
            "DELETE FROM insert_count; INSERT INTO insert_count VALUES (0);"
            "CREATE TEMP TRIGGER fail_" +
            table + " BEFORE INSERT ON main." + table +
            " BEGIN UPDATE insert_count SET n = n + 1;"
            " SELECT RAISE(ABORT, 'injected failure') WHERE (SELECT n FROM insert_count) >= " +
            std::to_string(nth) + "; END;");
    }

    // An invoice written directly (the invoice commands are another area's); returns its id.
    std::int64_t invoice(const std::string& seria, std::int64_t numar, double total,
                         const std::string& data = "2025-03-01", std::int64_t firma_id = 1,
                         const std::string& extra_cols = "", const std::string& extra_vals = "") {
        app.exec("INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, total" + extra_cols +
                 ") VALUES (" + std::to_string(firma_id) + ", 10, '" + seria + "', " + std::to_string(numar) + ", '" +
                 data + "', " + std::to_string(total) + extra_vals + ")");
        return count("SELECT last_insert_rowid()");
    }
};

}  // namespace quorvane::test
