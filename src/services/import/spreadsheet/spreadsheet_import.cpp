#include "services/import/spreadsheet/spreadsheet_import.hpp"

#include <fcntl.h>
#include <freexl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <optional>

#include "core/app_error.hpp"
#include "services/file_read.hpp"
#include "services/number_text.hpp"
#include "services/text_rules.hpp"
#include "services/xml_events.hpp"
#include "services/zip_extract.hpp"

namespace quorvane {

namespace {

constexpr std::size_t kMinFields = 8;
constexpr std::size_t kKeptCells = 9;  // positions 0..8 are read, the rest ignored
constexpr std::uint32_t kMaxSheetRow = 1048576;
constexpr std::uint32_t kMaxSheetColumn = 16384;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Cell text

SheetCell SheetCell::of_text(std::string t, CellKind kind) {
    SheetCell cell;
    cell.kind = kind;
    cell.text = std::make_shared<const std::string>(std::move(t));
    return cell;
}

std::string sheet_cell_to_text(const SheetCell& cell) {
    switch (cell.kind) {
        case CellKind::Int:
            return std::to_string(cell.integer);
        case CellKind::Number:
        case CellKind::DateTime:
            return shortest_decimal(cell.number);
        case CellKind::Text:
            return std::string(trim_white_space(cell.text_view()));
        case CellKind::Bool:
            return cell.boolean ? "true" : "false";
        case CellKind::Empty:
        case CellKind::IsoText:
        case CellKind::Error:
        case CellKind::Unreadable:
            return "";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------------
// CSV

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

// ---------------------------------------------------------------------------------------------------------
// Numbers as written

namespace {

enum class NumberText { Read, Unreadable, Ambiguous };

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "1.250.000" with `group` '.': one to three digits, then groups of exactly three.
bool grouped_digits(std::string_view s, char group) {
    std::size_t first = s.find(group);
    if (first == std::string_view::npos) return all_digits(s);
    if (first == 0 || first > 3 || !all_digits(s.substr(0, first))) return false;
    for (std::size_t at = first; at < s.size(); at += 4) {
        if (s[at] != group || at + 4 > s.size() || !all_digits(s.substr(at + 1, 3))) return false;
    }
    return true;
}

std::string without(std::string_view s, char c) {
    std::string out;
    for (char x : s) {
        if (x != c) out += x;
    }
    return out;
}

// The white space a spreadsheet writes between digit groups ("1 250,50"): space, no-break space, thin and
// narrow no-break spaces. Removed only between two digits.
std::string without_group_spaces(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = s[i] == ' '                               ? 1
                          : s.substr(i).starts_with("\xc2\xa0")     ? 2
                          : s.substr(i).starts_with("\xe2\x80\x89") ? 3
                          : s.substr(i).starts_with("\xe2\x80\xaf") ? 3
                                                                    : 0;
        bool between_digits = len > 0 && !out.empty() && out.back() >= '0' && out.back() <= '9' && i + len < s.size() &&
                              s[i + len] >= '0' && s[i + len] <= '9';
        if (between_digits) {
            i += len;
        } else {
            out += s[i++];
        }
    }
    return out;
}

// A decimal number as a person or a spreadsheet program writes it. `decimal_mark` is the file's own (',' in
// files written with Romanian settings, '.' otherwise); the other mark may group thousands. Both marks
// together read as grouping before the last one, which is the decimal mark ("1.250,50", "1,250.50"). A lone
// mark that is not the file's, followed by exactly three digits ("1.250" in a file of decimal commas), could
// be either and is not guessed. Infinities and not-a-number are not amounts.
NumberText read_amount(std::string_view raw, char decimal_mark, double& value) {
    std::string text = without_group_spaces(trim_white_space(raw));
    std::string_view body = text;
    std::string sign;
    if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
        sign = body.substr(0, 1);
        body.remove_prefix(1);
    }
    const std::size_t commas = static_cast<std::size_t>(std::count(body.begin(), body.end(), ','));
    const std::size_t points = static_cast<std::size_t>(std::count(body.begin(), body.end(), '.'));
    std::string plain;  // the text with a decimal point and no grouping, for parse_decimal
    if (commas == 0 && points <= 1) {
        if (points == 1 && decimal_mark == ',') {
            std::size_t at = body.find('.');
            std::string_view before = body.substr(0, at), after = body.substr(at + 1);
            if (after.size() == 3 && all_digits(after) && all_digits(before) && before.size() <= 3 &&
                before[0] != '0') {
                return NumberText::Ambiguous;
            }
        }
        plain = sign + std::string(body);
    } else if (commas == 1 && points == 0) {
        std::size_t at = body.find(',');
        std::string_view before = body.substr(0, at), after = body.substr(at + 1);
        if (decimal_mark == '.' && after.size() == 3 && all_digits(after) && all_digits(before) && before.size() <= 3 &&
            before[0] != '0') {
            return NumberText::Ambiguous;
        }
        if (!(all_digits(before) || before.empty()) || !all_digits(after)) return NumberText::Unreadable;
        plain = sign + std::string(before) + "." + std::string(after);
    } else {
        // Grouping marks: several of one kind, or both kinds with the decimal mark last and once.
        const std::size_t last = body.find_last_of(".,");
        const char decimal = body[last];
        const char group = decimal == ',' ? '.' : ',';
        std::string_view integer = body.substr(0, last), fraction = body.substr(last + 1);
        const bool one_decimal = (decimal == ',' ? commas : points) == 1;
        if (commas > 0 && points > 0) {
            if (!one_decimal || !grouped_digits(integer, group) || !all_digits(fraction)) {
                return NumberText::Unreadable;
            }
            plain = sign + without(integer, group) + "." + std::string(fraction);
        } else {
            // "1.250.000": only grouping, no decimals.
            if (!grouped_digits(body, decimal)) return NumberText::Unreadable;
            plain = sign + without(body, decimal);
        }
    }
    auto number = parse_decimal(plain);
    if (!number || !std::isfinite(*number)) return NumberText::Unreadable;
    value = *number;
    return NumberText::Read;
}

// ---------------------------------------------------------------------------------------------------------
// Rows to invoices

const char* const kColumnNames[kKeptCells] = {"seria", "numar",     "data_emitere", "data_scadenta", "denumire_produs",
                                              "um",    "cantitate", "pret_unitar",  "cota_tva"};

// "A", "Z", "AA" ... for a column counted from 1.
std::string column_letters(std::uint32_t column) {
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

// Where a row's fault lies, as the user finds it in the file: the row, the column's name in the import
// format and, in a sheet, its letter.
class RowPlace {
public:
    RowPlace(std::size_t row, std::uint32_t first_column) : row_(row), first_column_(first_column) {}
    [[noreturn]] void fail(std::size_t position, const std::string& what) const {
        std::string column = kColumnNames[position];
        if (first_column_ != 0) {
            column += " (" + column_letters(first_column_ + static_cast<std::uint32_t>(position)) + ")";
        }
        throw AppError::custom("Rândul " + std::to_string(row_) + ", coloana " + column + ": " + what);
    }
    std::size_t row() const { return row_; }

private:
    std::size_t row_;
    std::uint32_t first_column_;  // 0 in a CSV file, whose columns have no letters
};

// At most `limit` bytes of a text, cut before a character, "…" marking the cut: a message quotes a cell,
// never a whole field of any length.
std::string clipped(std::string_view text, std::size_t limit = 40) {
    if (text.size() <= limit) return std::string(text);
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "\xe2\x80\xa6";
}

std::string quoted_text(std::string_view text) { return "\xe2\x80\x9e" + clipped(text) + "\xe2\x80\x9d"; }

[[noreturn]] void fail_amount(const RowPlace& at, std::size_t position, std::string_view text, NumberText why) {
    if (why == NumberText::Ambiguous) {
        at.fail(position, quoted_text(text) +
                              " se poate citi în două feluri (mii sau zecimale); scrieți-l fără separator de mii.");
    }
    at.fail(position, quoted_text(text) + " nu este un număr.");
}

double text_amount(const RowPlace& at, std::size_t position, std::string_view text, char decimal_mark) {
    if (trim_white_space(text).empty()) at.fail(position, "lipsește valoarea.");
    double value = 0;
    NumberText read = read_amount(text, decimal_mark, value);
    if (read != NumberText::Read) fail_amount(at, position, trim_white_space(text), read);
    return value;
}

std::int64_t text_number(const RowPlace& at, std::string_view text) {
    auto trimmed = trim_white_space(text);
    if (trimmed.empty()) at.fail(1, "lipsește numărul facturii.");
    auto number = parse_int64(trimmed);
    if (!number) at.fail(1, quoted_text(trimmed) + " nu este un număr întreg de factură.");
    return *number;
}

// Invoices in the order in which their (series, number) pair first appears; later rows add lines. Counts the
// text the rows carry, which a workbook can multiply (one shared text in a million cells) far past its size.
class Grouper {
public:
    void add(const RowPlace& at, ImportedInvoice head, ImportedLine line) {
        text_bytes_ += head.seria.size() + head.data_emitere.size() + head.data_scadenta.value_or("").size() +
                       line.denumire.size() + line.um.value_or("").size() + line.cota_tva.value_or("").size();
        if (text_bytes_ > kMaxImportTextBytes) {
            throw AppError::custom("Rândul " + std::to_string(at.row()) + ": textul rândurilor citite depășește " +
                                   std::to_string(kMaxImportTextBytes / (1024 * 1024)) +
                                   " MiB; importați fișierul în mai multe părți.");
        }
        GroupKey key{head.seria, head.numar};
        auto found = index_.find(key);
        if (found == index_.end()) {
            head.linii.push_back(std::move(line));
            index_.emplace(std::move(key), invoices_.size());
            invoices_.push_back(std::move(head));
        } else {
            invoices_[found->second].linii.push_back(std::move(line));
        }
    }
    // Rows with values that made no invoice would be a success that imported nothing of them.
    std::vector<ImportedInvoice> take(std::size_t empty_rows) {
        if (invoices_.empty() && empty_rows > 0) {
            throw AppError::custom("Fișierul nu conține nicio factură: rândurile de sub antet sunt goale.");
        }
        return std::move(invoices_);
    }

private:
    using GroupKey = std::pair<std::string, std::int64_t>;
    std::map<GroupKey, std::size_t> index_;
    std::vector<ImportedInvoice> invoices_;
    std::size_t text_bytes_ = 0;
};

std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

[[noreturn]] void fail_short(const RowPlace& at, std::size_t have, const char* of_what) {
    at.fail(have, "lipsește (" + std::string(of_what) + " " + std::to_string(have) +
                      (have == 1 ? " coloană" : " coloane") + ", formatul cere cel puțin 8).");
}

void require_series(const RowPlace& at, const std::string& seria) {
    if (seria.empty()) at.fail(0, "lipsește seria facturii.");
}

// The number of a sheet cell: an integer, a number without a fraction, or a text read as in CSV.
std::int64_t cell_number(const RowPlace& at, const SheetCell& c) {
    switch (c.kind) {
        case CellKind::Int:
            return c.integer;
        case CellKind::Number: {
            // Within the 64-bit range and without a fraction: 2^63 itself is out.
            if (std::trunc(c.number) != c.number || !(std::fabs(c.number) < 9223372036854775808.0)) {
                at.fail(1, quoted_text(shortest_decimal(c.number)) + " nu este un număr întreg de factură.");
            }
            return static_cast<std::int64_t>(c.number);
        }
        case CellKind::Text:
            return text_number(at, c.text_view());
        case CellKind::Empty:
            at.fail(1, "lipsește numărul facturii.");
        default:
            at.fail(1, "celula nu conține un număr de factură.");
    }
}

// The amount of a sheet cell: an integer, a number, or a text read as written with Romanian settings.
double cell_amount(const RowPlace& at, std::size_t position, const SheetCell& c) {
    switch (c.kind) {
        case CellKind::Int:
            return static_cast<double>(c.integer);
        case CellKind::Number:
            if (!std::isfinite(c.number)) at.fail(position, "celula nu conține un număr.");
            return c.number;
        case CellKind::Text:
            return text_amount(at, position, c.text_view(), ',');
        case CellKind::Empty:
            at.fail(position, "lipsește valoarea.");
        case CellKind::Bool:
            at.fail(position, "celula conține o valoare logică, nu un număr.");
        case CellKind::DateTime:
        case CellKind::IsoText:
            at.fail(position, "celula conține o dată, nu un număr.");
        default:
            at.fail(position, "celula nu conține un număr.");
    }
}

}  // namespace

std::vector<ImportedInvoice> invoices_from_csv_records(const CsvRecords& csv) {
    Grouper groups;
    const char decimal_mark = csv.delimiter == ';' ? ',' : '.';
    std::size_t empty_rows = 0;
    for (const auto& record : csv.records) {
        const auto& r = record.fields;
        if (std::all_of(r.begin(), r.end(), [](const std::string& f) { return trim_white_space(f).empty(); })) {
            ++empty_rows;
            continue;
        }
        const RowPlace at(record.line, 0);
        if (r.size() < kMinFields) fail_short(at, r.size(), "rândul are");
        ImportedInvoice head;
        head.seria = std::string(trim_white_space(r[0]));
        require_series(at, head.seria);
        head.numar = text_number(at, r[1]);
        head.data_emitere = std::string(trim_white_space(r[2]));
        head.data_scadenta = non_empty(std::string(trim_white_space(r[3])));
        ImportedLine line;
        line.denumire = std::string(trim_white_space(r[4]));
        line.um = std::string(trim_white_space(r[5]));  // kept even when empty
        line.cantitate = text_amount(at, 6, r[6], decimal_mark);
        line.pret_unitar = text_amount(at, 7, r[7], decimal_mark);
        if (r.size() > 8) line.cota_tva = std::string(trim_white_space(r[8]));  // kept even when empty
        groups.add(at, std::move(head), std::move(line));
    }
    return groups.take(empty_rows);
}

std::vector<ImportedInvoice> invoices_from_sheet(const SheetArea& area) {
    Grouper groups;
    static const SheetCell kEmpty{};
    std::size_t empty_rows = 0;
    for (std::size_t r = 1; r < area.rows.size(); ++r) {  // row 0 is the header
        const auto& row = area.rows[r];
        auto cell = [&](std::size_t p) -> const SheetCell& { return p < row.cells.size() ? row.cells[p] : kEmpty; };
        const RowPlace at(row.number, area.first_column);
        // A row holding values only past the columns read, or values that read as nothing, carries no line.
        bool empty = true;
        for (std::size_t p = 0; p < kKeptCells; ++p) {
            const SheetCell& c = cell(p);
            if (c.kind == CellKind::Unreadable) at.fail(p, std::string(c.text_view()));
            if (c.kind == CellKind::Error) at.fail(p, "celula conține o eroare (" + std::string(c.text_view()) + ").");
            if (c.kind == CellKind::IsoText)
                at.fail(p, "celula conține o dată scrisă ca dată-oră ISO; scrieți-o ca text.");
            if (c.kind != CellKind::Empty && !(c.kind == CellKind::Text && trim_white_space(c.text_view()).empty())) {
                empty = false;
            }
        }
        if (empty) {
            ++empty_rows;
            continue;
        }
        if (area.width < kMinFields) fail_short(at, area.width, "foaia are");
        ImportedInvoice head;
        head.seria = sheet_cell_to_text(cell(0));
        require_series(at, head.seria);
        head.numar = cell_number(at, cell(1));
        head.data_emitere = sheet_cell_to_text(cell(2));
        head.data_scadenta = non_empty(sheet_cell_to_text(cell(3)));
        ImportedLine line;
        line.denumire = sheet_cell_to_text(cell(4));
        line.um = non_empty(sheet_cell_to_text(cell(5)));
        line.cantitate = cell_amount(at, 6, cell(6));
        line.pret_unitar = cell_amount(at, 7, cell(7));
        if (area.width > 8) line.cota_tva = non_empty(sheet_cell_to_text(cell(8)));
        groups.add(at, std::move(head), std::move(line));
    }
    return groups.take(empty_rows);
}

// ---------------------------------------------------------------------------------------------------------
// Sparse cells to the used area

namespace {

// Keeps, of each row, only the cells the import can read: positions 0..8 from the area's first column. The
// first column is known only at the end, but it only moves left, so a cell right of the first column seen
// so far plus nine can be dropped at once; a row thus never holds more than nine cells for long, whatever
// the sheet's width, and rows without a value take no room at all.
class AreaBuilder {
public:
    void put(std::uint32_t row, std::uint32_t col, SheetCell cell) {
        max_col_ = std::max(max_col_, col);
        const bool moved_left = col < min_col_;
        min_col_ = std::min(min_col_, col);
        auto& cells = rows_[row];
        if (col - min_col_ < kKeptCells) cells[col] = std::move(cell);
        if (moved_left) {
            while (!cells.empty() && cells.rbegin()->first - min_col_ >= kKeptCells)
                cells.erase(std::prev(cells.end()));
        }
    }

    SheetArea build() && {
        SheetArea area;
        if (rows_.empty()) return area;
        area.width = static_cast<std::size_t>(max_col_ - min_col_) + 1;
        area.first_column = min_col_;
        area.rows.reserve(rows_.size());
        for (auto& [number, cols] : rows_) {
            SheetRow out;
            out.number = number;
            for (auto& [col, cell] : cols) {
                std::size_t pos = col - min_col_;
                if (pos >= kKeptCells) break;
                if (out.cells.size() <= pos) out.cells.resize(pos + 1);
                out.cells[pos] = std::move(cell);
            }
            area.rows.push_back(std::move(out));
        }
        return area;
    }

private:
    std::map<std::uint32_t, std::map<std::uint32_t, SheetCell>> rows_;
    std::uint32_t min_col_ = UINT32_MAX, max_col_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// XLSX

[[noreturn]] void cannot_open(const std::string& why) { throw AppError::custom("Cannot open Excel file: " + why); }
[[noreturn]] void cannot_read_sheet(const std::string& why) { throw AppError::custom("Cannot read sheet: " + why); }

struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// What a workbook may inflate to: the limits of the tax authority's response archives, judged on the bytes
// really inflated (an entry's declared size is only a hint), so that a small file cannot fill the memory.
class InflateBudget {
public:
    std::size_t left = kMaxZipTotalBytes;
};

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

// The entry's bytes, none when the archive has no such entry; throws through `fail` on a damaged entry and on
// one that would pass the limits.
template <class Fail>
std::optional<std::string> read_entry(zip_t* z, const std::string& name, InflateBudget& budget, Fail fail) {
    zip_int64_t index = zip_name_locate(z, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const std::string too_large = "the part " + name + " inflates to more than " + mebibytes(kMaxZipEntryBytes);
    const std::string over_total = "the workbook inflates to more than " + mebibytes(kMaxZipTotalBytes);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > kMaxZipEntryBytes) fail(too_large);
        if (st.size > budget.left) fail(over_total);
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (f == nullptr) fail(std::string(zip_strerror(z)) + " (" + name + ")");
    const std::size_t limit = std::min(kMaxZipEntryBytes, budget.left);
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        zip_int64_t got = zip_fread(f, buf, std::min(sizeof buf, limit + 1 - bytes.size()));
        if (got < 0) {
            std::string why = std::string(zip_file_strerror(f)) + " (" + name + ")";
            zip_fclose(f);
            fail(why);
        }
        if (got == 0) break;
        bytes.append(buf, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            zip_fclose(f);
            fail(limit == kMaxZipEntryBytes ? too_large : over_total);
        }
    }
    zip_fclose(f);
    budget.left -= bytes.size();
    return bytes;
}

// Reads one part with its handler; a part that is not well-formed XML fails through `fail`: what it held after
// the fault would be lost without a word.
template <class Fail>
void read_part(const std::string& bytes, const std::string& name, xml::Handler& handler, Fail fail) {
    std::string fault;
    if (!xml::read_events(bytes, handler, xml::EmptyElements::StartAndEnd, &fault)) fail(name + ": " + fault);
}

// Part names inside the package: a relationship target is relative to the folder of its source part,
// unless it begins with "/".
std::string resolve_part(const std::string& source_folder, std::string_view target) {
    std::string joined =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : source_folder + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string part = joined.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = slash + 1;
    }
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) out += (k ? "/" : "") + parts[k];
    return out;
}

std::string folder_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string rels_of(const std::string& part) {
    auto slash = part.rfind('/');
    std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder_of(part) + "_rels/" + name + ".rels";
}

// Relationship id -> target (and the first target of a given type's suffix).
class RelsReader final : public xml::Handler {
public:
    std::map<std::string, std::string> targets;
    std::string office_document;
    void start_element(const xml::StartTag& tag) override {
        if (tag.local != "Relationship") return;
        auto id = tag.attribute("Id");
        auto target = tag.attribute("Target");
        auto type = tag.attribute("Type");
        if (!target) return;
        if (id) targets.emplace(std::string(*id), std::string(*target));
        if (type && type->ends_with("/officeDocument") && office_document.empty()) office_document = *target;
    }
    void end_element(std::string_view) override {}
    void text(std::string_view) override {}
};

// The sheets in workbook order, each with its relationship id.
class WorkbookReader final : public xml::Handler {
public:
    std::vector<std::string> sheet_rel_ids;
    void start_element(const xml::StartTag& tag) override {
        if (tag.local != "sheet") return;
        std::string rel;
        for (const char** a = tag.attrs; a != nullptr && a[0] != nullptr; a += 2) {
            std::string_view name = a[0];
            if (name != "id" && xml::local_name(name) == "id") rel = a[1];
        }
        sheet_rel_ids.push_back(std::move(rel));
    }
    void end_element(std::string_view) override {}
    void text(std::string_view) override {}
};

// Each shared string once: the cells that show it point at it.
using SharedStrings = std::vector<std::shared_ptr<const std::string>>;

class SharedStringsReader final : public xml::Handler {
public:
    SharedStrings strings;
    void start_element(const xml::StartTag& tag) override {
        if (tag.local == "si") {
            in_si_ = true;
            current_.clear();
        } else if (tag.local == "rPh") {
            ++in_phonetic_;
        } else if (tag.local == "t") {
            in_t_ = true;
        }
    }
    void end_element(std::string_view local) override {
        if (local == "si") {
            strings.push_back(std::make_shared<const std::string>(std::move(current_)));
            current_.clear();
            in_si_ = false;
        } else if (local == "rPh") {
            --in_phonetic_;
        } else if (local == "t") {
            in_t_ = false;
        }
    }
    void text(std::string_view run) override {
        if (in_si_ && in_t_ && in_phonetic_ == 0) current_ += run;
    }

private:
    std::string current_;
    bool in_si_ = false, in_t_ = false;
    int in_phonetic_ = 0;
};

bool is_builtin_date_format(long id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A custom number format shows a date or time when, outside quoted text, escaped characters and colour or
// condition brackets, it uses one of the letters d, m, y, h, s (elapsed-time brackets such as [h] count).
bool is_date_format_code(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            auto close = code.find('"', i + 1);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            std::string_view inside = code.substr(i + 1, close - i - 1);
            bool elapsed = !inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos;
            if (elapsed) return true;
            i = close;
        } else {
            char l = static_cast<char>(c | 0x20);
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

class StylesReader final : public xml::Handler {
public:
    std::vector<bool> xf_is_date;
    void start_element(const xml::StartTag& tag) override {
        if (tag.local == "numFmt") {
            auto id = tag.attribute("numFmtId");
            auto code = tag.attribute("formatCode");
            if (id && code) {
                if (auto n = parse_int64(*id)) custom_[*n] = is_date_format_code(*code);
            }
        } else if (tag.local == "cellXfs") {
            in_cell_xfs_ = true;
        } else if (tag.local == "xf" && in_cell_xfs_) {
            long id = 0;
            if (auto v = tag.attribute("numFmtId")) id = static_cast<long>(parse_int64(*v).value_or(0));
            xf_fmt_.push_back(id);
        }
    }
    void end_element(std::string_view local) override {
        if (local == "cellXfs") in_cell_xfs_ = false;
    }
    void text(std::string_view) override {}

    void finish() {
        for (long id : xf_fmt_) {
            auto custom = custom_.find(id);
            xf_is_date.push_back(custom != custom_.end() ? custom->second : is_builtin_date_format(id));
        }
    }

private:
    std::map<std::int64_t, bool> custom_;
    std::vector<long> xf_fmt_;
    bool in_cell_xfs_ = false;
};

// "AB12" -> column 28, row 12 (both from 1); none when malformed or past the sheet's limits.
bool parse_cell_ref(std::string_view ref, std::uint32_t& col, std::uint32_t& row) {
    std::size_t i = 0;
    std::uint64_t c = 0, r = 0;
    while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        c = c * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
        if (c > kMaxSheetColumn) return false;
        ++i;
    }
    std::size_t digits_start = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + static_cast<std::uint64_t>(ref[i] - '0');
        if (r > kMaxSheetRow) return false;
        ++i;
    }
    if (i != ref.size() || c == 0) return false;
    col = static_cast<std::uint32_t>(c);
    row = digits_start == i ? 0 : static_cast<std::uint32_t>(r);
    return true;
}

class SheetReader final : public xml::Handler {
public:
    SheetReader(const SharedStrings& shared, const std::vector<bool>& date_styles)
        : shared_(shared), date_styles_(date_styles) {}

