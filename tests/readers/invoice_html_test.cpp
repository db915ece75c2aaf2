/*
 * Feeds XML invoice text to the HTML renderer and searches the returned page for fragments that
 * must or must not be there. One large fixture drives the main test, and smaller cases come from
 * it by swapping one piece of text or cutting it short. Other tests build documents in memory to
 * stress nesting depth and escaping, then move on to files on disk: golden invoices, a temporary
 * copy of the fixture and the example set. The tests share only constants and small helpers, so
 * they do not depend on the order in which they run.
 */
#include "services/einvoice/invoice_html.hpp"

#include <gtest/gtest.h>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "services/text/xml_events.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

constexpr const char* kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns:cac="urn:cac" xmlns:cbc="urn:cbc">
  <cbc:ID>FCT7</cbc:ID>
  <cbc:IssueDate>2024-03-15</cbc:IssueDate>
  <cbc:DueDate>2024-04-15</cbc:DueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:Note>prima</cbc:Note>
  <cbc:Note>a doua</cbc:Note>
  <cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>
  <cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>OLD</cbc:ID><cbc:IssueDate>2020-01-01</cbc:IssueDate></cac:InvoiceDocumentReference></cac:BillingReference>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PostalAddress><cbc:StreetName>Str. Lunga 1</cbc:StreetName><cbc:CityName>Brasov</cbc:CityName><cbc:PostalZone>500001</cbc:PostalZone><cbc:CountrySubentity>RO-BV</cbc:CountrySubentity></cac:PostalAddress>
    <cac:PartyLegalEntity><cbc:RegistrationName>Furnizor SRL</cbc:RegistrationName><cbc:CompanyID>J08/1/2020</cbc:CompanyID></cac:PartyLegalEntity>
    <cac:PartyTaxScheme><cbc:CompanyID>RO123</cbc:CompanyID></cac:PartyTaxScheme>
    <cac:Contact><cbc:Telephone>0722</cbc:Telephone><cbc:ElectronicMail>a@b.ro</cbc:ElectronicMail></cac:Contact>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cac:PartyName><cbc:Name>Client SA</cbc:Name></cac:PartyName>
    <cac:PartyLegalEntity><cbc:RegistrationName>Client Legal</cbc:RegistrationName><cbc:CompanyID>12345678</cbc:CompanyID></cac:PartyLegalEntity>
    <cac:Contact><cbc:Telephone>-</cbc:Telephone></cac:Contact>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:Delivery><cac:DeliveryLocation><cac:Address><cbc:StreetName>Depozit ascuns</cbc:StreetName></cac:Address></cac:DeliveryLocation></cac:Delivery>
  <cac:PaymentMeans><cac:PayeeFinancialAccount><cbc:ID>RO49AAAA</cbc:ID><cbc:Name>Cont principal</cbc:Name><cac:FinancialInstitutionBranch><cbc:ID>BRANCH1</cbc:ID></cac:FinancialInstitutionBranch></cac:PayeeFinancialAccount></cac:PaymentMeans>
  <cac:TaxTotal>
    <cbc:TaxAmount>19.00</cbc:TaxAmount>
    <cac:TaxSubtotal><cbc:TaxableAmount>100</cbc:TaxableAmount><cbc:TaxAmount>19</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19.00</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:TaxCategory></cac:TaxSubtotal>
  </cac:TaxTotal>
  <cac:LegalMonetaryTotal><cbc:LineExtensionAmount>100</cbc:LineExtensionAmount><cbc:PayableAmount>119</cbc:PayableAmount></cac:LegalMonetaryTotal>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID><cbc:Note>nota linie</cbc:Note><cbc:InvoicedQuantity unitCode="H87">1</cbc:InvoicedQuantity><cbc:LineExtensionAmount>10</cbc:LineExtensionAmount>
    <cac:TaxTotal><cac:TaxSubtotal><cbc:TaxableAmount>1</cbc:TaxableAmount><cbc:TaxAmount>7</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>
    <cac:Item><cbc:Name>Surub</cbc:Name><cac:SellersItemIdentification><cbc:ID>SKU</cbc:ID></cac:SellersItemIdentification><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Percent>19.00</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount>10</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>2</cbc:ID><cbc:InvoicedQuantity unitCode="C62">2.5</cbc:InvoicedQuantity><cbc:LineExtensionAmount>1,5</cbc:LineExtensionAmount>
    <cac:Item><cbc:Name>Piulita</cbc:Name><cac:ClassifiedTaxCategory><cbc:Percent>5.5</cbc:Percent></cac:ClassifiedTaxCategory></cac:Item>
    <cac:Price><cbc:PriceAmount>0.12345</cbc:PriceAmount></cac:Price></cac:InvoiceLine>
  <cac:InvoiceLine><cbc:ID>3</cbc:ID><cbc:InvoicedQuantity>4</cbc:InvoicedQuantity>
    <cac:Item><cbc:Name>Saiba</cbc:Name></cac:Item></cac:InvoiceLine>
