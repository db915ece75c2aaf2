// The stored messages as the received, submitted and errors screens list them: the whole list, one page of it, and
// the messages of one upload.
#include <algorithm>
#include <cctype>

#include "commands/anaf_commands.hpp"
#include "commands/anaf_store.hpp"
#include "commands/list_page.hpp"

namespace quorvane {

using anaf_store::kMessageOrder;
using anaf_store::kMessageSelect;
using anaf_store::kMessageSelectWhole;
using anaf_store::kWhereCompanyMode;
using anaf_store::kWhereUpload;
using anaf_store::map_anaf_message_row;
using anaf_store::query_anaf_messages;
using anaf_store::query_company_test_mode;
using anaf_store::store_summary;

namespace {

// Messages whose file is stored but whose parties and value were never read from it get them now.
void complete_summaries(db::Connection& conn, std::int64_t firma_id, int mode) {
    std::vector<std::pair<std::int64_t, std::string>> pending;
    {
        auto stmt = conn.prepare(
            "SELECT id, xml_path FROM facturi_anaf WHERE firma_id = ?1 AND mod_test = ?2 AND xml_path IS NOT NULL "
            "AND xml_path != '' AND (emitent IS NULL OR beneficiar IS NULL OR valoare IS NULL)");
        stmt.bind_all(firma_id, mode);
        try {
            while (stmt.step()) {
                if (sqlite3_column_type(stmt.handle(), 0) != SQLITE_INTEGER ||
                    sqlite3_column_type(stmt.handle(), 1) != SQLITE_TEXT)
                    continue;
                pending.emplace_back(stmt.get_int64(0), stmt.get_text(1));
            }
        } catch (const AppError&) {
            // The rows read so far are still completed.
        }
    }
    for (const auto& [id, path] : pending) {
        try {
            store_summary(conn, id, parse_ubl_parties(path), true);
        } catch (const AppError&) {
            // An unreadable file or a failed update leaves this row for the next call.
        }
    }
}

// "YYYY-MM-DD" from the beginning of a stored date text (ISO, day-month-year with "." or "/", or eight digits),
// or empty: the date the submitted screen filters on.
std::string date_of(std::optional<std::string_view> stored) {
    std::string_view t = stored.value_or("");
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    auto digits = [&](std::size_t from, std::size_t n) {
        if (t.size() < from + n) return false;
        for (std::size_t i = from; i < from + n; ++i)
            if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
        return true;
    };
    auto sep = [&](std::size_t at, std::string_view any) {
        return t.size() > at && any.find(t[at]) != std::string_view::npos;
    };
    if (digits(0, 4) && sep(4, "-") && digits(5, 2) && sep(7, "-") && digits(8, 2)) return std::string(t.substr(0, 10));
    if (digits(0, 2) && sep(2, "./") && digits(3, 2) && sep(5, "./") && digits(6, 4))
        return std::string(t.substr(6, 4)) + "-" + std::string(t.substr(3, 2)) + "-" + std::string(t.substr(0, 2));
    if (digits(0, 8))
        return std::string(t.substr(0, 4)) + "-" + std::string(t.substr(4, 2)) + "-" + std::string(t.substr(6, 2));
    return {};
}

// The page's invoices: for each upload index on it, the company's invoice that carries it; of two with one index,
// the oldest (the later in the invoice list) names it.
void write_page_invoices(JsonWriter& w, db::Connection& conn, std::int64_t firma_id, std::vector<std::string> indexes) {
    w.plain_key("facturi").begin_object();
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    for (const auto& index : indexes) {
        auto stmt = conn.prepare(
            "SELECT id, seria, numar FROM facturi WHERE index_incarcare = ?1 AND +firma_id = ?2 "
            "ORDER BY data_emitere ASC, numar ASC LIMIT 1");
        stmt.bind_all(index, firma_id);
        if (!stmt.step()) continue;
        w.key(index).begin_object();
        w.plain_key("id").value(stmt.get_int64(0));
        w.plain_key("seria").value(stmt.get_opt_text_view(1).value_or(""));
        w.plain_key("numar").value(stmt.get_int64(2));
        w.end_object();
    }
    w.end_object();
}

// A page that filters on no date needs nothing read from the message texts: its rows are read from the index in the
// list's order (the unresolved first, when asked, as two runs of it), and its counts are those the triggers keep
// (026_numaratori.sql), so the company's years of messages are neither read nor counted on each call.
JsonText indexed_messages_page(db::Connection& conn, std::int64_t firma_id, int mode, const MessageListQuery& q) {
    const PageWindow window = page_window(q.offset, q.limit);
    const bool undownloaded_only = q.nedescarcate.value_or(false);
    const bool split = q.nerezolvate_intai.value_or(false);
    const std::string kind = q.tip ? " AND tip = ?3" : "";
    std::int64_t all = 0, none = 0, with_pdf = 0, first_run = 0;
    {
        auto stmt = conn.prepare(
            "SELECT rezolvata, cu_xml, cu_pdf, n FROM numaratori_mesaje WHERE firma_id = ?1 AND mod_test = ?2" + kind);
        stmt.bind_all(firma_id, mode);
        if (q.tip) stmt.bind(3, *q.tip);
        while (stmt.step()) {
            const std::int64_t n = stmt.get_int64(3);
            const bool pdf = stmt.get_int64(2) != 0, no_files = !pdf && stmt.get_int64(1) == 0;
            all += n;
            none += no_files ? n : 0;
            with_pdf += pdf ? n : 0;
            if (stmt.get_int64(0) != 1 && (!undownloaded_only || no_files)) first_run += n;
        }
    }
    const std::int64_t matching = undownloaded_only ? none : all;
    if (!split) first_run = matching;

    JsonWriter w;
    w.begin_object();
    w.plain_key("rows");
    w.begin_array();
    std::vector<std::string> indexes;
    const std::string files =
        undownloaded_only ? " AND COALESCE(pdf_path, '') = '' AND COALESCE(xml_path, '') = ''" : "";
    std::int64_t offset = window.offset, left = window.limit;
    for (const int run : {0, 1}) {
        if (run == 1 && !split) break;
        const std::int64_t in_run = run == 0 ? first_run : matching - first_run;
        if (offset >= in_run) {
            offset -= in_run;
            continue;
        }
        const std::string resolved = !split ? "" : run == 0 ? " AND rezolvata != 1" : " AND rezolvata = 1";
        auto stmt = conn.prepare(std::string(kMessageSelect) + std::string(kWhereCompanyMode) + kind + files +
                                 resolved + std::string(kMessageOrder) + " LIMIT ?4 OFFSET ?5");
        stmt.bind_all(firma_id, mode);
        if (q.tip)
            stmt.bind(3, *q.tip);
        else
            stmt.bind_null(3);
        stmt.bind(4, left);
        stmt.bind(5, offset);
        while (stmt.step()) {
            const AnafMessage m = map_anaf_message_row(stmt);
            if (m.id_solicitare && !m.id_solicitare->empty()) indexes.push_back(*m.id_solicitare);
            write_value(w, m);
            --left;
        }
        offset = 0;
        if (left <= 0) break;
    }
    w.end_array();
    w.plain_key("count_all").value(all);
    w.plain_key("count_matching").value(matching);
    w.plain_key("count_nedescarcate").value(none);
    w.plain_key("count_cu_pdf").value(with_pdf);
    write_page_invoices(w, conn, firma_id, std::move(indexes));
    w.end_object();
    return JsonText{std::move(w).str()};
}

// One page of the stored messages of one kind. The whole list's statement is read (twice when the unresolved
// come first), so a page never orders messages otherwise than the whole list does.
JsonText saved_messages_page(db::Connection& conn, std::int64_t firma_id, int mode, const MessageListQuery& q) {
    const PageWindow window = page_window(q.offset, q.limit);
    const std::string de_la = q.de_la.value_or(""), pana_la = q.pana_la.value_or("");
    const bool undownloaded_only = q.nedescarcate.value_or(false);
    std::int64_t undownloaded = 0, with_pdf = 0;
    auto has = [](const db::Statement& row, int col) { return !row.get_opt_text_view(col).value_or("").empty(); };
    auto in_kind = [&](const db::Statement& row) { return !q.tip || row.get_text_view(2) == *q.tip; };
    auto in_dates = [&](const db::Statement& row) {
        if (de_la.empty() && pana_la.empty()) return true;
        std::string date = date_of(row.get_opt_text_view(9));
        if (date.empty()) date = date_of(row.get_opt_text_view(17));
        return !date.empty() && (de_la.empty() || date >= de_la) && (pana_la.empty() || date <= pana_la);
    };
    std::vector<std::string> indexes;
    PageWriter page(window);
    const std::string sql =
        q.id ? std::string(kMessageSelectWhole) + std::string(kWhereCompanyMode) + " AND id = ?3" +
                   std::string(kMessageOrder)
             : std::string(kMessageSelect) + std::string(kWhereCompanyMode) + std::string(kMessageOrder);
    const bool split = q.nerezolvate_intai.value_or(false);
    for (const int pass : {0, 1}) {
        if (pass == 1 && !split) break;
        auto stmt = conn.prepare(sql);
        stmt.bind_all(firma_id, mode);
        if (q.id) stmt.bind(3, *q.id);
        page.scan(
            stmt,
            [&](const db::Statement& row) {
                return in_kind(row) && (!split || (row.get_int32(19) == 1) == (pass == 1));
            },
            [&](const db::Statement& row) {
                if (!in_dates(row)) return false;
                const bool pdf = has(row, 13), none = !pdf && !has(row, 14);
                undownloaded += none ? 1 : 0;
                with_pdf += pdf ? 1 : 0;
                return !undownloaded_only || none;
            },
            [&](JsonWriter& w, const db::Statement& row) {
                const AnafMessage m = map_anaf_message_row(row);
                if (m.id_solicitare && !m.id_solicitare->empty()) indexes.push_back(*m.id_solicitare);
                write_value(w, m);
            });
    }
    return page.finish([&](JsonWriter& w) {
        w.plain_key("count_nedescarcate").value(undownloaded);
        w.plain_key("count_cu_pdf").value(with_pdf);
        write_page_invoices(w, conn, firma_id, std::move(indexes));
    });
}

}  // namespace

std::vector<AnafMessage> get_saved_messages(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    complete_summaries(*db, firma_id, mode);
    return query_anaf_messages(*db, kWhereCompanyMode, firma_id, mode);
}

JsonText saved_messages_command(AppState& state, std::int64_t firma_id, std::optional<MessageListQuery> query) {
    if (!query) return JsonText{to_json(get_saved_messages(state, firma_id))};
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    complete_summaries(*db, firma_id, mode);
    if (!query->id && query->de_la.value_or("").empty() && query->pana_la.value_or("").empty())
        return indexed_messages_page(*db, firma_id, mode, *query);
    return saved_messages_page(*db, firma_id, mode, *query);
}

std::vector<AnafMessage> get_invoice_messages(AppState& state, std::string index_incarcare, std::int64_t firma_id) {
    auto db = state.db->lock();
    const int mode = query_company_test_mode(*db, firma_id) ? 1 : 0;
    return query_anaf_messages(*db, kWhereUpload, firma_id, mode, index_incarcare);
}

}  // namespace quorvane