    AreaBuilder area;
    std::optional<std::string> fault;  // why a value could not be placed; the reading ends on it

    void start_element(const xml::StartTag& tag) override {
        const auto& l = tag.local;
        if (l == "sheetData") {
            in_data_ = true;
        } else if (!in_data_) {
            return;
        } else if (l == "row") {
            std::uint32_t r = row_ + 1;
            if (auto v = tag.attribute("r")) {
                auto n = parse_int64(*v);
                r = n && *n >= 1 && *n <= kMaxSheetRow ? static_cast<std::uint32_t>(*n) : 0;
            }
            row_ = r;
            col_ = 0;
        } else if (l == "c") {
            in_cell_ = true;
            has_value_ = false;
            value_.clear();
            type_.clear();
            style_ = 0;
            std::uint32_t c = col_ + 1, r = row_;
            ref_.clear();
            if (auto ref = tag.attribute("r")) {
                ref_ = clipped(*ref);
                std::uint32_t rr = 0;
                if (parse_cell_ref(*ref, c, rr)) {
                    if (rr != 0) r = rr;
                } else {
                    c = 0;
                }
            }
            if (c > kMaxSheetColumn) c = 0;
            cell_col_ = c;
            cell_row_ = r;
            if (c != 0) col_ = c;
            if (auto t = tag.attribute("t")) type_ = *t;
            if (auto s = tag.attribute("s")) style_ = parse_int64(*s).value_or(0);
        } else if (in_cell_ && l == "v") {
            in_v_ = true;
            has_value_ = true;
        } else if (in_cell_ && l == "is") {
            in_is_ = true;
            has_value_ = true;
        } else if (in_is_ && l == "t") {
            in_t_ = true;
        } else if (in_is_ && l == "rPh") {
            ++in_phonetic_;
        }
    }