</Invoice>)";

// Matches the bytes exactly, so case, spaces and line breaks in the wanted part all count. An
// empty part would be found in every page.
bool has(const std::string& page, std::string_view part) { return page.find(part) != std::string::npos; }

// Works on its own copy and changes the first match only. When the marker is absent the text comes
// back as it was, so a case built with this tests something new only as long as its marker is in
// the fixture.
std::string replace(std::string text, std::string_view from, std::string_view to) {
    auto at = text.find(from);
    // The check is needed because std::string::replace throws out_of_range when given npos as its
    // position.
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(InvoiceHtml, EscapeHtml) {
    // The ampersand of an entity that was just written must not be escaped again, so a rewrite has
    // to go in one pass or handle ampersands first. The apostrophe becomes a numeric entity, and
    // the non-ASCII letter passes through unchanged.
    EXPECT_EQ(escape_html(R"(A&B <x> "q" 'a' ă)"), "A&amp;B &lt;x&gt; &quot;q&quot; &#39;a&#39; ă");
}

// Besides picking the right elements, this fixes the number formats of a line row: quantity and
// amount with two decimals, unit price with four, VAT rate in its shortest form. So 2.5 shows as
// 2.50, 0.12345 as 0.1235 and 19.00 as 19%. The amount written 1,5 does not parse as a number and
// shows as 0.00.
TEST(InvoiceHtml, PageOfAGeneratedInvoice) {
    std::string page = render_invoice_html_from_bytes(kInvoice);
    // Each fragment is looked up on its own, so their order on the page is not checked. They
    // include inline styles, so a styling change in the renderer has to be repeated here.
    // Neighbouring literals without a comma between them form one fragment, which is how the long
    // rows are split.
    const char* expected[] = {
        "<!DOCTYPE html>",
        "<html lang=\"ro\">",
        "<meta charset=\"UTF-8\">",
        "<div class=\"inv-title\">FACTURA</div>",
        "Numar:</span> <strong style=\"font-size:18px\">FCT7</strong>",
        "Data:</span> <strong>2024-03-15</strong>",  // not the billing reference's date
        "<div style=\"margin-bottom:4px\"><span style=\"color:#6b7280;font-size:12px\">Scadenta:</span> "
        "<strong>2024-04-15</strong></div>",
        "Moneda:</span> RON</div>",
        // supplier: registration name, VAT code from the tax scheme, trade register from the legal entity
        "<div class=\"party-name\">Furnizor SRL</div>",
        "CUI: RO123<br>",
        "Reg. Com.: J08/1/2020<br>",
        "Str. Lunga 1, Brasov, RO-BV 500001<br>",
        "<div style=\"font-size:12px;color:#374151\">Tel: 0722 | Email: a@b.ro</div>",
        // the branch's ID comes after the account's own: the last text wins
        "<div style=\"font-size:12px;color:#374151\">Cont: BRANCH1 (Cont principal)</div>",
        // customer: the PartyName; a plain number in the legal entity becomes its CUI
        "<div class=\"party-name\">Client SA</div>",
        "CUI: 12345678<br>",
        // lines
        "<tr><td style=\"text-align:center\">1</td><td>Surub</td><td style=\"text-align:center\">buc</td>"
        "<td style=\"text-align:right\">1.00</td><td style=\"text-align:right\">10.0000</td>"
        "<td style=\"text-align:right\">10.00</td><td style=\"text-align:center\">19%</td></tr>",
        "<tr><td style=\"text-align:center\">2</td><td>Piulita</td><td style=\"text-align:center\">C62</td>"
        "<td style=\"text-align:right\">2.50</td><td style=\"text-align:right\">0.1235</td>"
        "<td style=\"text-align:right\">0.00</td><td style=\"text-align:center\">5.5%</td></tr>",
        "<tr><td style=\"text-align:center\">3</td><td>Saiba</td><td style=\"text-align:center\"></td>",
        // one VAT row: the subtotal inside the line adds none
        "<tr><td>TVA 19% (S)</td><td style=\"text-align:right\">100.00</td><td "
        "style=\"text-align:right\">19.00</td></tr>",
        "<tr><td>Subtotal (fara TVA)</td><td style=\"text-align:right\">100.00 RON</td></tr>",
        "<tr><td>Total TVA</td><td style=\"text-align:right\">19.00 RON</td></tr>",
        "<tr class=\"total-row\"><td>TOTAL DE PLATA</td><td style=\"text-align:right\">119.00 RON</td></tr>",
        "<strong>Nota:</strong> a doua</div>",
        "@media print { body { padding:16px; } }",
    };
    // EXPECT rather than ASSERT lets the loop go on, so one run reports all the missing fragments.
    for (const char* part : expected) EXPECT_TRUE(has(page, part)) << part << "\n--- page ---\n" << page;
    const char* absent[] = {"prima", "nota linie", "Depozit ascuns", "Client Legal", "Tel: -", "<title>", ">7.00<"};
    for (const char* part : absent) EXPECT_FALSE(has(page, part)) << part;
}

TEST(InvoiceHtml, TitlesUnitsAndContactLines) {
    // The document is an owning string because replace returns a temporary that a pointer would
    // outlive. The other two members point at literals, which last for the whole program.
    struct Case {
        const char* what;
        std::string doc;
        const char* expected;
    };
    // Passed by value to replace, so each case starts from the unchanged fixture and differs from
    // it in one place.
    const std::string inv = kInvoice;
    // The escaped unit case expects the attribute's entities to arrive undecoded: the ampersand of
    // each is escaped once more, giving two levels. Element text is decoded first and ends up with
    // one level. The last case spans from the issue date to the currency label with only a line
    // break between, which proves that nothing is printed for the missing due date.
    const Case cases[] = {
        {"389 is an invoice", replace(inv, ">380<", ">389<"), "<div class=\"inv-title\">FACTURA</div>"},
        {"383 is a debit note", replace(inv, ">380<", ">383<"), "<div class=\"inv-title\">NOTA DE DEBIT</div>"},
        {"384 is a corrected invoice", replace(inv, ">380<", ">384<"), "FACTURA CORECTATA"},
        {"KGM shows kg", replace(inv, "unitCode=\"H87\"", "unitCode=\"KGM\""),
         "<td style=\"text-align:center\">kg</td>"},
        {"an unknown unit is escaped", replace(inv, "unitCode=\"H87\"", "unitCode=\"&lt;b&gt;\""),
         "<td style=\"text-align:center\">&amp;lt;b&amp;gt;</td>"},
        {"a telephone alone has no separator", replace(inv, "<cbc:ElectronicMail>a@b.ro</cbc:ElectronicMail>", ""),
         "<div style=\"font-size:12px;color:#374151\">Tel: 0722</div>"},
        {"no currency: the amount and a single space",
         replace(inv, "<cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>", ""),
         "<td style=\"text-align:right\">119.00 </td>"},
        {"no due date: no due-date row", replace(inv, "<cbc:DueDate>2024-04-15</cbc:DueDate>", ""),
         "Data:</span> <strong>2024-03-15</strong></div>\n<div><span style=\"color:#6b7280;font-size:12px\">Moneda:"},
    };
    for (const auto& c : cases) {
        std::string page = render_invoice_html_from_bytes(c.doc);
        EXPECT_TRUE(has(page, c.expected)) << c.what << "\n--- page ---\n" << page;
    }
}

// The same renderer must accept the credit note's own root, type code, line and quantity element
// names. The prefixes are not declared in this document, so the page must not depend on namespace
// declarations.
TEST(InvoiceHtml, CreditNote) {
    std::string doc = R"(<CreditNote><cbc:ID>CN1</cbc:ID><cbc:CreditNoteTypeCode>381</cbc:CreditNoteTypeCode>
      <cac:CreditNoteLine><cbc:ID>1</cbc:ID><cbc:CreditedQuantity unitCode="MTR">3</cbc:CreditedQuantity>
      <cac:TaxTotal><cac:TaxSubtotal><cbc:TaxAmount>1</cbc:TaxAmount></cac:TaxSubtotal></cac:TaxTotal>
      <cac:Item><cbc:Name>Cablu</cbc:Name></cac:Item></cac:CreditNoteLine></CreditNote>)";
    std::string page = render_invoice_html_from_bytes(doc);
    EXPECT_TRUE(has(page, "NOTA DE CREDIT"));
    EXPECT_TRUE(
        has(page, "<td>Cablu</td><td style=\"text-align:center\">m</td><td style=\"text-align:right\">3.00</td>"));
    // The only tax subtotal in this document sits inside the line, so a VAT row here could come
    // from nowhere else.
    EXPECT_FALSE(has(page, "<tr><td>TVA"));
}

