/*
 * Turns the bytes of a UBL invoice or credit note into one HTML page in two passes: reading, then
 * rendering. HtmlReader receives the XML events, keeps the open elements on a Stack and files each
 * text into HtmlInvoiceData according to the names open above it. Lines and VAT rows are gathered
 * in scratch records that are appended when their element closes. Only after reading ends does
 * build_page walk the data and write the page. Values stay unescaped in the data and are escaped
 * once, at the point where they enter the HTML.
 */
#include "services/einvoice/invoice_html.hpp"

#include <functional>
#include <unordered_map>
#include <vector>

#include "core/app_error.hpp"
#include "services/files/file_read.hpp"
#include "services/text/number_text.hpp"
#include "services/text/xml_events.hpp"

namespace quorvane {

// One pass over the input, so an ampersand added by a replacement is never escaped again: a<b
// becomes a&lt;b. Bytes of multi-byte UTF-8 characters match no case and are copied unchanged,
// which keeps diacritics intact.
std::string escape_html(std::string_view text) {
    std::string out;
    // The input size is only a lower bound, because each replacement is longer than the character
    // it stands for.
    out.reserve(text.size());
    for (char c : text) {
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
            case '"':
                out += "&quot;";
                break;
            // The numeric reference is used because &apos; is not defined in older HTML.
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

// Raw texts as read. An empty string means the element was absent or blank, and the fallbacks for
// name and tax id depend on that.
struct HtmlParty {
    std::string name, tax_id, registration_name, trade_register, street, city, county, postal_zone, email, telephone;
};

// Numbers start at zero, so an element that is absent from the line shows as zero on the page.
struct HtmlLine {
    std::string id, unit_code, item_name;
    double quantity = 0, value = 0, price = 0, percent = 0;
};

struct HtmlTaxRow {
    std::string category;
    double taxable = 0, tax = 0, percent = 0;
};

// Everything build_page needs. The totals are those declared in the file, not sums of the lines,
// so the page shows what the sender stated even where the lines add up to something else.
struct HtmlInvoiceData {
    std::string number, issue_date, due_date, type_code, currency, note;
    HtmlParty supplier, customer;
    std::string account, account_name;
    std::vector<HtmlLine> lines;
    std::vector<HtmlTaxRow> tax_rows;
    double line_extension_total = 0, tax_total = 0, payable_total = 0;
};

// A text that parse_decimal rejects counts as zero, so one malformed amount does not stop the
// rendering.
double number_or_zero(std::string_view text) { return parse_decimal(text).value_or(0.0); }

// The local names of the open elements, with a count of each name so that "is X open anywhere above?" costs
// the same at any depth: received files come from third parties, and a scan of the whole stack for every text
// would make a deeply nested file cost the square of its depth.
class Stack {
public:
    void push(std::string_view name) {
        names_.emplace_back(name);
        // The lookup takes the string_view directly. A std::string key is built only when the name
        // is not open yet.
        auto found = open_.find(name);
        if (found == open_.end()) {
            open_.emplace(std::string(name), 1);
        } else {
            ++found->second;
        }
    }
    // Removes the innermost name whatever the end tag was called, and does nothing on an empty
    // stack, so an unmatched end is harmless here.
    void pop() {
        if (names_.empty()) return;
        // The count must be lowered before pop_back, since the key is a view into the string that
        // pop_back destroys.
        auto found = open_.find(std::string_view(names_.back()));
        // A name is erased when its count reaches zero, because holds() tests presence and not the
        // count. With two nested elements of the same name the count goes 2, 1, and the name stays
        // open until the outer one closes.
        if (found != open_.end() && --found->second == 0) open_.erase(found);
        names_.pop_back();
    }
    bool empty() const { return names_.empty(); }
    std::size_t size() const { return names_.size(); }
    // Must not be called on an empty stack; HtmlReader::text checks empty() first.
    const std::string& back() const { return names_.back(); }
    bool holds(std::string_view name) const { return open_.find(name) != open_.end(); }

private:
    // The is_transparent tag, together with std::equal_to<>, lets find() accept a string_view
    // without allocating a string. It works because the standard guarantees equal hashes for a
    // string and a view of the same characters.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t, Hash, std::equal_to<>> open_;
};

bool holds(const Stack& stack, std::string_view name) { return stack.holds(name); }

// Files one text of a supplier or customer. The text must not be empty, since its first character
// is inspected below; HtmlReader::text drops blank runs before calling. Elements that match no
// branch are ignored.
void parse_html_party(const Stack& stack, std::string_view element, std::string_view text, HtmlParty& party) {
    if (element == "Name") {
        // Name is also used by other UBL elements inside a party, so only the one under PartyName
        // counts.
        if (holds(stack, "PartyName")) party.name = text;
    } else if (element == "RegistrationName") {
        party.registration_name = text;
    } else if (element == "CompanyID") {
        if (holds(stack, "PartyTaxScheme")) {
            // The VAT registration wins over the other sources of the tax id: it overwrites
            // unconditionally, while the two branches below fill the field only if it is still
            // empty. RO123 here followed by 123 in the legal entity leaves RO123, and the reverse
            // order gives the same result.
            party.tax_id = text;
        } else if (holds(stack, "PartyLegalEntity")) {
            // A trade-register number (J40/..., F.., C..) is told apart from a plain fiscal code by its letter.
            if (text[0] == 'C' || text[0] == 'F' || text[0] == 'J') {
                party.trade_register = text;
            } else if (party.tax_id.empty()) {
                party.tax_id = text;
            }
        }
    } else if (element == "ID") {
        // The ID of a nested TaxScheme or of another block also arrives here, hence the test for
        // PartyIdentification.
        if (holds(stack, "PartyIdentification") && party.tax_id.empty()) party.tax_id = text;
    } else if (element == "StreetName") {
        party.street = text;
    } else if (element == "CityName") {
        party.city = text;
    } else if (element == "CountrySubentity") {
        party.county = text;
    } else if (element == "PostalZone") {
        party.postal_zone = text;
    } else if (element == "ElectronicMail") {
        party.email = text;
    } else if (element == "Telephone") {
        party.telephone = text;
    }
}

// State is the stack plus one scratch line and one scratch tax row. Each event relies on
// start_element having pushed and end_element popping exactly once per element.
class HtmlReader final : public xml::Handler {
public:
    HtmlInvoiceData data;

    bool saw_element() const { return saw_element_; }

    void start_element(const xml::StartTag& tag) override {
        // Lets the caller tell a document that broke off midway from bytes that never contained an
        // element.
        saw_element_ = true;
        stack_.push(tag.local);
        if (tag.local == "InvoicedQuantity" || tag.local == "CreditedQuantity") {
            // The unit is an attribute of the quantity, so it has to be taken at the start tag;
            // the text event carries only the number.
            if (auto unit = tag.raw_attribute("unitCode")) line_.unit_code = *unit;
        }
    }

    void end_element(std::string_view local) override {
        if (local == "InvoiceLine" || local == "CreditNoteLine") {
            // The line is complete only at its end tag, so this is where it joins the list, in
            // document order.
            data.lines.push_back(std::move(line_));
            // Moving leaves the strings unspecified and the numbers unchanged. Without this reset,
            // a next line lacking a price would show the previous one's.
            line_ = HtmlLine{};
        } else if (local == "TaxSubtotal" && holds(stack_, "TaxTotal") && !in_line()) {
            // Only subtotals of the document's own TaxTotal become rows. A TaxSubtotal inside an
            // invoice line is left out, or its amounts would appear twice in the VAT table.
            data.tax_rows.push_back(std::move(tax_row_));
            tax_row_ = HtmlTaxRow{};
        }
        // Popping comes last because the tests above ask what is open around the closing element.
        stack_.pop();
    }

    void text(std::string_view run) override {
        std::string_view t = xml::trim(run);
        // Whitespace between tags also arrives as text. Dropping it keeps indentation from
        // overwriting values and guarantees the helpers a non-empty text.
        if (t.empty() || stack_.empty()) return;
        const std::string& el = stack_.back();
        // Depth two means a direct child of the root: the root itself plus this element. That
        // separates the invoice number from the many deeper elements that are also called ID.
        if (stack_.size() == 2) {
            if (el == "ID") {
                data.number = t;
            } else if (el == "IssueDate") {
                data.issue_date = t;
            } else if (el == "DueDate") {
                data.due_date = t;
            } else if (el == "InvoiceTypeCode" || el == "CreditNoteTypeCode") {
                data.type_code = t;
            } else if (el == "DocumentCurrencyCode") {
                data.currency = t;
            } else if (el == "Note") {
                data.note = t;
            }
        } else if (in_line()) {
            // Lines are tested before the tax and total branches, because a line can hold a
            // TaxTotal of its own, which must not change the document's figures.
            line_text(el, t);
        } else if (holds(stack_, "AccountingSupplierParty")) {
            parse_html_party(stack_, el, t, data.supplier);
        } else if (holds(stack_, "AccountingCustomerParty")) {
            parse_html_party(stack_, el, t, data.customer);
        } else if (holds(stack_, "PaymentMeans")) {
            if (holds(stack_, "PayeeFinancialAccount")) {
                if (el == "ID") {
                    data.account = t;
                } else if (el == "Name") {
                    data.account_name = t;
                }
            }
        } else if (holds(stack_, "TaxTotal")) {
            if (holds(stack_, "TaxSubtotal")) {
                // The category's own code ("S"), not that of the tax scheme inside it ("VAT").
                if (el == "ID" && holds(stack_, "TaxCategory") && !holds(stack_, "TaxScheme")) {
                    tax_row_.category = t;
                } else if (el == "Percent") {
                    tax_row_.percent = number_or_zero(t);
                } else if (el == "TaxAmount") {
                    tax_row_.tax = number_or_zero(t);
                } else if (el == "TaxableAmount") {
                    tax_row_.taxable = number_or_zero(t);
                }
            } else if (el == "TaxAmount") {
                // A TaxAmount outside any TaxSubtotal is the document's VAT total; those inside
                // belong to the rows.
                data.tax_total = number_or_zero(t);
            }
        } else if (holds(stack_, "LegalMonetaryTotal")) {
            if (el == "LineExtensionAmount") {
                data.line_extension_total = number_or_zero(t);
            } else if (el == "PayableAmount") {
                data.payable_total = number_or_zero(t);
            }
        }
    }

private:
    // Covers both document kinds, so the same reader serves Invoice and CreditNote.
    bool in_line() const { return holds(stack_, "InvoiceLine") || holds(stack_, "CreditNoteLine"); }

    void line_text(const std::string& el, std::string_view t) {
        if (el == "ID") {
            // The line number is the ID directly in the line. The product code and the tax
            // category and scheme are IDs too, and without these exclusions a later "S" or "VAT"
            // would replace line number 1.
            if (!holds(stack_, "Item") && !holds(stack_, "TaxScheme") && !holds(stack_, "ClassifiedTaxCategory") &&
                !holds(stack_, "SellersItemIdentification")) {
                line_.id = t;
            }
        } else if (el == "Name") {
            if (holds(stack_, "Item") && !holds(stack_, "SellersItemIdentification")) line_.item_name = t;
        } else if (el == "InvoicedQuantity" || el == "CreditedQuantity") {
            line_.quantity = number_or_zero(t);
        } else if (el == "LineExtensionAmount") {
            line_.value = number_or_zero(t);
        } else if (el == "PriceAmount") {
            line_.price = number_or_zero(t);
        } else if (el == "Percent") {
            // Only the rate of the line's own category is shown; a Percent elsewhere in the line
            // is ignored.
            if (holds(stack_, "ClassifiedTaxCategory")) line_.percent = number_or_zero(t);
        }
    }

    Stack stack_;
    bool saw_element_ = false;
    HtmlLine line_;
    HtmlTaxRow tax_row_;
};

// An empty or unlisted code falls through to the plain invoice title.
std::string title_of(std::string_view type_code) {
    if (type_code == "381") return "NOTA DE CREDIT";
    if (type_code == "383") return "NOTA DE DEBIT";
    if (type_code == "384") return "FACTURA CORECTATA";
    return "FACTURA";
}

// The result is ready for HTML in both cases: a known code gives a fixed label (KGM gives kg), and
// an unknown one is the file's text, escaped here. Callers must not escape it again.
std::string unit_shown(std::string_view code) {
    struct Unit {
        std::string_view code, shown;
    };
    static constexpr Unit kUnits[] = {
        {"H87", "buc"}, {"EA", "buc"}, {"XPP", "buc"}, {"KGM", "kg"},   {"MTR", "m"},    {"LTR", "l"},   {"MTK", "mp"},
        {"MTQ", "mc"},  {"TNE", "t"},  {"HUR", "ore"}, {"DAY", "zile"}, {"MON", "luni"}, {"SET", "set"},
    };
    for (const auto& u : kUnits) {
        if (u.code == code) return std::string(u.shown);
    }
    return escape_html(code);
}

std::string percent_text(double percent) { return shortest_decimal(percent); }

// Falls back to the registration name when PartyName was absent, and returns escaped text.
std::string party_name_shown(const HtmlParty& p) { return escape_html(p.name.empty() ? p.registration_name : p.name); }

// The contact line of a party block; empty when the party gives neither a telephone nor an e-mail.
std::string render_party_html(const HtmlParty& party) {
    std::vector<std::string> parts;
    // A lone dash is treated as a placeholder for a missing value, so it produces no entry.
    if (!party.telephone.empty() && party.telephone != "-") parts.push_back("Tel: " + escape_html(party.telephone));
    if (!party.email.empty() && party.email != "-") parts.push_back("Email: " + escape_html(party.email));
    if (parts.empty()) return "";
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) joined += " | ";
        joined += parts[i];
    }
    return "<div style=\"font-size:12px;color:#374151\">" + joined + "</div>";
}

// Embedded in the page, so that it needs no external stylesheet.
constexpr std::string_view kStyle =
    "* { margin:0; padding:0; box-sizing:border-box; }\n"
    "body { font-family: 'Segoe UI', Tahoma, sans-serif; font-size:13px; color:#1f2937; padding:32px; "
    "background:#fff; }\n"
    ".header { display:flex; justify-content:space-between; align-items:flex-start; margin-bottom:24px; "
    "padding-bottom:16px; border-bottom:3px solid #2563eb; }\n"
    ".inv-title { font-size:28px; font-weight:700; color:#2563eb; }\n"
    ".inv-meta { text-align:right; }\n"
    ".inv-meta div { margin-bottom:4px; }\n"
    ".parties { display:flex; gap:32px; margin-bottom:24px; }\n"
    ".party { flex:1; padding:16px; border-radius:8px; }\n"
    ".party.supplier { background:#eff6ff; border:1px solid #bfdbfe; }\n"
    ".party.customer { background:#f0fdf4; border:1px solid #bbf7d0; }\n"
    ".party-label { font-size:11px; text-transform:uppercase; letter-spacing:1px; color:#6b7280; "
    "margin-bottom:8px; font-weight:600; }\n"
    ".party-name { font-size:16px; font-weight:700; color:#111827; margin-bottom:4px; }\n"
    ".party-detail { font-size:12px; color:#374151; line-height:1.6; }\n"
    "table { width:100%; border-collapse:collapse; margin-bottom:20px; }\n"
    "th { background:#f3f4f6; padding:8px 10px; text-align:left; font-size:12px; font-weight:600; color:#374151; "
    "border-bottom:2px solid #d1d5db; }\n"
    "td { padding:7px 10px; border-bottom:1px solid #e5e7eb; font-size:12px; }\n"
    "tr:hover { background:#f9fafb; }\n"
    ".totals { display:flex; justify-content:flex-end; }\n"
    ".totals-box { min-width:340px; }\n"
    ".totals-box table { margin-bottom:0; }\n"
    ".totals-box td { font-size:13px; }\n"
    ".total-row { font-weight:700; font-size:15px !important; background:#eff6ff; }\n"
    ".tax-table th { background:#fef3c7; }\n"
    "@media print { body { padding:16px; } }\n";

// Opens a span that it does not close; each use must add the closing tag after its label.
constexpr std::string_view kLabel = "<span style=\"color:#6b7280;font-size:12px\">";

// css_class and label are written unescaped, so they must be fixed texts and never data from the
// file. account_of is null for a party whose bank account is not to be shown.
void party_block(std::string& out, const HtmlParty& p, std::string_view css_class, std::string_view label,
                 const HtmlInvoiceData* account_of) {
    out += "<div class=\"party ";
    out += css_class;
    out += "\">\n<div class=\"party-label\">";
    out += label;
    out += "</div>\n<div class=\"party-name\">" + party_name_shown(p) + "</div>\n<div class=\"party-detail\">\n";
    out += "CUI: " + escape_html(p.tax_id) + "<br>\n";
    if (!p.trade_register.empty()) out += "Reg. Com.: " + escape_html(p.trade_register) + "<br>\n";
    out += escape_html(p.street) + ", " + escape_html(p.city) + ", " + escape_html(p.county) + " " +
           escape_html(p.postal_zone) + "<br>\n";
    out += render_party_html(p);
    if (account_of != nullptr && !account_of->account.empty()) {
        out += "<div style=\"font-size:12px;color:#374151\">Cont: " + escape_html(account_of->account) + " ";
        if (!account_of->account_name.empty()) out += "(" + escape_html(account_of->account_name) + ")";
        out += "</div>";
    }
    out += "\n</div>\n</div>\n";
}

std::string build_page(const HtmlInvoiceData& d) {
    std::string out;
    // A rough estimate of the fixed markup plus each row, to limit reallocations; a longer page
    // still grows normally.
    out.reserve(8192 + d.lines.size() * 512);
    out += "<!DOCTYPE html>\n<html lang=\"ro\">\n<head>\n<meta charset=\"UTF-8\">\n<style>\n";
    out += kStyle;
    out += "</style>\n</head>\n<body>\n";

    out += "<div class=\"header\">\n<div><div class=\"inv-title\">" + title_of(d.type_code) + "</div></div>\n";
    out += "<div class=\"inv-meta\">\n";
    out += "<div>" + std::string(kLabel) + "Numar:</span> <strong style=\"font-size:18px\">" + escape_html(d.number) +
           "</strong></div>\n";
    out += "<div>" + std::string(kLabel) + "Data:</span> <strong>" + escape_html(d.issue_date) + "</strong></div>\n";
    if (!d.due_date.empty()) {
        out += "<div style=\"margin-bottom:4px\">" + std::string(kLabel) + "Scadenta:</span> <strong>" +
               escape_html(d.due_date) + "</strong></div>\n";
    }
    out += "<div>" + std::string(kLabel) + "Moneda:</span> " + escape_html(d.currency) + "</div>\n";
    out += "</div>\n</div>\n";

    out += "<div class=\"parties\">\n";
    // The account read from PaymentMeans is the payee's, so it is shown with the supplier and the
    // customer gets none.
    party_block(out, d.supplier, "supplier", "Furnizor", &d);
    party_block(out, d.customer, "customer", "Client", nullptr);
    out += "</div>\n";

    out +=
        "<table>\n<thead><tr>"
        "<th style=\"width:40px;text-align:center\">Nr.</th>"
        "<th>Denumire produs/serviciu</th>"
        "<th style=\"width:50px;text-align:center\">UM</th>"
        "<th style=\"width:80px;text-align:right\">Cantitate</th>"
        "<th style=\"width:90px;text-align:right\">Pret unitar</th>"
        "<th style=\"width:90px;text-align:right\">Valoare</th>"
        "<th style=\"width:60px;text-align:center\">TVA</th>"
        "</tr></thead>\n<tbody>\n";
    for (const auto& l : d.lines) {
        // Unit prices are asked for with four decimals and quantities and values with two, so a
        // price such as 0.1234 keeps its digits.
        out += "<tr><td style=\"text-align:center\">" + escape_html(l.id) + "</td><td>" + escape_html(l.item_name) +
               "</td><td style=\"text-align:center\">" + unit_shown(l.unit_code) +
               "</td><td style=\"text-align:right\">" + fixed_decimal(l.quantity, 2) +
               "</td><td style=\"text-align:right\">" + fixed_decimal(l.price, 4) +
               "</td><td style=\"text-align:right\">" + fixed_decimal(l.value, 2) +
               "</td><td style=\"text-align:center\">" + percent_text(l.percent) + "%</td></tr>\n";
    }
    out += "</tbody>\n</table>\n";

    out += "<div style=\"display:flex;gap:24px;justify-content:space-between;flex-wrap:wrap\">\n";
    out +=
        "<div style=\"flex:1;min-width:200px\">\n<table class=\"tax-table\">\n<thead><tr><th>Categorie TVA</th>"
        "<th style=\"text-align:right\">Baza</th><th style=\"text-align:right\">TVA</th></tr></thead>\n<tbody>\n";
    for (const auto& t : d.tax_rows) {
        out += "<tr><td>TVA " + percent_text(t.percent) + "% (" + escape_html(t.category) +
               ")</td><td style=\"text-align:right\">" + fixed_decimal(t.taxable, 2) +
               "</td><td style=\"text-align:right\">" + fixed_decimal(t.tax, 2) + "</td></tr>\n";
    }
    out += "</tbody>\n</table>\n</div>\n";
    // Escaped once here and reused in the three total rows.
    std::string currency = escape_html(d.currency);
    out += "<div class=\"totals\">\n<div class=\"totals-box\">\n<table>\n";
    out += "<tr><td>Subtotal (fara TVA)</td><td style=\"text-align:right\">" +
           fixed_decimal(d.line_extension_total, 2) + " " + currency + "</td></tr>\n";
    out += "<tr><td>Total TVA</td><td style=\"text-align:right\">" + fixed_decimal(d.tax_total, 2) + " " + currency +
           "</td></tr>\n";
    out += "<tr class=\"total-row\"><td>TOTAL DE PLATA</td><td style=\"text-align:right\">" +
           fixed_decimal(d.payable_total, 2) + " " + currency + "</td></tr>\n";
    out += "</table>\n</div>\n</div>\n</div>\n";

    if (!d.note.empty()) {
        out +=
            "<div style=\"margin-top:12px;padding:8px;background:#fffbeb;border:1px solid #fbbf24;"
            "border-radius:4px;font-size:12px;color:#92400e\"><strong>Nota:</strong> " +
            escape_html(d.note) + "</div>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace

std::string render_invoice_html_from_bytes(std::string_view bytes) {
    HtmlReader reader;
    std::string fault;
    // A document broken off after its start still shows what it holds; bytes in which no element ever began are
    // not a document at all, and an empty page would pass them off as an empty invoice.
    const bool whole = xml::read_events(bytes, reader, xml::EmptyElements::Ignore, &fault);
    // Both conditions are needed: a fault after the first element still yields a page. The closing
    // parenthesis at the end completes the one opened in kNoElementToRead.
    if (!whole && !reader.saw_element())
        throw AppError::custom(std::string(kNotAnXmlDocument) + std::string(kNoElementToRead) + fault + ")");
    return build_page(reader.data);
}

std::string render_invoice_html(const std::string& path) {
    // The file's bytes are a temporary that lives until the call returns. The page owns its text,
    // so nothing refers to them afterwards.
    return render_invoice_html_from_bytes(read_file_bytes(path));
}

}  // namespace quorvane
