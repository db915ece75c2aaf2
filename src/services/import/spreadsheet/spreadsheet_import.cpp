#include "services/import/spreadsheet/spreadsheet_import.hpp"

#include <unistd.h>

#include <algorithm>

#include "core/app_error.hpp"
#include "services/files/file_read.hpp"
#include "services/import/spreadsheet/sheet_area.hpp"

namespace quorvane {

using namespace spreadsheet;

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