// Covers three degrees of damage: an unknown root gives an empty page with default values, input
// without any element throws, and a document that breaks off keeps what was complete before the
// break.
TEST(InvoiceHtml, ForeignAndBrokenFilesStillGiveAPage) {
    std::string page = render_invoice_html_from_bytes("<Order><Other>x</Other></Order>");
    EXPECT_TRUE(has(page, "<div class=\"inv-title\">FACTURA</div>"));
    // Nothing but a line break inside the table body means that no line row was written.
    EXPECT_TRUE(has(page, "<tbody>\n</tbody>"));
    EXPECT_TRUE(has(page, "TOTAL DE PLATA</td><td style=\"text-align:right\">0.00 </td>"));
    // Bytes that are no XML at all would pass for an empty invoice: they are refused instead.
    for (std::string_view doc : {std::string_view("not xml at all"), std::string_view("")}) {
        // Written as try and catch instead of EXPECT_THROW because the message has to be examined
        // too.
        try {
            render_invoice_html_from_bytes(doc);
            // Unlike FAIL, this does not leave the test, so the second input is still tried after
            // the first one fails.
            ADD_FAILURE() << doc;
        } catch (const AppError& e) {
            // A Romanian reason first; the reader's English words only as the detail after it.
            EXPECT_TRUE(e.message().starts_with(std::string(kNotAnXmlDocument) + std::string(kNoElementToRead)))
                << e.message();
            // Only the closing parenthesis is checked, which leaves the reader free to change its
            // own wording.
            EXPECT_TRUE(e.message().ends_with(")")) << e.message();
        }
    }
    // Breaks off inside the third line: two lines, and the totals that came before them.
    std::string doc = kInvoice;
    // The cut relies on the word being in the fixture: with npos, substr would return the whole
    // document and nothing would be broken off.
    page = render_invoice_html_from_bytes(doc.substr(0, doc.find("Saiba")));
    EXPECT_TRUE(has(page, "<td>Surub</td>"));
    EXPECT_TRUE(has(page, "<td>Piulita</td>"));
    // The third line's ID and quantity stand before the cut, yet they must not make a row, since
    // the line's end tag never came.
    EXPECT_FALSE(has(page, "<td style=\"text-align:center\">3</td>"));
    EXPECT_TRUE(has(page, "119.00 RON"));
}

