#include "db/database.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include "db/search_function.hpp"

namespace quorvane {

namespace {

bool valid_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

std::optional<std::string> env_text(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || !valid_utf8(v)) return std::nullopt;
    return std::string(v);
}

// Open flags: read-write, create, URI names, no per-connection mutex (our own lock serialises use).
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Finalises its statement before returning: an open statement would keep the script's DROP TABLE from
// going through.
bool recorded(db::Connection& conn, std::string_view name) {
    auto check = conn.prepare("SELECT COUNT(*) > 0 FROM _migrations WHERE name = ?1");
    check.bind(1, name);
    return check.step() && check.get_bool(0);
}

// Single-column keys where a list sorts on other columns: rows of one company then still come in the
// order a table scan gave them, so no list's order among equal keys changes.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS idx_linii_factura_factura ON linii_factura(factura_id, nr_linie);\n"
    "CREATE INDEX IF NOT EXISTS idx_linii_proforma_proforma ON linii_proforma(proforma_id, nr_linie);\n"
    "CREATE INDEX IF NOT EXISTS idx_incasari_facturi_factura ON incasari_facturi(factura_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_incasari_facturi_chitanta ON incasari_facturi(chitanta_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_chitante_factura ON chitante(factura_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_chitante_firma ON chitante(firma_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_partener ON facturi(partener_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_storno_ref ON facturi(storno_ref_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_proforme_factura ON proforme(factura_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_proforme_partener ON proforme(partener_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_anaf_firma ON facturi_anaf(firma_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_parteneri_firma ON parteneri(firma_id);\n"
    "CREATE INDEX IF NOT EXISTS idx_articole_firma ON articole(firma_id);\n"
    // The company list's own sort key, so that the list is read in order instead of sorted on every call.
    // Equal names still come in row order, as the sort of a table scan gives them.
    "CREATE INDEX IF NOT EXISTS idx_firme_denumire ON firme(denumire);\n"
    // Lookups by the key of one document, which otherwise read every row of the company: the highest
    // receipt number of a series, the invoices an upload index names, the messages of one upload (what
    // reconciling asks for each uploaded invoice). The company lists never filter on their leading
    // column; the messages of one upload still come in table order among equal keys, as before.
    "CREATE INDEX IF NOT EXISTS idx_chitante_serie_numar ON chitante(serie, firma_id, numar);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_index_incarcare ON facturi(index_incarcare);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_anaf_solicitare ON facturi_anaf(id_solicitare, firma_id);\n"
    // A fetched message without an upload index is known by its download id: without this, storing a fetched
    // list read the whole table once for each such message.
    "CREATE INDEX IF NOT EXISTS idx_facturi_anaf_factura ON facturi_anaf(id_factura, firma_id);\n"
    // The invoice list's orders, so a page is read from its place instead of sorting the company's
    // history on every scroll or keystroke. The first is the whole list's own order with the series that a
    // sort of the company's rows (read by their unique key) gives among invoices of one date and number,
    // so the list answers in the same order as before; it carries the partner too, so that a search reads
    // the index and the partners alone instead of every invoice row. It replaces the same order without
    // the partner.
    "DROP INDEX IF EXISTS idx_facturi_firma_data;\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_firma_data_partener ON facturi(firma_id, data_emitere DESC, numar DESC, "
    "seria, partener_id);\n"
    // The submission state as the status filters, the transmission screen and the deadline banner count it,
    // and the issue date the banner names the oldest by: the counts read this index alone instead of every
    // invoice row.
    "CREATE INDEX IF NOT EXISTS idx_facturi_firma_stare ON facturi(firma_id, status_depunere, anulata, mod_test, "
    "data_emitere);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_firma_numar ON facturi(firma_id, numar);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_firma_scadenta ON facturi(firma_id, data_scadenta);\n"
    // By total, both ways, with the rest of the order that tells invoices of one total apart: a page far down the
    // list is then counted off the index instead of sorting the company's invoices of each total. They replace
    // the total alone.
    "DROP INDEX IF EXISTS idx_facturi_firma_total;\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_firma_total_asc ON facturi(firma_id, total, data_emitere DESC, "
    "numar DESC, seria);\n"
    "CREATE INDEX IF NOT EXISTS idx_facturi_firma_total_desc ON facturi(firma_id, total DESC, data_emitere DESC, "
    "numar DESC, seria);\n"
    // The partner and article lists' own order, so that a page is read from its place; partners (articles) of
    // one name come in row order, as the sort of the company's rows gave them before.
    "CREATE INDEX IF NOT EXISTS idx_parteneri_firma_denumire ON parteneri(firma_id, denumire);\n"
    "CREATE INDEX IF NOT EXISTS idx_articole_firma_denumire ON articole(firma_id, denumire);\n"
    // The messages of one kind in their list's order, so that a page of the received, submitted or errors screen
    // is read from its place, and the dashboard reads only the recent creation times; the resolved flag rides
    // along, so that the errors screen's unresolved-first runs are told apart in the index.
    "CREATE INDEX IF NOT EXISTS idx_facturi_anaf_lista ON facturi_anaf(firma_id, mod_test, tip, data_creare, "
    "rezolvata);\n"
    // The amounts received, by currency, summed from the index alone.
    "CREATE INDEX IF NOT EXISTS idx_facturi_anaf_valoare ON facturi_anaf(firma_id, mod_test, tip, moneda, valoare);\n"
    // The few messages whose downloaded file was never read for its parties and value, found on every listing
    // without reading the company's other messages.
    "CREATE INDEX IF NOT EXISTS idx_facturi_anaf_de_completat ON facturi_anaf(firma_id, mod_test) WHERE xml_path IS "
    "NOT NULL AND xml_path != '' AND (emitent IS NULL OR beneficiar IS NULL OR valoare IS NULL);\n"
    // Invoices that can still be paid, in the unpaid list's order with what its filters and count read.
    "CREATE INDEX IF NOT EXISTS idx_facturi_de_incasat ON facturi(firma_id, data_emitere, numar, total, partener_id, "
    "moneda, anulata, stornata, storno_ref_id) WHERE COALESCE(anulata, 0) = 0 AND COALESCE(stornata, 0) = 0 AND "
    "COALESCE(storno_ref_id, 0) = 0;\n"
    // The receipts list's order, with what its filters read, so that a page or a search reads it from the index
    // instead of sorting the company's receipts on every keystroke.
    "CREATE INDEX IF NOT EXISTS idx_chitante_firma_data ON chitante(firma_id, data_emitere DESC, numar DESC, status, "
    "mod_plata);\n"
    // The same for one payer, so that the payment form's list and count of one client read that client's invoices
    // alone instead of the company's in order.
    "CREATE INDEX IF NOT EXISTS idx_facturi_de_incasat_partener ON facturi(firma_id, partener_id, data_emitere, "
    "numar, moneda, anulata, stornata, storno_ref_id) WHERE COALESCE(anulata, 0) = 0 AND COALESCE(stornata, 0) = 0 AND "
    "COALESCE(storno_ref_id, 0) = 0;\n"
    // The proformas list's order with the series that a sort of the company's rows (read by their unique key) gave
    // among proformas of one date and number, so the list answers as before; it carries the customer, so that a
    // page or a search reads the index alone instead of the company's proformas whole.
    "CREATE INDEX IF NOT EXISTS idx_proforme_firma_data ON proforme(firma_id, data_emitere DESC, numar DESC, seria, "
    "partener_id);\n";

// Switching to WAL needs the file to itself, and the engine answers a busy file at once instead of calling the busy
// handler: several first starts on one new folder then failed with "database is locked". The switch is retried
// within the same busy time-out as every other statement.
void enable_wal(db::Connection& conn) {
    const auto start = std::chrono::steady_clock::now();
    for (int attempt = 1;; ++attempt) {
        try {
            conn.execute_batch("PRAGMA journal_mode=WAL;");
            return;
        } catch (const AppError& e) {
            const bool busy = e.kind() == ErrorKind::Database && (e.code() & 0xFF) == SQLITE_BUSY;
            if (!busy || !db::detail::pause_before_retry(start, attempt)) throw;
        }
    }
}

// The data folder holds the company's books, its partners and its tokens: it and the database's files are the
// user's alone. A folder or file that a lax umask, an older release or a restored copy left open to others is
// corrected at every start; one that is not ours, or a link, is left as it is (opening it then reports what is
// wrong, if anything).
class PrivateFd {
public:
    explicit PrivateFd(int fd) : fd_(fd) {}
    ~PrivateFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    PrivateFd(const PrivateFd&) = delete;
    PrivateFd& operator=(const PrivateFd&) = delete;