    void end_element(std::string_view l) override {
        if (l == "sheetData") {
            in_data_ = false;
        } else if (l == "v") {
            in_v_ = false;
        } else if (l == "is") {
            in_is_ = false;
        } else if (l == "t") {
            in_t_ = false;
        } else if (l == "rPh") {
            if (in_phonetic_ > 0) --in_phonetic_;
        } else if (l == "c" && in_cell_) {
            in_cell_ = false;
            finish_cell();
        }
    }

    void text(std::string_view run) override {
        if (in_v_ || (in_is_ && in_t_ && in_phonetic_ == 0)) value_ += run;
    }

private:
    void finish_cell() {
        if (!has_value_) return;
        if (cell_col_ == 0 || cell_row_ == 0) {
            // A value with no place on the sheet cannot be imported as written; the first such cell is named.
            if (!fault) {
                fault = ref_.empty() ? "a cell in a row without a valid number holds a value"
                                     : "the cell " + ref_ + " that holds a value lies outside the sheet";
            }
            return;
        }
        SheetCell cell;
        if (type_ == "s") {
            auto index = parse_int64(trim_white_space(value_));
            if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= shared_.size()) {
                // Shown as nothing, the row would be imported other than as written.
                cell = SheetCell::of_text(
                    "celula trimite la textul comun " + quoted_text(value_) + ", care lipsește din registru.",
                    CellKind::Unreadable);
            } else {
                cell.kind = CellKind::Text;
                cell.text = shared_[static_cast<std::size_t>(*index)];
            }
        } else if (type_ == "str" || type_ == "inlineStr") {
            cell = SheetCell::of_text(value_);
        } else if (type_ == "b") {
            cell.kind = CellKind::Bool;
            auto v = trim_white_space(value_);
            cell.boolean = v == "1" || v == "true";
        } else if (type_ == "e") {
            cell = SheetCell::of_text(clipped(value_), CellKind::Error);
        } else if (type_ == "d") {
            cell.kind = CellKind::IsoText;
        } else {
            auto number = parse_decimal(trim_white_space(value_));
            if (!number) {
                area.put(
                    cell_row_, cell_col_,
                    SheetCell::of_text("valoarea " + quoted_text(value_) + " nu se poate citi.", CellKind::Unreadable));
                return;
            }
            bool is_date = style_ >= 0 && static_cast<std::uint64_t>(style_) < date_styles_.size() &&
                           date_styles_[static_cast<std::size_t>(style_)];
            cell.kind = is_date ? CellKind::DateTime : CellKind::Number;
            cell.number = *number;
        }
        area.put(cell_row_, cell_col_, std::move(cell));
    }

