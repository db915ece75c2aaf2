#include "commands/invoice_commands.hpp"

#include <ctime>
#include <limits>
#include <type_traits>

#include "commands/amount_limits.hpp"
#include "commands/chitanta_commands.hpp"
#include "commands/list_page.hpp"
#include "commands/serie_commands.hpp"
#include "services/text/unicode_text.hpp"

namespace quorvane {

namespace {

std::string with_suffix(std::string_view select, std::string_view suffix) {
    std::string sql(select);
    sql += suffix;
    return sql;
}

// The two marks read leniently: anything but a 32-bit integer counts as "not set".
std::int32_t lenient_int32(const db::Statement& row, int col) {
    if (sqlite3_column_type(row.handle(), col) != SQLITE_INTEGER) return 0;
    const std::int64_t v = sqlite3_column_int64(row.handle(), col);
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(v);
}

double lenient_double(const db::Statement& row, int col) {
    const int type = sqlite3_column_type(row.handle(), col);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return sqlite3_column_double(row.handle(), col);
    return 0.0;
}

// Reads the first column of a one-row integer query; any failure (statement, no row, not an integer) is 0.
std::int64_t int_or_zero(db::Connection& conn, std::string_view sql, std::int64_t firma_id, const std::string& seria) {
    try {
        auto stmt = conn.prepare(sql);
        stmt.bind_all(firma_id, seria);
        if (!stmt.step()) return 0;
        return stmt.get_int64(0);
    } catch (const AppError&) {
        return 0;
    }
}

// Today's date in the computer's local time zone, as the storno invoice's issue and due date.
std::string today_local_date() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

// Negation that never yields -0, so a reversed zero amount reads 0 rather than -0.
double negated(double x) { return x == 0.0 ? 0.0 : -x; }

struct PayingReceipt {
    std::string label;
    std::string moneda;
};

// The oldest active receipt paying the invoice (by an allocation or as the invoice it was issued for) whose
// currency is not `moneda`. Caller holds the lock.
std::optional<PayingReceipt> receipt_paying_in_other_currency(db::Connection& conn, const Invoice& invoice,
                                                              const std::string& moneda) {
    std::string sql(CHITANTA_SELECT);
    sql += kReceiptsPayingInvoiceWhere;
    auto stmt = conn.prepare(sql);
    stmt.bind_all(invoice.firma_id, invoice.id);
    while (stmt.step()) {
        const Chitanta c = map_chitanta_row(stmt);
        if (c.moneda != moneda) return PayingReceipt{c.serie + "-" + std::to_string(c.numar), c.moneda};
    }
    return std::nullopt;
}

constexpr std::string_view kInsertInvoice =
    "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda,\n"
    "mod_plata, observatii, total_fara_tva, total_tva, total)\n"
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

}  // namespace

namespace {

// The texts of a kept record are copies; those of a view point into the current row.
template <class Text>
Text text_at(const db::Statement& row, int col) {
    if constexpr (std::is_same_v<Text, std::string>)
        return row.get_text(col);
    else
        return row.get_text_view(col);
}

template <class Text>
std::optional<Text> opt_text_at(const db::Statement& row, int col) {
    if constexpr (std::is_same_v<Text, std::string>)
        return row.get_opt_text(col);
    else
        return row.get_opt_text_view(col);
}

template <class Text>
BasicInvoice<Text> map_invoice(const db::Statement& row) {
    BasicInvoice<Text> f;
    f.id = row.get_int64(0);
    f.firma_id = row.get_int64(1);
    f.partener_id = row.get_opt_int64(2);
    f.seria = text_at<Text>(row, 3);
    f.numar = row.get_int64(4);
    f.data_emitere = text_at<Text>(row, 5);
    f.data_scadenta = opt_text_at<Text>(row, 6);
    f.moneda = opt_text_at<Text>(row, 7).value_or(Text("RON"));
    f.mod_plata = opt_text_at<Text>(row, 8).value_or(Text("transfer"));
    f.observatii = opt_text_at<Text>(row, 9);
    f.total_fara_tva = row.get_double(10);
    f.total_tva = row.get_double(11);
    f.total = row.get_double(12);
    f.index_incarcare = opt_text_at<Text>(row, 13);
    f.execution_status = opt_text_at<Text>(row, 14);
    f.status_depunere = opt_text_at<Text>(row, 15);
    f.date_response = opt_text_at<Text>(row, 16);
    f.xml_path = opt_text_at<Text>(row, 17);
    f.created_at = opt_text_at<Text>(row, 18);
    f.anulata = lenient_int32(row, 19);
    f.motiv_anulare = opt_text_at<Text>(row, 20);
    f.data_anulare = opt_text_at<Text>(row, 21);
    f.stornata = lenient_int32(row, 22);
    f.storno_ref_id = row.get_opt_int64(23);
    f.partener_denumire = opt_text_at<Text>(row, 24);
    f.suma_incasata = lenient_double(row, 25);
    f.incarcare_in_curs = lenient_int32(row, 26) != 0;
    f.incarcare_neconfirmata = opt_text_at<Text>(row, 27);
    return f;
}

template <class Text>
BasicInvoiceLine<Text> map_invoice_line(const db::Statement& row) {
    BasicInvoiceLine<Text> l;
    l.id = row.get_int64(0);
    l.factura_id = row.get_int64(1);
    l.nr_linie = row.get_int64(2);
    l.denumire = text_at<Text>(row, 3);
    l.um = opt_text_at<Text>(row, 4).value_or(Text(kDefaultUm));
    l.um_ubl = opt_text_at<Text>(row, 5).value_or(Text(kDefaultUmUbl));
    l.cantitate = row.get_double(6);
    l.pret_unitar = row.get_double(7);
    l.cota_tva = opt_text_at<Text>(row, 8).value_or(Text(kDefaultVatCode));
    l.valoare_linie = row.get_double(9);
    l.valoare_tva = row.get_double(10);
    return l;
}

const std::string& invoice_by_id_sql() {
    // Built once: the statement cache finds the text again without a new string on every call.
    static const std::string sql = with_suffix(INVOICE_SELECT, kInvoiceByIdWhere);
    return sql;
}

const std::string& invoice_lines_sql() {
    static const std::string sql = with_suffix(INVOICE_LINE_SELECT, kInvoiceLinesWhere);
    return sql;
}

[[noreturn]] void invoice_not_found(std::int64_t id) {
    throw AppError::not_found("Invoice " + std::to_string(id) + " not found");
}

}  // namespace

std::string invoice_currency_change_message(std::string_view new_currency, std::string_view receipt_label,
                                            std::string_view receipt_currency) {
    return "Moneda facturii nu poate fi schimbată în " + std::string(new_currency) + ": chitanța " +
           std::string(receipt_label) + " o plătește în " + std::string(receipt_currency) + ".";
}

Invoice map_invoice_row(const db::Statement& row) { return map_invoice<std::string>(row); }
InvoiceView map_invoice_row_view(const db::Statement& row) { return map_invoice<std::string_view>(row); }
InvoiceLine map_invoice_line_row(const db::Statement& row) { return map_invoice_line<std::string>(row); }
InvoiceLineView map_invoice_line_row_view(const db::Statement& row) { return map_invoice_line<std::string_view>(row); }

Invoice get_invoice_by_id(db::Connection& conn, std::int64_t id) {
    auto stmt = conn.prepare(invoice_by_id_sql());
    stmt.bind(1, id);
    if (!stmt.step()) invoice_not_found(id);
    return map_invoice_row(stmt);
}

std::vector<InvoiceLine> get_invoice_lines(db::Connection& conn, std::int64_t factura_id) {
    auto stmt = conn.prepare(invoice_lines_sql());
    stmt.bind(1, factura_id);
    std::vector<InvoiceLine> out;
    while (stmt.step()) out.push_back(map_invoice_line_row(stmt));
    return out;
}

void check_no_negative_lines(const std::vector<CreateInvoiceLine>& lines) {
    for (const auto& line : lines) {
        if (line.cantitate < 0 || line.pret_unitar < 0) throw AppError::custom(std::string(kNegativeLineMessage));
    }
}

std::vector<InvoiceLine> price_invoice_lines(const std::vector<CreateInvoiceLine>& lines) {
    std::vector<InvoiceLine> out;
    out.reserve(lines.size());
    std::int64_t nr = 0;
    for (const auto& in : lines) {
        InvoiceLine l;
        l.nr_linie = ++nr;
        l.denumire = in.denumire;
        l.um = in.um.value_or(std::string(kDefaultUm));
        l.um_ubl = in.um_ubl.value_or(std::string(kDefaultUmUbl));
        l.cantitate = in.cantitate;
        l.pret_unitar = in.pret_unitar;
        l.cota_tva = in.cota_tva.value_or(std::string(kDefaultVatCode));
        // An absent code is taxed as "21", which is also what gets stored for it.
        auto amounts = invoice_line_amounts(in.cantitate, in.pret_unitar, l.cota_tva);
        l.valoare_linie = amounts.valoare_linie;
        l.valoare_tva = amounts.valoare_tva;
        out.push_back(std::move(l));
    }
    return out;
}

InvoiceTotals totals_of_lines(const std::vector<InvoiceLine>& lines) {
    std::vector<LineAmounts> amounts;
    amounts.reserve(lines.size());
    for (const auto& l : lines) amounts.push_back({l.valoare_linie, l.valoare_tva});
    return invoice_totals(amounts);
}

void insert_invoice_line(db::Connection& conn, std::int64_t factura_id, const InvoiceLine& line) {
    auto stmt = conn.prepare(
        "INSERT INTO linii_factura (factura_id, nr_linie, denumire, um, um_ubl, cantitate, pret_unitar,\n"
        "cota_tva, valoare_linie, valoare_tva)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    stmt.bind_all(factura_id, line.nr_linie, line.denumire, line.um, line.um_ubl, line.cantitate, line.pret_unitar,
                  line.cota_tva, line.valoare_linie, line.valoare_tva);
    stmt.execute();
}

std::int64_t next_invoice_number(db::Connection& conn, std::int64_t firma_id, const std::string& seria,
                                 std::int64_t requested) {
    const std::int64_t highest = int_or_zero(conn, kHighestInvoiceNumberSql, firma_id, seria);
    const std::int64_t counter =
        int_or_zero(conn, "SELECT COALESCE(numar_curent, 0) FROM serii_facturi WHERE firma_id = ?1 AND serie = ?2",
                    firma_id, seria);
    // The largest number has no successor: it stays, so the insert meets the unique key and fails cleanly
    // instead of wrapping around to a number from the start of the series.
    auto successor = [](std::int64_t v) { return v == std::numeric_limits<std::int64_t>::max() ? v : v + 1; };
    return std::max(std::max(successor(highest), requested), successor(counter));
}

SubmissionDeadline submission_deadline(db::Connection& conn, std::int64_t firma_id) {
    // Both marks are read as the list reads them: "cancelled" only from a non-zero 32-bit integer, and the
    // submission state as none where it was made in the test environment and the company works in production.
    auto stmt = conn.prepare(
        "SELECT COUNT(*), MIN(f.data_emitere) FROM facturi f\n"
        "LEFT JOIN firme fm ON f.firma_id = fm.id\n"
        "WHERE f.firma_id = ?1\n"
        "  AND NOT (typeof(f.anulata) = 'integer' AND f.anulata <> 0\n"
        "           AND f.anulata BETWEEN -2147483648 AND 2147483647)\n"
        "  AND (" INVOICE_TEST_ONLY_IN_PROD
        "       OR f.status_depunere IS NULL OR f.status_depunere NOT IN ('depusa', 'validata'))");
    stmt.bind(1, firma_id);
    return db::query_row(stmt, [](const db::Statement& row) {
        return SubmissionDeadline{row.get_int64(0), row.get_opt_text(1)};
    });
}

namespace {

// After the chosen key, rows that compare equal keep the whole list's order (newest date, then highest
// number); the series decides among invoices of one date and number, as it does in the whole list.
struct SortOrder {
    std::string_view key;
    std::string_view asc;
    std::string_view desc;
};
constexpr SortOrder kSortOrders[] = {
    {"data_emitere", "f.data_emitere ASC, f.numar DESC, f.seria", "f.data_emitere DESC, f.numar DESC, f.seria"},
    {"numar", "f.numar ASC, f.data_emitere DESC, f.seria", "f.numar DESC, f.data_emitere DESC, f.seria"},
    {"data_scadenta", "f.data_scadenta ASC, f.data_emitere DESC, f.numar DESC, f.seria",
     "f.data_scadenta DESC, f.data_emitere DESC, f.numar DESC, f.seria"},
    {"total", "f.total ASC, f.data_emitere DESC, f.numar DESC, f.seria",
     "f.total DESC, f.data_emitere DESC, f.numar DESC, f.seria"},
};

}  // namespace

std::string_view invoice_list_order(std::string_view key, std::string_view direction) {
    for (const auto& o : kSortOrders)
        if (o.key == key) return direction == "asc" ? o.asc : o.desc;
    return {};
}

namespace {

// The submission states the list filters on; "de_transmis" is what the transmission screen lists: neither
// cancelled nor accepted by the tax authority. "$" stands for the invoice's submission state as the list
// shows it (a test-environment submission reads as none while the company works in production).
struct StatusFilter {
    std::string_view value;
    std::string_view condition;
};
constexpr StatusFilter kStatusFilters[] = {
    {"toate", ""},
    {"noua", " AND ($ IS NULL OR $ = '')"},
    {"incarcata", " AND $ = 'incarcata'"},
    {"depusa", " AND $ IN ('depusa', 'validata', 'ok')"},
    {"eroare", " AND $ IN ('eroare', 'nok')"},
    {"de_transmis", " AND COALESCE(f.anulata, 0) = 0 AND ($ IS NULL OR $ NOT IN ('depusa', 'validata'))"},
};

constexpr std::string_view kStatusInProduction =
    "(CASE WHEN COALESCE(f.mod_test, 0) <> 0 THEN NULL ELSE f.status_depunere END)";
constexpr std::string_view kStatusInTest = "f.status_depunere";

bool company_in_test_mode(db::Connection& conn, std::int64_t firma_id) {
    auto stmt = conn.prepare("SELECT COALESCE(mod_test, 0) <> 0 FROM firme WHERE id = ?1");
    stmt.bind(1, firma_id);
    return stmt.step() && stmt.get_int64(0) != 0;
}

struct PageSql {
    std::string where;  // after "FROM facturi f ... WHERE f.firma_id = ?1"
    std::string_view order;
    std::optional<std::string> de_la, pana_la;

