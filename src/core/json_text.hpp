#pragma once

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

// Compact JSON written straight into one growing text, members in the caller's order.
class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view name);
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

    const std::string& str() const& { return out_; }
    std::string str() && { return std::move(out_); }

private:
    void separate();
    std::string out_;
    bool need_comma_ = false;
};

}  // namespace quorvane
