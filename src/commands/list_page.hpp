#pragma once

#include <algorithm>
#include <vector>

#include "commands/common.hpp"
#include "services/text/unicode_text.hpp"

namespace quorvane {

// One page of a list that grows with the years: the screens ask for the rows they show, and the counts they
// print, instead of the whole list.

inline constexpr std::int64_t kDefaultPageRows = 100;
inline constexpr std::int64_t kMaxPageRows = 1000;
inline constexpr std::string_view kListBadPage = "List page: offset must be 0 or more, limit 1 to 1000";

struct PageWindow {
    std::int64_t offset = 0;
    std::int64_t limit = kDefaultPageRows;
    bool holds(std::int64_t index) const { return index >= offset && index - offset < limit; }
};

inline PageWindow page_window(const OptInt& offset, const OptInt& limit, std::string_view refusal = kListBadPage) {
    PageWindow out{offset.value_or(0), limit.value_or(kDefaultPageRows)};
    if (out.offset < 0 || out.limit < 1 || out.limit > kMaxPageRows) throw AppError::custom(std::string(refusal));
    return out;
}

// Ids found by a search, asked of every row of a list: one bit per id up to the largest found where that is small,
// else a sorted list.
class IdSet {
public:
    explicit IdSet(std::vector<std::int64_t> ids);
    bool contains(std::int64_t id) const {
        if (bitmap_) return id >= 0 && static_cast<std::uint64_t>(id) < bits_.size() && bits_[id];
        return std::binary_search(ids_.begin(), ids_.end(), id);
    }
    std::size_t size() const { return ids_.size(); }
    const std::vector<std::int64_t>& ids() const { return ids_; }

private:
    std::vector<std::int64_t> ids_;
    std::vector<bool> bits_;
    bool bitmap_ = false;
};

// The typed text as the stored search texts hold theirs (the tables of 023_cautare.sql, the triggers of
// 024_cautare_descompusa.sql): NULs dropped, the Romanian letters ă â î ș ş ț ţ and their capitals become a, i, s, t,
// the combining marks of decomposed letters are dropped, then A-Z lower case, byte for byte as the triggers'
// replace() and lower() do it, so that "stefan", "Ștefan", "ȘTEFAN" and "S" + U+0326 "tefan" all look for "stefan".
std::string fold_for_search(std::string_view text);

inline constexpr std::string_view kSearchHoldsNul = "Textul căutat conține un caracter nepermis (NUL).";

// A list's search in SQL: the rows of a search index (rowid = the listed row's id) whose columns contain the
// typed text. Three letters or more are looked up in the trigram index; one or two letters, which no trigram
// can answer, are looked for in each folded text of the index's table (`<index>_text`).
class TextSearch {
public:
    // Refuses a text holding a NUL (kSearchHoldsNul).
    explicit TextSearch(const OptText& typed);
    bool empty() const { return folded_.empty(); }
    // Whether the trigram index answers it (three characters or more).
    bool indexed() const { return indexed_; }
    // "SELECT rowid FROM <table> WHERE ...", reading what it looks for from parameter ?<param>.
    std::string ids(std::string_view table, std::initializer_list<std::string_view> columns, int param) const;
    // What to bind to that parameter.
    const std::string& value() const { return value_; }
    // The ids `ids` selects, read once, for a list that then reads its rows in order and keeps those found.
    IdSet found(db::Connection& conn, std::string_view table, std::initializer_list<std::string_view> columns) const;

private:
    std::string folded_;
    bool indexed_ = false;
    // A short search holding letters beyond A-Z, compared with the stored texts lower-cased.
    bool cased_ = false;
    std::string value_;
};

// Writes {"rows", "count_all", "count_matching"} for a page whose counts were read apart from its rows; `rows`
// writes the page's rows into the open array.
template <class Rows>
JsonText counted_page(std::int64_t count_all, std::int64_t count_matching, Rows&& rows) {
    JsonWriter w;
    w.begin_object();
    w.plain_key("rows");
    w.begin_array();
    rows(w);
    w.end_array();
    w.plain_key("count_all").value(count_all);
    w.plain_key("count_matching").value(count_matching);
    w.end_object();
    return JsonText{std::move(w).str()};
}

// Whether a row read as (id, customer id) is one a search found: by its number or by its customer.
inline bool found_by_number_or_client(const db::Statement& row, const IdSet& numbers, const IdSet& clients) {
    return numbers.contains(row.get_int64(0)) || (!row.is_null(1) && clients.contains(row.get_int64(1)));
}

// A counted page whose rows are read whole one by one in the order of `ids`: `by_id` reads one row by its id from ?1,
// `map` turns it into the record written.
template <class Map>
JsonText page_of_ids(db::Connection& conn, std::int64_t count_all, std::int64_t count_matching,
                     const std::vector<std::int64_t>& ids, const std::string& by_id, Map&& map) {
    return counted_page(count_all, count_matching, [&](JsonWriter& w) {
        for (const std::int64_t id : ids) {
            auto row = conn.prepare(by_id);
            row.bind(1, id);
            if (row.step()) write_value(w, map(row));
        }
    });
}

// Reads a list in its own order (the statement of the whole list, so a page never orders rows otherwise) and
// writes the rows of the window among those `keep` lets through, counting all rows and the kept ones.
class PageWriter {
public:
    explicit PageWriter(PageWindow window) : window_(window) {
        w_.begin_object();
        w_.plain_key("rows");
        w_.begin_array();
    }

