/*
 * Turns UBL invoice XML into a flat record by listening to parser events. Start tags raise flags
 * that tell where the reader stands, text runs are stored according to those flags and the last
 * started element, and end tags lower the flags. The end of an InvoiceLine appends the collected
 * line to the result. The bytes pass a UTF-8 check before the first event, and absent or
 * unreadable facts leave defaults behind.
 */
#include "services/import/xml_importer.hpp"

#include <climits>
#include <cmath>

#include "core/app_error.hpp"
#include "services/files/file_read.hpp"
#include "services/text/number_text.hpp"
#include "services/text/text_rules.hpp"
#include "services/text/xml_events.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kDefaultUnitCode = "H87";
constexpr std::string_view kDefaultVatCode = "21";

// Holds the defaults a line keeps when its XML names no unit or VAT category: such a line ends up
// with H87 and 21.
struct LineUnderConstruction {
    std::string name;
    std::string unit_code{kDefaultUnitCode};
    std::string vat_code{kDefaultVatCode};
    double quantity = 0, price = 0;
};

class UblImportReader final : public xml::Handler {
public:
    ImportedInvoice invoice;

    void start_element(const xml::StartTag& tag) override {
        ++depth_;
        current_ = std::string(tag.local);
        const auto& l = tag.local;
        if (l == "InvoiceLine") {
            line_ = LineUnderConstruction{};
            in_line_ = true;
        } else if (l == "Item") {
            if (in_line_) {
                in_item_ = true;
                item_depth_ = depth_;
            }
        } else if (l == "Price") {
            if (in_line_) in_price_ = true;
        } else if (l == "ClassifiedTaxCategory") {
            if (in_item_) in_tax_category_ = true;
        } else if (l == "InvoicedQuantity") {
            if (in_line_) {
                if (auto unit = tag.raw_attribute("unitCode")) line_.unit_code = *unit;
            }
        }
        // Recomputed at each start tag, so it describes the same element as current_. With Item at
        // depth 3, a Name at depth 4 qualifies, while one inside a property at depth 5 does not.
        name_is_items_own_ = in_item_ && depth_ == item_depth_ + 1;
    }

    void end_element(std::string_view local) override {
        --depth_;
        if (local == "InvoiceLine") {
            ImportedLine out;
            out.denumire = line_.name;
            out.um = unit_text_of_code(line_.unit_code);
            out.um_ubl = line_.unit_code;
            out.cota_tva = line_.vat_code;
            out.cantitate = line_.quantity;
            out.pret_unitar = line_.price;
            invoice.linii.push_back(std::move(out));
            in_line_ = false;
        } else if (local == "Item") {
            in_item_ = false;
        } else if (local == "Price") {
            in_price_ = false;
        } else if (local == "ClassifiedTaxCategory") {
            in_tax_category_ = false;
        }
    }

