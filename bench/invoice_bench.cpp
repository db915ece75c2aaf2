// The invoice commands on a company with many invoices, each timed through the dispatcher and beside the
// same SQL done directly on SQLite on the same file (WAL, foreign keys on, the program's indexes), with
// statements prepared once: the floor. The ratio is the cost of everything around the SQL: argument
// reading, locking, row mapping and JSON writing. Cases: create_invoice (3 lines; the floor commits each
// invoice too), get_invoice, generate_xml (the floor also writes the same document bytes the same safe
// way), list_invoices (the floor reads every column of every row), and, through the runner (quorvane-cli)
// on the same data folder, the peak memory of one list_invoices beside the size of its answer. The two
// sides of each case run in turns, so that neither always finds the pages the other has just read.
// Then, unless scaling is 0, the commands that act on one invoice, receipt, proforma or series, per call
// on a company a tenth as large (at least 1,000 invoices) and on one of the full size, side by side: a
// cost that grows with the number of other invoices shows as a ratio well above 1.
//
// Usage: invoice_bench [invoices=100000] [creates=300] [list_runs=5] [allocations=0] [reads=1000] [scaling=1]
// allocations: receipts per company, each allocated to one invoice, which the paid amount of every listed
// invoice has to sum. reads: calls of get_invoice and of generate_xml.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/dispatcher.hpp"
#include "child_process.hpp"
#include "db/database.hpp"
#include "services/files/atomic_write.hpp"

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

constexpr int kCreateLines = 3;

constexpr const char* kLineSql =
    "SELECT id, factura_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar, cota_tva, valoare_linie,"
    " valoare_tva FROM linii_factura WHERE factura_id = ?1 ORDER BY nr_linie";

// Reads every column of the current row, as a mapper does, into a sink the optimiser cannot drop.
void read_row(sqlite3_stmt* s) {
    static volatile std::size_t sink = 0;
    const int n = sqlite3_column_count(s);
    for (int col = 0; col < n; ++col) {
        if (sqlite3_column_type(s, col) == SQLITE_TEXT)
            sink = sink + sqlite3_column_bytes(s, col);
        else
            sink = sink + static_cast<std::size_t>(sqlite3_column_double(s, col));
    }
}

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
                       "INSERT INTO firme (id, denumire, cui, cod_inregistrare, adresa, localitate, judet, iban)"
                       " VALUES (1, 'Bench SRL', 'RO1', 'J12/1/2020', 'Str. Lungă 1', 'Cluj-Napoca', 'Cluj',"
                       " 'RO49AAAA1B31007593840000'), (2, 'Floor SRL', 'RO2', 'J12/2/2020', 'Str. Lungă 2',"
                       " 'Cluj-Napoca', 'Cluj', 'RO49AAAA1B31007593840000');"
                       "INSERT INTO parteneri (id, firma_id, denumire, cui, adresa, localitate, judet) VALUES"
                       " (1, 1, 'Client SRL', 'RO3', 'Str. Scurtă 2', 'Turda', 'Cluj'),"
                       " (2, 2, 'Client SRL', 'RO3', 'Str. Scurtă 2', 'Turda', 'Cluj');"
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
    for (int l = 1; l <= kCreateLines; ++l) {
        if (!lines.empty()) lines += ',';
        lines += R"({"denumire":"Articol )" + std::to_string(l) + R"(","cantitate":)" + std::to_string(l) +
                 R"(,"pret_unitar":12.345,"cota_tva":"21"})";
    }
    return R"({"data":{"firma_id":1,"partener_id":1,"seria":"B","numar":1,"data_emitere":"2025-03-01",)"
           R"("observatii":"bench )" +
           std::to_string(i) + R"(","linii":[)" + lines + "]}}";
}

// The SQL work of one creation, on company 2: number, insert, counter, its lines, commit, read back.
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
    for (int l = 1; l <= kCreateLines; ++l) {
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
    read_row(load.s);
    load.reset();
}

// get_invoice's SQL: the invoice row with its paid amount, then its lines.
void floor_get(sqlite3* db, Stmt& load, Stmt& lines, sqlite3_int64 id) {
    load.reset();
    sqlite3_bind_int64(load.s, 1, id);
    check(sqlite3_step(load.s), db, SQLITE_ROW);
    read_row(load.s);
    load.reset();
    lines.reset();
    sqlite3_bind_int64(lines.s, 1, id);
    while (sqlite3_step(lines.s) == SQLITE_ROW) read_row(lines.s);
    lines.reset();
}

