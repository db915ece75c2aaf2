// The e-invoice writer on 1,000 ten-line invoices, beside the same documents serialised by a plain
// string builder that knows the layout in advance (the floor). The ratio is what the writer's general
// machinery costs: the element stack, the indentation rule, the grouping of the tax total and the
// address rules. Both produce the same bytes; the run stops if they ever differ.
//
// Usage: ubl_bench [invoices=1000] [runs=5]

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "services/einvoice/ubl_generator.hpp"

using namespace quorvane;
using Clock = std::chrono::steady_clock;

namespace {

// The clock is steady, so a change of the system time during a run cannot distort the result.
double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The vector is taken by value, so sorting leaves the caller's order of runs as it was. It must
// hold at least one value. With five runs index 2 is the true middle; with an even count, say
// four, index 2 is the upper of the two middle values and no average is taken.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One complete input for both builders: the writer gets the four members as separate arguments,
// the floor gets the whole struct.
struct Doc {
    Company company;
    Partner partner;
    Invoice invoice;
    std::vector<InvoiceLine> lines;
};

// Only the invoice number depends on n. The floor writes several results of these values as
// constants (county codes, payment code, rates), so a value changed here usually needs the
// matching change in plain(), or the comparison in main stops the run.
Doc make_doc(int n) {
    Doc d;
    d.company.denumire = "Exemplu Soft SRL";
    d.company.cui = "RO12345678";
    d.company.cod_inregistrare = "J12/1234/2015";
    d.company.adresa = "Str. Memorandumului 28";
    d.company.localitate = "Cluj-Napoca";
    // The supplier's county is given by name and the customer's below by its code, so the writer
    // has to bring both forms to the same kind of output, RO-CJ and RO-BV.
    d.company.judet = "Cluj";
    d.company.tara = "RO";
    d.company.telefon = "0264 123 456";
    d.company.email = "office@exemplu.ro";
    d.company.iban = "RO49AAAA1B31007593840000";
    d.company.banca = "Banca Transilvania";
    d.company.tip_tva = "normal";
    // The ampersand here and the angle brackets in the article names make both builders do real
    // escaping work.
    d.partner.denumire = "Client Alfa & Fiii SRL";
    d.partner.cui = "RO87654321";
    d.partner.cod_tara = "RO";
    d.partner.adresa = "Bd. Eroilor 10";
    d.partner.localitate = "Brașov";
    d.partner.judet = "BV";
    d.invoice.seria = "FCT";
    d.invoice.numar = n;
    d.invoice.data_emitere = "2025-03-10";
    d.invoice.data_scadenta = "2025-04-09";
    d.invoice.moneda = "RON";
    d.invoice.mod_plata = "transfer";
    double net = 0, vat = 0;
    for (int k = 1; k <= 10; ++k) {
        InvoiceLine l;
        l.nr_linie = k;
        l.denumire = "Articol <" + std::to_string(k) + "> din catalog";
        l.um_ubl = "H87";
        l.cantitate = k;
        l.pret_unitar = 10.5 * k;
        l.cota_tva = k % 3 == 0 ? "9" : "21";
        l.valoare_linie = l.cantitate * l.pret_unitar;
        l.valoare_tva = l.valoare_linie * (k % 3 == 0 ? 0.09 : 0.21);
        net += l.valoare_linie;
        vat += l.valoare_tva;
        d.lines.push_back(l);
    }
    d.invoice.total_fara_tva = net;
    d.invoice.total_tva = vat;
    d.invoice.total = net + vat;
    return d;
}

// --- the floor: the same document, fragment by fragment, for exactly this shape of invoice ---

void esc(std::string& o, std::string_view s) {
    // Bytes outside the five markup characters are copied one by one, so multi-byte UTF-8 letters,
    // as in "Brașov", pass through unchanged. "Articol <3>" becomes "Articol &lt;3&gt;".
    for (char c : s) {
        switch (c) {
            case '&':
                o += "&amp;";
                break;
            case '<':
                o += "&lt;";
                break;
            case '>':
                o += "&gt;";
                break;
            case '\'':
                o += "&apos;";
                break;
            case '"':
                o += "&quot;";
                break;
            default:
                o += c;
        }
    }
}

// std::to_chars ignores the locale, so the decimal separator is always a point: 10.5 with four
// places gives 10.5000. It writes no terminating zero, which is why the append runs up to r.ptr.
void num(std::string& o, double v, int places) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, places);
    o.append(buf, r.ptr);
}