// Received files come from third parties: a file of deeply nested elements, each holding a text, renders the same
// page as the same content without the nesting, and renders at all (the work grew with the square of the depth).
TEST(InvoiceHtml, DeepNestingGivesTheSamePage) {
    // Deep enough to tell the approaches apart: work that grows with the square of the depth takes
    // about 10 billion steps here against 100,000 for linear work, and recursion would need a
    // stack frame per level.
    constexpr int kDepth = 100000;
    // The supplier's name sits below all the x elements, so it must still be recognised as the
    // supplier's at any depth, and the stray letters around it must not reach the page. The amount
    // of 7 comes after the nested subtotals have closed, which makes it the tax total's own amount
    // and not a subtotal's.
    auto doc = [](int depth) {
        std::string d = "<Invoice><cbc:ID>F9</cbc:ID><cac:AccountingSupplierParty>";
        for (int i = 0; i < depth; ++i) d += "<x>t";
        d += "<cac:PartyName><cbc:Name>Adanc SRL</cbc:Name></cac:PartyName>";
        for (int i = 0; i < depth; ++i) d += "</x>";
        d += "</cac:AccountingSupplierParty><cac:TaxTotal>";
        for (int i = 0; i < depth; ++i) d += "<TaxSubtotal>";
        for (int i = 0; i < depth; ++i) d += "</TaxSubtotal>";
        return d + "<cbc:TaxAmount>7</cbc:TaxAmount></cac:TaxTotal></Invoice>";
    };
    std::string page = render_invoice_html_from_bytes(doc(kDepth));
    EXPECT_TRUE(has(page, "<div class=\"party-name\">Adanc SRL</div>"));
    EXPECT_TRUE(has(page, "Total TVA</td><td style=\"text-align:right\">7.00"));
    // Every one of the nested subtotals closes inside the tax total: one row each, as for a shallow file.
    std::size_t rows = 0;
    // A subtotal without amounts or a category still counts as a row. Restarting one character
    // past each hit finds the next row without counting one twice.
    for (auto at = page.find("<tr><td>TVA "); at != std::string::npos; at = page.find("<tr><td>TVA ", at + 1)) ++rows;
    EXPECT_EQ(rows, static_cast<std::size_t>(kDepth));
    // The two pages differ in their VAT rows, 100,000 against 1, so the comparison stops where
    // that table begins.
    auto before_tax_table = [](const std::string& p) { return p.substr(0, p.find("<table class=\"tax-table\">")); };
    EXPECT_EQ(before_tax_table(page), before_tax_table(render_invoice_html_from_bytes(doc(1))));
}