    const SharedStrings& shared_;
    const std::vector<bool>& date_styles_;
    bool in_data_ = false, in_cell_ = false, in_v_ = false, in_is_ = false, in_t_ = false, has_value_ = false;
    int in_phonetic_ = 0;
    std::uint32_t row_ = 0, col_ = 0, cell_row_ = 0, cell_col_ = 0;
    std::string value_, type_, ref_;
    std::int64_t style_ = 0;
};

SheetArea read_xlsx_archive(zip_t* z) {
    auto open_fail = [](const std::string& why) { cannot_open(why); };
    auto sheet_fail = [](const std::string& why) { cannot_read_sheet(why); };

    const zip_int64_t entries = zip_get_num_entries(z, 0);
    if (entries > static_cast<zip_int64_t>(kMaxZipEntries)) {
        cannot_open("the archive holds more than " + std::to_string(kMaxZipEntries) + " entries");
    }
    InflateBudget budget;

    std::string workbook_part = "xl/workbook.xml";
    if (auto root_rels = read_entry(z, "_rels/.rels", budget, open_fail)) {
        RelsReader rels;
        read_part(*root_rels, "_rels/.rels", rels, open_fail);
        if (!rels.office_document.empty()) workbook_part = resolve_part("", rels.office_document);
    }
    auto workbook = read_entry(z, workbook_part, budget, open_fail);
    if (!workbook) cannot_open("the archive holds no workbook (" + workbook_part + ")");
    WorkbookReader sheets;
    read_part(*workbook, workbook_part, sheets, open_fail);
    if (sheets.sheet_rel_ids.empty()) throw AppError::custom("No sheets found");

    RelsReader workbook_rels;
    const std::string workbook_rels_part = rels_of(workbook_part);
    if (auto rels = read_entry(z, workbook_rels_part, budget, open_fail)) {
        read_part(*rels, workbook_rels_part, workbook_rels, open_fail);
    }
    auto target = workbook_rels.targets.find(sheets.sheet_rel_ids.front());
    if (target == workbook_rels.targets.end()) cannot_read_sheet("the first sheet has no part in the archive");
    std::string sheet_part = resolve_part(folder_of(workbook_part), target->second);

    SharedStrings shared;
    std::vector<bool> date_styles;
    for (const auto& [id, part_target] : workbook_rels.targets) {
        std::string part = resolve_part(folder_of(workbook_part), part_target);
        std::string lower = part;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower.ends_with("sharedstrings.xml") && shared.empty()) {
            if (auto bytes = read_entry(z, part, budget, sheet_fail)) {
                SharedStringsReader reader;
                read_part(*bytes, part, reader, sheet_fail);
                shared = std::move(reader.strings);
            }
        } else if (lower.ends_with("styles.xml") && date_styles.empty()) {
            if (auto bytes = read_entry(z, part, budget, sheet_fail)) {
                StylesReader reader;
                read_part(*bytes, part, reader, sheet_fail);
                reader.finish();
                date_styles = std::move(reader.xf_is_date);
            }
        }
    }