// The line break comes before the element, not after it, so pieces can be appended in any sequence
// without blank lines and the document ends without a newline. Each level is two spaces; only the
// text is escaped, so names must be plain tag names.
void el(std::string& o, int level, std::string_view name, std::string_view text) {
    o += '\n';
    o.append(2 * level, ' ');
    o += '<';
    o += name;
    o += '>';
    esc(o, text);
    o += "</";
    o += name;
    o += '>';
}

void amount(std::string& o, int level, std::string_view name, double v, int places = 2,
            std::string_view attr = "currencyID", std::string_view unit = "RON") {
    o += '\n';
    o.append(2 * level, ' ');
    o += '<';
    o += name;
    o += ' ';
    o += attr;
    o += "=\"";
    o += unit;
    o += "\">";
    num(o, v, places);
    o += "</";
    o += name;
    o += '>';
}

// Nothing records which elements are open. The caller pairs each call with a close() of the same
// name and level and writes the children one level deeper.
void open(std::string& o, int level, std::string_view name) {
    o += '\n';
    o.append(2 * level, ' ');
    o += '<';
    o += name;
    o += '>';
}

// The end tag gets its own indented line because the element holds other elements; el() and
// amount() keep theirs on the line of the text.
void close(std::string& o, int level, std::string_view name) {
    o += '\n';
    o.append(2 * level, ' ');
    o += "</";
    o += name;
    o += '>';
}

// The level is that of the block itself. The same block ends both parties' tax schemes, each tax
// subtotal's category and each line's category.
void tax_scheme(std::string& o, int level) {
    open(o, level, "cac:TaxScheme");
    el(o, level + 1, "cbc:ID", "VAT");
    close(o, level, "cac:TaxScheme");
}

