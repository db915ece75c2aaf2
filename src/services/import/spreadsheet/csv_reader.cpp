#include <algorithm>

#include "core/app_error.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "services/text/text_rules.hpp"

namespace quorvane {

namespace {

// The header's delimiter: ";" when its first line, outside quotes, holds more semicolons than commas.
char header_delimiter(std::string_view bytes) {
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    bytes.remove_prefix(std::min(bytes.size(), bytes.find_first_not_of("\r\n")));  // blank lines before it
    for (char c : bytes) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        if (c == ',') ++commas;
        if (c == ';') ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

}  // namespace

CsvRecords parse_csv(std::string_view bytes) {
    CsvRecords out;
    const char delimiter = out.delimiter = header_delimiter(bytes);
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0, line = 1, record_number = 0, record_line = 1;
    const std::size_t n = bytes.size();

    auto finish_record = [&]() {
        record.push_back(std::move(field));
        field.clear();
        ++record_number;
        for (std::size_t f = 0; f < record.size(); ++f) {
            if (!is_valid_utf8(record[f])) {
                throw AppError::csv("invalid UTF-8 in record " + std::to_string(record_number) + " (line " +
                                    std::to_string(record_line) + "), field " + std::to_string(f + 1));
            }
            record[f] = std::string(trim_white_space(record[f]));
        }
        // The first record is the header: read (and checked) like the others, then dropped.
        if (record_number > 1) out.records.push_back({record_line, std::move(record)});
        record.clear();
    };
    auto at_terminator = [&](std::size_t k) { return k < n && (bytes[k] == '\n' || bytes[k] == '\r'); };
    auto skip_terminator = [&]() {
        if (bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
        ++i;
        ++line;
    };

    while (i < n) {
        // Blank lines between records are skipped.
        if (at_terminator(i)) {
            skip_terminator();
            continue;
        }
        record_line = line;
        // One record: fields until a terminator outside quotes, or the end of the input.
        for (;;) {
            if (i < n && bytes[i] == '"') {
                ++i;
                for (;;) {
                    if (i >= n) break;  // an unterminated quote runs to the end of the input
                    char c = bytes[i];
                    if (c == '"') {
                        if (i + 1 < n && bytes[i + 1] == '"') {
                            field += '"';
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    if (c == '\n') ++line;
                    if (c == '\r' && !(i + 1 < n && bytes[i + 1] == '\n')) ++line;
                    field += c;
                    ++i;
                }
            }
            // Unquoted text, or whatever follows a closing quote, up to the next delimiter or terminator.
            while (i < n && bytes[i] != delimiter && !at_terminator(i)) field += bytes[i++];
            if (i < n && bytes[i] == delimiter) {
                ++i;
                record.push_back(std::move(field));
                field.clear();
                continue;
            }
            break;
        }
        finish_record();
        if (i < n) skip_terminator();
    }
    return out;
}

}  // namespace quorvane
