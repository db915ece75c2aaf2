#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "core/app_error.hpp"
#include "services/import/spreadsheet/sheet_area.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "services/text/number_text.hpp"
#include "services/text/text_rules.hpp"

namespace quorvane {

using namespace spreadsheet;

namespace {

constexpr std::size_t kMinFields = 8;

}  // namespace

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

}  // namespace quorvane