    // The first parameter index after the company (?1) and the filter values of `where`.
    int first_free() const { return 2 + (de_la ? 1 : 0) + (pana_la ? 1 : 0); }

    void bind_filters(db::Statement& stmt, std::int64_t firma_id) const {
        stmt.bind(1, firma_id);
        int next = 2;
        if (de_la) stmt.bind(next++, *de_la);
        if (pana_la) stmt.bind(next++, *pana_la);
    }
};

PageSql page_sql(const InvoiceListQuery& q, bool test_mode) {
    PageSql out;
    const std::string_view key = q.sort ? std::string_view(*q.sort) : "data_emitere";
    const std::string_view direction = q.direction ? std::string_view(*q.direction) : "desc";
    if (direction != "asc" && direction != "desc")
        throw AppError::custom(std::string(kInvoiceListBadDirection) + std::string(direction));
    out.order = invoice_list_order(key, direction);
    if (out.order.empty()) throw AppError::custom(std::string(kInvoiceListBadSort) + std::string(key));

    const std::string_view status = q.status ? std::string_view(*q.status) : "toate";
    const StatusFilter* filter = nullptr;
    for (const auto& f : kStatusFilters)
        if (f.value == status) filter = &f;
    if (filter == nullptr) throw AppError::custom(std::string(kInvoiceListBadStatus) + std::string(status));
    const std::string_view state = test_mode ? kStatusInTest : kStatusInProduction;
    for (const char c : filter->condition) {
        if (c == '$')
            out.where += state;
        else
            out.where += c;
    }

    // Dates are "YYYY-MM-DD" texts, so text order is date order; both ends are included.
    int next = 2;
    if (q.de_la && !q.de_la->empty()) {
        out.where += " AND f.data_emitere >= ?" + std::to_string(next++);
        out.de_la = q.de_la;
    }
    if (q.pana_la && !q.pana_la->empty()) {
        out.where += " AND f.data_emitere <= ?" + std::to_string(next++);
        out.pana_la = q.pana_la;
    }
    return out;
}

std::int64_t count_rows(db::Connection& conn, const std::string& sql, const PageSql& page, std::int64_t firma_id) {
    auto stmt = conn.prepare(sql);
    page.bind_filters(stmt, firma_id);
    return stmt.step() ? stmt.get_int64(0) : 0;
}

// The ids as a JSON array, for a statement that reads them with json_each.
std::string json_ids(const IdSet& found) {
    std::string out = "[";
    for (const std::int64_t id : found.ids()) {
        if (out.size() > 1) out += ',';
        out += std::to_string(id);
    }
    return out + "]";
}

// The runs of 64 ids the found ids fall in: about the table pages that reading them by their ids touches.
std::int64_t id_runs(const IdSet& found) {
    std::vector<std::int64_t> runs;
    runs.reserve(found.size());
    for (const std::int64_t id : found.ids()) runs.push_back(id >> 6);
    std::sort(runs.begin(), runs.end());
    return std::unique(runs.begin(), runs.end()) - runs.begin();
}

// Whether the clients a search found have at most `limit` invoices, counted from their index no further than that,
// so that a client with a long history stops the count early.
bool client_invoices_at_most(db::Connection& conn, const std::string& client_ids, std::int64_t limit) {
    auto stmt = conn.prepare(
        "SELECT COUNT(*) FROM (SELECT 1 FROM facturi WHERE partener_id IN (SELECT value FROM json_each(?1)) LIMIT ?2)");
    stmt.bind(1, client_ids);
    stmt.bind(2, limit + 1);
    return stmt.step() && stmt.get_int64(0) <= limit;
}

JsonText list_invoice_page(db::Connection& conn, db::PairsCache& order_cache, std::int64_t firma_id,
                           const InvoiceListQuery& q) {
    const auto [offset, limit] = page_window(q.offset, q.limit, kInvoiceListBadPage);
    const PageSql page = page_sql(q, company_in_test_mode(conn, firma_id));
    const TextSearch search(q.search);

    // The company's invoices as the triggers count them (026_numaratori.sql).
    auto all = conn.prepare("SELECT COALESCE(SUM(n), 0) FROM numaratori_facturi WHERE firma_id = ?1");
    all.bind(1, firma_id);
    const std::int64_t count_all = all.step() ? all.get_int64(0) : 0;
    std::int64_t count_matching = 0;
    std::vector<std::int64_t> ids;

    // The whole list in its own order, (id, client id): read once for the pages scrolled through and for the keys of
    // a search typed into it, instead of up to the page's place on every page and key; read again after any write.
    constexpr std::int64_t kNoClient = std::numeric_limits<std::int64_t>::min();
    const bool own_order = page.where.empty() && page.order == invoice_list_order("data_emitere", "desc");
    const auto company_order = [&]() -> const db::PairsCache::Rows& {
        return order_cache.get(conn, firma_id, [&](db::PairsCache::Rows& out) {
            auto stmt = conn.prepare("SELECT f.id, f.partener_id FROM facturi f WHERE f.firma_id = ?1 ORDER BY " +
                                     std::string(page.order));
            stmt.bind(1, firma_id);
            while (stmt.step()) out.emplace_back(stmt.get_int64(0), stmt.is_null(1) ? kNoClient : stmt.get_int64(1));
        });
    };

    if (search.empty() && own_order) {
        count_matching = count_all;
        const auto& rows = company_order();
        for (auto i = static_cast<std::size_t>(std::min<std::int64_t>(offset, std::ssize(rows)));
             i < rows.size() && ids.size() < static_cast<std::size_t>(limit); ++i)
            ids.push_back(rows[i].first);
    } else if (search.empty()) {
        count_matching =
            count_rows(conn, "SELECT COUNT(*) FROM facturi f WHERE f.firma_id = ?1" + page.where, page, firma_id);
        const int next = page.first_free();
        auto stmt = conn.prepare("SELECT f.id FROM facturi f WHERE f.firma_id = ?1" + page.where + " ORDER BY " +
                                 std::string(page.order) + " LIMIT ?" + std::to_string(next) + " OFFSET ?" +
                                 std::to_string(next + 1));
        page.bind_filters(stmt, firma_id);
        stmt.bind(next, limit);
        stmt.bind(next + 1, offset);
        while (stmt.step()) ids.push_back(stmt.get_int64(0));
    } else {
        // Found in the invoice's number (the series, the number, and both written together, bare, with a dash or
        // with a space) or in its client's name. The found numbers and clients are read first. Numbers that lie close
        // together and the invoices of a few clients are read by their ids and sorted by the engine; otherwise the list
        // is read once in its order, each row asked of the found ones in memory: counted, and those of the page kept.
        const IdSet numbers = search.found(conn, "cautare_facturi", {"numar"});
        const IdSet clients = search.found(conn, "cautare_parteneri", {"denumire"});
        const bool small = static_cast<std::int64_t>(numbers.size()) <= kInvoiceSearchSortedFound &&
                           id_runs(numbers) <= kInvoiceSearchSortedSpread &&
                           static_cast<std::int64_t>(clients.size()) <= kInvoiceSearchSortedByClient;
        const std::string client_ids = small ? json_ids(clients) : std::string();
        const bool sorted =
            small && (clients.size() == 0 || client_invoices_at_most(conn, client_ids, kInvoiceSearchSortedByClient));
        std::string sql = "SELECT f.id, f.partener_id FROM facturi f WHERE f.firma_id = ?1" + page.where;
        const int next = page.first_free();
        if (sorted) {
            // The company is asked of each found row, so that the engine reads the found rows by their ids instead
            // of the company's whole list.
            sql = "SELECT f.id, f.partener_id FROM facturi f WHERE +f.firma_id = ?1" + page.where + " AND (f.id IN " +
                  "(SELECT value FROM json_each(?" + std::to_string(next) +
                  ")) OR f.partener_id IN (SELECT value FROM json_each(?" + std::to_string(next + 1) + ")))";
        }
        const auto keep = [&](std::int64_t id) {
            if (count_matching >= offset && count_matching - offset < limit) ids.push_back(id);
            ++count_matching;
        };
        if (!sorted && own_order) {
            for (const auto& [id, client] : company_order())
                if (numbers.contains(id) || (client != kNoClient && clients.contains(client))) keep(id);
        } else {
            auto stmt = conn.prepare(sql + " ORDER BY " + std::string(page.order));
            page.bind_filters(stmt, firma_id);
            if (sorted) {
                stmt.bind(next, json_ids(numbers));
                stmt.bind(next + 1, client_ids);
            }
            while (stmt.step())
                if (sorted || found_by_number_or_client(stmt, numbers, clients)) keep(stmt.get_int64(0));
        }
    }

    return page_of_ids(conn, count_all, count_matching, ids, invoice_by_id_sql(),
                       [](const db::Statement& row) { return map_invoice_row_view(row); });
}

}  // namespace

JsonText list_invoices(AppState& state, std::int64_t firma_id, std::optional<InvoiceListQuery> query) {
    auto db = state.db->lock();
    if (query) return list_invoice_page(*db, *state.invoice_order, firma_id, *query);
    static const std::string sql =
        with_suffix(INVOICE_SELECT, "\nWHERE f.firma_id = ?1\nORDER BY f.data_emitere DESC, f.numar DESC");
    auto stmt = db->prepare(sql);
    stmt.bind(1, firma_id);
    return json_rows(stmt, map_invoice_row_view);
}

JsonText get_invoice(AppState& state, std::int64_t id) {
    // Room for an invoice with a few lines, so that the text is not moved while it grows.
    constexpr std::size_t kTypicalAnswerBytes = 2048;
    auto db = state.db->lock();
    JsonWriter w;
    w.reserve(kTypicalAnswerBytes);
    w.begin_object();
    // The record gives the keys and their order; each part is written from its statement's rows in place.
    InvoiceWithLines{}.fields([&](const char* key, const auto& member) {
        w.plain_key(key);
        if constexpr (std::is_same_v<std::decay_t<decltype(member)>, Invoice>) {
            auto stmt = db->prepare(invoice_by_id_sql());
            stmt.bind(1, id);
            if (!stmt.step()) invoice_not_found(id);
            write_value(w, map_invoice_row_view(stmt));
        } else {
            static_assert(std::is_same_v<std::decay_t<decltype(member)>, std::vector<InvoiceLine>>);
            auto stmt = db->prepare(invoice_lines_sql());
            stmt.bind(1, id);
            w.begin_array();
            while (stmt.step()) write_value(w, map_invoice_line_row_view(stmt));
            w.end_array();
        }
    });
    w.end_object();
    return JsonText{std::move(w).str()};
}

Invoice create_invoice(AppState& state, CreateInvoice data) {
    // Refused before the lock: a bad request costs no database work.
    check_series_length(data.seria);
    if (!data.partener_id) throw AppError::custom(std::string(kMissingClientMessage));
    check_no_negative_lines(data.linii);
    check_line_amounts(data.linii);
    check_document_number(data.numar);
    const auto lines = price_invoice_lines(data.linii);
    const auto totals = totals_of_lines(lines);
    check_total_amounts(totals.total_fara_tva, totals.total_tva, totals.total);

    auto db = state.db->lock();
    // Numbering, the counter and the lines are one unit: either the whole invoice lands or nothing does,
    // and no other command can take the same number in between (the lock is held throughout). Another
    // process that wrote after the number was read makes the whole unit run again.
    const std::int64_t new_id = db::with_transaction(*db, [&] {
        const std::int64_t numar = next_invoice_number(*db, data.firma_id, data.seria, data.numar);
        // A series whose highest number or counter is already the last one gives it again.
        check_document_number(numar);
        auto insert = db->prepare(kInsertInvoice);
        insert.bind_all(data.firma_id, data.partener_id, data.seria, numar, data.data_emitere, data.data_scadenta,
                        data.moneda.value_or("RON"), data.mod_plata.value_or("transfer"), data.observatii,
                        totals.total_fara_tva, totals.total_tva, totals.total);
        insert.execute();
        const std::int64_t id = db->last_insert_rowid();
        db->prepare("UPDATE serii_facturi SET numar_curent = ?1 WHERE firma_id = ?2 AND serie = ?3")
            .bind_all(numar, data.firma_id, data.seria)
            .execute();
        for (const auto& line : lines) insert_invoice_line(*db, id, line);
        return id;
    });
    return get_invoice_by_id(*db, new_id);
}

Invoice update_invoice(AppState& state, std::int64_t id, UpdateInvoice data) {
    if (data.seria) check_series_length(*data.seria);
    if (data.linii) {
        check_no_negative_lines(*data.linii);
        check_line_amounts(*data.linii);
    }
    if (data.numar) check_document_number(*data.numar);

    auto db = state.db->lock();
    const Invoice cur = get_invoice_by_id(*db, id);
    // An invoice stored without its customer (an import, an older version) can be saved again once one is chosen.
    if (cur.stornata != 0) throw AppError::custom(std::string(kReversedInvoiceEditMessage));
    if (!data.partener_id && !cur.partener_id) throw AppError::custom(std::string(kMissingClientMessage));
    // A receipt stored before this rule in another currency leaves the invoice editable while its currency stays.
    if (data.moneda && *data.moneda != cur.moneda) {
        if (const auto other = receipt_paying_in_other_currency(*db, cur, *data.moneda))
            throw AppError::custom(invoice_currency_change_message(*data.moneda, other->label, other->moneda));
    }

    std::optional<std::vector<InvoiceLine>> lines;
    InvoiceTotals totals{cur.total_fara_tva, cur.total_tva, cur.total};
    if (data.linii) {
        lines = price_invoice_lines(*data.linii);
        totals = totals_of_lines(*lines);
        check_total_amounts(totals.total_fara_tva, totals.total_tva, totals.total);
    }
    // A key not given (absent or null) keeps the stored value.
    auto given_or = [](const auto& given, const auto& stored) {
        using T = std::decay_t<decltype(stored)>;
        return given ? T(*given) : stored;
    };

    db::with_transaction(*db, [&] {
        auto stmt = db->prepare(
            "UPDATE facturi SET partener_id = ?1, seria = ?2, numar = ?3, data_emitere = ?4, data_scadenta = ?5,\n"
            "moneda = ?6, mod_plata = ?7, observatii = ?8, total_fara_tva = ?9, total_tva = ?10, total = ?11\n"
            "WHERE id = ?12");
        stmt.bind_all(given_or(data.partener_id, cur.partener_id), given_or(data.seria, cur.seria),
                      given_or(data.numar, cur.numar), given_or(data.data_emitere, cur.data_emitere),
                      given_or(data.data_scadenta, cur.data_scadenta), given_or(data.moneda, cur.moneda),
                      given_or(data.mod_plata, cur.mod_plata), given_or(data.observatii, cur.observatii),
                      totals.total_fara_tva, totals.total_tva, totals.total, id);
        stmt.execute();
        if (lines) {
            db->prepare(kDeleteInvoiceLinesSql).bind(1, id).execute();
            for (const auto& line : *lines) insert_invoice_line(*db, id, line);
        }
    });
    return get_invoice_by_id(*db, id);
}

void delete_invoice(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    // One unit: a refused deletion (a proforma or storno invoice still names the row) leaves the
    // allocations, the receipts' links and the lines exactly as they were.
    db::with_transaction(*db, [&] {
        db->prepare(kDeleteInvoiceAllocationsSql).bind(1, id).execute();
        db->prepare(kUnlinkInvoiceReceiptsSql).bind(1, id).execute();
        db->prepare(kDeleteInvoiceLinesSql).bind(1, id).execute();
        db->prepare("DELETE FROM facturi WHERE id = ?1").bind(1, id).execute();
    });
}

void anulare_factura(AppState& state, std::int64_t id, std::string motiv) {
    auto db = state.db->lock();
    db->prepare("UPDATE facturi SET anulata = 1, motiv_anulare = ?1, data_anulare = datetime('now') WHERE id = ?2")
        .bind_all(motiv, id)
        .execute();
}

Invoice stornare_factura(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    const Invoice r = get_invoice_by_id(*db, id);
    if (r.storno_ref_id) throw AppError::custom(std::string(kReversalOfReversalMessage));
    if (r.stornata != 0) throw AppError::custom(std::string(kAlreadyReversedMessage));
    const auto lines = get_invoice_lines(*db, id);

    const std::int64_t new_id = db::with_transaction(*db, [&] {
        // A storno takes the next free number of the series text and leaves the series counter alone.
        auto number = db->prepare(kNextStornoNumberSql);
        number.bind_all(r.firma_id, r.seria);
        const std::int64_t numar = db::query_row(number, [](const db::Statement& row) { return row.get_int64(0); });
        check_document_number(numar);

        const std::string today = today_local_date();
        const std::string notes =
            "Storno factura " + r.seria + "-" + std::to_string(r.numar) + " din " + r.data_emitere;
        auto insert = db->prepare(
            "INSERT INTO facturi (firma_id, partener_id, seria, numar, data_emitere, data_scadenta, moneda,\n"
            "mod_plata, observatii, total_fara_tva, total_tva, total, storno_ref_id)\n"
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        insert.bind_all(r.firma_id, r.partener_id, r.seria, numar, today, today, r.moneda, r.mod_plata, notes,
                        negated(r.total_fara_tva), negated(r.total_tva), negated(r.total), r.id);
        insert.execute();
        const std::int64_t storno_id = db->last_insert_rowid();

        db->prepare("UPDATE facturi SET stornata = 1 WHERE id = ?1").bind(1, r.id).execute();

        for (const auto& l : lines) {
            InvoiceLine s = l;
            s.cantitate = negated(l.cantitate);
            s.valoare_linie = round_money(l.pret_unitar * s.cantitate);
            s.valoare_tva = storno_line_vat(s.valoare_linie, s.cota_tva);
            insert_invoice_line(*db, storno_id, s);
        }
        return storno_id;
    });
    return get_invoice_by_id(*db, new_id);
}

// import_xml and import_csv live in import_commands.cpp.

}  // namespace quorvane
