// create_invoice (10 lines) and list_invoices on a company with 100,000 invoices, each timed through the
// dispatcher and beside the same SQL work done directly on SQLite with statements prepared once (the
// floor). The ratio is the cost of everything around the SQL: argument reading, locking, statement
// preparation, row mapping and JSON writing.
//
// Usage: invoice_bench [invoices=100000] [creates=300] [list_runs=5] [allocations=0]
// allocations: receipts per company, each allocated to one invoice, which the paid amount of every listed
// invoice has to search.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatcher.hpp"
#include "db/database.hpp"

using namespace quorvane;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void check(int rc, sqlite3* db, int want = SQLITE_OK) {
    if (rc != want) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Statements prepared once and reused: the least any implementation could pay for the same SQL.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr), db); }
    ~Stmt() { sqlite3_finalize(s); }
    void reset() {
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

constexpr const char* kListSql =
    "SELECT f.id, f.firma_id, f.partener_id, f.seria, f.numar, f.data_emitere, f.data_scadenta,"
    " f.moneda, f.mod_plata, f.observatii, f.total_fara_tva, f.total_tva, f.total,"
    " f.index_incarcare, f.execution_status, f.status_depunere, f.date_response, f.xml_path,"
    " f.created_at, f.anulata, f.motiv_anulare, f.data_anulare, f.stornata, f.storno_ref_id, p.denumire,"
    " COALESCE((SELECT SUM(inc.suma_alocata) FROM incasari_facturi inc JOIN chitante c ON inc.chitanta_id = c.id"
    " WHERE inc.factura_id = f.id AND c.status = 'activa'), 0) AS suma_incasata"
    " FROM facturi f LEFT JOIN parteneri p ON f.partener_id = p.id";

void seed(sqlite3* db, int invoices, int allocations) {
    check(sqlite3_exec(db,
                       "BEGIN;"
                       "INSERT INTO firme (id, denumire, cui) VALUES (1, 'Bench SRL', 'RO1'), (2, 'Floor SRL', 'RO2');"
                       "INSERT INTO parteneri (id, firma_id, denumire) VALUES (1, 1, 'Client'), (2, 2, 'Client');"
                       "INSERT INTO serii_facturi (firma_id, serie) VALUES (1, 'B'), (2, 'B');",
                       nullptr, nullptr, nullptr),
          db);
    Stmt inv(db,
             "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, total_fara_tva, total_tva, total)"
             " VALUES (?1, ?1, 'H', ?2, ?3, 100, 21, 121)");
    Stmt line(db,
              "INSERT INTO linii_factura (factura_id, nr_linie, denumire, cantitate, pret_unitar, cota_tva,"
              " valoare_linie, valoare_tva) VALUES (?1, 1, 'Servicii', 1, 100, '21', 100, 21)");
    char date[16];
    for (int firma = 1; firma <= 2; ++firma) {
        for (int n = 1; n <= invoices; ++n) {
            std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 15 + n % 10, 1 + n % 12, 1 + n % 28);
            inv.reset();
            sqlite3_bind_int64(inv.s, 1, firma);
            sqlite3_bind_int64(inv.s, 2, n);
            sqlite3_bind_text(inv.s, 3, date, -1, SQLITE_TRANSIENT);
            check(sqlite3_step(inv.s), db, SQLITE_DONE);
            line.reset();
            sqlite3_bind_int64(line.s, 1, sqlite3_last_insert_rowid(db));
            check(sqlite3_step(line.s), db, SQLITE_DONE);
        }
    }
    Stmt receipt(db,
                 "INSERT INTO chitante (firma_id, serie, numar, data_emitere, platitor, suma) VALUES (?1, 'CH', ?2,"
                 " '2025-01-01', 'Client', 10)");
    Stmt allocation(db,
                    "INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (?1, "
                    "(SELECT id FROM facturi WHERE firma_id = ?2 AND seria = 'H' AND numar = ?3), 10)");
    for (int firma = 1; firma <= 2; ++firma) {
        for (int n = 1; n <= allocations; ++n) {
            receipt.reset();
            sqlite3_bind_int64(receipt.s, 1, firma);
            sqlite3_bind_int64(receipt.s, 2, n);
            check(sqlite3_step(receipt.s), db, SQLITE_DONE);
            allocation.reset();
            sqlite3_bind_int64(allocation.s, 1, sqlite3_last_insert_rowid(db));
            sqlite3_bind_int64(allocation.s, 2, firma);
            sqlite3_bind_int64(allocation.s, 3, 1 + (n * 7919) % invoices);
            check(sqlite3_step(allocation.s), db, SQLITE_DONE);
        }
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

std::string create_args(int i) {
    std::string lines;
    for (int l = 1; l <= 10; ++l) {
        if (!lines.empty()) lines += ',';
        lines += R"({"denumire":"Articol )" + std::to_string(l) + R"(","cantitate":)" + std::to_string(l) +
                 R"(,"pret_unitar":12.345,"cota_tva":"21"})";
    }
    return R"({"data":{"firma_id":1,"partener_id":1,"seria":"B","numar":1,"data_emitere":"2025-03-01",)"
           R"("observatii":"bench )" +
           std::to_string(i) + R"(","linii":[)" + lines + "]}}";
}

