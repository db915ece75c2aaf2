#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// Appends a double the way every answer writes numbers: the shortest text that reads back to the same
// value, always with a fraction or an exponent (21.0, 1e+16, 1.5e-7); NaN and infinities become null.
void append_json_double(std::string& out, double value);
std::string json_double(double value);

// Appends a JSON string literal, escaping only what JSON requires; UTF-8 passes through unchanged.
void append_json_string(std::string& out, std::string_view text);
std::string json_string(std::string_view text);

// The quoted form used in argument-error texts and debug reports: backslash escapes for quote and
// backslash, \t \r \n \0, and \u{..} for other non-printable characters and combining marks.
std::string debug_quote(std::string_view text);

// Deepest nesting of arrays and objects a call's JSON text may have (the outermost value is level 1).
// Real calls need fewer than ten levels. Deeper texts are refused before they are parsed, so no code that
// walks a value recursively (copying, comparing, writing it out) can be driven into the stack's end.
inline constexpr std::size_t kMaxJsonNesting = 128;
inline constexpr std::string_view kJsonNestedTooDeep = "invalid args: JSON nested deeper than 128 levels";

// Whether the text opens more than max_depth arrays and objects at once. One pass with a counter, no
// recursion and no allocation; brackets inside strings do not count. Malformed text is left to the parser.
bool json_nested_deeper_than(std::string_view text, std::size_t max_depth = kMaxJsonNesting);

// Compact JSON written straight into one growing text, members in the caller's order.
class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);
    // A key that needs no escaping, written as it is: the records' own member names.
    JsonWriter& plain_key(std::string_view name);
    JsonWriter& null();
    JsonWriter& value(bool v);
    JsonWriter& value(std::int64_t v);
    JsonWriter& value(std::int32_t v);
    JsonWriter& value(double v);
    JsonWriter& value(std::string_view v);
    JsonWriter& value(const char* v) { return value(std::string_view(v)); }
    JsonWriter& value(const std::string& v) { return value(std::string_view(v)); }
    // Inserts text that is already JSON.
    JsonWriter& raw(std::string_view json);

    // The text's length, and room for `bytes` in all without moving it.
    std::size_t size() const { return out_.size(); }
    std::size_t capacity() const { return out_.capacity(); }
    void reserve(std::size_t bytes) { out_.reserve(bytes); }

    const std::string& str() const& { return out_; }
    std::string str() && { return std::move(out_); }

private:
    void separate();
    std::string out_;
    bool need_comma_ = false;
};

}  // namespace quorvane
