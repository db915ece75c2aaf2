/*
 * Fills an invoice summary from a stream of XML events, without building a tree. Start and end
 * events maintain the current element name, the depth and the context flags; text events consult
 * that state to decide which field, if any, a value belongs to. The path variant loads the bytes
 * and hands them to the in-memory variant, so both give the same result for the same content.
 */
#include "services/einvoice/ubl_parser.hpp"

#include <cstdint>

#include "services/files/file_read.hpp"
#include "services/text/number_text.hpp"
#include "services/text/xml_events.hpp"

namespace quorvane {

namespace {

// One forward pass; the context flags are plain on/off switches, not counters, so a nested element of the
// same name switches its flag off at its end.
class SummaryReader final : public xml::Handler {
public:
    UblInvoiceSummary summary;

    void start_element(const xml::StartTag& tag) override {
        // Text events carry no element name, so the last started one is remembered for them.
        current_ = std::string(tag.local);
        set_flag(tag.local, true);
        if (tag.local == "PayableAmount" && monetary_total_) {
            // Overwritten for each such amount, even with an empty string, so that a currency from
            // an earlier amount is never paired with a later value.
            auto currency = tag.attribute("currencyID");
            payable_currency_ = currency ? std::string(xml::trim(*currency)) : std::string();
        }
        ++depth_;
    }

    void end_element(std::string_view local) override {
        set_flag(local, false);
        --depth_;
    }

    void text(std::string_view run) override {
        std::string_view t = xml::trim(run);
        if (t.empty()) return;
        auto& s = summary;
        // The first non-blank text wins; later ones leave the field alone.
        auto fill = [&](std::optional<std::string>& field) {
            if (!field) field = std::string(t);
        };
        if (current_ == "ID") {
            // Depth is 1 inside the root, so an ID directly under it is read at 2 and one inside a
            // child of the root at 3. Deeper ones, such as a party's identifiers, are passed over.
            if (depth_ <= 3) fill(s.numar_factura);
        } else if (current_ == "IssueDate") {
            fill(s.data_factura);
        } else if (current_ == "Name") {
            if (supplier_ && party_name_ && !s.emitent) {
                s.emitent = std::string(t);
            } else if (customer_ && party_name_ && !s.beneficiar) {
                s.beneficiar = std::string(t);
            }
        } else if (current_ == "RegistrationName") {
            // Only fills a name still absent, so a PartyName read earlier is kept.
            if (supplier_ && legal_entity_ && !s.emitent) {
                s.emitent = std::string(t);
            } else if (customer_ && legal_entity_ && !s.beneficiar) {
                s.beneficiar = std::string(t);
            }
        } else if (current_ == "CompanyID") {
            // Document order decides between the tax scheme and the legal entity: whichever
            // identifier is read first stays. The branch order matters only while both flags are
            // on.
            if (supplier_ && tax_scheme_ && !s.cui_emitent) {
                s.cui_emitent = std::string(t);
            } else if (customer_ && tax_scheme_ && !s.cui_beneficiar) {
                s.cui_beneficiar = std::string(t);
            } else if (supplier_ && legal_entity_ && !s.cui_emitent) {
                s.cui_emitent = std::string(t);
            } else if (customer_ && legal_entity_ && !s.cui_beneficiar) {
                s.cui_beneficiar = std::string(t);
            }
        } else if (current_ == "PayableAmount") {
            // The last amount wins, and one that does not read as a number clears an earlier one.
            if (monetary_total_) {
                s.valoare = parse_decimal(t);
                // A currency is kept only beside a readable value; otherwise both fields end up
                // absent.
                s.moneda = s.valoare && !payable_currency_.empty() ? std::optional(payable_currency_) : std::nullopt;
            }
        }
    }

private:
    // Names not listed here leave every flag as it was.
    void set_flag(std::string_view local, bool on) {
        if (local == "AccountingSupplierParty") {
            supplier_ = on;
        } else if (local == "AccountingCustomerParty") {
            customer_ = on;
        } else if (local == "PartyName") {
            party_name_ = on;
        } else if (local == "PartyTaxScheme") {
            tax_scheme_ = on;
        } else if (local == "PartyLegalEntity") {
            legal_entity_ = on;
        } else if (local == "LegalMonetaryTotal") {
            monetary_total_ = on;
        }
    }

    std::int32_t depth_ = 0;
    std::string current_;
    std::string payable_currency_;
    bool supplier_ = false, customer_ = false, party_name_ = false, tax_scheme_ = false, legal_entity_ = false,
         monetary_total_ = false;
};

}  // namespace

UblInvoiceSummary parse_ubl_summary(std::string_view bytes) {
    SummaryReader reader;
    xml::read_events(bytes, reader, xml::EmptyElements::Ignore);
    // A member of a local object is not moved implicitly on return, so without the move its
    // strings would be copied.
    return std::move(reader.summary);
}

UblInvoiceSummary parse_ubl_parties(const std::string& path) { return parse_ubl_summary(read_file_bytes(path)); }

}  // namespace quorvane
