/*
 * Turns the first sheet of an xlsx workbook, given as a file or as bytes in memory, into a
 * SheetArea. Both entry points open a libzip archive and hand it to one routine, which follows the
 * relationships from the package root to the workbook and from there to the sheet. Parts are
 * inflated whole against one shared budget, then pushed as XML events through small handlers that
 * keep flags between start, text and end events. Shared strings and styles have to be read before
 * the sheet, because cells refer to them by index and are resolved as soon as each one ends.
 */
#include <zip.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "core/app_error.hpp"
#include "services/files/file_read.hpp"
#include "services/files/zip_extract.hpp"
#include "services/import/spreadsheet/sheet_area.hpp"
#include "services/import/spreadsheet/spreadsheet_import.hpp"
#include "services/text/number_text.hpp"
#include "services/text/text_rules.hpp"
#include "services/text/xml_events.hpp"

namespace quorvane {

using namespace spreadsheet;

namespace {

// Discarding closes the archive without writing anything back. As the deleter of ZipPtr it also
// runs when a failure is thrown halfway through the reading.
struct ZipDiscard {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipDiscard>;

// The message belongs to the error object, so it is copied into a string before zip_error_fini
// releases it.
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
    // One budget serves all the parts of a workbook: read_entry lowers it by the bytes each part
    // really gave, so many middling parts are stopped as surely as one huge part.
    std::size_t left = kMaxZipTotalBytes;
};

// Whole mebibytes, rounded down by the integer division.
std::string mebibytes(std::size_t bytes) { return std::to_string(bytes / (1024 * 1024)) + " MiB"; }

// The entry's bytes, none when the archive has no such entry; throws through `fail` on a damaged entry and on
// one that would pass the limits.
template <class Fail>
std::optional<std::string> read_entry(zip_t* z, const std::string& name, InflateBudget& budget, Fail fail) {
    // The lookup ignores case, so a part is found even when a relationship spells its name with
    // other capitals than the archive does.
    zip_int64_t index = zip_name_locate(z, name.c_str(), ZIP_FL_NOCASE);
    // An absent part is not a failure here; the caller decides whether it can go on without it.
    if (index < 0) return std::nullopt;
    const std::string too_large = "the part " + name + " inflates to more than " + mebibytes(kMaxZipEntryBytes);
    const std::string over_total = "the workbook inflates to more than " + mebibytes(kMaxZipTotalBytes);
    zip_stat_t st;
    zip_stat_init(&st);
    // An early refusal that spares the inflating when the archive itself admits to too large a
    // size. A missing or understated size passes here and is caught by the count in the loop
    // below.
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
        if (st.size > kMaxZipEntryBytes) fail(too_large);
        if (st.size > budget.left) fail(over_total);
    }
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0);
    // `fail` must not return: the lines below would go on to use a null file.
    if (f == nullptr) fail(std::string(zip_strerror(z)) + " (" + name + ")");
    // The tighter of the two limits rules this entry, and which one it was picks the message
    // further down.
    const std::size_t limit = std::min(kMaxZipEntryBytes, budget.left);
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        // Asks for at most one byte more than the limit allows. With a limit of 100 and 100 bytes
        // already read it asks for 1: getting 0 means the part fits exactly, getting 1 proves that
        // it is too large. The size never exceeds the limit at this point, so the subtraction
        // cannot wrap below zero.
        zip_int64_t got = zip_fread(f, buf, std::min(sizeof buf, limit + 1 - bytes.size()));
        if (got < 0) {
            // The error text belongs to the open entry, so it is copied before the entry is
            // closed, and the entry is closed before `fail` throws.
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
    // Only parts read to their end are charged; on the other paths the whole reading is abandoned
    // anyway.
    budget.left -= bytes.size();
    return bytes;
}

// Reads one part with its handler; a part that is not well-formed XML fails through `fail`: what it held after
// the fault would be lost without a word.
template <class Fail>
void read_part(const std::string& bytes, const std::string& name, xml::Handler& handler, Fail fail) {
    std::string fault;
    // With StartAndEnd an empty element such as <si/> reports both its start and its end. The
    // handlers below count on that: they set flags at the start and clear them, or store a result,
    // at the end.
    if (!xml::read_events(bytes, handler, xml::EmptyElements::StartAndEnd, &fault)) fail(name + ": " + fault);
}

// Part names inside the package: a relationship target is relative to the folder of its source part,
// unless it begins with "/".
std::string resolve_part(const std::string& source_folder, std::string_view target) {
    // source_folder is either empty or ends with a slash, as folder_of returns it, so plain
    // joining is enough. "xl/" with "worksheets/sheet1.xml" gives "xl/worksheets/sheet1.xml",
    // while "/xl/a.xml" drops its slash and ignores the folder.
    std::string joined =
        !target.empty() && target[0] == '/' ? std::string(target.substr(1)) : source_folder + std::string(target);
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs once more when start equals the size, which yields an empty last piece that is dropped;
    // the next start is past the end and stops the loop.
    while (start <= joined.size()) {
        std::size_t slash = joined.find('/', start);
        if (slash == std::string::npos) slash = joined.size();
        std::string part = joined.substr(start, slash - start);
        // A ".." with nothing left to remove is ignored, so the result cannot climb above the
        // package root. "xl/../a.xml" becomes "a.xml".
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

// Keeps the trailing slash, and gives an empty string for a part at the root, so that the result
// can be put straight before a name.
std::string folder_of(const std::string& part) {
    auto slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

// The relationships of a part lie in a _rels folder beside it: "xl/workbook.xml" gives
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
        // Only the end of the type is compared, so the namespace before it may differ between
        // variants of the format.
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
        // attrs alternates names and values and ends with a null name. The relationship id is
        // looked for by its local name under any prefix, as in r:id, and a plain id without a
        // prefix is passed over.
        for (const char** a = tag.attrs; a != nullptr && a[0] != nullptr; a += 2) {
            std::string_view name = a[0];
            if (name != "id" && xml::local_name(name) == "id") rel = a[1];
        }
        // A sheet without a relationship id still takes its place as an empty string, so a later
        // sheet is not mistaken for the first.
        sheet_rel_ids.push_back(std::move(rel));
    }
    void end_element(std::string_view) override {}
    void text(std::string_view) override {}
};

// Each shared string once: the cells that show it point at it.
using SharedStrings = std::vector<std::shared_ptr<const std::string>>;

// Collects the strings in document order, since a cell names its string by position. The text of
// all the t runs of one si is joined, so a string split up by formatting comes out whole; the
// phonetic hints inside rPh are left out.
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
            // Pushed even when empty: skipping an empty si would shift the index of every string
            // after it.
            strings.push_back(std::make_shared<const std::string>(std::move(current_)));
            // A moved-from string has no guaranteed content, so it is cleared before it is used
            // again.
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

// Built-in formats are known by their number alone. All the ranges include both ends: 14 and 22
// count as dates, 23 does not.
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
            // An unclosed quote hides the rest of the code; a date letter before it would have
            // returned true already.
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            auto close = code.find(']', i + 1);
            if (close == std::string_view::npos) return false;
            std::string_view inside = code.substr(i + 1, close - i - 1);
            // Only a bracket made up wholly of h, m and s counts as elapsed time. "[h]:mm" is a
            // date format at once, while "[Red]0" has its bracket skipped, so the d of "Red" does
            // no harm.
            bool elapsed = !inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos;
            if (elapsed) return true;
            i = close;
        } else {
            // Setting this bit turns an ASCII capital into its small letter, so "YYYY" and "yyyy"
            // are judged alike.
            char l = static_cast<char>(c | 0x20);
            if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 's') return true;
        }
    }
    return false;
}