// The SQL work of one creation, on company 2: number, insert, counter, 10 lines, commit, read back.
void floor_create(sqlite3* db, Stmt& highest, Stmt& counter, Stmt& insert, Stmt& advance, Stmt& line, Stmt& load) {
    check(sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr), db);
    highest.reset();
    sqlite3_bind_int64(highest.s, 1, 2);
    sqlite3_bind_text(highest.s, 2, "B", -1, SQLITE_STATIC);
    check(sqlite3_step(highest.s), db, SQLITE_ROW);
    const sqlite3_int64 m = sqlite3_column_int64(highest.s, 0);
    counter.reset();
    sqlite3_bind_int64(counter.s, 1, 2);
    sqlite3_bind_text(counter.s, 2, "B", -1, SQLITE_STATIC);
    sqlite3_int64 c = 0;
    if (sqlite3_step(counter.s) == SQLITE_ROW) c = sqlite3_column_int64(counter.s, 0);
    const sqlite3_int64 n = std::max(std::max<sqlite3_int64>(m + 1, 1), c + 1);
    insert.reset();
    sqlite3_bind_int64(insert.s, 1, 2);
    sqlite3_bind_int64(insert.s, 2, 2);
    sqlite3_bind_text(insert.s, 3, "B", -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert.s, 4, n);
    sqlite3_bind_text(insert.s, 5, "2025-03-01", -1, SQLITE_STATIC);
    sqlite3_bind_null(insert.s, 6);
    sqlite3_bind_text(insert.s, 7, "RON", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.s, 8, "transfer", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert.s, 9, "bench", -1, SQLITE_STATIC);
    sqlite3_bind_double(insert.s, 10, 679.0);
    sqlite3_bind_double(insert.s, 11, 142.59);
    sqlite3_bind_double(insert.s, 12, 821.59);
    check(sqlite3_step(insert.s), db, SQLITE_DONE);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
    advance.reset();
    sqlite3_bind_int64(advance.s, 1, n);
    sqlite3_bind_int64(advance.s, 2, 2);
    sqlite3_bind_text(advance.s, 3, "B", -1, SQLITE_STATIC);
    check(sqlite3_step(advance.s), db, SQLITE_DONE);
    for (int l = 1; l <= 10; ++l) {
        line.reset();
        sqlite3_bind_int64(line.s, 1, id);
        sqlite3_bind_int64(line.s, 2, l);
        sqlite3_bind_text(line.s, 3, "Articol", -1, SQLITE_STATIC);
        sqlite3_bind_text(line.s, 4, "BUC", -1, SQLITE_STATIC);
        sqlite3_bind_text(line.s, 5, "H87", -1, SQLITE_STATIC);
        sqlite3_bind_double(line.s, 6, l);
        sqlite3_bind_double(line.s, 7, 12.345);
        sqlite3_bind_text(line.s, 8, "21", -1, SQLITE_STATIC);
        sqlite3_bind_double(line.s, 9, 12.35 * l);
        sqlite3_bind_double(line.s, 10, 2.59 * l);
        check(sqlite3_step(line.s), db, SQLITE_DONE);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    load.reset();
    sqlite3_bind_int64(load.s, 1, id);
    check(sqlite3_step(load.s), db, SQLITE_ROW);
    load.reset();
}