TEST(InvoiceHtml, EveryTextFromTheFileIsEscaped) {
    const std::string nasty = "A&amp;B &lt;script&gt;alert(1)&lt;/script&gt; &quot;q&quot; &apos;s&apos;";
    // Differs from the XML source only in the apostrophe, which XML names and the page writes as a
    // number. Source text copied to the page without decoding would therefore not be counted as a
    // match.
    const std::string shown = "A&amp;B &lt;script&gt;alert(1)&lt;/script&gt; &quot;q&quot; &#39;s&#39;";
    std::string doc = "<Invoice><cbc:ID>" + nasty + "</cbc:ID><cbc:IssueDate>" + nasty +
                      "</cbc:IssueDate><cbc:DueDate>" + nasty + "</cbc:DueDate><cbc:DocumentCurrencyCode>" + nasty +
                      "</cbc:DocumentCurrencyCode><cbc:Note>" + nasty + "</cbc:Note>";
    // The letter J before the legal entity's ID keeps it a trade register number: in the main
    // fixture J08/1/2020 is shown as one, while the plain number 12345678 becomes the CUI. Each
    // party thus carries nine texts, 18 for the two.
    for (const char* party : {"AccountingSupplierParty", "AccountingCustomerParty"}) {
        doc += std::string("<cac:") + party + "><cac:Party><cac:PartyName><cbc:Name>" + nasty +
               "</cbc:Name></cac:PartyName><cac:PartyTaxScheme><cbc:CompanyID>" + nasty +
               "</cbc:CompanyID></cac:PartyTaxScheme><cac:PartyLegalEntity><cbc:CompanyID>J" + nasty +
               "</cbc:CompanyID></cac:PartyLegalEntity><cac:PostalAddress><cbc:StreetName>" + nasty +
               "</cbc:StreetName><cbc:CityName>" + nasty + "</cbc:CityName><cbc:CountrySubentity>" + nasty +
               "</cbc:CountrySubentity><cbc:PostalZone>" + nasty + "</cbc:PostalZone></cac:PostalAddress>" +
               "<cac:Contact><cbc:Telephone>" + nasty + "</cbc:Telephone><cbc:ElectronicMail>" + nasty +
               "</cbc:ElectronicMail></cac:Contact></cac:Party></cac:" + party + ">";
    }
    doc += "<cac:PaymentMeans><cac:PayeeFinancialAccount><cbc:ID>" + nasty + "</cbc:ID><cbc:Name>" + nasty +
           "</cbc:Name></cac:PayeeFinancialAccount></cac:PaymentMeans>";
    doc += "<cac:TaxTotal><cac:TaxSubtotal><cac:TaxCategory><cbc:ID>" + nasty +
           "</cbc:ID></cac:TaxCategory></cac:TaxSubtotal></cac:TaxTotal>";
    // The unit holds an encoded tag of its own because it reaches the page from an attribute, not
    // from element text, and needs escaping on that path as well.
    doc += "<cac:InvoiceLine><cbc:ID>" + nasty +
           "</cbc:ID><cbc:InvoicedQuantity unitCode=\"&lt;i&gt;\">1</cbc:InvoicedQuantity><cac:Item><cbc:Name>" +
           nasty + "</cbc:Name></cac:Item></cac:InvoiceLine></Invoice>";
    std::string page = render_invoice_html_from_bytes(doc);
    EXPECT_FALSE(has(page, "<script>"));
    EXPECT_FALSE(has(page, "\"q\""));
    EXPECT_FALSE(has(page, "'s'"));
    EXPECT_FALSE(has(page, "<i>"));
    std::size_t count = 0;
    // The checks above would also pass on a page that dropped the texts, so their escaped form is
    // counted too. The limit is a minimum, which allows a text to be shown more often.
    for (std::size_t at = page.find(shown); at != std::string::npos; at = page.find(shown, at + 1)) ++count;
    // number, dates, note, currency (3 totals + meta), 2 parties x (name, CUI, reg com, 4 address, tel, mail),
    // account and its name, the VAT category, the line's number and name
    EXPECT_GE(count, 30u) << page;
}

