#include "commands/list_page.hpp"

namespace quorvane {

namespace {

// The letters the stored texts fold, in UTF-8, each with its plain letter (as in 023_cautare.sql).
struct Fold {
    std::string_view from;
    char to;
};
constexpr Fold kFolds[] = {
    {"ă", 'a'}, {"â", 'a'}, {"î", 'i'}, {"ș", 's'}, {"ş", 's'}, {"ț", 't'}, {"ţ", 't'},
    {"Ă", 'a'}, {"Â", 'a'}, {"Î", 'i'}, {"Ș", 's'}, {"Ş", 's'}, {"Ț", 't'}, {"Ţ", 't'},
};

// The trigram index answers from the third character on (characters, not bytes).
constexpr std::size_t kIndexedChars = 3;

std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

std::string fold_for_search(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        bool folded = false;
        for (const auto& f : kFolds) {
            if (text.substr(i, f.from.size()) == f.from) {
                out += f.to;
                i += f.from.size();
                folded = true;
                break;
            }
        }
        if (folded) continue;
        const char c = text[i++];
        out += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

TextSearch::TextSearch(const OptText& typed) : folded_(fold_for_search(typed.value_or(""))) {
    indexed_ = characters(folded_) >= kIndexedChars;
    if (!indexed_) {
        value_ = folded_;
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
        sql += "instr(" + std::string(c) + ", " + p + ") > 0";
        sep = " OR ";
    }
    return sql;
}

}  // namespace quorvane