// Steps through every row and reads every column, as the mapper does, without building anything.
std::size_t floor_list(sqlite3* db, Stmt& list) {
    list.reset();
    sqlite3_bind_int64(list.s, 1, 2);
    std::size_t rows = 0;
    static volatile std::size_t sink = 0;
    while (sqlite3_step(list.s) == SQLITE_ROW) {
        for (int col = 0; col < 26; ++col) {
            if (sqlite3_column_type(list.s, col) == SQLITE_TEXT)
                sink = sink + sqlite3_column_bytes(list.s, col);
            else
                sink = sink + static_cast<std::size_t>(sqlite3_column_double(list.s, col));
        }
        ++rows;
    }
    list.reset();
    return rows;
}

void report(const char* what, double ours, double floor) {
    std::printf("%-34s %12.3f ms %12.3f ms %8.2fx\n", what, ours * 1e3, floor * 1e3, ours / floor);
}

}  // namespace

int main(int argc, char** argv) {
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int creates = argc > 2 ? std::atoi(argv[2]) : 300;
    const int list_runs = argc > 3 ? std::atoi(argv[3]) : 5;
    const int allocations = argc > 4 ? std::atoi(argv[4]) : 0;

    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    const auto file = dir / "quorvane.db";

    Dispatcher dispatcher(make_app_state(open_database_at(file)));
    // The floor runs on the program's own connection, taken under its lock between dispatcher calls, so
    // both sides pay the same page cache, journal and sync costs.
    auto guard = std::make_unique<DbGuard>(dispatcher.state().db->lock());
    sqlite3* raw = (*guard)->handle();
    std::printf("seeding %d invoices and %d allocations for each of two companies...\n", invoices, allocations);
    seed(raw, invoices, allocations);
    auto unlocked = [&](auto&& fn) {
        guard.reset();
        auto r = fn();
        guard = std::make_unique<DbGuard>(dispatcher.state().db->lock());
        return r;
    };

    auto call = [&](const char* name, const std::string& args) {
        Payload payload;
        payload.json = Json::parse(args);
        auto [ok, answer] = unlocked([&] { return dispatcher.call(name, std::move(payload)); });
        if (!ok) {
            std::fprintf(stderr, "%s failed: %s\n", name, answer.c_str());
            std::exit(1);
        }
        return answer.size();
    };

    Stmt highest(raw, "SELECT COALESCE(MAX(numar), 0) FROM facturi WHERE firma_id = ?1 AND seria = ?2");
    Stmt counter(raw, "SELECT COALESCE(numar_curent, 0) FROM serii_facturi WHERE firma_id = ?1 AND serie = ?2");
    Stmt insert(raw,
                "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda,"
                " mod_plata, observatii, total_fara_tva, total_tva, total)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)");
    Stmt advance(raw, "UPDATE serii_facturi SET numar_curent = ?1 WHERE firma_id = ?2 AND serie = ?3");
    Stmt line(raw,
              "INSERT INTO linii_factura (factura_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar,"
              " cota_tva, valoare_linie, valoare_tva) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    Stmt load(raw, (std::string(kListSql) + " WHERE f.id = ?1").c_str());

    std::vector<std::string> args;
    for (int i = 0; i < creates; ++i) args.push_back(create_args(i));
    std::vector<double> ours, floor;
    for (int i = 0; i < creates; ++i) {
        auto t0 = Clock::now();
        call("create_invoice", args[i]);
        ours.push_back(seconds_since(t0));
        t0 = Clock::now();
        floor_create(raw, highest, counter, insert, advance, line, load);
        floor.push_back(seconds_since(t0));
    }

    Stmt list(raw,
              (std::string(kListSql) + " WHERE f.firma_id = ?1 ORDER BY f.data_emitere DESC, f.numar DESC").c_str());
    std::vector<double> list_ours, list_floor;
    std::size_t answer_bytes = 0, rows = 0;
    for (int i = 0; i < list_runs; ++i) {
        auto t0 = Clock::now();
        answer_bytes = call("list_invoices", R"({"firmaId":1})");
        list_ours.push_back(seconds_since(t0));
        t0 = Clock::now();
        rows = floor_list(raw, list);
        list_floor.push_back(seconds_since(t0));
    }

    std::printf("\n%-34s %15s %15s %9s\n", "median per call", "dispatcher", "SQL floor", "ratio");
    report("create_invoice (10 lines)", median(ours), median(floor));
    report("list_invoices", median(list_ours), median(list_floor));
    std::printf("\nlist: %zu rows, %zu bytes of JSON\n", rows, answer_bytes);

    // Statements first, then the connection they belong to.
    list.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
