#pragma once

// The tax authority's public XML-to-PDF conversion: the authority's own rendering of an e-invoice.

#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view kTransformPath = "/prod/FCTEL/rest/transformare/FACT1";

// Sends the XML unchanged (POST, "Content-Type: text/plain", no token) to the production path of the
// public web-services host, whatever the company's mode, and returns the PDF bytes. Throws AppError:
// Http when the exchange fails; Custom "PDF transform failed (<status>): <excerpt>" for a status outside
// 200-299; Custom "ANAF nu a returnat PDF: <excerpt>" for a body that does not begin with "%PDF". The
// excerpt is the first 500 bytes of the body, invalid UTF-8 replaced. Takes no lock; the caller holds none.
std::string transform_xml_to_pdf(std::string_view xml);

}  // namespace quorvane
