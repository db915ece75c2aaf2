/*
 * Writes a company, an optional customer, an invoice and its lines as a UBL 2.1 Invoice document.
 * generate_ubl_invoice drives the whole process: it passes one XmlWriter through functions that
 * each append their own block, so the order of the calls is the order of elements in the file,
 * which the UBL schema fixes. The writer keeps the stack of open elements and refuses unbalanced
 * output. Missing mandatory data, such as a Romanian company's county or the IBAN for a transfer,
 * raises an AppError, and the partial text is lost with the local writer.
 */
#include "services/einvoice/ubl_generator.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

#include "core/app_error.hpp"
#include "services/einvoice/ro_address.hpp"
#include "services/text/unicode_text.hpp"

namespace quorvane::ubl {

namespace {

// UBL namespace names are compared as exact strings by XML parsers, so any change here makes every
// element unrecognisable to a reader.
constexpr std::string_view kNsInvoice = "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2";
constexpr std::string_view kNsCac = "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2";
constexpr std::string_view kNsCbc = "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2";

constexpr std::string_view kInvoiceTypeCode = "380";
constexpr std::string_view kCashAccountingNote = "TVA la incasare";
constexpr std::string_view kPaymentOnIssueNote = "Plata la emitere";
constexpr std::string_view kCreditTransferCode = "30";
constexpr std::string_view kVatScheme = "VAT";
// A customer without a tax id still needs a legal identifier; the tax authority accepts 13 zeros.
constexpr std::string_view kNoCustomerTaxId = "0000000000000";
constexpr std::string_view kNoAddressPart = "-";

// Used for both element text and attribute values, which is why the two quote characters are
// replaced as well.
void append_escaped(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
}

// Two levels of presence: this one accepts a text of blanks only, the next one does not. The bank
// fields use the stricter test because they are trimmed before writing.
bool present_not_empty(const OptText& v) { return v.has_value() && !v->empty(); }
bool present_not_blank(const OptText& v) { return v.has_value() && !text::trim(*v).empty(); }

// Street and city are always written, so a missing value becomes a dash instead of an empty
// element.
std::string text_or_dash(const OptText& v) { return present_not_empty(v) ? *v : std::string(kNoAddressPart); }

// Empty text, "RO" or "Romania" exactly: the company's country as the company form stores it.
bool is_romanian_company(const Company& company) {
    return company.tara.empty() || company.tara == "RO" || company.tara == "Romania";
}

std::string customer_country_code(const Partner& partner) {
    return partner.cod_tara == "Romania" ? std::string("RO") : partner.cod_tara;
}

// The customer's VAT identifier: the country prefix followed by the tax id, the prefix added only
// when the id does not carry it already (a German id typed as DE811234567 stays as typed).
std::string customer_vat_id(const std::string& country, std::string_view cui) {
    // Stripping first makes the result independent of how the id was typed: for country RO, 123,
    // RO123 and RORO123 all end as RO123.
    std::string id = ro::strip_ro_prefix(cui);
    if (!country.empty() && std::string_view(id).starts_with(country)) return id;
    return country + id;
}

struct PostalAddress {
    std::string street, city;
    // Left unset when no county was given. The callers decide what that means: an error for a
    // Romanian supplier, an omitted element otherwise.
    std::optional<std::string> subentity;
};

PostalAddress postal_address(const OptText& adresa, const OptText& localitate, const OptText& judet) {
    PostalAddress a;
    a.street = text_or_dash(adresa);
    // An absent county is looked up as empty text and gives an empty code, so the sector rule
    // below does not apply.
    std::string county_code = ro::county_iso_code(judet.value_or(""));
    // The county code has to be resolved first, since it decides whether the city is replaced by a
    // sector name. The street is passed because the sector is often written there.
    a.city = ro::normalize_bucharest_sector(text_or_dash(localitate), county_code, a.street);
    if (present_not_empty(judet)) a.subentity = county_code;
    return a;
}

void write_street_and_city(XmlWriter& w, const PostalAddress& a) {
    write_text_element(w, "cbc:StreetName", a.street);
    write_text_element(w, "cbc:CityName", a.city);
}

// Closes two elements: the country opened here and the postal address that the caller opened. The
// caller must not end the address itself.
void write_country_and_close(XmlWriter& w, std::string_view country) {
    w.start("cac:Country");
    write_text_element(w, "cbc:IdentificationCode", country);
    w.end();
    w.end();  // cac:PostalAddress
}

void write_tax_scheme(XmlWriter& w) {
    w.start("cac:TaxScheme");
    write_text_element(w, "cbc:ID", kVatScheme);
    w.end();
}

struct Exemption {
    std::string_view code, reason;
};

// Only the exempt and reverse-charge categories carry a reason; for the standard and zero rates
// the result is empty and no exemption elements are written.
std::optional<Exemption> exemption_for_category(std::string_view category) {
    if (category == "E") return Exemption{"VATEX-EU-79-C", "Scutit de TVA"};
    if (category == "AE") return Exemption{"VATEX-EU-AE", "Taxare inversa"};
    return std::nullopt;
}

}  // namespace

std::string missing_iban_message(std::string_view mod_plata, std::string_view company_name) {
    std::string m = "Modul de plată '";
    m += mod_plata;
    m += "' necesită IBAN completat la firma ";
    m += company_name;
    m += ". Completează IBAN-ul în Setări.";
    return m;
}

// Every mode not listed, including an empty one, counts as a credit transfer, and that in turn
// makes the IBAN mandatory in generate_ubl_invoice.
std::string_view payment_means_code(std::string_view mod_plata) {
    if (mod_plata == "numerar") return "10";
    if (mod_plata == "cec") return "20";
    if (mod_plata == "card") return "48";
    return kCreditTransferCode;
}

// The percent is kept as text so that it is written exactly and can be compared for equality when
// lines are grouped.
VatCategory vat_category_for_code(std::string_view code) {
    if (code == "21") return {"S", "21.00"};
    if (code == "11") return {"S", "11.00"};
    if (code == "19") return {"S", "19.00"};
    if (code == "9") return {"S", "9.00"};
    if (code == "5") return {"S", "5.00"};
    if (code == "0") return {"Z", "0.00"};
    if (code == "E") return {"E", "0.00"};
    if (code == "AE") return {"AE", "0.00"};
    // An unknown code is treated as the 21 percent standard rate, so it shares that rate's
    // subtotal.
    return {"S", "21.00"};
}

std::string format_decimal(double value, int places) {
    // Large enough for any double in fixed notation (309 integer digits) plus sign, point and decimals.
    char buf[400];
    // std::to_chars ignores the locale, so the decimal separator is a point on every machine, as
    // XML decimals require. 12.5 with two places gives 12.50.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, places);
    if (ec != std::errc()) throw AppError::xml("number cannot be formatted");
    return std::string(buf, end);
}

// --- XmlWriter ---

void XmlWriter::declaration() { out_ += R"(<?xml version="1.0" encoding="UTF-8"?>)"; }

// Indents by two spaces for each element still open. Nothing precedes the very first output, so
// the file does not begin with an empty line.
void XmlWriter::new_line() {
    if (!out_.empty()) out_ += '\n';
    out_.append(2 * open_.size(), ' ');
}

void XmlWriter::start(std::string_view name, std::initializer_list<Attribute> attributes) {
    // Runs before the name is pushed, so the tag is indented at its parent's depth.
    new_line();
    out_ += '<';
    out_ += name;
    for (const auto& [key, value] : attributes) {
        out_ += ' ';
        out_ += key;
        out_ += "=\"";
        append_escaped(out_, value);
        out_ += '"';
    }
    out_ += '>';
    open_.emplace_back(name);
    // Reset so that an element without text closes on a line of its own.
    after_text_ = false;
}

void XmlWriter::text(std::string_view content) {
    if (open_.empty()) throw AppError::xml("text outside the root element");
    append_escaped(out_, content);
    // Set even for empty content, so that the end tag follows directly and no indentation becomes
    // part of the value.
    after_text_ = true;
}

void XmlWriter::end() {
    if (open_.empty()) throw AppError::xml("end tag without an open element");
    // The name is moved out before pop_back destroys it, and popping before new_line() aligns the
    // end tag with its start tag.
    std::string name = std::move(open_.back());
    open_.pop_back();
    // After text the tag stays on the same line; after a child element it starts a new one.
    if (!after_text_) new_line();
    out_ += "</";
    out_ += name;
    out_ += '>';
    after_text_ = false;
}

std::string XmlWriter::finish() {
    if (!open_.empty()) throw AppError::xml("element " + open_.back() + " is not closed");
    // Hands over the buffer, so the writer must not be used after this call.
    return std::move(out_);
}

void write_text_element(XmlWriter& w, std::string_view name, std::string_view content) {
    w.start(name);
    w.text(content);
    w.end();
}

// Writes one element with a single attribute: a currency for amounts, a unit for quantities.
void write_amount_element(XmlWriter& w, std::string_view name, std::string_view attribute,
                          std::string_view attribute_value, std::string_view content) {
    w.start(name, {{attribute, attribute_value}});
    w.text(content);
    w.end();
}

// --- parties ---

void write_supplier_party(XmlWriter& w, const Company& company) {
    const bool romanian = is_romanian_company(company);
    w.start("cac:Party");
    w.start("cac:PartyName");
    write_text_element(w, "cbc:Name", company.denumire);
    w.end();

    w.start("cac:PostalAddress");
    PostalAddress address = postal_address(company.adresa, company.localitate, company.judet);
    write_street_and_city(w, address);
    // A Romanian supplier must state its county, so generation stops here; a foreign one simply
    // has no CountrySubentity.
    if (!address.subentity && romanian) throw AppError::custom(std::string(kMissingCountyMessage));
    if (address.subentity) write_text_element(w, "cbc:CountrySubentity", *address.subentity);
    // The country is written as RO for each of the stored forms that is_romanian_company accepts,
    // including an empty one.
    write_country_and_close(w, romanian ? std::string_view("RO") : std::string_view(company.tara));

    w.start("cac:PartyTaxScheme");
    // Any typed prefixes are removed before one is added, so the id never carries RO twice.
    write_text_element(w, "cbc:CompanyID", "RO" + ro::strip_ro_prefix(company.cui));
    write_tax_scheme(w);
    w.end();

    w.start("cac:PartyLegalEntity");
    write_text_element(w, "cbc:RegistrationName", company.denumire);
    // The legal entity gets the tax id exactly as stored, unlike the VAT id above.
    write_text_element(w, "cbc:CompanyID", company.cui);
    if (company.cod_inregistrare) write_text_element(w, "cbc:CompanyLegalForm", *company.cod_inregistrare);
    w.end();

    // The Contact element is opened only if it will have at least one child.
    if (company.telefon || company.email) {
        w.start("cac:Contact");
        if (company.telefon) write_text_element(w, "cbc:Telephone", *company.telefon);
        if (company.email) write_text_element(w, "cbc:ElectronicMail", *company.email);
        w.end();
    }
    w.end();  // cac:Party
}

void write_customer_party(XmlWriter& w, const Partner& partner) {
    const std::string country = customer_country_code(partner);
    w.start("cac:Party");
    w.start("cac:PartyName");
    write_text_element(w, "cbc:Name", partner.denumire);
    w.end();

    w.start("cac:PostalAddress");
    PostalAddress address = postal_address(partner.adresa, partner.localitate, partner.judet);
    write_street_and_city(w, address);
    // A customer without a county is accepted, even a Romanian one; the element is just left out.
    if (address.subentity) write_text_element(w, "cbc:CountrySubentity", *address.subentity);
    write_country_and_close(w, country);

    // The VAT block needs both the VAT payer flag and a tax id; a customer without either appears
    // only as a legal entity.
    if (partner.platitor_tva && present_not_empty(partner.cui)) {
        w.start("cac:PartyTaxScheme");
        write_text_element(w, "cbc:CompanyID", customer_vat_id(country, *partner.cui));
        write_tax_scheme(w);
        w.end();
    }

    w.start("cac:PartyLegalEntity");
    write_text_element(w, "cbc:RegistrationName", partner.denumire);
    write_text_element(w, "cbc:CompanyID", present_not_empty(partner.cui) ? *partner.cui : kNoCustomerTaxId);
    w.end();
    w.end();  // cac:Party
}

// --- tax total, monetary total, lines ---

void write_tax_total(XmlWriter& w, const std::vector<InvoiceLine>& lines, std::string_view currency) {
    // Codes that share a category and percent ("21" and an unknown code) make one subtotal: two
    // equal breakdowns are refused by every validator.
    struct Group {
        VatCategory category;
        double taxable = 0, tax = 0;
    };
    // Groups keep the order in which their rates first occur in the lines. There are few distinct
    // rates, so a linear search is enough.
    std::vector<Group> groups;
    double total_tax = 0;
    for (const InvoiceLine& line : lines) {
        VatCategory cat = vat_category_for_code(line.cota_tva);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) {
            return g.category.category == cat.category && g.category.percent == cat.percent;
        });
        // insert returns the position of the new group, which matters because growing the vector
        // invalidates the old iterator.
        if (it == groups.end()) it = groups.insert(groups.end(), Group{cat});
        // Sums stay unrounded until they are printed. A line "21" with 100 and 21 VAT plus a line
        // with an unknown code, 50 and 10.50 VAT, give one S subtotal of 150.00 and 31.50.
        it->taxable += line.valoare_linie;
        it->tax += line.valoare_tva;
        total_tax += line.valoare_tva;
    }

    w.start("cac:TaxTotal");
    // The total must come before the subtotals in the schema, which is why the lines are summed
    // completely before anything is written. Without lines it is 0.00 and no subtotal follows.
    write_amount_element(w, "cbc:TaxAmount", "currencyID", currency, format_decimal(total_tax, 2));
    for (const Group& g : groups) {
        w.start("cac:TaxSubtotal");
        write_amount_element(w, "cbc:TaxableAmount", "currencyID", currency, format_decimal(g.taxable, 2));
        write_amount_element(w, "cbc:TaxAmount", "currencyID", currency, format_decimal(g.tax, 2));
        w.start("cac:TaxCategory");
        write_text_element(w, "cbc:ID", g.category.category);
        write_text_element(w, "cbc:Percent", g.category.percent);
        if (auto ex = exemption_for_category(g.category.category)) {
            write_text_element(w, "cbc:TaxExemptionReasonCode", ex->code);
            write_text_element(w, "cbc:TaxExemptionReason", ex->reason);
        }
        write_tax_scheme(w);
        w.end();  // cac:TaxCategory
        w.end();  // cac:TaxSubtotal
    }
    w.end();
}

