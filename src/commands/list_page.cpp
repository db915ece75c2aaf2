#include "commands/list_page.hpp"

#include <algorithm>

#include "db/search_function.hpp"

namespace quorvane {

namespace {

// The letters the stored texts fold, in UTF-8, each with its plain letter (as in 023_cautare.sql and
// 024_cautare_descompusa.sql).
struct Fold {
    std::string_view from;
    char to;
};
constexpr Fold kFolds[] = {
    {"ă", 'a'}, {"â", 'a'}, {"î", 'i'}, {"ș", 's'}, {"ş", 's'}, {"ț", 't'}, {"ţ", 't'},
    {"Ă", 'a'}, {"Â", 'a'}, {"Î", 'i'}, {"Ș", 's'}, {"Ş", 's'}, {"Ț", 't'}, {"Ţ", 't'},
};

// The combining marks a decomposed Latin letter brings ("S" + U+0326 for "Ș"), dropped so that the letter reads as
// its composed form does (024_cautare_descompusa.sql drops the same).
bool dropped_mark(char32_t cp) { return (cp >= 0x300 && cp <= 0x30C) || cp == 0x323 || (cp >= 0x326 && cp <= 0x328); }

// The trigram index answers from the third character on (characters, not bytes).
constexpr std::size_t kIndexedChars = 3;

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string fold_for_search(std::string_view typed) {
    // NULs go first, as the triggers drop them before anything else.
    std::string kept;
    kept.reserve(typed.size());
    for (const char c : typed)
        if (c != '\0') kept += c;
    const std::string_view s = kept;
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        bool folded = false;
        for (const auto& f : kFolds) {
            if (s.substr(i, f.from.size()) == f.from) {
                out += f.to;
                i += f.from.size();
                folded = true;
                break;
            }
        }
        if (folded) continue;
        if (static_cast<unsigned char>(s[i]) >= 0x80) {
            const text::Decoded d = text::decode_at(s, i);
            if (d.valid && dropped_mark(d.cp)) {
                i += d.len;
                continue;
            }
        }
        const char c = s[i++];
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

TextSearch::TextSearch(const OptText& typed) {
    // The index's query language reads a NUL as the end of the text, which it then finds unterminated.
    if (typed && typed->find('\0') != std::string::npos) throw AppError::custom(std::string(kSearchHoldsNul));
    folded_ = fold_for_search(typed.value_or(""));
    indexed_ = characters(folded_) >= kIndexedChars;
    if (!indexed_) {
        // The stored copies keep every letter beyond A-Z in its case, which the index folds on both sides; one
        // or two such letters are compared in the same case here.
        cased_ =
            std::any_of(folded_.begin(), folded_.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
        value_ = cased_ ? text::to_lower(folded_) : folded_;
        return;
    }
    // One phrase of the index's query language: quoted, its own quotes doubled, so any text is taken literally.
    value_ = "\"";
    for (const char c : folded_) {
        value_ += c;
        if (c == '"') value_ += '"';
    }
    value_ += '"';
}

std::string TextSearch::ids(std::string_view table, std::initializer_list<std::string_view> columns, int param) const {
    const std::string p = "?" + std::to_string(param);
    const std::string t(table);
    std::string sql;
    const char* sep = "";
    if (indexed_) {
        sql = "SELECT rowid FROM " + t + " WHERE " + t + " MATCH '{";
        for (const auto c : columns) {
            sql += sep;
            sql += c;
            sep = " ";
        }
        return sql + "} : ' || " + p;
    }
    // The index's own table of folded texts, read row by row: far fewer bytes than the documents.
    sql = "SELECT id FROM " + t + "_text WHERE ";
    for (const auto c : columns) {
        sql += sep;
        if (cased_)
            sql += "instr(" + std::string(db::kSearchLowerFunction) + "(" + std::string(c) + "), " + p + ") > 0";
        else
            sql += "instr(" + std::string(c) + ", " + p + ") > 0";
        sep = " OR ";
    }
    return sql;
}

IdSet::IdSet(std::vector<std::int64_t> ids) : ids_(std::move(ids)) {
    // Up to 16 million bits (2 MB) the ids are looked up by their bit; rowids past that, or negative, by search.
    constexpr std::int64_t kBitLimit = std::int64_t{1} << 24;
    const auto [lo, hi] = std::minmax_element(ids_.begin(), ids_.end());
    bitmap_ = lo == ids_.end() || (*lo >= 0 && *hi < kBitLimit);
    if (bitmap_) {
        bits_.assign(ids_.empty() ? 0 : static_cast<std::size_t>(*hi) + 1, false);
        for (const std::int64_t id : ids_) bits_[static_cast<std::size_t>(id)] = true;
    } else {
        std::sort(ids_.begin(), ids_.end());
    }
}

IdSet TextSearch::found(db::Connection& conn, std::string_view table,
                        std::initializer_list<std::string_view> columns) const {
    auto stmt = conn.prepare(ids(table, columns, 1));
    stmt.bind(1, value_);
    std::vector<std::int64_t> out;
    while (stmt.step()) out.push_back(stmt.get_int64(0));
    return IdSet(std::move(out));
}

}  // namespace quorvane