// generate_xml's SQL and file work: the invoice, its lines, the company and the partner, the document
// written to a temporary name, synced and renamed into place, and the stored path.
void floor_xml(sqlite3* db, Stmt& load, Stmt& lines, Stmt& company, Stmt& partner, Stmt& store, sqlite3_int64 id,
               const std::filesystem::path& folder, const std::string& document) {
    floor_get(db, load, lines, id);
    company.reset();
    sqlite3_bind_int64(company.s, 1, 1);
    check(sqlite3_step(company.s), db, SQLITE_ROW);
    read_row(company.s);
    company.reset();
    partner.reset();
    sqlite3_bind_int64(partner.s, 1, 1);
    check(sqlite3_step(partner.s), db, SQLITE_ROW);
    read_row(partner.s);
    partner.reset();
    const auto path = folder / ("H_" + std::to_string(id) + ".xml");
    write_file_atomically(path, document);
    const std::string stored = path.string();
    store.reset();
    sqlite3_bind_text(store.s, 1, stored.c_str(), static_cast<int>(stored.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(store.s, 2, id);
    check(sqlite3_step(store.s), db, SQLITE_DONE);
    store.reset();
}

// Steps through every row and reads every column, as the mapper does, without building anything.
std::size_t floor_list(sqlite3* db, Stmt& list) {
    list.reset();
    sqlite3_bind_int64(list.s, 1, 1);
    std::size_t rows = 0;
    while (sqlite3_step(list.s) == SQLITE_ROW) {
        read_row(list.s);
        ++rows;
    }
    list.reset();
    return rows;
}

template <class F>
double timed(F&& fn) {
    const auto t0 = Clock::now();
    fn();
    return seconds_since(t0);
}

// Runs the program's call and the floor's work one after the other, in turns first, so that neither
// side always finds the pages the other has just read.
template <class A, class B>
void in_turns(std::size_t i, A&& ours, B&& floor) {
    if (i % 2 == 0) {
        ours();
        floor();
    } else {
        floor();
        ours();
    }
}

// The commands that act on one invoice, receipt, proforma or series, each called kScaleCalls times on
// distinct documents of company 1 (seeded as above): median seconds per call, in the table's order.
constexpr int kScaleCalls = 40;

struct ScaleCase {
    const char* command;
    std::function<std::string(int)> args;  // the arguments of call number k
};

std::vector<ScaleCase> scale_cases() {
    // Each case works on its own run of invoices, so that no case finds one changed by another.
    auto invoice = [](int run, int k) { return std::to_string(1 + run * 100 + k); };
    const std::string line = R"({"denumire":"Articol","cantitate":2,"pret_unitar":10.5,"cota_tva":"21"})";
    return {
        {"get_invoice", [=](int k) { return R"({"id":)" + invoice(0, k) + "}"; }},
        {"generate_xml", [=](int k) { return R"({"id":)" + invoice(0, k) + "}"; }},
        {"create_invoice", [](int k) { return create_args(k); }},
        {"update_invoice",
         [=](int k) { return R"({"id":)" + invoice(1, k) + R"(,"data":{"observatii":"x","linii":[)" + line + "]}}"; }},
        {"anulare_factura", [=](int k) { return R"({"id":)" + invoice(2, k) + R"(,"motiv":"greseala"})"; }},
        {"stornare_factura", [=](int k) { return R"({"id":)" + invoice(3, k) + "}"; }},
        {"delete_invoice", [=](int k) { return R"({"id":)" + invoice(4, k) + "}"; }},
        {"create_chitanta",
         [=](int k) {
             return R"({"data":{"firma_id":1,"data_emitere":"2025-03-01","platitor":"Client","suma":10,)"
                    R"("mod_plata":"OP","alocari":[{"factura_id":)" +
                    invoice(5, k) + R"(,"suma_alocata":10}]}})";
         }},
        // Seeded receipts of company 1, each with its allocation.
        {"get_chitanta", [](int k) { return R"({"id":)" + std::to_string(k + 1) + "}"; }},
        {"get_incasari_factura", [](int k) { return R"({"chitantaId":)" + std::to_string(k + 1) + "}"; }},
        {"list_serii_facturi", [](int) { return std::string(R"({"firmaId":1})"); }},
        {"create_proforma",
         [=](int k) {
             return R"({"data":{"firma_id":1,"partener_id":1,"seria":"PF","numar":)" + std::to_string(k + 1) +
                    R"(,"data_emitere":"2025-03-01","linii":[)" + line + "]}}";
         }},
        {"get_proforma", [](int k) { return R"({"id":)" + std::to_string(k + 1) + "}"; }},
        {"create_factura_din_proforma",
         [](int k) {
             return R"({"proformaId":)" + std::to_string(k + 1) + R"(,"seriaFactura":"PF","numarFactura":)" +
                    std::to_string(k + 1) + "}";
         }},
        {"get_dashboard_stats", [](int) { return std::string(R"({"firmaId":1})"); }},
    };
}

// Both sizes at once, each in its own data folder, the calls of each case in turns between them.
std::pair<std::vector<double>, std::vector<double>> scale_run(const std::filesystem::path& dir, int small, int large,
                                                              int allocations) {
    Dispatcher at_small(make_app_state(open_database_at(dir / "scale-small" / "quorvane.db")));
    Dispatcher at_large(make_app_state(open_database_at(dir / "scale-large" / "quorvane.db")));
    // Receipts in proportion to the invoices, so that an invoice is paid by as many at both sizes; at
    // least one for each call of the receipt cases.
    const int receipts_small = std::max(kScaleCalls, static_cast<int>(std::int64_t{allocations} * small / large));
    const int receipts_large = std::max(kScaleCalls, allocations);
    for (auto [d, n, receipts] :
         {std::tuple{&at_small, small, receipts_small}, std::tuple{&at_large, large, receipts_large}}) {
        auto db = d->state().db->lock();
        seed(db->handle(), n, receipts);
    }
    auto time_call = [](Dispatcher& d, const char* command, const std::string& args) {
        return timed([&] {
            Payload payload;
            payload.json = Json::parse(args);
            auto [ok, answer] = d.call(command, std::move(payload));
            if (!ok) {
                std::fprintf(stderr, "%s failed: %s\n", command, answer.c_str());
                std::exit(1);
            }
        });
    };
    std::pair<std::vector<double>, std::vector<double>> out;
    for (const auto& c : scale_cases()) {
        std::vector<double> small_times, large_times;
        for (int k = 0; k < kScaleCalls; ++k) {
            const std::string args = c.args(k);
            in_turns(
                k, [&] { small_times.push_back(time_call(at_small, c.command, args)); },
                [&] { large_times.push_back(time_call(at_large, c.command, args)); });
        }
        out.first.push_back(median(small_times));
        out.second.push_back(median(large_times));
    }
    return out;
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
    const int reads = argc > 5 ? std::atoi(argv[5]) : 1000;
    const bool scaling = argc > 6 ? std::atoi(argv[6]) != 0 : true;

    char pattern[] = "/tmp/quorvane-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    // The data folder of the program and of the runner started below: documents are written inside it.
    setenv("APPDATA", dir.c_str(), 1);
    const auto file = dir / "quorvane" / "quorvane.db";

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
        in_turns(
            i, [&] { ours.push_back(timed([&] { call("create_invoice", args[i]); })); },
            [&] { floor.push_back(timed([&] { floor_create(raw, highest, counter, insert, advance, line, load); })); });
    }

    Stmt list(raw,
              (std::string(kListSql) + " WHERE f.firma_id = ?1 ORDER BY f.data_emitere DESC, f.numar DESC").c_str());
    std::vector<double> list_ours, list_floor;
    std::size_t answer_bytes = 0, rows = 0;
    for (int i = 0; i < list_runs; ++i) {
        in_turns(
            i, [&] { list_ours.push_back(timed([&] { answer_bytes = call("list_invoices", R"({"firmaId":1})"); })); },
            [&] { list_floor.push_back(timed([&] { rows = floor_list(raw, list); })); });
    }

    // The same invoices of company 1 for both sides, spread over the whole table.
    std::vector<sqlite3_int64> ids;
    for (int i = 0; i < reads; ++i) ids.push_back(1 + (static_cast<sqlite3_int64>(i) * 7919) % invoices);
    Stmt lines(raw, kLineSql);
    // Requests are written before the clock starts: making them is the caller's work.
    std::vector<std::string> id_args;
    for (auto id : ids) id_args.push_back(R"({"id":)" + std::to_string(id) + "}");
    double get_ours = 0, get_floor = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        in_turns(
            i, [&] { get_ours += timed([&] { call("get_invoice", id_args[i]); }); },
            [&] { get_floor += timed([&] { floor_get(raw, load, lines, ids[i]); }); });
    }

    Stmt company(raw, "SELECT * FROM firme WHERE id = ?1");
    Stmt partner(raw, "SELECT * FROM parteneri WHERE id = ?1");
    Stmt store(raw, "UPDATE facturi SET xml_path = ?1 WHERE id = ?2");
    const auto floor_folder = dir / "floor-xml";
    std::filesystem::create_directories(floor_folder);
    double xml_ours = 0, xml_floor = 0;
    std::string document;
    {
        // The floor writes a document of the program's own making, as large as the ones the program writes.
        call("generate_xml", id_args.front());
        sqlite3_stmt* path = nullptr;
        check(sqlite3_prepare_v2(raw, "SELECT xml_path FROM facturi WHERE id = ?1", -1, &path, nullptr), raw);
        sqlite3_bind_int64(path, 1, ids.front());
        check(sqlite3_step(path), raw, SQLITE_ROW);
        std::ifstream in(reinterpret_cast<const char*>(sqlite3_column_text(path, 0)), std::ios::binary);
        sqlite3_finalize(path);
        document.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            in_turns(
                i, [&] { xml_ours += timed([&] { call("generate_xml", id_args[i]); }); },
                [&] {
                    xml_floor += timed(
                        [&] { floor_xml(raw, load, lines, company, partner, store, ids[i], floor_folder, document); });
                });
        }
    }

    std::printf("\n%-34s %15s %15s %9s\n", "case", "program", "SQL floor", "ratio");
    report("create_invoice (3 lines), per call", median(ours), median(floor));
    report(("get_invoice x " + std::to_string(reads)).c_str(), get_ours, get_floor);
    report(("generate_xml x " + std::to_string(reads)).c_str(), xml_ours, xml_floor);
    report("list_invoices, one call", median(list_ours), median(list_floor));
    std::printf("\nlist: %zu rows, %zu bytes of JSON; document: %zu bytes\n", rows, answer_bytes, document.size());

    // Peak memory of one list through the runner, on the same data folder (the connection above stays
    // open: WAL lets the runner read beside it).
    guard.reset();
    {
        bench::Child cli({QUORVANE_CLI_PATH});
        cli.write_all("{\"cmd\":\"list_companies\"}\n");
        cli.read_lines(1);
        const std::size_t before = cli.peak_rss();
        cli.write_all("{\"cmd\":\"list_invoices\",\"args\":{\"firmaId\":1}}\n");
        const std::size_t bytes = cli.read_lines(1);
        const std::size_t peak = cli.peak_rss();
        std::printf(
            "runner list_invoices: answer %.1f MiB, peak RSS %.1f MiB (%.1f MiB before the call): %.2fx "
            "the answer, %.2fx counting only the call's growth\n",
            bytes / 1048576.0, peak / 1048576.0, before / 1048576.0, double(peak) / double(bytes),
            double(peak - before) / double(bytes));
    }
    guard = std::make_unique<DbGuard>(dispatcher.state().db->lock());

    // The same one-document commands on a company a tenth as large and on one as large as above, each in
    // a fresh data folder: a cost that grows with the number of invoices shows as a ratio well above 1.
    if (scaling) {
        const int small = std::max(1000, invoices / 10);
        const auto [at_small, at_large] = scale_run(dir, small, invoices, allocations);
        std::printf("\nper call, median of %d (us)   %10d inv. %10d inv.    ratio\n", kScaleCalls, small, invoices);
        const auto cases = scale_cases();
        for (std::size_t i = 0; i < cases.size(); ++i)
            std::printf("%-30s %14.1f %14.1f %8.2fx\n", cases[i].command, at_small[i] * 1e6, at_large[i] * 1e6,
                        at_large[i] / at_small[i]);
    }

    // Statements first, then the connection they belong to.
    list.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