// Works out, for each cell style index, whether the style shows a date. The reading only gathers
// the custom formats and the format id of each xf; finish() then joins the two. It must be called
// once, after the whole part is read: before it xf_is_date is empty, and a second call would
// append the list again.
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
            // A missing or unreadable id becomes 0 instead of being skipped, so the styles that
            // follow keep their positions.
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
            // A format defined in the workbook takes precedence over the built-in meaning of the
            // same id.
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
        // The letters are digits in base 26 running from 1 to 26, without a zero: in "AB", A gives
        // 1 and B gives 1 * 26 + 2 = 28.
        c = c * 26 + static_cast<std::uint64_t>((ref[i] | 0x20) - 'a' + 1);
        // Checked at each letter, so a long run of letters is refused before the number can
        // overflow; the row below is guarded in the same way.
        if (c > kMaxSheetColumn) return false;
        ++i;
    }
    std::size_t digits_start = i;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + static_cast<std::uint64_t>(ref[i] - '0');
        if (r > kMaxSheetRow) return false;
        ++i;
    }
    // Anything left after the digits, or no letters at all, makes the reference malformed. The
    // outputs are then left untouched.
    if (i != ref.size() || c == 0) return false;
    col = static_cast<std::uint32_t>(c);
    // Row 0 tells the caller that the reference names no row: "AB" gives column 28 and row 0, and
    // the caller then keeps the current row.
    row = digits_start == i ? 0 : static_cast<std::uint32_t>(r);
    return true;
}

