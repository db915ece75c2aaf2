#pragma once

// The HTML view of a UBL document (Invoice or CreditNote): one self-contained page with inline styles that
// the document viewer shows in a sandboxed frame. Rendering never fails on content: whatever is missing
// shows as an empty text or a zero.

#include <string>
#include <string_view>

namespace quorvane {

// Replaces & < > " and ' by their character references; every text taken from a file passes through it.
std::string escape_html(std::string_view text);

// Reads the file at `path` and builds the page. Throws AppError (Io) when the file cannot be read.
// Touches no database and takes no lock.
std::string render_invoice_html(const std::string& path);

// The same page from bytes already in memory; never throws for content.
std::string render_invoice_html_from_bytes(std::string_view bytes);

}  // namespace quorvane