    // Takes the group's and others' rights away, when the object is ours.
    void keep_to_owner(mode_t mode) const {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || st.st_uid != ::geteuid()) return;
        if ((st.st_mode & 0077) != 0) (void)::fchmod(fd_, mode);
    }

private:
    int fd_;
};

void make_data_folder_private(const std::filesystem::path& dir) {
    std::error_code ec;
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // Made 0700 from the start, so that no other user can open it between its making and its correction.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    PrivateFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)).keep_to_owner(0700);
}

// The database is made 0600 before the engine opens it: the engine makes a new file 0644, and gives its
// write-ahead log, shared-memory index and journal the database file's own mode. Those left from an earlier run
// are corrected too. Never waits on whatever stands at a name (a pipe opens at once, non-blocking).
void make_database_files_private(const std::filesystem::path& file) {
    PrivateFd(::open(file.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600)).keep_to_owner(0600);
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        const std::string name = file.string() + companion;
        PrivateFd(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)).keep_to_owner(0600);
    }
}

}  // namespace

std::optional<std::filesystem::path> app_data_base_dir() {
    if (auto appdata = env_text("APPDATA")) return std::filesystem::path(*appdata);
    if (auto home = env_text("HOME")) return std::filesystem::path(*home) / ".config";
    return std::nullopt;
}