    auto sheet = read_entry(z, sheet_part, budget, sheet_fail);
    if (!sheet) cannot_read_sheet("the archive has no part " + sheet_part);
    SheetReader reader(shared, date_styles);
    read_part(*sheet, sheet_part, reader, sheet_fail);
    if (reader.fault) cannot_read_sheet(*reader.fault);
    return std::move(reader.area).build();
}

}  // namespace

namespace {

// The workbook opened and checked to be a regular file (see open_regular_file).
FileHandle open_workbook(const std::string& path) {
    try {
        return open_regular_file(path);
    } catch (const AppError& e) {
        cannot_open(e.message());
    }
}

SheetArea read_xlsx_file(FileHandle file) {
    int code = 0;
    ZipPtr z(zip_fdopen(file.get(), ZIP_RDONLY, &code));
    if (!z) cannot_open(zip_error_text(code));
    file.release();  // the archive has taken it over
    return read_xlsx_archive(z.get());
}

}  // namespace

SheetArea read_xlsx_sheet(const std::string& path) { return read_xlsx_file(open_workbook(path)); }

SheetArea read_xlsx_sheet_bytes(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        cannot_open(why);
    }
    ZipPtr z(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!z) {
        zip_source_free(source);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        cannot_open(why);
    }
    zip_error_fini(&error);
    return read_xlsx_archive(z.get());
}