void write_monetary_total(XmlWriter& w, const Invoice& invoice, std::string_view currency) {
    // The figures come from the invoice record and are not recomputed from the lines. Each is
    // written twice because no document-level discount, charge or prepayment is written: with 100
    // net and 121 gross, the line sum equals the tax-exclusive amount and the payable amount
    // equals the tax-inclusive one.
    std::string net = format_decimal(invoice.total_fara_tva, 2);
    std::string gross = format_decimal(invoice.total, 2);
    w.start("cac:LegalMonetaryTotal");
    write_amount_element(w, "cbc:LineExtensionAmount", "currencyID", currency, net);
    write_amount_element(w, "cbc:TaxExclusiveAmount", "currencyID", currency, net);
    write_amount_element(w, "cbc:TaxInclusiveAmount", "currencyID", currency, gross);
    write_amount_element(w, "cbc:PayableAmount", "currencyID", currency, gross);
    w.end();
}

void write_invoice_line(XmlWriter& w, const InvoiceLine& line, std::string_view currency) {
    // The same mapping as in write_tax_total, so each line's category and percent match one of the
    // subtotals.
    VatCategory cat = vat_category_for_code(line.cota_tva);
    w.start("cac:InvoiceLine");
    write_text_element(w, "cbc:ID", std::to_string(line.nr_linie));
    // Quantity and unit price are written with four decimals, the line value with two like the
    // other money totals.
    write_amount_element(w, "cbc:InvoicedQuantity", "unitCode", line.um_ubl, format_decimal(line.cantitate, 4));
    write_amount_element(w, "cbc:LineExtensionAmount", "currencyID", currency, format_decimal(line.valoare_linie, 2));
    w.start("cac:Item");
    write_text_element(w, "cbc:Name", line.denumire);
    w.start("cac:ClassifiedTaxCategory");
    write_text_element(w, "cbc:ID", cat.category);
    write_text_element(w, "cbc:Percent", cat.percent);
    write_tax_scheme(w);
    w.end();  // cac:ClassifiedTaxCategory
    w.end();  // cac:Item
    w.start("cac:Price");
    write_amount_element(w, "cbc:PriceAmount", "currencyID", currency, format_decimal(line.pret_unitar, 4));
    w.end();
    w.end();
}

