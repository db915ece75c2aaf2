#pragma once

// The e-invoice writer: one issued invoice as a UBL 2.1 Invoice under the Romanian CIUS-RO rules.
// A pure function of its inputs: no database, no file, no state between calls. The layout is fixed
// byte for byte (two-space indentation, "\n" between lines and none at the end, no self-closing
// tags, amounts with 2 decimals, quantities and unit prices with 4), because the stored file is what
// the tax authority receives and what the tests compare.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "models/result_records.hpp"

namespace quorvane::ubl {

inline constexpr std::string_view kCustomizationId =
    "urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1";

inline constexpr std::string_view kMissingCountyMessage =
    "Județul firmei emitente este obligatoriu pentru facturi RO. Completează județul în Setări → Firmă.";

// "Modul de plată '<mode>' necesită IBAN completat la firma <company>. Completează IBAN-ul în Setări."
std::string missing_iban_message(std::string_view mod_plata, std::string_view company_name);

// UNCL4461 payment means code of the invoice's payment mode, compared exactly: "numerar" 10,
// "cec" 20, "card" 48, anything else 30 (credit transfer).
std::string_view payment_means_code(std::string_view mod_plata);

// UNCL5305 category and percent text of a line's VAT code, compared exactly; unknown codes are the
// standard rate: ("S", "21.00").
struct VatCategory {
    std::string_view category;
    std::string_view percent;
};
VatCategory vat_category_for_code(std::string_view code);

// Fixed-point text with exactly `places` decimals: the double's exact value correctly rounded, an
// exact tie to even, "." as separator, a leading "-" for negative values including negative zero.
std::string format_decimal(double value, int places);

// An indenting writer over a growing text. Start and end tags begin a new line indented two spaces
// per level, except that an end tag right after text stays on the text's line; an element with no
// content still gets a separate end tag. Text and attribute values are escaped (& < > ' ").
class XmlWriter {
public:
    using Attribute = std::pair<std::string_view, std::string_view>;

    void declaration();
    void start(std::string_view name, std::initializer_list<Attribute> attributes = {});
    void text(std::string_view content);
    void end();
    // The finished document; every started element must have been ended.
    std::string finish();

private:
    void new_line();
    std::string out_;
    std::vector<std::string> open_;
    bool after_text_ = false;
};

void write_text_element(XmlWriter& w, std::string_view name, std::string_view content);
void write_amount_element(XmlWriter& w, std::string_view name, std::string_view attribute,
                          std::string_view attribute_value, std::string_view content);

// The content of cac:AccountingSupplierParty. Throws AppError (Custom, kMissingCountyMessage) for a
// Romanian company without a county.
void write_supplier_party(XmlWriter& w, const Company& company);
// The content of cac:AccountingCustomerParty.
void write_customer_party(XmlWriter& w, const Partner& partner);
// cac:TaxTotal: the lines' VAT, one subtotal per category and percent in order of first appearance.
void write_tax_total(XmlWriter& w, const std::vector<InvoiceLine>& lines, std::string_view currency);
void write_monetary_total(XmlWriter& w, const Invoice& invoice, std::string_view currency);
void write_invoice_line(XmlWriter& w, const InvoiceLine& line, std::string_view currency);

// The whole document. Throws AppError: Custom for a Romanian supplier without a county (checked
// first) and for payment code 30 without the company's IBAN. No partial text is ever returned.
std::string generate_ubl_invoice(const Company& company, const std::optional<Partner>& partner, const Invoice& invoice,
                                 const std::vector<InvoiceLine>& lines);

}  // namespace quorvane::ubl
