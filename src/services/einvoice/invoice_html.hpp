#pragma once

// The HTML view of a UBL document (Invoice or CreditNote): one self-contained page with inline styles that
// the document viewer shows in a sandboxed frame. Rendering never fails on content: whatever is missing
// shows as an empty text or a zero. Only bytes that are no XML at all are refused.

#include <string>
#include <string_view>

namespace quorvane {

// Replaces & < > " and ' by their character references; every text taken from a file passes through it.
std::string escape_html(std::string_view text);

inline constexpr std::string_view kNotAnXmlDocument = "Fișierul nu este un document XML: ";
// What follows it: the reason in Romanian, then the reader's own words as the technical detail and ")".
inline constexpr std::string_view kNoElementToRead =
    "nu conține niciun element care să poată fi citit (detaliu tehnic: ";

// Reads the file at `path` and builds the page. Throws AppError (Io) when the file cannot be read, and as below.
// Touches no database and takes no lock.
std::string render_invoice_html(const std::string& path);

// The same page from bytes already in memory. Throws AppError (Custom) kNotAnXmlDocument + kNoElementToRead + the
// reader's fault + ")" when no element begins in the bytes (text, a PDF, an empty file); a document that breaks off
// later shows what it read.
std::string render_invoice_html_from_bytes(std::string_view bytes);

}  // namespace quorvane
