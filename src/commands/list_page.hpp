#pragma once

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

// A list's search: found in any of a row's texts, each in lower case over the whole of Unicode (as the
// screens compare), so "Ș" finds "ș".
class ListSearch {
public:
    explicit ListSearch(const OptText& search) : needle_(text::to_lower(search.value_or(""))) {}
    bool empty() const { return needle_.empty(); }
    bool in(std::string_view text) const { return text::to_lower(text).find(needle_) != std::string::npos; }
    bool in_opt(std::optional<std::string_view> text) const { return text && in(*text); }

private:
    std::string needle_;
};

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

    // Closes the rows and writes the counts; `more` may add keys of its own after them.
    template <class More>
    JsonText finish(More&& more) {
        w_.end_array();
        w_.plain_key("count_all").value(all_);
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
};

}  // namespace quorvane