// --- the document ---

std::string generate_ubl_invoice(const Company& company, const std::optional<Partner>& partner, const Invoice& invoice,
                                 const std::vector<InvoiceLine>& lines) {
    // A view into the invoice, which outlives this call; the same currency is used for every
    // amount.
    const std::string_view currency = invoice.moneda;
    XmlWriter w;
    w.declaration();
    // The default namespace covers only the root; all other elements use the cac and cbc prefixes
    // declared here.
    w.start("Invoice", {{"xmlns", kNsInvoice}, {"xmlns:cac", kNsCac}, {"xmlns:cbc", kNsCbc}});
    write_text_element(w, "cbc:CustomizationID", kCustomizationId);
    // Series and number are joined without a separator: series ABC and number 12 give ABC12.
    write_text_element(w, "cbc:ID", invoice.seria + std::to_string(invoice.numar));
    write_text_element(w, "cbc:IssueDate", invoice.data_emitere);
    // An empty due date counts as none. The same flag later decides on PaymentTerms, so the
    // document carries one or the other, never both.
    const bool due_date = present_not_empty(invoice.data_scadenta);
    if (due_date) write_text_element(w, "cbc:DueDate", *invoice.data_scadenta);
    write_text_element(w, "cbc:InvoiceTypeCode", kInvoiceTypeCode);
    if (company.tip_tva == "la_incasare") write_text_element(w, "cbc:Note", kCashAccountingNote);
    if (present_not_empty(invoice.observatii)) write_text_element(w, "cbc:Note", *invoice.observatii);
    write_text_element(w, "cbc:DocumentCurrencyCode", currency);

    w.start("cac:AccountingSupplierParty");
    write_supplier_party(w, company);
    w.end();

    w.start("cac:AccountingCustomerParty");
    // Without a partner the enclosing element is still written, but with no party in it.
    if (partner) write_customer_party(w, *partner);
    w.end();

    const std::string_view code = payment_means_code(invoice.mod_plata);
    const bool credit_transfer = code == kCreditTransferCode;
    // Checked before the payment block is opened. Blanks alone do not count as an IBAN, and the
    // test also guarantees that the dereference further down has a value.
    if (credit_transfer && !present_not_blank(company.iban)) {
        throw AppError::custom(missing_iban_message(invoice.mod_plata, company.denumire));
    }
    w.start("cac:PaymentMeans");
    write_text_element(w, "cbc:PaymentMeansCode", code);
    if (credit_transfer) {
        w.start("cac:PayeeFinancialAccount");
        write_text_element(w, "cbc:ID", text::trim(*company.iban));
        // The bank name is optional and is left out when blank.
        if (present_not_blank(company.banca)) write_text_element(w, "cbc:Name", text::trim(*company.banca));
        w.end();
    }
    w.end();

    if (!due_date) {
        w.start("cac:PaymentTerms");
        write_text_element(w, "cbc:Note", kPaymentOnIssueNote);
        w.end();
    }

    write_tax_total(w, lines, currency);
    write_monetary_total(w, invoice, currency);
    // Lines come last and in the order given; they are not sorted by their number.
    for (const InvoiceLine& line : lines) write_invoice_line(w, line, currency);
    w.end();  // Invoice
    // finish() throws if any of the blocks above left an element open, so unbalanced output is not
    // returned.
    return w.finish();
}

}  // namespace quorvane::ubl