// ---------------------------------------------------------------------------------------------------------
// XLS

namespace {

std::string freexl_error_text(int code) {
    switch (code) {
        case FREEXL_FILE_NOT_FOUND:
            return "file not found or not readable";
        case FREEXL_INSUFFICIENT_MEMORY:
            return "insufficient memory";
        case FREEXL_INVALID_CFBF_HEADER:
            return "not an Excel 97-2003 workbook (invalid compound file header)";
        case FREEXL_CFBF_READ_ERROR:
            return "read error in the compound file";
        case FREEXL_CFBF_SEEK_ERROR:
            return "seek error in the compound file";
        case FREEXL_CFBF_INVALID_SIGNATURE:
            return "invalid compound file signature";
        case FREEXL_CFBF_INVALID_SECTOR_SIZE:
            return "invalid compound file sector size";
        case FREEXL_CFBF_EMPTY_FAT_CHAIN:
            return "empty allocation chain in the compound file";
        case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
            return "invalid allocation entry in the compound file";
        case FREEXL_BIFF_INVALID_BOF:
            return "invalid workbook record";
        case FREEXL_BIFF_INVALID_SST:
            return "invalid shared string table";
        case FREEXL_BIFF_ILLEGAL_SST_INDEX:
            return "invalid shared string index";
        case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
            return "the file holds no workbook";
        case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
            return "no such worksheet";
        case FREEXL_INVALID_CHARACTER:
            return "a text is not valid in its declared character set";
        case FREEXL_UNSUPPORTED_CHARSET:
            return "unsupported character set";
        case FREEXL_ILLEGAL_CELL_ROW_COL:
            return "cell outside the sheet";
        case FREEXL_ILLEGAL_RK_VALUE:
            return "invalid number record";
        case FREEXL_INVALID_MINI_STREAM:
            return "invalid mini stream";
        case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
            return "invalid mini allocation entry";
        case FREEXL_CRAFTED_FILE:
            return "damaged or crafted file";
        default:
            return "error " + std::to_string(code);
    }
}

// FreeXL is entered only through these calls, each made with inputs checked to be valid: the handle its open
// gave and that is still open, a sheet it listed, a cell inside the dimensions it gave, places for its
// answers. A fault that begins inside FreeXL under one of these calls is the library's own with a workbook
// it cannot read (the fuzz smoke run counts such faults as contained by the reading process, and only
// these); a call that would break the rules is a fault of ours and stops the process here.
class XlsCalls {
public:
    XlsCalls() = default;
    XlsCalls(const XlsCalls&) = delete;
    XlsCalls& operator=(const XlsCalls&) = delete;
    ~XlsCalls() {
        if (handle_ != nullptr) freexl_close(handle_);
    }

