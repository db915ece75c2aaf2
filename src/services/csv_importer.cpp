/*
 * Reads invoice lines from a .csv, .xlsx or .xls file and groups them into invoices.
 * read_invoices_from_sheet chooses the path: CSV bytes become text records, while a workbook's
 * first sheet becomes a SheetArea built by AreaBuilder from sparse cells. Both forms drop their
 * first row as the header and end in a Grouper. XLSX parts are read in order of need, the sheet
 * last, under one shared inflate budget. XLS is read in a forked child that sends the area back
 * through a pipe. Failures reach the caller as AppError.
 */
#include "services/csv_importer.hpp"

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

// Positions 0..7 must exist; position 8, the VAT rate, is optional. A CSV record with fewer fields
// is skipped, and a sheet whose used area is narrower gives no invoices.
constexpr std::size_t kMinFields = 8;
constexpr std::size_t kKeptCells = 9;  // positions 0..8 are read, the rest ignored
// The size of an XLSX sheet; its last column is XFD. Positions beyond it are treated as malformed.
constexpr std::uint32_t kMaxSheetRow = 1048576;
constexpr std::uint32_t kMaxSheetColumn = 16384;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Cell text

std::string sheet_cell_to_text(const SheetCell& cell) {
    // A date cell is given as its serial day number, so 15 January 2024 comes out as 45306 and not
    // as a calendar date. Kinds without a usable value give the empty text, which the optional
    // fields later turn into none.
    switch (cell.kind) {
        case CellKind::Int:
            return std::to_string(cell.integer);
        case CellKind::Number:
        case CellKind::DateTime:
            return shortest_decimal(cell.number);
        case CellKind::Text:
            return std::string(trim_white_space(cell.text));
        case CellKind::Bool:
            return cell.boolean ? "true" : "false";
        case CellKind::Empty:
        case CellKind::IsoText:
        case CellKind::Error:
            return "";
    }
    return "";
}

// ---------------------------------------------------------------------------------------------------------
// CSV

std::vector<std::vector<std::string>> parse_csv(std::string_view bytes) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // Lines and records are counted from 1 for the error messages, and the header counts as record
    // 1. record_line remembers where a record began, since quoted fields may carry `line` further
    // before it ends.
    std::size_t i = 0, line = 1, record_number = 0, record_line = 1;
    const std::size_t n = bytes.size();

    // Closes the last field and checks the record. UTF-8 is tested before trimming, because
    // trimming needs decodable text, and also for the header, so a bad byte there fails the import
    // too.
    auto finish_record = [&]() {
        record.push_back(std::move(field));
        // A moved-from string has an unspecified value, so it is cleared before reuse; the record
        // is treated the same way below.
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
        if (record_number > 1) records.push_back(std::move(record));
        record.clear();
    };
    // False at the end of the input, which lets callers ask without checking the bound first.
    auto at_terminator = [&](std::size_t k) { return k < n && (bytes[k] == '\n' || bytes[k] == '\r'); };
    auto skip_terminator = [&]() {
        // CR LF counts as one line end, and a lone CR or LF as one too. Call it only with i
        // standing on a terminator.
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
            // A quote opens a quoted part only at the start of a field; later in the field it is
            // ordinary text. Thus a"b" keeps its quotes, while "a""b"c reads as a"bc.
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
                    // Line ends inside quotes belong to the field but still advance the line
                    // count. A CR followed by LF is left for the LF to count, so that the pair
                    // adds one line.
                    if (c == '\n') ++line;
                    if (c == '\r' && !(i + 1 < n && bytes[i + 1] == '\n')) ++line;
                    field += c;
                    ++i;
                }
            }
            // Unquoted text, or whatever follows a closing quote, up to the next delimiter or terminator.
            while (i < n && bytes[i] != ',' && !at_terminator(i)) field += bytes[i++];
            // A comma means that another field follows, even an empty one: "a," ends as two
            // fields, because the next pass finds nothing and finish_record adds the empty field.
            if (i < n && bytes[i] == ',') {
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
    return records;
}

// ---------------------------------------------------------------------------------------------------------
// Rows to invoices

