// The dashboard's counters over the company's stored messages and invoices, in the environment it works in.
#include <ctime>

#include "commands/anaf_commands.hpp"
#include "commands/anaf_store.hpp"
#include "commands/invoice_commands.hpp"

namespace quorvane {

using anaf_store::query_company_test_mode;

namespace {

std::optional<int> digits(std::string_view s, std::size_t at, std::size_t n) {
    if (at + n > s.size()) return std::nullopt;
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// A message's creation time as the tax authority writes it ("YYYYMMDDHHmm"), or as "YYYY-MM-DD[ HH:MM]"
// or "DD.MM.YYYY" (also with "-" or "/"), read as local time; none for any other text.
std::optional<std::time_t> read_creation_time(std::string_view s) {
    std::tm tm{};
    std::optional<int> y, mo, d, h, mi;
    if ((y = digits(s, 0, 4)) && (mo = digits(s, 4, 2)) && (d = digits(s, 6, 2))) {
        h = digits(s, 8, 2);
        mi = h ? digits(s, 10, 2) : std::nullopt;
    } else if ((y = digits(s, 0, 4)) && s.size() >= 10 && s[4] == '-' && s[7] == '-' && (mo = digits(s, 5, 2)) &&
               (d = digits(s, 8, 2))) {
        if (s.size() >= 16 && (s[10] == ' ' || s[10] == 'T') && s[13] == ':') {
            h = digits(s, 11, 2);
            mi = digits(s, 14, 2);
        }
    } else if ((d = digits(s, 0, 2)) && s.size() >= 10 && (s[2] == '.' || s[2] == '-' || s[2] == '/') && s[5] == s[2] &&
               (mo = digits(s, 3, 2)) && (y = digits(s, 6, 4))) {
    } else {
        return std::nullopt;
    }
    if (*mo < 1 || *mo > 12 || *d < 1 || *d > 31) return std::nullopt;
    tm.tm_year = *y - 1900;
    tm.tm_mon = *mo - 1;
    tm.tm_mday = *d;
    tm.tm_hour = h.value_or(0);
    tm.tm_min = mi.value_or(0);
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return t;
}

std::int64_t count_of(db::Connection& conn, const char* sql, std::int64_t firma_id, int mode) {
    auto stmt = conn.prepare(sql);
    stmt.bind(1, firma_id);
    if (sqlite3_bind_parameter_count(stmt.handle()) >= 2) stmt.bind(2, mode);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_int64(0); });
}

}  // namespace

DashboardStats get_dashboard_stats(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    DashboardStats s;
    s.total_primite = count_of(*db,
                               "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                               "tip='FACTURA PRIMITA'",
                               firma_id, mode);
    s.nedescarcate = count_of(*db,
                              "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                              "tip='FACTURA PRIMITA' AND (xml_path IS NULL OR xml_path='')",
                              firma_id, mode);
    s.cu_pdf = count_of(*db,
                        "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                        "tip='FACTURA PRIMITA' AND pdf_path IS NOT NULL AND pdf_path!=''",
                        firma_id, mode);
    s.total_depuse = count_of(*db,
                              "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                              "tip='FACTURA TRIMISA'",
                              firma_id, mode);
    s.total_erori = count_of(*db,
                             "SELECT COUNT(*) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
                             "tip LIKE '%ERORI%' AND rezolvata = 0",
                             firma_id, mode);
    s.facturi_emise = count_of(*db, "SELECT COUNT(*) FROM facturi WHERE firma_id=?1", firma_id, mode);
    {
        const std::time_t since = std::time(nullptr) - 7 * 24 * 60 * 60;
        auto stmt = db->prepare(
            "SELECT data_creare FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND tip='FACTURA PRIMITA' "
            "AND data_creare IS NOT NULL");
        stmt.bind_all(firma_id, mode);
        while (stmt.step()) {
            if (sqlite3_column_type(stmt.handle(), 0) != SQLITE_TEXT) continue;
            auto t = read_creation_time(stmt.get_text(0));
            if (t && *t >= since) ++s.recente;
        }
    }
    {
        auto stmt = db->prepare(
            "SELECT COALESCE(SUM(valoare), 0) FROM facturi_anaf WHERE firma_id=?1 AND mod_test=?2 AND "
            "tip='FACTURA PRIMITA' AND valoare IS NOT NULL");
        stmt.bind_all(firma_id, mode);
        s.valoare_primite = db::query_row(stmt, [](const db::Statement& row) { return row.get_double(0); });
    }
    {
        // The same amounts kept apart by currency; rows stored before currencies were read count as RON, the
        // currency the single total above has always been shown in.
        auto stmt = db->prepare(
            "SELECT COALESCE(NULLIF(moneda, ''), 'RON') AS m, SUM(valoare) FROM facturi_anaf WHERE firma_id=?1 AND "
            "mod_test=?2 AND tip='FACTURA PRIMITA' AND valoare IS NOT NULL GROUP BY m ORDER BY m");
        stmt.bind_all(firma_id, mode);
        while (stmt.step()) s.valori_primite.push_back({stmt.get_text(0), stmt.get_double(1)});
    }
    try {
        auto stmt = db->prepare("SELECT COUNT(*) > 0 FROM auth_tokens WHERE firma_id=?1");
        stmt.bind(1, firma_id);
        s.has_token = stmt.step() && stmt.get_bool(0);
    } catch (const AppError&) {
        s.has_token = false;
    }
    return s;
}

JsonText dashboard_stats_command(AppState& state, std::int64_t firma_id, std::optional<bool> termen_depunere) {
    if (termen_depunere.value_or(false)) {
        auto db = state.db->lock();
        return JsonText{to_json(submission_deadline(*db, firma_id))};
    }
    return JsonText{to_json(get_dashboard_stats(state, firma_id))};
}

}  // namespace quorvane
