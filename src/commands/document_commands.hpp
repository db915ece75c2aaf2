#pragma once

// The document commands (get_invoice_html, read_pdf_base64, generate_pdf) are declared with the
// tax-authority commands in anaf_commands.hpp; this header holds what they share with that client.

#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace quorvane {

inline constexpr std::string_view kXmlNotDownloaded = "XML not downloaded yet. Download the invoice first.";
inline constexpr std::string_view kPdfGenerated = "PDF generat cu succes.";
// The largest XML file the viewer renders: its page grows with the file, and past this size the window stops
// answering for seconds while it draws. 10 MB is also the most the tax authority accepts in one upload, so every
// e-invoice fits.
inline constexpr std::uint64_t kMaxViewedXmlBytes = 10u << 20;
// The refusal of a larger file: its size, the limit, and its path to open it with another program.
std::string viewer_size_refusal(std::uint64_t bytes, const std::string& path);

struct AnafMessageXmlRow {
    std::optional<std::string> xml_path;
    std::int64_t firma_id = 0;
};

// "SELECT xml_path, firma_id FROM facturi_anaf WHERE id = ?1", the first row. No row: the database
// error "Query returned no rows". The caller holds the database lock.
AnafMessageXmlRow read_anaf_message_xml_row(db::Connection& conn, std::int64_t id);

// The name of the PDF made from a stored XML: the stem of its file name and ".pdf" ("4211.xml" gives
// "4211.pdf", "inv.2024.xml" gives "inv.2024.pdf"); "factura.pdf" when the path names no file.
std::string pdf_name_for_xml(const std::string& xml_path);

}  // namespace quorvane