// Walks sheetData and puts each cell that holds a value into the area. Rows and cells may leave
// out their own position, so the reader counts along; row or column 0 stands for a place that
// could not be determined. It only refers to the shared strings and the date styles, so both must
// outlive it.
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
            // A row without a number follows the one before it; one with an unreadable or
            // out-of-range number gets 0, and its cells can then be placed only if their own
            // reference names a row.
            std::uint32_t r = row_ + 1;
            if (auto v = tag.attribute("r")) {
                auto n = parse_int64(*v);
                r = n && *n >= 1 && *n <= kMaxSheetRow ? static_cast<std::uint32_t>(*n) : 0;
            }
            row_ = r;
            col_ = 0;
        } else if (l == "c") {
            // All that belongs to one cell is reset here, so that a type, style or value cannot
            // carry over from the cell before.
            in_cell_ = true;
            has_value_ = false;
            value_.clear();
            type_.clear();
            style_ = 0;
            // The default place is just right of the last placed cell in this row. After a cell at
            // C5, one without a reference goes to D5.
            std::uint32_t c = col_ + 1, r = row_;
            ref_.clear();
            if (auto ref = tag.attribute("r")) {
                ref_ = clipped(*ref);
                std::uint32_t rr = 0;
                if (parse_cell_ref(*ref, c, rr)) {
                    if (rr != 0) r = rr;
                } else {
                    // A reference that cannot be read is not replaced by the counted column: a
                    // guess could put the value under the wrong heading.
                    c = 0;
                }
            }
            if (c > kMaxSheetColumn) c = 0;
            cell_col_ = c;
            cell_row_ = r;
            // An unplaceable cell leaves the count alone, so the next cell without a reference
            // continues from the last good column.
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
            // Starts of rPh are counted only inside an inline string while ends arrive from
            // anywhere, so the guard keeps the count from going below zero.
            if (in_phonetic_ > 0) --in_phonetic_;
        } else if (l == "c" && in_cell_) {
            in_cell_ = false;
            finish_cell();
        }
    }

    void text(std::string_view run) override {
        // Appends instead of assigning, since one value may arrive in several runs.
        if (in_v_ || (in_is_ && in_t_ && in_phonetic_ == 0)) value_ += run;
    }

private:
    void finish_cell() {
        // A cell with no v or is element, such as one that has only a style, is left out of the
        // area, and it raises no fault even when its place is invalid.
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
            // The value is an index counted from 0, so with 3 shared strings 0 to 2 are valid. The
            // negative case is tested before the cast to unsigned, which would turn it into a huge
            // number.
            auto index = parse_int64(trim_white_space(value_));
            if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= shared_.size()) {
                // Shown as nothing, the row would be imported other than as written.
                cell = SheetCell::of_text(
                    "celula trimite la textul comun " + quoted_text(value_) + ", care lipsește din registru.",
                    CellKind::Unreadable);
            } else {
                cell.kind = CellKind::Text;
                // Copies the pointer and not the text, so a string repeated in thousands of cells
                // is held once.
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
            // Cells without a type, or with one not named above, are read as numbers.
            auto number = parse_decimal(trim_white_space(value_));
            if (!number) {
                // The unreadable value is stored as a cell of its own kind, so it stays visible at
                // its place and the rest of the sheet is still read.
                area.put(
                    cell_row_, cell_col_,
                    SheetCell::of_text("valoarea " + quoted_text(value_) + " nu se poate citi.", CellKind::Unreadable));
                return;
            }
            // Dates are stored as plain numbers, and only the style tells them apart. A style
            // index that is negative or beyond the list leaves the cell a Number.
            bool is_date = style_ >= 0 && static_cast<std::uint64_t>(style_) < date_styles_.size() &&
                           date_styles_[static_cast<std::size_t>(style_)];
            cell.kind = is_date ? CellKind::DateTime : CellKind::Number;
            cell.number = *number;
        }
        area.put(cell_row_, cell_col_, std::move(cell));
    }

    // References to the caller's objects, which must not be changed or destroyed while the sheet
    // is being read.
    const SharedStrings& shared_;
    const std::vector<bool>& date_styles_;
    bool in_data_ = false, in_cell_ = false, in_v_ = false, in_is_ = false, in_t_ = false, has_value_ = false;
    int in_phonetic_ = 0;
    std::uint32_t row_ = 0, col_ = 0, cell_row_ = 0, cell_col_ = 0;
    std::string value_, type_, ref_;
    std::int64_t style_ = 0;
};