std::filesystem::path app_dir() { return app_data_base_dir().value_or(".") / "quorvane"; }

void run_migrations(db::Connection& conn, const std::vector<Migration>& list) {
    conn.execute_batch(
        "CREATE TABLE IF NOT EXISTS _migrations (id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
        "applied_at TEXT DEFAULT (datetime('now')))");
    for (const auto& m : list) {
        if (recorded(conn, m.name)) continue;
        db::Transaction tx(conn);
        // Another process starting on the same folder may have applied it since the check above. A write
        // first takes the write lock (waiting for it as any statement does), so the check repeated after it
        // sees every commit, and no other process can apply the script until this transaction ends.
        conn.prepare("UPDATE _migrations SET name = name WHERE name = ?1").bind(1, m.name).execute();
        if (recorded(conn, m.name)) continue;
        conn.execute_batch(std::string(m.sql));
        conn.prepare("INSERT INTO _migrations (name) VALUES (?1)").bind(1, m.name).execute();
        tx.commit();
    }
}

void ensure_indexes(db::Connection& conn) {
    db::with_transaction(conn, [&] { conn.execute_batch(kIndexes); });
}

db::Connection open_database_at(const std::filesystem::path& file, const std::vector<Migration>& list) {
    std::error_code ec;
    auto parent = file.parent_path();
    if (!parent.empty()) {
        std::filesystem::create_directories(parent, ec);
        if (ec) throw AppError::io(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
    }
    db::Connection conn(file.string(), kOpenFlags);
    sqlite3_extended_result_codes(conn.handle(), 1);
    sqlite3_busy_timeout(conn.handle(), db::kBusyTimeoutMs);
    db::register_search_function(conn);
    enable_wal(conn);
    conn.execute_batch("PRAGMA foreign_keys=ON;");
    // A start beside another one that is migrating the file waits for it to finish, instead of giving up after a
    // command's wait and leaving the user without a window.
    sqlite3_busy_timeout(conn.handle(), db::kMigrationWaitMs);
    run_migrations(conn, list);
    if (&list == &migrations()) ensure_indexes(conn);
    sqlite3_busy_timeout(conn.handle(), db::kBusyTimeoutMs);
    return conn;
}

db::Connection open_database() {
    const std::filesystem::path dir = app_dir();
    make_data_folder_private(dir);
    make_database_files_private(dir / "quorvane.db");
    return open_database_at(dir / "quorvane.db");
}

}  // namespace quorvane