// Every text run of a file, trimmed, as the page would take it.
class RunCollector final : public xml::Handler {
public:
    std::vector<std::string> runs;
    // Element boundaries are ignored on purpose: runs are gathered from the whole document,
    // whether or not the page shows them.
    void start_element(const xml::StartTag&) override {}
    void end_element(std::string_view) override {}
    // Runs of white space alone, such as the indentation between elements, are dropped. The rest
    // are copied into strings, so they stay valid after the reader and its input are gone.
    void text(std::string_view run) override {
        auto t = xml::trim(run);
        if (!t.empty()) runs.emplace_back(t);
    }
};

// Reads each golden file a second time, apart from the renderer, to learn its decoded texts. Any
// text that escaping would change must then be absent from the page in its raw form.
TEST(InvoiceHtml, GoldenEInvoicesAreEscaped) {
    auto golden = std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests" / "ubl" / "golden";
    std::size_t special = 0, files = 0;
    for (const auto& e : std::filesystem::directory_iterator(golden)) {
        if (e.path().extension() != ".xml") continue;
        ++files;
        std::string page = render_invoice_html(e.path().string());
        RunCollector collector;
        xml::read_events(test::read_bytes(e.path()), collector, xml::EmptyElements::Ignore);
        for (const auto& run : collector.runs) {
            // A text that escaping leaves alone may rightly appear as it is, so it proves nothing.
            // A text such as A&B changes, and finding it raw would mean that escaping was missed.
            if (escape_html(run) == run) continue;
            ++special;
            EXPECT_FALSE(has(page, run)) << e.path() << " shows unescaped: " << run;
        }
        // Absence alone would also hold if a text were left out, so one known item name is checked
        // in its escaped form.
        if (e.path().filename() == "mixed_rates.xml") {
            EXPECT_TRUE(has(page, "<td>Abonament &amp; suport &lt;premium&gt;</td>")) << page;
        }
    }
    // Without these two counts the test would pass on an empty folder, or on files with no
    // character that needs escaping.
    EXPECT_GT(files, 0u);
    EXPECT_GT(special, 0u);
}

