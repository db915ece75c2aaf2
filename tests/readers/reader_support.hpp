#pragma once

// Helpers of the reader tests: files in a temporary folder, the official example documents, and small
// XLSX workbooks written part by part (so each test states exactly which cells and styles it holds).

#include <zip.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_error.hpp"

namespace quorvane::test {

// The text of the AppError the call throws, or "(no error)" when it throws none.
inline std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.display();
    }
    return "(no error)";
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets an environment variable for the life of the object and puts back what was there before.
class EnvOverride {
public:
    EnvOverride(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) old_ = old;
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    ~EnvOverride() {
        if (old_) {
            ::setenv(name_.c_str(), old_->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    EnvOverride(const EnvOverride&) = delete;
    EnvOverride& operator=(const EnvOverride&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

// The official example invoices and credit notes kept beside the repository; empty when absent.
inline std::filesystem::path examples_dir() {
    return std::filesystem::path(QUORVANE_SOURCE_DIR) / ".." / "shared" / "judges" / "examples";
}

inline std::vector<std::filesystem::path> example_files() {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(examples_dir(), ec)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(examples_dir(), ec)) {
        if (e.is_regular_file()) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

#define QUORVANE_SKIP_WITHOUT_EXAMPLES(files) \
    if ((files).empty())                      \
    GTEST_SKIP() << "the official examples are absent (" << ::quorvane::test::examples_dir().string() << ")"

// Writes an XLSX package with the given <sheetData> content, shared strings and number formats.
// Styles: xf 0 general, 1 built-in date (14), 2 custom date "dd/mm/yyyy", 3 custom number '0.00" kg"',
// 4 custom time "[h]:mm".
struct XlsxSpec {
    std::string sheet_data;                   // the rows, as <row>...</row> elements
    std::vector<std::string> shared_strings;  // each a plain <t> text (escaped by the caller when needed)
    bool with_sheets = true;
    std::size_t padding = 0;        // white space after the root element of every XML part (still well-formed)
    std::size_t extra_entries = 0;  // files of no meaning beside the parts
};

inline void write_xlsx(const std::filesystem::path& path, const XlsxSpec& spec) {
    std::filesystem::create_directories(path.parent_path());
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) throw std::runtime_error("cannot create " + path.string());
    std::vector<std::string> keep;  // zip_source_buffer does not copy
    keep.reserve(8 + spec.extra_entries);
    auto add = [&](const std::string& name, std::string content) {
        if (name.ends_with(".xml") || name.ends_with(".rels")) content.append(spec.padding, ' ');
        keep.push_back(std::move(content));
        zip_source_t* src = zip_source_buffer(z, keep.back().data(), keep.back().size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
    };
    add("[Content_Types].xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>)");
    add("_rels/.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    std::string sheets =
        spec.with_sheets ? R"(<sheets><sheet name="Facturi" sheetId="1" r:id="rId1"/></sheets>)" : "<sheets/>";
    add("xl/workbook.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
            sheets + "</workbook>");
    add("xl/_rels/workbook.xml.rels",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    add("xl/styles.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="3"><numFmt numFmtId="164" formatCode="dd/mm/yyyy"/><numFmt numFmtId="165" formatCode="0.00&quot; kg&quot;"/><numFmt numFmtId="166" formatCode="[h]:mm"/></numFmts><cellStyleXfs count="1"><xf numFmtId="0"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="165" applyNumberFormat="1"/><xf numFmtId="166" applyNumberFormat="1"/></cellXfs></styleSheet>)");
    std::string sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    for (const auto& s : spec.shared_strings) sst += "<si><t xml:space=\"preserve\">" + s + "</t></si>";
    sst += "</sst>";
    add("xl/sharedStrings.xml", sst);
    add("xl/worksheets/sheet1.xml",
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
            spec.sheet_data + "</sheetData></worksheet>");
    for (std::size_t i = 0; i < spec.extra_entries; ++i) add("extra/" + std::to_string(i) + ".txt", "x");
    if (zip_close(z) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace quorvane::test