    [[gnu::noinline]] int open(const char* path) {
        expect(handle_ == nullptr && path != nullptr);
        int rc = freexl_open(path, &handle_);
        return kept(rc);
    }
    bool opened() const { return handle_ != nullptr; }
    [[gnu::noinline]] int info(unsigned short what, unsigned int* out) {
        expect(handle_ != nullptr && out != nullptr);
        int rc = freexl_get_info(handle_, what, out);
        if (rc == FREEXL_OK && what == FREEXL_BIFF_SHEET_COUNT) sheets_ = *out;
        return kept(rc);
    }
    [[gnu::noinline]] int select_sheet(unsigned short index) {
        expect(handle_ != nullptr && index < sheets_);
        int rc = freexl_select_active_worksheet(handle_, index);
        selected_ = rc == FREEXL_OK;
        return kept(rc);
    }
    [[gnu::noinline]] int dimensions(unsigned int* rows, unsigned short* cols) {
        expect(handle_ != nullptr && selected_ && rows != nullptr && cols != nullptr);
        int rc = freexl_worksheet_dimensions(handle_, rows, cols);
        if (rc == FREEXL_OK) {
            rows_ = *rows;
            cols_ = *cols;
        }
        return kept(rc);
    }
    [[gnu::noinline]] int cell(unsigned int row, unsigned short col, FreeXL_CellValue* value) {
        expect(handle_ != nullptr && row < rows_ && col < cols_ && value != nullptr);
        int rc = freexl_get_cell_value(handle_, row, col, value);
        return kept(rc);
    }

private:
    static void expect(bool valid) {
        if (!valid) __builtin_trap();
    }
    // Keeps this frame under the library's on the stack: a call in tail position would leave none.
    static int kept(int rc) {
        asm volatile("" ::: "memory");
        return rc;
    }

    const void* handle_ = nullptr;
    unsigned int sheets_ = 0;
    bool selected_ = false;
    unsigned int rows_ = 0;
    unsigned short cols_ = 0;
};

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The serial day number of a date and/or time text that the XLS reader gives ("YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS", "HH:MM:SS").
std::optional<double> serial_of(const char* text, int type, bool date1904) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    double days = 0;
    if (type == FREEXL_CELL_TIME) {
        if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) != 3) return std::nullopt;
    } else {
        int got = type == FREEXL_CELL_DATE ? std::sscanf(text, "%d-%d-%d", &y, &mo, &d)
                                           : std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        if (got != (type == FREEXL_CELL_DATE ? 3 : 6) || mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
        std::int64_t day = days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d));
        std::int64_t base = date1904 ? days_from_civil(1904, 1, 1) : days_from_civil(1899, 12, 30);
        days = static_cast<double>(day - base);
        // The 1900 system counts a 29 February 1900 that never was: serials before March 1900 are one less.
        if (!date1904 && days < 61) days -= 1;
    }
    return days + (h * 3600.0 + mi * 60.0 + s) / 86400.0;
}

}  // namespace

namespace {

// Reads the workbook open on `fd` (FreeXL takes a path: the descriptor's own, so that it reads the file that
// was checked). The texts of shared-string cells are kept once each: FreeXL answers them with one pointer
// per string.
SheetArea read_xls_sheet_in_process(int fd) {
    XlsCalls xls;
    const std::string own_path = "/proc/self/fd/" + std::to_string(fd);
    int rc = xls.open(own_path.c_str());
    if (rc != FREEXL_OK) cannot_open(freexl_error_text(rc));
    // FreeXL gives up on some records (an empty text cell, for one) by answering success without a handle.
    if (!xls.opened()) cannot_open("the workbook's records could not be read");

    unsigned int sheet_count = 0;
    if (xls.info(FREEXL_BIFF_SHEET_COUNT, &sheet_count) != FREEXL_OK || sheet_count == 0) {
        throw AppError::custom("No sheets found");
    }
    unsigned int date_mode = FREEXL_BIFF_DATEMODE_1900;
    xls.info(FREEXL_BIFF_DATEMODE, &date_mode);
    bool date1904 = date_mode == FREEXL_BIFF_DATEMODE_1904;

    if ((rc = xls.select_sheet(0)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = xls.dimensions(&rows, &cols)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));

    AreaBuilder area;
    std::map<const char*, std::shared_ptr<const std::string>> texts;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if ((rc = xls.cell(r, c, &v)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));
            SheetCell cell;
            switch (v.type) {
                case FREEXL_CELL_INT:
                    cell.kind = CellKind::Int;
                    cell.integer = v.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.kind = CellKind::Number;
                    cell.number = v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: {
                    cell.kind = CellKind::Text;
                    const char* text = v.value.text_value != nullptr ? v.value.text_value : "";
                    auto& shared = texts[text];
                    if (!shared) shared = std::make_shared<const std::string>(text);
                    cell.text = shared;
                    break;
                }
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    auto serial =
                        v.value.text_value != nullptr ? serial_of(v.value.text_value, v.type, date1904) : std::nullopt;
                    if (!serial) {
                        cell = SheetCell::of_text(
                            "data " + quoted_text(v.value.text_value != nullptr ? v.value.text_value : "") +
                                " nu se poate citi.",
                            CellKind::Unreadable);
                        break;
                    }
                    cell.kind = CellKind::DateTime;
                    cell.number = *serial;
                    break;
                }
                default:
                    continue;  // no value
            }
            area.put(r + 1, static_cast<std::uint32_t>(c) + 1, std::move(cell));
        }
    }
    return std::move(area).build();
}