TEST(InvoiceHtml, ReadsFiles) {
    test::TempDir dir;
    test::write_bytes(dir.path() / "a.xml", kInvoice);
    EXPECT_TRUE(has(render_invoice_html((dir.path() / "a.xml").string()), "FCT7"));
    try {
        // A path that exists but is no regular file has to end in an I/O error and not in a page.
        // FAIL returns from the test without throwing, so the handler below does not catch it.
        render_invoice_html(dir.path().string());
        FAIL() << "a folder cannot be read";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        // The whole text is compared, including the system's error number, 21, which is EISDIR on
        // Linux.
        EXPECT_EQ(e.display(), "IO error: Is a directory (os error 21)");
    }
}

TEST(InvoiceHtml, EveryOfficialExampleRenders) {
    auto files = test::example_files();
    QUORVANE_SKIP_WITHOUT_EXAMPLES(files);
    for (const auto& f : files) {
        // An empty file holds no document: the viewer says so instead of drawing an empty invoice.
        if (std::filesystem::file_size(f) == 0) {
            // Any exception type will do here; the wording for empty input is checked where broken
            // documents are tested.
            EXPECT_ANY_THROW(render_invoice_html(f.string())) << f;
            continue;
        }
        std::string page = render_invoice_html(f.string());
        EXPECT_TRUE(has(page, "TOTAL DE PLATA")) << f;
        // A document with lines shows them all.
        std::string doc = test::read_bytes(f);
        std::size_t lines = 0;
        for (const char* tag : {"<cac:InvoiceLine>", "<cac:CreditNoteLine>"}) {
            // Counts lines in the raw text, independently of the XML reader. The tags are matched
            // literally, so this relies on the files using the cac prefix and no attributes on
            // them.
            for (auto at = doc.find(tag); at != std::string::npos; at = doc.find(tag, at + 1)) ++lines;
        }
        std::size_t rows = 0;
        // A line row opens with a centred cell. The VAT and total rows begin differently, so they
        // are not counted.
        for (auto at = page.find("<tr><td style=\"text-align:center\">"); at != std::string::npos;
             at = page.find("<tr><td style=\"text-align:center\">", at + 1)) {
            ++rows;
        }
        EXPECT_EQ(rows, lines) << f;
    }
}

}  // namespace
}  // namespace quorvane
