// The dashboard's counters over the company's stored messages and invoices, in the environment it works in.
#include <algorithm>
#include <cctype>
#include <cstdio>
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

// A kind of error report: its text holds "ERORI" in any letter case, as the database's LIKE matches it.
bool is_error_kind(std::string_view tip) {
    for (std::size_t i = 0; i + 5 <= tip.size(); ++i) {
        std::size_t k = 0;
        while (k < 5 && std::toupper(static_cast<unsigned char>(tip[i + k])) == "ERORI"[k]) ++k;
        if (k == 5) return true;
    }
    return false;
}

// The "YYYY-MM-DD" date `days` days before `t`, in local time.
std::string iso_date_before(std::time_t t, int days) {
    t -= static_cast<std::time_t>(days) * 24 * 60 * 60;
    std::tm tm{};
    localtime_r(&t, &tm);
    char out[40];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return out;
}

// The received messages created since `since`. Only the creation texts that can name a time that recent are read,
// from the index, in text order: "YYYYMMDD..." texts from a day before it up, "YYYY-MM-DD..." texts of that year from
// a day before it up (those of later years sort among the former), and the day-first forms ("DD.MM.YYYY",
// "DD-MM-YYYY", "DD/MM/YYYY"), whose text order says nothing of their time. Each is then read as a time, as before.
std::int64_t count_recent(db::Connection& conn, std::int64_t firma_id, int mode, std::time_t since) {
    const std::string dashed = iso_date_before(since, 1);
    const std::string digits = dashed.substr(0, 4) + dashed.substr(5, 2) + dashed.substr(8, 2);
    std::vector<std::pair<std::string, std::string>> ranges;
    const auto below_digits = [&](std::string lo, std::string hi) {
        if (lo >= digits) return;
        ranges.emplace_back(std::move(lo), std::min(hi, digits));
    };
    below_digits("", "2");
    for (char d = '0'; d <= '9'; ++d) below_digits(std::string("2") + d + "-", std::string("2") + d + "0");
    ranges.emplace_back(dashed, dashed.substr(0, 4) + ".");
    ranges.emplace_back(digits, "\xff");
    std::int64_t n = 0;
    for (const auto& [lo, hi] : ranges) {
        auto stmt = conn.prepare(kRecentReceivedSql);
        stmt.bind_all(firma_id, mode, lo, hi);
        while (stmt.step()) {
            if (sqlite3_column_type(stmt.handle(), 0) != SQLITE_TEXT) continue;
            auto t = read_creation_time(stmt.get_text(0));
            if (t && *t >= since) ++n;
        }
    }
    return n;
}

}  // namespace

DashboardStats get_dashboard_stats(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    DashboardStats s;
    // The message counts as the triggers keep them (026_numaratori.sql), one row per combination of flags.
    {
        auto stmt = db->prepare(
            "SELECT tip, rezolvata, cu_xml, cu_pdf, n FROM numaratori_mesaje WHERE firma_id=?1 AND mod_test=?2");
        stmt.bind_all(firma_id, mode);
        while (stmt.step()) {
            const std::string_view tip = stmt.get_text_view(0);
            const std::int64_t n = stmt.get_int64(4);
            if (tip == "FACTURA PRIMITA") {
                s.total_primite += n;
                if (stmt.get_int64(2) == 0) s.nedescarcate += n;
                if (stmt.get_int64(3) != 0) s.cu_pdf += n;
            } else if (tip == "FACTURA TRIMISA") {
                s.total_depuse += n;
            }
            if (stmt.get_int64(1) == 0 && is_error_kind(tip)) s.total_erori += n;
        }
    }
    s.facturi_emise =
        count_of(*db, "SELECT COALESCE(SUM(n), 0) FROM numaratori_facturi WHERE firma_id=?1", firma_id, mode);
    s.recente = count_recent(*db, firma_id, mode, std::time(nullptr) - 7 * 24 * 60 * 60);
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