    // `scope` tells the rows that belong to the list at all (count_all), `keep` those the filters let through.
    template <class Scope, class Keep, class Write>
    void scan(db::Statement& stmt, Scope&& scope, Keep&& keep, Write&& write) {
        while (stmt.step()) {
            if (!scope(stmt)) continue;
            ++all_;
            if (!keep(stmt)) continue;
            if (window_.holds(matching_)) write(w_, stmt);
            ++matching_;
        }
    }
    template <class Keep, class Write>
    void scan(db::Statement& stmt, Keep&& keep, Write&& write) {
        scan(
            stmt, [](const db::Statement&) { return true; }, keep, write);
    }

    std::int64_t matching() const { return matching_; }
    // For a statement that reads only the rows a search found: the list's own count, read apart.
    void set_count_all(std::int64_t all) { all_override_ = all; }

    // Closes the rows and writes the counts; `more` may add keys of its own after them.
    template <class More>
    JsonText finish(More&& more) {
        w_.end_array();
        w_.plain_key("count_all").value(all_override_.value_or(all_));
        w_.plain_key("count_matching").value(matching_);
        more(w_);
        w_.end_object();
        return JsonText{std::move(w_).str()};
    }
    JsonText finish() {
        return finish([](JsonWriter&) {});
    }

private:
    PageWindow window_;
    JsonWriter w_;
    std::int64_t all_ = 0;
    std::int64_t matching_ = 0;
    std::optional<std::int64_t> all_override_;
};

// One page of a company's list whose filters and search are all answered in SQL. `select` reads the list's
// columns from `table` (unaliased); `where` follows "WHERE firma_id = ?1" with the filters and search, which
// `bind` binds from ?2 up to ?<next_param - 1>; `order` is the whole list's order with a last key that tells every
// row apart, so that pages never overlap. Writes {"rows", "count_all", "count_matching"}.
template <class Bind, class Write>
JsonText sql_page(db::Connection& conn, std::string_view table, std::string_view select, std::int64_t firma_id,
                  const std::string& where, int next_param, std::string_view order, PageWindow window, Bind&& bind,
                  Write&& write) {
    const std::string from = std::string(table) + " WHERE firma_id = ?1";
    auto all = conn.prepare("SELECT COUNT(*) FROM " + from);
    all.bind(1, firma_id);
    const std::int64_t count_all = all.step() ? all.get_int64(0) : 0;
    std::int64_t count_matching = count_all;
    if (!where.empty()) {
        auto matching = conn.prepare("SELECT COUNT(*) FROM " + from + where);
        matching.bind(1, firma_id);
        bind(matching);
        count_matching = matching.step() ? matching.get_int64(0) : 0;
    }
    auto rows = conn.prepare(std::string(select) + " WHERE firma_id = ?1" + where + " ORDER BY " + std::string(order) +
                             " LIMIT ?" + std::to_string(next_param) + " OFFSET ?" + std::to_string(next_param + 1));
    rows.bind(1, firma_id);
    bind(rows);
    rows.bind(next_param, window.limit);
    rows.bind(next_param + 1, window.offset);
    return counted_page(count_all, count_matching, [&](JsonWriter& w) {
        while (rows.step()) write(w, rows);
    });
}

}  // namespace quorvane