// The area travels from the reading process to the caller as length-prefixed fields.
void put_u64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Each distinct text travels once, in a table before the rows; a cell names its text by its place there (0 for
// none), so that one text shown by many cells does not grow the message.
std::string encode_area(const SheetArea& area) {
    std::map<const std::string*, std::uint64_t> places;
    std::string table;
    for (const auto& row : area.rows) {
        for (const auto& c : row.cells) {
            if (c.text && places.emplace(c.text.get(), places.size() + 1).second) {
                put_u64(table, c.text->size());
                table += *c.text;
            }
        }
    }
    std::string out;
    put_u64(out, places.size());
    out += table;
    put_u64(out, area.width);
    put_u64(out, area.first_column);
    put_u64(out, area.rows.size());
    for (const auto& row : area.rows) {
        put_u64(out, row.number);
        put_u64(out, row.cells.size());
        for (const auto& c : row.cells) {
            out += static_cast<char>(c.kind);
            put_u64(out, static_cast<std::uint64_t>(c.integer));
            std::uint64_t bits = 0;
            std::memcpy(&bits, &c.number, sizeof bits);
            put_u64(out, bits);
            out += static_cast<char>(c.boolean ? 1 : 0);
            put_u64(out, c.text ? places.at(c.text.get()) : 0);
        }
    }
    return out;
}

class Decoder {
public:
    explicit Decoder(std::string_view in) : in_(in) {}
    std::uint64_t u64() {
        std::uint64_t v = 0;
        take(sizeof v, &v);
        return v;
    }
    char byte() {
        char c = 0;
        take(1, &c);
        return c;
    }
    // A count of items of at least `item_bytes` each, refused when the rest of the message cannot hold them.
    std::size_t count(std::size_t item_bytes) {
        std::uint64_t n = u64();
        if (n > (in_.size() - at_) / item_bytes) throw std::out_of_range("area");
        return static_cast<std::size_t>(n);
    }
    std::string text(std::size_t n) {
        if (n > in_.size() - at_) throw std::out_of_range("area");
        std::string t(in_.substr(at_, n));
        at_ += n;
        return t;
    }

private:
    void take(std::size_t n, void* out) {
        if (n > in_.size() - at_) throw std::out_of_range("area");
        std::memcpy(out, in_.data() + at_, n);
        at_ += n;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

SheetArea decode_area(std::string_view in) {
    Decoder d(in);
    std::vector<std::shared_ptr<const std::string>> texts(d.count(8));
    for (auto& t : texts) t = std::make_shared<const std::string>(d.text(d.u64()));
    SheetArea area;
    area.width = d.u64();
    area.first_column = static_cast<std::uint32_t>(d.u64());
    area.rows.resize(d.count(16));
    for (auto& row : area.rows) {
        row.number = static_cast<std::uint32_t>(d.u64());
        row.cells.resize(d.count(26));
        for (auto& c : row.cells) {
            c.kind = static_cast<CellKind>(d.byte());
            c.integer = static_cast<std::int64_t>(d.u64());
            std::uint64_t bits = d.u64();
            std::memcpy(&c.number, &bits, sizeof bits);
            c.boolean = d.byte() != 0;
            std::uint64_t place = d.u64();
            if (place > texts.size()) throw std::out_of_range("area");
            if (place > 0) c.text = texts[place - 1];
        }
    }
    return area;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

constexpr int kXlsReadLimitMs = 120000;

}  // namespace

// FreeXL reads past its own buffers on some damaged workbooks (a fuzzed file made it read 8 KiB beyond a
// stack buffer). It therefore runs in a child process: a workbook that crashes or hangs it costs that
// child, never the program, and reads nothing of the program's memory but what the child was forked with.
namespace {

SheetArea read_xls_file(FileHandle file) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw AppError::io(system_message(errno));
    pid_t pid = ::fork();
    if (pid < 0) {
        int err = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw AppError::io(system_message(err));
    }
    if (pid == 0) {
        ::close(fds[0]);
        // What the library might print about the workbook is of no use to the user.
        int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) ::dup2(null_fd, STDERR_FILENO);
        std::string message;
        try {
            message = "O" + encode_area(read_xls_sheet_in_process(file.get()));
        } catch (const AppError& e) {
            message = "E" + e.display();
        } catch (...) {
            message.clear();
        }
        write_all(fds[1], message);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string message;
    char buf[1 << 16];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kXlsReadLimitMs);
    bool timed_out = false;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timed_out = ready == 0;
            break;
        }
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean || message.empty()) cannot_open("the workbook is damaged (its reader stopped on it)");
    if (message[0] == 'E') throw AppError::custom(message.substr(1));
    try {
        return decode_area(std::string_view(message).substr(1));
    } catch (const std::out_of_range&) {
        cannot_open("the workbook is damaged (its reader stopped on it)");
    }
}

}  // namespace

SheetArea read_xls_sheet(const std::string& path) { return read_xls_file(open_workbook(path)); }

// ---------------------------------------------------------------------------------------------------------
// Choosing the reader

namespace {

std::string lower_extension(const std::string& path) {
    std::string name = path;
    auto slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The first bytes of the file; fewer (or none) when it is shorter or cannot be read (the reader then says why).
std::string file_head(const FileHandle& file) {
    char buf[8];
    ssize_t got = ::pread(file.get(), buf, sizeof buf, 0);
    return got > 0 ? std::string(buf, static_cast<std::size_t>(got)) : std::string();
}

}  // namespace

std::vector<ImportedInvoice> read_invoices_from_sheet(const std::string& path) {
    std::string ext = lower_extension(path);
    if (ext == "csv") {
        std::string bytes;
        try {
            bytes = read_file_bytes(path);
        } catch (const AppError& e) {
            throw AppError::csv(e.message());
        }
        return invoices_from_csv_records(parse_csv(bytes));
    }
    if (ext != "xlsx" && ext != "xls") throw AppError::custom("Unsupported file format: " + ext);
    // Opened once, and what was opened is read: a FIFO or a device under a workbook's name is refused
    // before any reader waits on it, and the name cannot be swapped for one after the check.
    FileHandle file = open_workbook(path);
    // A workbook saved under the other extension is still read by its content.
    std::string head = file_head(file);
    bool is_zip = head.starts_with("PK\x03\x04");
    bool is_ole = head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    if (is_ole || (!is_zip && ext == "xls")) return invoices_from_sheet(read_xls_file(std::move(file)));
    return invoices_from_sheet(read_xlsx_file(std::move(file)));
}

}  // namespace quorvane