// The layout is written out by hand, with no test of what is present: optional fields are
// dereferenced directly, which holds only because make_doc fills each one used here. A document of
// another shape must not be passed in.
std::string plain(const Doc& d) {
    std::string o;
    // Reserving the space up front keeps repeated reallocation and copying out of the floor's
    // time.
    o.reserve(16384);
    o += R"(<?xml version="1.0" encoding="UTF-8"?>)";
    o += "\n<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
         "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
         "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">";
    // The identifier is the writer's own constant, so a change of it reaches both sides. UBL fixes
    // the sequence of child elements, so their order matters here and not only for the comparison.
    el(o, 1, "cbc:CustomizationID", ubl::kCustomizationId);
    // Series and number are joined without a separator: "FCT" and 7 give FCT7.
    el(o, 1, "cbc:ID", d.invoice.seria + std::to_string(d.invoice.numar));
    el(o, 1, "cbc:IssueDate", d.invoice.data_emitere);
    el(o, 1, "cbc:DueDate", *d.invoice.data_scadenta);
    el(o, 1, "cbc:InvoiceTypeCode", "380");
    el(o, 1, "cbc:DocumentCurrencyCode", d.invoice.moneda);

    const Company& c = d.company;
    open(o, 1, "cac:AccountingSupplierParty");
    open(o, 2, "cac:Party");
    open(o, 3, "cac:PartyName");
    el(o, 4, "cbc:Name", c.denumire);
    close(o, 3, "cac:PartyName");
    open(o, 3, "cac:PostalAddress");
    el(o, 4, "cbc:StreetName", *c.adresa);
    el(o, 4, "cbc:CityName", *c.localitate);
    // The result of mapping "Cluj" is written as a constant: the floor does not pay for the
    // address rules.
    el(o, 4, "cbc:CountrySubentity", "RO-CJ");
    open(o, 4, "cac:Country");
    el(o, 5, "cbc:IdentificationCode", "RO");
    close(o, 4, "cac:Country");
    close(o, 3, "cac:PostalAddress");
    open(o, 3, "cac:PartyTaxScheme");
    el(o, 4, "cbc:CompanyID", c.cui);
    tax_scheme(o, 4);
    close(o, 3, "cac:PartyTaxScheme");
    open(o, 3, "cac:PartyLegalEntity");
    el(o, 4, "cbc:RegistrationName", c.denumire);
    el(o, 4, "cbc:CompanyID", c.cui);
    el(o, 4, "cbc:CompanyLegalForm", *c.cod_inregistrare);
    close(o, 3, "cac:PartyLegalEntity");
    open(o, 3, "cac:Contact");
    el(o, 4, "cbc:Telephone", *c.telefon);
    el(o, 4, "cbc:ElectronicMail", *c.email);
    close(o, 3, "cac:Contact");
    close(o, 2, "cac:Party");
    close(o, 1, "cac:AccountingSupplierParty");

    // The customer's block is shorter than the supplier's: make_doc gives the partner no
    // registration number, telephone or e-mail, so there is neither a legal form nor a contact.
    const Partner& p = d.partner;
    open(o, 1, "cac:AccountingCustomerParty");
    open(o, 2, "cac:Party");
    open(o, 3, "cac:PartyName");
    el(o, 4, "cbc:Name", p.denumire);
    close(o, 3, "cac:PartyName");
    open(o, 3, "cac:PostalAddress");
    el(o, 4, "cbc:StreetName", *p.adresa);
    el(o, 4, "cbc:CityName", *p.localitate);
    el(o, 4, "cbc:CountrySubentity", "RO-BV");
    open(o, 4, "cac:Country");
    el(o, 5, "cbc:IdentificationCode", "RO");
    close(o, 4, "cac:Country");
    close(o, 3, "cac:PostalAddress");
    open(o, 3, "cac:PartyTaxScheme");
    el(o, 4, "cbc:CompanyID", *p.cui);
    tax_scheme(o, 4);
    close(o, 3, "cac:PartyTaxScheme");
    open(o, 3, "cac:PartyLegalEntity");
    el(o, 4, "cbc:RegistrationName", p.denumire);
    el(o, 4, "cbc:CompanyID", *p.cui);
    close(o, 3, "cac:PartyLegalEntity");
    close(o, 2, "cac:Party");
    close(o, 1, "cac:AccountingCustomerParty");

    open(o, 1, "cac:PaymentMeans");
    // This code belongs to the payment method "transfer" set in make_doc.
    el(o, 2, "cbc:PaymentMeansCode", "30");
    open(o, 2, "cac:PayeeFinancialAccount");
    el(o, 3, "cbc:ID", *c.iban);
    el(o, 3, "cbc:Name", *c.banca);
    close(o, 2, "cac:PayeeFinancialAccount");
    close(o, 1, "cac:PaymentMeans");

    // The subtotals precede the lines in the document, so the lines are summed in a pass of their
    // own. The 9% group comes to 1323 net and 119.07 VAT, the 21% group to 2719.5 and 571.095.
    double taxable21 = 0, tax21 = 0, taxable9 = 0, tax9 = 0, tax = 0;
    for (const auto& l : d.lines) {
        (l.cota_tva == "9" ? taxable9 : taxable21) += l.valoare_linie;
        (l.cota_tva == "9" ? tax9 : tax21) += l.valoare_tva;
        // Added in line order, as make_doc adds it, rather than as the sum of the two groups.
        // Another order may change the last bit of a double, and the total, 690.165, lies right at
        // a rounding boundary for two decimals.
        tax += l.valoare_tva;
    }
    open(o, 1, "cac:TaxTotal");
    amount(o, 2, "cbc:TaxAmount", tax);
    struct Subtotal {
        double taxable, vat;
        const char* pct;
    };
    // Both groups occur in every invoice, so neither is tested for being empty. The 21% group
    // comes first, and the percentages are ready-made text.
    for (const Subtotal& s : {Subtotal{taxable21, tax21, "21.00"}, Subtotal{taxable9, tax9, "9.00"}}) {
        const auto& [taxable, vat, pct] = s;
        open(o, 2, "cac:TaxSubtotal");
        amount(o, 3, "cbc:TaxableAmount", taxable);
        amount(o, 3, "cbc:TaxAmount", vat);
        open(o, 3, "cac:TaxCategory");
        el(o, 4, "cbc:ID", "S");
        el(o, 4, "cbc:Percent", pct);
        tax_scheme(o, 4);
        close(o, 3, "cac:TaxCategory");
        close(o, 2, "cac:TaxSubtotal");
    }
    close(o, 1, "cac:TaxTotal");

    open(o, 1, "cac:LegalMonetaryTotal");
    // With no allowances, charges or prepayments in these invoices, the first two amounts are the
    // same net total and the last two the same gross total.
    amount(o, 2, "cbc:LineExtensionAmount", d.invoice.total_fara_tva);
    amount(o, 2, "cbc:TaxExclusiveAmount", d.invoice.total_fara_tva);
    amount(o, 2, "cbc:TaxInclusiveAmount", d.invoice.total);
    amount(o, 2, "cbc:PayableAmount", d.invoice.total);
    close(o, 1, "cac:LegalMonetaryTotal");

    for (const auto& l : d.lines) {
        open(o, 1, "cac:InvoiceLine");
        el(o, 2, "cbc:ID", std::to_string(l.nr_linie));
        // Quantities and unit prices are printed with four decimals, amounts of money with two.
        amount(o, 2, "cbc:InvoicedQuantity", l.cantitate, 4, "unitCode", l.um_ubl);
        amount(o, 2, "cbc:LineExtensionAmount", l.valoare_linie);
        open(o, 2, "cac:Item");
        el(o, 3, "cbc:Name", l.denumire);
        open(o, 3, "cac:ClassifiedTaxCategory");
        el(o, 4, "cbc:ID", "S");
        el(o, 4, "cbc:Percent", l.cota_tva == "9" ? "9.00" : "21.00");
        tax_scheme(o, 4);
        close(o, 3, "cac:ClassifiedTaxCategory");
        close(o, 2, "cac:Item");
        open(o, 2, "cac:Price");
        amount(o, 3, "cbc:PriceAmount", l.pret_unitar, 4);
        close(o, 2, "cac:Price");
        close(o, 1, "cac:InvoiceLine");
    }
    o += "\n</Invoice>";
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<Doc> docs;
    // The inputs are built before any clock starts, so their cost is in neither figure.
    for (int n = 1; n <= invoices; ++n) docs.push_back(make_doc(n));

    // Every document is compared before the timing, because a ratio between builders that write
    // different bytes would mean nothing. This pass also warms up the code and the allocator for
    // both.
    for (const auto& d : docs) {
        if (ubl::generate_ubl_invoice(d.company, d.partner, d.invoice, d.lines) != plain(d)) {
            std::fprintf(stderr, "the floor builder and the writer disagree on invoice %lld\n",
                         static_cast<long long>(d.invoice.numar));
            return 1;
        }
    }

    // The sizes from both builders and all runs are added up and printed, so the results are used
    // and the calls cannot be optimised away.
    std::size_t bytes = 0;
    std::vector<double> writer, floor;
    // The two builders take turns within each run, so a slow spell of the machine tends to touch
    // both rather than one side of the ratio.
    for (int r = 0; r < runs; ++r) {
        auto t = Clock::now();
        for (const auto& d : docs) bytes += ubl::generate_ubl_invoice(d.company, d.partner, d.invoice, d.lines).size();
        writer.push_back(seconds_since(t));
        t = Clock::now();
        for (const auto& d : docs) bytes += plain(d).size();
        floor.push_back(seconds_since(t));
    }
    // The median keeps a single disturbed run from moving the result.
    const double w = median(writer), f = median(floor);
    std::printf("%d ten-line invoices, median of %d runs (%zu bytes written in all)\n", invoices, runs, bytes);
    // The medians are seconds for the whole set: 0.02 s for 1,000 invoices prints as 20 ms and 20
    // us per invoice.
    std::printf("  generate_ubl_invoice   %8.2f ms  (%6.1f us per invoice)\n", w * 1e3, w * 1e6 / invoices);
    std::printf("  plain string builder   %8.2f ms  (%6.1f us per invoice)  floor\n", f * 1e3, f * 1e6 / invoices);
    std::printf("  ratio                  %8.2f x\n", w / f);
    return 0;
}