    void text(std::string_view run) override {
        std::string_view t = xml::trim(run);
        // current_ still names the last started element after that element has ended, so the
        // indentation following a closing Name would otherwise replace the stored name with an
        // empty one.
        if (t.empty()) return;
        const std::string& el = current_;
        if (el == "ID") {
            if (!in_line_) {
                // The document's own identifier is the first ID outside the lines; later ones (order
                // references, party and tax-scheme identifiers) never replace it, even when it had no series.
                if (!id_taken_) {
                    auto [seria, numar] = split_invoice_id(t);
                    invoice.seria = std::move(seria);
                    invoice.numar = numar;
                    id_taken_ = true;
                }
            } else if (in_tax_category_) {
                // Other identifiers leave the code alone: "S" relies on Percent for its rate, and
                // the "VAT" of a nested tax scheme matches nothing here.
                if (t == "E") {
                    line_.vat_code = "E";
                } else if (t == "Z") {
                    line_.vat_code = "0";
                } else if (t == "AE") {
                    line_.vat_code = "AE";
                }
            }
        } else if (el == "IssueDate") {
            // The first date outside the lines wins, so the issue date of a document referenced
            // further down cannot replace it.
            if (!in_line_ && invoice.data_emitere.empty()) invoice.data_emitere = t;
        } else if (el == "DueDate") {
            invoice.data_scadenta = std::string(t);
        } else if (el == "Note") {
            if (!in_line_) invoice.observatii = std::string(t);
        } else if (el == "DocumentCurrencyCode") {
            invoice.moneda = std::string(t);
        } else if (el == "Name") {
            // Only the item's own name: not a tax category's, not an additional property's.
            if (in_item_ && !in_tax_category_ && name_is_items_own_) line_.name = t;
        } else if (el == "Percent") {
            if (in_tax_category_) {
                double p = parse_decimal(t).value_or(0.0);
                // A zero, negative, NaN or unreadable percentage keeps the code already set, so
                // "E" or "AE" survives a Percent of 0.
                if (p > 0) {
                    // "19.00" becomes "19" and "9.5" becomes "9". The cap keeps the integer
                    // conversion in range even when the text reads as infinity.
                    double whole = std::trunc(std::min(p, static_cast<double>(INT32_MAX)));
                    line_.vat_code = std::to_string(static_cast<std::int64_t>(whole));
                }
            }
        } else if (el == "InvoicedQuantity") {
            if (in_line_) line_.quantity = parse_decimal(t).value_or(0.0);
        } else if (el == "PriceAmount") {
            if (in_price_) line_.price = parse_decimal(t).value_or(0.0);
        }
    }

private:
    std::string current_;
    LineUnderConstruction line_;
    bool in_line_ = false, in_item_ = false, in_price_ = false, in_tax_category_ = false;
    bool id_taken_ = false;
    long depth_ = 0, item_depth_ = 0;
    bool name_is_items_own_ = false;
};

}  // namespace

std::string unit_text_of_code(std::string_view code) {
    struct Unit {
        std::string_view code, text;
    };
    static constexpr Unit kUnits[] = {
        {"H87", "BUC"}, {"KGM", "KG"},  {"MTR", "M"},  {"MTK", "MP"},   {"MTQ", "MC"},  {"LTR", "L"},
        {"TNE", "TO"},  {"HUR", "ORA"}, {"DAY", "ZI"}, {"MON", "LUNA"}, {"SET", "SET"},
    };
    for (const auto& u : kUnits) {
        if (u.code == code) return std::string(u.text);
    }
    return std::string(code);
}

std::pair<std::string, std::int64_t> split_invoice_id(std::string_view id) {
    std::size_t digit = 0;
    while (digit < id.size() && !(id[digit] >= '0' && id[digit] <= '9')) ++digit;
    if (digit == id.size()) return {std::string(id), 0};
    std::string_view rest = id.substr(digit);
    bool all_digits = true;
    for (char c : rest) all_digits = all_digits && c >= '0' && c <= '9';
    // "A-2024/15" splits at index 2; the rest "2024/15" contains a slash, so the result is "A-"
    // with number 0.
    std::int64_t number = all_digits ? parse_int64(rest).value_or(0) : 0;
    return {std::string(id.substr(0, digit)), number};
}

ImportedInvoice read_invoice_from_ubl_bytes(std::string_view bytes) {
    // Checked first because a bad byte would otherwise only cut the reading short and give a
    // partial invoice instead of an error.
    if (!is_valid_utf8(bytes)) throw AppError::io("stream did not contain valid UTF-8");
    UblImportReader reader;
    // Faulty markup ends the events without an exception, so the invoice keeps what was read
    // before the fault; a line whose end tag was not reached is left out.
    xml::read_events(bytes, reader, xml::EmptyElements::Ignore);
    return std::move(reader.invoice);
}

ImportedInvoice read_invoice_from_ubl(const std::string& path) {
    return read_invoice_from_ubl_bytes(read_file_bytes(path));
}

}  // namespace quorvane