// The order matters: the workbook names the sheet's relationship, the relationships name its part,
// and the lookup tables must be filled before that part is parsed. The code after each cannot_open
// and cannot_read_sheet relies on their not returning.
SheetArea read_xlsx_archive(zip_t* z) {
    auto open_fail = [](const std::string& why) { cannot_open(why); };
    auto sheet_fail = [](const std::string& why) { cannot_read_sheet(why); };

    const zip_int64_t entries = zip_get_num_entries(z, 0);
    // Judged before any entry is inflated.
    if (entries > static_cast<zip_int64_t>(kMaxZipEntries)) {
        cannot_open("the archive holds more than " + std::to_string(kMaxZipEntries) + " entries");
    }
    InflateBudget budget;

    // The customary place, kept when the package has no root relationships or they name no office
    // document.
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
    // The lack of this part is not reported here; it shows up below, when the sheet's id finds no
    // target.
    if (auto rels = read_entry(z, workbook_rels_part, budget, open_fail)) {
        read_part(*rels, workbook_rels_part, workbook_rels, open_fail);
    }
    // Only the first sheet in workbook order is imported.
    auto target = workbook_rels.targets.find(sheets.sheet_rel_ids.front());
    if (target == workbook_rels.targets.end()) cannot_read_sheet("the first sheet has no part in the archive");
    std::string sheet_part = resolve_part(folder_of(workbook_part), target->second);

    SharedStrings shared;
    std::vector<bool> date_styles;
    // Both tables are recognised by the end of their file name, in any case, and the first one
    // that yields entries is kept. Either may be absent: without shared strings the cells that
    // point at one become Unreadable, and without styles no number is taken for a date.
    for (const auto& [id, part_target] : workbook_rels.targets) {
        std::string part = resolve_part(folder_of(workbook_part), part_target);
        std::string lower = part;
        // The character is taken as unsigned because tolower is undefined for negative values,
        // which bytes outside ASCII could otherwise give. The lowered copy serves only for the
        // comparison.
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
                // Must come before xf_is_date is taken, as the list is filled only here.
                reader.finish();
                date_styles = std::move(reader.xf_is_date);
            }
        }
    }

    auto sheet = read_entry(z, sheet_part, budget, sheet_fail);
    if (!sheet) cannot_read_sheet("the archive has no part " + sheet_part);
    SheetReader reader(shared, date_styles);
    read_part(*sheet, sheet_part, reader, sheet_fail);
    // A fault does not stop the parsing; it is raised here, before the area is handed out, so a
    // sheet with a misplaced value yields no partial result.
    if (reader.fault) cannot_read_sheet(*reader.fault);
    return std::move(reader.area).build();
}

}  // namespace

namespace spreadsheet {

SheetArea read_xlsx_file(FileHandle file) {
    int code = 0;
    ZipPtr z(zip_fdopen(file.get(), ZIP_RDONLY, &code));
    if (!z) cannot_open(zip_error_text(code));
    // Released only once the archive is open. Until then `file` still owns the descriptor and
    // closes it when opening fails; without the release it would be closed a second time.
    file.release();  // the archive has taken it over
    return read_xlsx_archive(z.get());
}

}  // namespace spreadsheet

SheetArea read_xlsx_sheet(const std::string& path) { return read_xlsx_file(open_workbook(path)); }

// The archive reads straight from the caller's bytes, without a copy. They must stay valid until
// the call returns, by which time the archive is closed.
SheetArea read_xlsx_sheet_bytes(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer, which remains the caller's.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        cannot_open(why);
    }
    ZipPtr z(zip_open_from_source(source, ZIP_RDONLY, &error));
    if (!z) {
        // The archive takes over the source only when opening succeeds, so on failure it has to be
        // freed here, and after success it must not be.
        zip_source_free(source);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        cannot_open(why);
    }
    zip_error_fini(&error);
    return read_xlsx_archive(z.get());
}

}  // namespace quorvane
