#pragma once

// One writer for every result: records field by field in their own order, lists, optionals, and the
// scalar results (null, boolean, text).

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/json_text.hpp"
#include "models/result_records.hpp"

namespace quorvane {

struct Null {};

// A result already written as JSON: a long list whose rows went straight from the statement into the
// writer. The dispatcher hands the text on as it is.
struct JsonText {
    std::string json;
};

template <class T>
concept ResultRecord = requires(const T& r) {
    r.fields([](const char*, const auto&) {});
};

template <class T>
void write_value(JsonWriter& w, const T& v) {
    if constexpr (std::is_same_v<T, Null>) {
        w.null();
    } else if constexpr (std::is_same_v<T, JsonText>) {
        w.raw(v.json);
    } else if constexpr (std::is_same_v<T, bool>) {
        w.value(v);
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::int32_t> ||
                         std::is_same_v<T, double> || std::is_same_v<T, std::string> ||
                         std::is_same_v<T, std::string_view>) {
        w.value(v);
    } else if constexpr (requires {
                             v.has_value();
                             *v;
                         }) {
        if (v)
            write_value(w, *v);
        else
            w.null();
    } else if constexpr (requires {
                             v.begin();
                             v.end();
                         }) {
        w.begin_array();
        for (const auto& element : v) write_value(w, element);
        w.end_array();
    } else {
        static_assert(ResultRecord<T>, "no JSON form for this result");
        w.begin_object();
        v.fields([&](const char* key, const auto& member) {
            w.plain_key(key);
            write_value(w, member);
        });
        w.end_object();
    }
}

template <class T>
std::string to_json(const T& v) {
    JsonWriter w;
    write_value(w, v);
    return std::move(w).str();
}

inline std::string to_json(JsonText&& v) { return std::move(v.json); }

// Writes every row of a stepped statement, mapped by `map`, as one JSON array, without keeping the rows.
template <class Statement, class Map>
JsonText json_rows(Statement& stmt, Map&& map) {
    JsonWriter w;
    w.begin_array();
    std::size_t row_bytes = 0;
    while (stmt.step()) {
        // A long list grows its text fourfold instead of twofold: each move copies the text into memory
        // touched for the first time, which costs more than the copy. Room reserved but not yet written is
        // only address space, so the answer's memory stays the text it holds.
        if (w.capacity() - w.size() < 2 * row_bytes) w.reserve(4 * w.capacity());
        const std::size_t before = w.size();
        write_value(w, map(stmt));
        row_bytes = std::max(row_bytes, w.size() - before);
    }
    w.end_array();
    return JsonText{std::move(w).str()};
}

}  // namespace quorvane