namespace {

using GroupKey = std::pair<std::string, std::int64_t>;

// Invoices in the order in which their (series, number) pair first appears; later rows add lines.
class Grouper {
public:
    // The first row of an invoice supplies its dates; from later rows with the same series and
    // number only the line is taken, and their other header values are dropped. Rows of one
    // invoice need not stand together.
    void add(ImportedInvoice head, ImportedLine line) {
        GroupKey key{head.seria, head.numar};
        auto found = index_.find(key);
        if (found == index_.end()) {
            head.linii.push_back(std::move(line));
            // The index holds positions, not pointers, since the vector moves its elements as it
            // grows. size() must be read before push_back: at this moment it is the position that
            // the new invoice will get.
            index_.emplace(std::move(key), invoices_.size());
            invoices_.push_back(std::move(head));
        } else {
            invoices_[found->second].linii.push_back(std::move(line));
        }
    }
    // Empties the vector but not the index, so the grouper must not be used for further rows
    // afterwards.
    std::vector<ImportedInvoice> take() { return std::move(invoices_); }

private:
    std::map<GroupKey, std::size_t> index_;
    std::vector<ImportedInvoice> invoices_;
};

std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Text that does not parse counts as 0. For the invoice number this means that rows of one series
// with unreadable numbers meet in the same invoice, numbered 0.
std::int64_t csv_integer(std::string_view text) { return parse_int64(trim_white_space(text)).value_or(0); }
double csv_decimal(std::string_view text) { return parse_decimal(trim_white_space(text)).value_or(0.0); }

std::int64_t cell_integer(const SheetCell& c) {
    switch (c.kind) {
        case CellKind::Int:
            return c.integer;
        case CellKind::Number: {
            // NaN must go first: it fails both comparisons below and would reach the cast, which
            // is undefined for it.
            if (std::isnan(c.number)) return 0;
            double t = std::trunc(c.number);
            // The fraction is dropped toward zero, so 12.9 gives 12 and -12.9 gives -12. The upper
            // literal rounds to 2^63 as a double, the first value that no longer fits, hence >=
            // and not >. Values outside the range are clamped because casting them would be
            // undefined.
            if (t >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
            if (t <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
            return static_cast<std::int64_t>(t);
        }
        case CellKind::Text:
            return csv_integer(c.text);
        // Dates, booleans, errors and empty cells count as 0, here and in cell_decimal.
        default:
            return 0;
    }
}

double cell_decimal(const SheetCell& c) {
    switch (c.kind) {
        case CellKind::Int:
            return static_cast<double>(c.integer);
        case CellKind::Number:
            return c.number;
        case CellKind::Text:
            return csv_decimal(c.text);
        default:
            return 0.0;
    }
}

}  // namespace

std::vector<ImportedInvoice> invoices_from_csv_records(const std::vector<std::vector<std::string>>& records) {
    Grouper groups;
    for (const auto& r : records) {
        if (r.size() < kMinFields) continue;
        ImportedInvoice head;
        // Trimming again costs little and keeps the result the same for records that did not come
        // from parse_csv.
        head.seria = std::string(trim_white_space(r[0]));
        head.numar = csv_integer(r[1]);
        head.data_emitere = std::string(trim_white_space(r[2]));
        // An empty due date becomes none, unlike the unit and the VAT rate below, which stay as
        // empty texts.
        head.data_scadenta = non_empty(std::string(trim_white_space(r[3])));
        ImportedLine line;
        line.denumire = std::string(trim_white_space(r[4]));
        line.um = std::string(trim_white_space(r[5]));  // kept even when empty
        line.cantitate = csv_decimal(r[6]);
        line.pret_unitar = csv_decimal(r[7]);
        if (r.size() > 8) line.cota_tva = std::string(trim_white_space(r[8]));  // kept even when empty
        groups.add(std::move(head), std::move(line));
    }
    return groups.take();
}

std::vector<ImportedInvoice> invoices_from_sheet(const SheetArea& area) {
    Grouper groups;
    // The width is that of the used area, counted from its first used column, so a table may start
    // anywhere in the sheet. It also includes columns past the ones that are kept.
    if (area.width < kMinFields) return groups.take();
    // Static, because the lambda below returns a reference to it.
    static const SheetCell kEmpty{};
    for (std::size_t r = 1; r < area.rows.size(); ++r) {  // row 0 is the header
        const auto& row = area.rows[r];
        // A row holds cells only up to its last kept one, so it may be shorter than the area's
        // width; positions beyond its end read as empty.
        auto cell = [&](std::size_t p) -> const SheetCell& { return p < row.size() ? row[p] : kEmpty; };
        ImportedInvoice head;
        head.seria = sheet_cell_to_text(cell(0));
        head.numar = cell_integer(cell(1));
        head.data_emitere = sheet_cell_to_text(cell(2));
        head.data_scadenta = non_empty(sheet_cell_to_text(cell(3)));
        ImportedLine line;
        line.denumire = sheet_cell_to_text(cell(4));
        line.um = non_empty(sheet_cell_to_text(cell(5)));
        line.cantitate = cell_decimal(cell(6));
        line.pret_unitar = cell_decimal(cell(7));
        // The rate is read when the area reaches that column at all; a blank cell in it gives
        // none.
        if (area.width > 8) line.cota_tva = non_empty(sheet_cell_to_text(cell(8)));
        groups.add(std::move(head), std::move(line));
    }
    return groups.take();
}

// ---------------------------------------------------------------------------------------------------------
// Sparse cells to the used area

namespace {

// Collects cells in whatever order they come and turns them into rows counted from the first used
// row and column. Readers put only cells that hold something, since a stored cell widens the area.
class AreaBuilder {
public:
    // Row and column may count from 0 or 1 as long as one reader keeps to one base, because only
    // differences are used later. A second cell at the same place replaces the first.
    void put(std::uint32_t row, std::uint32_t col, SheetCell cell) {
        min_row_ = std::min(min_row_, row);
        max_row_ = std::max(max_row_, row);
        min_col_ = std::min(min_col_, col);
        max_col_ = std::max(max_col_, col);
        cells_[row][col] = std::move(cell);
    }

    // Moves the cells out, so it is callable only on a builder that is given up. With cells at B3
    // and D5 the width is 4 - 2 + 1 = 3 and there are 5 - 3 + 1 = 3 rows; B3 lands at rows[0][0]
    // and D5 at rows[2][2]. Rows between them stay empty but are present.
    SheetArea build() && {
        SheetArea area;
        // Needed before the subtractions: without cells the minimum still lies above the maximum
        // and the sizes would wrap around.
        if (cells_.empty()) return area;
        area.width = static_cast<std::size_t>(max_col_ - min_col_) + 1;
        area.rows.resize(static_cast<std::size_t>(max_row_ - min_row_) + 1);
        for (auto& [row, cols] : cells_) {
            auto& out = area.rows[row - min_row_];
            for (auto& [col, cell] : cols) {
                std::size_t pos = col - min_col_;
                // Columns come in ascending order, so the rest of the row lies beyond the kept
                // positions too.
                if (pos >= kKeptCells) break;
                if (out.size() <= pos) out.resize(pos + 1);
                out[pos] = std::move(cell);
            }
        }
        return area;
    }

private:
    std::map<std::uint32_t, std::map<std::uint32_t, SheetCell>> cells_;
    // The minima start at the top and the maxima at zero, so the first cell sets both.
    std::uint32_t min_row_ = UINT32_MAX, max_row_ = 0, min_col_ = UINT32_MAX, max_col_ = 0;
};

// ---------------------------------------------------------------------------------------------------------
// XLSX

[[noreturn]] void cannot_open(const std::string& why) { throw AppError::custom("Cannot open Excel file: " + why); }
// Tells a fault in the chosen sheet apart from one in the workbook as a whole, which cannot_open
// reports.
[[noreturn]] void cannot_read_sheet(const std::string& why) { throw AppError::custom("Cannot read sheet: " + why); }

struct ZipDiscard {
    // Closes the archive without writing anything back, which suits an archive that is only read.
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

std::string zip_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini releases it.
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// What a workbook may inflate to: the limits of the tax authority's response archives, judged on the bytes
// really inflated (an entry's declared size is only a hint), so that a small file cannot fill the memory.
class InflateBudget {
public:
    // Shared by the parts of one workbook: read_entry lowers it after each part, so many parts
    // under the single-entry limit still cannot exceed the total.
    std::size_t left = kMaxZipTotalBytes;
};

std::string mebibytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

// The entry's bytes, none when the archive has no such entry; throws through `fail` on a damaged entry and on
// one that would pass the limits.
template <class Fail>
std::optional<std::string> read_entry(zip_t* z, const std::string& name, InflateBudget& budget, Fail fail) {
    // The name is matched without regard to case. `fail` has to throw: the code after a failed
    // check relies on not being reached.
    zip_int64_t index = zip_name_locate(z, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const std::string too_large = "the part " + name + " inflates to more than " + mebibytes(kMaxZipEntryBytes);
    const std::string over_total = "the workbook inflates to more than " + mebibytes(kMaxZipTotalBytes);
    zip_stat_t st;
    zip_stat_init(&st);
    // An early refusal when the archive itself declares too much, before anything is inflated. A
    // size that is missing or too small is caught by the loop below.
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > kMaxZipEntryBytes) fail(too_large);
        if (st.size > budget.left) fail(over_total);
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    if (f == nullptr) fail(std::string(zip_strerror(z)) + " (" + name + ")");
    // The tighter of the two limits holds for this part.
    const std::size_t limit = std::min(kMaxZipEntryBytes, budget.left);
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        // Asks for at most one byte beyond the limit, enough to notice that it is passed. With a
        // limit of 100 and 100 bytes read, one more is requested: none coming means the part just
        // fits. The request cannot reach 0, since a size above the limit has already left the
        // loop.
        zip_int64_t got = zip_fread(f, buf, std::min(sizeof buf, limit + 1 - bytes.size()));
        if (got < 0) {
            // The message is taken before zip_fclose, which frees the handle that owns it.
            std::string why = std::string(zip_file_strerror(f)) + " (" + name + ")";
            zip_fclose(f);
            fail(why);
        }
        if (got == 0) break;
        bytes.append(buf, static_cast<std::size_t>(got));
        if (bytes.size() > limit) {
            zip_fclose(f);
            // Names the limit that was really hit: the single entry's, or what was left of the
            // workbook's total.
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
    // StartAndEnd makes an empty element such as a self-closed one report its end as well, which
    // the handlers need to reset their flags.
    std::string fault;
    if (!xml::read_events(bytes, handler, xml::EmptyElements::StartAndEnd, &fault)) fail(name + ": " + fault);
}

// Part names inside the package: a relationship target is relative to the folder of its source part,
// unless it begins with "/".
std::string resolve_part(const std::string& source_folder, std::string_view target) {
    // From the folder "xl/", the target "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // "../a.xml" gives "a.xml", and "/xl/a.xml" gives "xl/a.xml". Archive names have no leading
    // slash, so it is removed.
    std::string joined =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : source_folder + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string part = joined.substr(start, slash - start);
        if (part == "..") {
            // A ".." above the root is ignored, so the result stays inside the package.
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
    // The trailing slash is kept so that a relative target can be appended directly; a part at the
    // root has the empty folder.
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// By the package convention the relationships of "xl/workbook.xml" are in
// "xl/_rels/workbook.xml.rels".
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
        // emplace keeps the first target when an id is repeated.
        if (id) targets.emplace(std::string(*id), std::string(*target));
        // The type is a URI whose beginning differs between the transitional and the strict form
        // of the format, so just its ending is compared.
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
        // attrs is a flat list of name and value pairs ended by null, hence the step of 2.
        for (const char** a = tag.attrs; a != nullptr && a[0] != nullptr; a += 2) {
            std::string_view name = a[0];
            // The relationship id carries a namespace prefix, usually "r:id", but the prefix is
            // the file's choice. The local name is compared, and an unprefixed "id" is left out.
            if (name != "id" && xml::local_name(name) == "id") rel = a[1];
        }
        // A sheet without a relationship id is still added, as an empty text, so that the first
        // entry stays the first sheet.
        sheet_rel_ids.push_back(std::move(rel));
    }
    void end_element(std::string_view) override {}
    void text(std::string_view) override {}
};

// Gathers the shared texts in file order. Cells refer to them by position, so an empty item has to
// be stored as well. The runs of a rich text are joined into one, and phonetic hints (rPh) are
// left out.
class SharedStringsReader final : public xml::Handler {
public:
    std::vector<std::string> strings;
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
            strings.push_back(std::move(current_));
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

// These ids have a meaning fixed by the format, so a workbook may use them without giving a format
// code. A code that the workbook does give for an id takes precedence in StylesReader::finish.
bool is_builtin_date_format(long id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// A custom number format shows a date or time when, outside quoted text, escaped characters and colour or
// condition brackets, it uses one of the letters d, m, y, h, s (elapsed-time brackets such as [h] count).
bool is_date_format_code(std::string_view code) {
    // "dd.mm.yyyy" is a date at its first letter and "[h]:mm" at its bracket. In 0.00 "lei" des
    // the quoted word is skipped and the d after it decides, while "[Red]0.00" has no such letter
    // outside the bracket and is a number.
    for (std::size_t i = 0; i < code.size(); ++i) {
        char c = code[i];
        if (c == '"') {
            auto close = code.find('"', i + 1);
            // An unclosed quote or bracket ends the scan as a number format.
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            // These three take the next character as a literal, a width or a fill, so it must not
            // be read as a date letter.
            ++i;
        } else if (c == '[') {
            auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            std::string_view inside = code.substr(i + 1, close - i - 1);
            bool elapsed = !inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos;
            if (elapsed) return true;
            i = close;
        } else {
            // Setting this bit lower-cases an ASCII letter, so "DD" and "dd" are treated alike.
            char l = static_cast<char>(c | 0x20);
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

// Answers one question for SheetReader: does the style with this index show a date? Call finish()
// after the part has been read; until then xf_is_date is empty.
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
            // xf elements also occur under cellStyleXfs. A cell's style index counts those in
            // cellXfs, so the others must not be added or the positions would shift.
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

    // Formats are resolved after reading, so the order of numFmt and cellXfs in the part does not
    // matter. Each call appends, so call it once.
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
        // Letters are digits of a base-26 number without a zero, A being 1: "AB" is 1 * 26 + 2 =
        // 28. Checking the limit inside the loop also keeps a long run of letters from
        // overflowing.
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
    // Something other than letters then digits, or no letters at all, is malformed. The outputs
    // have not been touched by then.
    if (i != ref.size() || c == 0) return false;
    col = static_cast<std::uint32_t>(c);
    // Row 0 tells the caller that the reference names no row.
    row = digits_start == i ? 0 : static_cast<std::uint32_t>(r);
    return true;
}

// A state machine over the sheet's events: row and c tags set the position, v and is tags switch
// text collection on, and the end of c turns the collected text into one cell. It keeps references
// to the shared texts and date styles, so both must be complete before parsing starts and outlive
// the reader.
class SheetReader final : public xml::Handler {
public:
    SheetReader(const std::vector<std::string>& shared, const std::vector<bool>& date_styles)
        : shared_(shared), date_styles_(date_styles) {}

    AreaBuilder area;

    void start_element(const xml::StartTag& tag) override {
        const auto& l = tag.local;
        if (l == "sheetData") {
            in_data_ = true;
        } else if (!in_data_) {
            return;
        } else if (l == "row") {
            // A row without a number follows the one before it. A number that is not valid gives
            // row 0, and finish_cell then drops the row's cells unless their own reference names a
            // row.
            std::uint32_t r = row_ + 1;
            if (auto v = tag.attribute("r")) {
                auto n = parse_int64(*v);
                r = n && *n >= 1 && *n <= kMaxSheetRow ? static_cast<std::uint32_t>(*n) : 0;
            }
            row_ = r;
            col_ = 0;
        } else if (l == "c") {
            in_cell_ = true;
            // What the previous cell left is reset here, since a cell may lack the type, the style
            // or the value.
            has_value_ = false;
            value_.clear();
            type_.clear();
            style_ = 0;
            // A cell without a reference stands right of the previous one. After row 5 and "C5", a
            // cell without a reference is D5.
            std::uint32_t c = col_ + 1, r = row_;
            if (auto ref = tag.attribute("r")) {
                std::uint32_t rr = 0;
                if (parse_cell_ref(*ref, c, rr)) {
                    if (rr != 0) r = rr;
                } else {
                    // A malformed reference marks the cell as having no place; finish_cell drops
                    // it.
                    c = 0;
                }
            }
            if (c > kMaxSheetColumn) c = 0;
            cell_col_ = c;
            cell_row_ = r;
            // A dropped cell does not move the running column, so the next one without a reference
            // still counts from the last valid cell.
            if (c != 0) col_ = c;
            if (auto t = tag.attribute("t")) type_ = *t;
            if (auto s = tag.attribute("s")) style_ = parse_int64(*s).value_or(0);
        } else if (in_cell_ && l == "v") {
            in_v_ = true;
            // Notes that a value element exists, even if it turns out empty. A cell that only
            // carries formatting has none and so does not widen the used area.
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
            // The cell can be judged only now, when its text is complete: the parser may deliver
            // one value in several runs.
            finish_cell();
        }
    }

    void text(std::string_view run) override {
        // Formula text lies in neither v nor is and so is not collected; for a formula cell the
        // stored result is used.
        if (in_v_ || (in_is_ && in_t_ && in_phonetic_ == 0)) value_ += run;
    }

private:
    void finish_cell() {
        if (!has_value_ || cell_col_ == 0 || cell_row_ == 0) return;
        SheetCell cell;
        if (type_ == "s") {
            auto index = parse_int64(trim_white_space(value_));
            // An index outside the shared texts drops the cell rather than the import.
            if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= shared_.size()) return;
            cell.kind = CellKind::Text;
            cell.text = shared_[static_cast<std::size_t>(*index)];
        } else if (type_ == "str" || type_ == "inlineStr") {
            cell.kind = CellKind::Text;
            cell.text = value_;
        } else if (type_ == "b") {
            cell.kind = CellKind::Bool;
            auto v = trim_white_space(value_);
            cell.boolean = v == "1" || v == "true";
        } else if (type_ == "e") {
            // Error and ISO date cells are stored by kind alone and later read as empty or 0, but
            // they do count toward the used area.
            cell.kind = CellKind::Error;
        } else if (type_ == "d") {
            cell.kind = CellKind::IsoText;
        } else {
            // Reached for cells marked as numbers and for those without a type. Text that is not a
            // number leaves the place empty.
            auto number = parse_decimal(trim_white_space(value_));
            if (!number) return;
            // The lower bound is tested before the cast, which would turn a negative index into a
            // huge one. A style outside the list means a plain number.
            bool is_date = style_ >= 0 && static_cast<std::uint64_t>(style_) < date_styles_.size() &&
                           date_styles_[static_cast<std::size_t>(style_)];
            cell.kind = is_date ? CellKind::DateTime : CellKind::Number;
            cell.number = *number;
        }
        area.put(cell_row_, cell_col_, std::move(cell));
    }

    const std::vector<std::string>& shared_;
    const std::vector<bool>& date_styles_;
    bool in_data_ = false, in_cell_ = false, in_v_ = false, in_is_ = false, in_t_ = false, has_value_ = false;
    int in_phonetic_ = 0;
    std::uint32_t row_ = 0, col_ = 0, cell_row_ = 0, cell_col_ = 0;
    std::string value_, type_;
    std::int64_t style_ = 0;
};

// Follows the package from its root: root relationships to workbook, workbook relationships to
// sheet, shared texts and styles. Failures up to the workbook's relationships are reported as a
// file that cannot be opened, later ones as a sheet that cannot be read.
SheetArea read_xlsx_archive(zip_t* z) {
    auto open_fail = [](const std::string& why) { cannot_open(why); };
    auto sheet_fail = [](const std::string& why) { cannot_read_sheet(why); };

    const zip_int64_t entries = zip_get_num_entries(z, 0);
    if (entries > static_cast<zip_int64_t>(kMaxZipEntries)) {
        cannot_open("the archive holds more than " + std::to_string(kMaxZipEntries) + " entries");
    }
    InflateBudget budget;

    // The usual place, used when the root relationships are missing or name no workbook.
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
    // The first sheet in workbook order is imported. Without a relationships part the map is empty
    // and this lookup fails as well.
    auto target = workbook_rels.targets.find(sheets.sheet_rel_ids.front());
    if (target == workbook_rels.targets.end()) cannot_read_sheet("the first sheet has no part in the archive");
    std::string sheet_part = resolve_part(folder_of(workbook_part), target->second);

    std::vector<std::string> shared;
    std::vector<bool> date_styles;
    // Shared texts and styles are recognised by the ending of their file name. Both are optional:
    // without them, shared-text cells are dropped and no cell counts as a date.
    for (const auto& [id, part_target] : workbook_rels.targets) {
        std::string part = resolve_part(folder_of(workbook_part), part_target);
        std::string lower = part;
        // Lower-cased for the comparison alone; the part is read under its own name.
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

    // Read last, because SheetReader looks up shared texts and styles while it parses.
    auto sheet = read_entry(z, sheet_part, budget, sheet_fail);
    if (!sheet) cannot_read_sheet("the archive has no part " + sheet_part);
    SheetReader reader(shared, date_styles);
    read_part(*sheet, sheet_part, reader, sheet_fail);
    return std::move(reader.area).build();
}

}  // namespace

SheetArea read_xlsx_sheet(const std::string& path) {
    int code = 0;
    ZipPtr z(zip_open(path.c_str(), ZIP_RDONLY, &code));
    if (!z) cannot_open(zip_error_text(code));
    return read_xlsx_archive(z.get());
}

SheetArea read_xlsx_sheet_bytes(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: it is neither copied nor freed, so `bytes` must
    // stay valid until the archive is closed, which happens before this function returns.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        cannot_open(why);
    }
    ZipPtr z(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!z) {
        // A failed open leaves the source with the caller, so it is freed here; after a successful
        // open the archive owns it.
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

struct FreexlClose {
    void operator()(const void* h) const { freexl_close(h); }
};

// Days from 1970-01-01 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so that the leap day is the last day of a year: January and
    // February belong to the year before. For 1970-01-01 that is year 1969, era 4, year 369 of the
    // era and day 306, giving 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    // The shift by 399 makes the division round down for negative years, where C++ would round
    // toward zero.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The serial day number of a date and/or time text that the XLS reader gives ("YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS", "HH:MM:SS").
std::optional<double> serial_of(const char* text, int type, bool date1904) {
    // The fraction of the day is added to the day number: "2024-01-15 12:00:00" gives 45306.5, and
    // a time alone such as "06:00:00" gives 0.25. A text that does not match its type's pattern
    // gives none.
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

SheetArea read_xls_sheet_in_process(const std::string& path) {
    const void* raw = nullptr;
    int rc = freexl_open(path.c_str(), &raw);
    // Takes the handle before the result is checked, so a throw from here on still closes it.
    std::unique_ptr<const void, FreexlClose> handle(raw);
    if (rc != FREEXL_OK) cannot_open(freexl_error_text(rc));
    // FreeXL gives up on some records (an empty text cell, for one) by answering success without a handle.
    if (raw == nullptr) cannot_open("the workbook's records could not be read");

    unsigned int sheet_count = 0;
    if (freexl_get_info(raw, FREEXL_BIFF_SHEET_COUNT, &sheet_count) != FREEXL_OK || sheet_count == 0) {
        throw AppError::custom("No sheets found");
    }
    unsigned int date_mode = FREEXL_BIFF_DATEMODE_1900;
    // The result is not checked: when the mode cannot be read, the preset 1900 system stays in
    // force.
    freexl_get_info(raw, FREEXL_BIFF_DATEMODE, &date_mode);
    bool date1904 = date_mode == FREEXL_BIFF_DATEMODE_1904;

    if ((rc = freexl_select_active_worksheet(raw, 0)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = freexl_worksheet_dimensions(raw, &rows, &cols)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));

    AreaBuilder area;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue v;
            if ((rc = freexl_get_cell_value(raw, r, c, &v)) != FREEXL_OK) cannot_read_sheet(freexl_error_text(rc));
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
                case FREEXL_CELL_SST_TEXT:
                    cell.kind = CellKind::Text;
                    cell.text = v.value.text_value != nullptr ? v.value.text_value : "";
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    auto serial =
                        v.value.text_value != nullptr ? serial_of(v.value.text_value, v.type, date1904) : std::nullopt;
                    // Continues with the next column, so an unreadable date leaves the place
                    // empty.
                    if (!serial) continue;
                    cell.kind = CellKind::DateTime;
                    cell.number = *serial;
                    break;
                }
                default:
                    continue;  // no value
            }
            // Moved to counting from 1, as the XLSX reader does.
            area.put(r + 1, static_cast<std::uint32_t>(c) + 1, std::move(cell));
        }
    }
    return std::move(area).build();
}

// The area travels from the reading process to the caller as length-prefixed fields.
void put_u64(std::string& out, std::uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// Writes the width, the row count, then per row its cell count and its cells; decode_area must
// read the same fields in the same order. A cell has the same fields whatever its kind. Numbers go
// in the machine's own byte order, which is enough between a process and its fork.
std::string encode_area(const SheetArea& area) {
    std::string out;
    put_u64(out, area.width);
    put_u64(out, area.rows.size());
    for (const auto& row : area.rows) {
        put_u64(out, row.size());
        for (const auto& c : row) {
            out += static_cast<char>(c.kind);
            put_u64(out, static_cast<std::uint64_t>(c.integer));
            std::uint64_t bits = 0;
            // The bit pattern is sent, so the number arrives exactly, NaN included.
            std::memcpy(&bits, &c.number, sizeof bits);
            put_u64(out, bits);
            out += static_cast<char>(c.boolean ? 1 : 0);
            put_u64(out, c.text.size());
            out += c.text;
        }
    }
    return out;
}

// Reads the fields in sequence and throws std::out_of_range when the input ends too early, which
// read_xls_sheet reports as a damaged workbook.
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
    std::string text(std::size_t n) {
        if (n > in_.size() - at_) throw std::out_of_range("area");
        std::string t(in_.substr(at_, n));
        at_ += n;
        return t;
    }

private:
    void take(std::size_t n, void* out) {
        // Compared with what is left rather than as at_ + n, which could wrap around for a huge
        // length. at_ stays within the input, so the subtraction cannot.
        if (n > in_.size() - at_) throw std::out_of_range("area");
        std::memcpy(out, in_.data() + at_, n);
        at_ += n;
    }
    std::string_view in_;
    std::size_t at_ = 0;
};

SheetArea decode_area(std::string_view in) {
    Decoder d(in);
    SheetArea area;
    area.width = d.u64();
    area.rows.resize(d.u64());
    for (auto& row : area.rows) {
        row.resize(d.u64());
        for (auto& c : row) {
            c.kind = static_cast<CellKind>(d.byte());
            c.integer = static_cast<std::int64_t>(d.u64());
            std::uint64_t bits = d.u64();
            std::memcpy(&c.number, &bits, sizeof bits);
            c.boolean = d.byte() != 0;
            c.text = d.text(d.u64());
        }
    }
    return area;
}

// A pipe may accept less than was offered, so the rest is sent again. On an error it gives up
// silently; the parent then sees a message that is empty or cut short.
void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Limits the child's whole run, not a single read: two minutes.
constexpr int kXlsReadLimitMs = 120000;

}  // namespace

// FreeXL reads past its own buffers on some damaged workbooks (a fuzzed file made it read 8 KiB beyond a
// stack buffer). It therefore runs in a child process: a workbook that crashes or hangs it costs that
// child, never the program, and reads nothing of the program's memory but what the child was forked with.
SheetArea read_xls_sheet(const std::string& path) {
    int fds[2];
    // The close-on-exec flag keeps the pipe out of programs that another thread may start
    // meanwhile.
    if (::pipe2(fds, O_CLOEXEC) != 0) throw AppError::io(system_message(errno));
    pid_t pid = ::fork();
    if (pid < 0) {
        // Saved first, because the close calls may change errno.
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
        // The first byte tells the parent what follows: "O" the encoded area, "E" an error text.
        // An empty message means that the reader failed in some other way.
        std::string message;
        try {
            message = "O" + encode_area(read_xls_sheet_in_process(path));
        } catch (const AppError& e) {
            message = "E" + e.display();
        } catch (...) {
            // Nothing may leave this block as an exception, or the child would go on running the
            // caller's code.
            message.clear();
        }
        // The exit that follows is _exit, so that exit handlers and buffered output inherited from
        // the parent are not run or written a second time.
        write_all(fds[1], message);
        ::_exit(0);
    }
    ::close(fds[1]);
    // The parent's write end is closed by now; were it open, read would not report the end of the
    // data when the child exits and the loop would wait for the deadline.
    std::string message;
    char buf[1 << 16];
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kXlsReadLimitMs);
    bool timed_out = false;
    // The pipe is emptied before the child is waited for. In the other order a large area would
    // fill the pipe and both processes would wait for each other.
    for (;;) {
        // Worked out anew on each pass, so interruptions and slow data do not extend the limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            // 0 from poll means that the time ran out, a negative result that poll itself failed;
            // only the first leads to the kill.
            timed_out = ready == 0;
            break;
        }
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        message.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Must come before waitpid, which would otherwise wait for a child that hangs.
    if (timed_out) ::kill(pid, SIGKILL);
    int status = 0;
    // Collects the child so that it does not remain as a zombie; a signal to the parent just
    // restarts the wait.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A crash or a kill does not count as a normal exit, so a message that arrived in part from
    // such a child is discarded.
    bool clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!clean || message.empty()) cannot_open("the workbook is damaged (its reader stopped on it)");
    if (message[0] == 'E') throw AppError::custom(message.substr(1));
    try {
        return decode_area(std::string_view(message).substr(1));
    } catch (const std::out_of_range&) {
        cannot_open("the workbook is damaged (its reader stopped on it)");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Choosing the reader

namespace {

std::string lower_extension(const std::string& path) {
    std::string name = path;
    auto slash = name.find_last_of('/');
    // The folder is cut off first, so that a dot in its name is not taken for the extension.
    if (slash != std::string::npos) name = name.substr(slash + 1);
    auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension: ".csv" gives "", while "Facturi.XLSX"
    // gives "xlsx".
    if (dot == std::string::npos || dot == 0) return "";
    std::string ext = name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// The first bytes of the file, empty when it cannot be read (the reader then reports why).
std::string file_head(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "";
    // Eight bytes are enough for the longer of the two signatures that are compared.
    char buf[8];
    std::size_t got = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    return std::string(buf, got);
}

}  // namespace

std::vector<ImportedInvoice> read_invoices_from_sheet(const std::string& path) {
    std::string ext = lower_extension(path);
    if (ext == "csv") {
        std::string bytes;
        try {
            bytes = read_file_bytes(path);
        } catch (const AppError& e) {
            // The read failure is raised again as a CSV error, the kind that parse_csv also
            // throws.
            throw AppError::csv(e.message());
        }
        return invoices_from_csv_records(parse_csv(bytes));
    }
    if (ext != "xlsx" && ext != "xls") throw AppError::custom("Unsupported file format: " + ext);
    // A FIFO or a device under a workbook's name would hold the readers forever.
    try {
        require_regular_file_if_present(path);
    } catch (const AppError& e) {
        cannot_open(e.message());
    }
    // A workbook saved under the other extension is still read by its content.
    std::string head = file_head(path);
    // The signature of a ZIP entry, with which an XLSX package begins; the next line tests that of
    // the compound file that holds an XLS workbook.
    bool is_zip = head.starts_with("PK\x03\x04");
    bool is_ole = head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    // A known signature decides over the extension: a ZIP named .xls goes to the XLSX reader and a
    // compound file named .xlsx to the XLS reader. With neither signature the extension decides,
    // and that reader reports what is wrong.
    if (is_ole || (!is_zip && ext == "xls")) return invoices_from_sheet(read_xls_sheet(path));
    return invoices_from_sheet(read_xlsx_sheet(path));
}

}  // namespace quorvane
