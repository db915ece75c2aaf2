/*
 * Checks how a UBL invoice in XML becomes a record with header fields and lines, and what is left
 * when the input is odd or cut short. Most tests build a document with invoice_with and line_with,
 * read it from memory and compare single fields, so a table row varies one small piece of markup.
 * The in-memory reader returns what it could read, even if that is nothing, while the file-based
 * one is expected to throw AppError for a missing file or for bytes that are not UTF-8. The split
 * of an invoice ID into series and number is tested directly, and the header tests expect the same
 * split.
 */
#include "services/import/xml_importer.hpp"

#include <gtest/gtest.h>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

// Both parts are pasted in unescaped between the root tags, so callers pass finished markup, and a
// fragment with a wrong end tag breaks the whole document, as the broken-file test needs.
std::string invoice_with(std::string_view header, std::string_view lines) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:cac" xmlns:cbc="urn:cbc">
)") + std::string(header) +
           "\n" + std::string(lines) + "\n</Invoice>";
}

// quantity_tag is a whole element, so that a caller can vary its attributes, while item_inner is
// just the content of cac:Item. price is raw text, which lets "10,50" or "1.5E2" reach the number
// parsing as written.
std::string line_with(std::string_view quantity_tag, std::string_view item_inner, std::string_view price = "10") {
    return "<cac:InvoiceLine><cbc:ID>1</cbc:ID>" + std::string(quantity_tag) +
           "<cbc:LineExtensionAmount>10</cbc:LineExtensionAmount><cac:Item>" + std::string(item_inner) +
           "</cac:Item><cac:Price><cbc:PriceAmount>" + std::string(price) + "</cbc:PriceAmount></cac:Price>" +
           "</cac:InvoiceLine>";
}

TEST(UblImport, SplitsTheInvoiceId) {
    struct Case {
        const char* id;
        const char* seria;
        std::int64_t numar;
    };
    // The series ends at the first digit, and everything after it must be a number that fits 64
    // bits, or numar is 0. So "FCT-2024-001" is cut into "FCT-" and "2024-001", which gives 0. The
    // last row is the largest value that still fits.
    const Case cases[] = {
        {"FCT123", "FCT", 123},
        {"FCT-2024-001", "FCT-", 0},  // the rest is not all digits
        {"ABC", "ABC", 0},
        {"12345", "", 12345},
        {"A2015", "A", 2015},  // a series with digits does not come back whole
        {"X 12", "X ", 12},
        {"F99999999999999999999", "F", 0},  // overflow
        {"F9223372036854775807", "F", 9223372036854775807},
    };
    for (const auto& c : cases) {
        auto [seria, numar] = split_invoice_id(c.id);
        EXPECT_EQ(seria, c.seria) << c.id;
        EXPECT_EQ(numar, c.numar) << c.id;
    }
}

TEST(UblImport, HeaderFacts) {
    // Names repeat here at several depths: the order reference, the supplier and its tax scheme
    // each hold an ID, and the line holds its own Note and IssueDate. A reader that went by the
    // local name alone would let them overwrite the header.
    std::string doc = invoice_with(R"(
  <cbc:ID> 12345 </cbc:ID>
  <cbc:IssueDate>2024-03-15</cbc:IssueDate>
  <cbc:IssueDate>2099-01-01</cbc:IssueDate>
  <cbc:DueDate>2024-04-01</cbc:DueDate>
  <cbc:Note>prima</cbc:Note><cbc:Note>a doua</cbc:Note>
  <cbc:DocumentCurrencyCode>EUR</cbc:DocumentCurrencyCode>
  <cac:OrderReference><cbc:ID>PO77</cbc:ID></cac:OrderReference>
  <cac:AccountingSupplierParty><cac:Party><cac:PartyIdentification><cbc:ID>RO999</cbc:ID></cac:PartyIdentification>
    <cac:PartyTaxScheme><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme></cac:Party></cac:AccountingSupplierParty>)",
                                   "<cac:InvoiceLine><cbc:Note>nota de "
                                   "linie</cbc:Note><cbc:IssueDate>1999-01-01</cbc:IssueDate></cac:InvoiceLine>");
    auto inv = read_invoice_from_ubl_bytes(doc);
    // The document's own number stays, though it has no series: later IDs do not replace it.
    EXPECT_EQ(inv.seria, "");
    // The ID is written as " 12345 ", so its spaces must go before the split; otherwise the series
    // would hold a space.
    EXPECT_EQ(inv.numar, 12345);
    // For the issue date the first header value wins over 2099-01-01, but for notes the last one
    // wins, "a doua" over "prima". Neither is changed by the date and note inside the line.
    EXPECT_EQ(inv.data_emitere, "2024-03-15");
    EXPECT_EQ(inv.data_scadenta, "2024-04-01");
    EXPECT_EQ(inv.observatii, "a doua");
    EXPECT_EQ(inv.moneda, "EUR");
    // The line has no quantity, item or price and still counts as one.
    ASSERT_EQ(inv.linii.size(), 1u);
}

TEST(UblImport, UnitCodes) {
    struct Case {
        const char* attr;
        const char* um_ubl;
        const char* um;
    };
    // With no unitCode the line gets H87, shown as BUC. A code without a translation, such as C62
    // or kgm, goes into um unchanged, so um and um_ubl are then equal.
    const Case cases[] = {
        {"", "H87", "BUC"},
        {" unitCode=\"H87\"", "H87", "BUC"},
        {" unitCode=\"KGM\"", "KGM", "KG"},
        {" unitCode=\"MTR\"", "MTR", "M"},
        {" unitCode=\"MTK\"", "MTK", "MP"},
        {" unitCode=\"MTQ\"", "MTQ", "MC"},
        {" unitCode=\"LTR\"", "LTR", "L"},
        {" unitCode=\"TNE\"", "TNE", "TO"},
        {" unitCode=\"HUR\"", "HUR", "ORA"},
        {" unitCode=\"DAY\"", "DAY", "ZI"},
        {" unitCode=\"MON\"", "MON", "LUNA"},
        {" unitCode=\"SET\"", "SET", "SET"},
        {" unitCode=\"C62\"", "C62", "C62"},
        {" unitCode=\"kgm\"", "kgm", "kgm"},    // exact comparison
        {" x:unitCode=\"KGM\"", "H87", "BUC"},  // the full name must be unitCode
    };
    for (const auto& c : cases) {
        // A non-empty attr brings its own leading space, so the first row gives a plain start tag
        // without attributes.
        std::string q = std::string("<cbc:InvoicedQuantity") + c.attr + ">2</cbc:InvoicedQuantity>";
        auto inv =
            read_invoice_from_ubl_bytes(invoice_with("<cbc:ID>F1</cbc:ID>", line_with(q, "<cbc:Name>X</cbc:Name>")));
        // ASSERT, not EXPECT: indexing linii[0] below would be undefined on an empty vector. A
        // failure here also skips the remaining rows.
        ASSERT_EQ(inv.linii.size(), 1u) << c.attr;
        EXPECT_EQ(inv.linii[0].um_ubl, c.um_ubl) << c.attr;
        EXPECT_EQ(inv.linii[0].um, c.um) << c.attr;
        EXPECT_EQ(inv.linii[0].cantitate, 2.0) << c.attr;
    }
}

TEST(UblImport, VatCodesFromTheCategory) {
    struct Case {
        const char* category;
        const char* expected;
    };
    // For S the percent decides and loses its fraction, so 5.5 gives 5, and a huge one is capped
    // at the largest 32-bit int. "19,00" does not parse and leaves 21, which O, K and a lower-case
    // e give as well. In the last row the nested TaxScheme also holds an ID, yet its VAT text
    // leaves the 9 in place.
    const Case cases[] = {
        {"<cbc:ID>S</cbc:ID><cbc:Percent>19.00</cbc:Percent>", "19"},
        {"<cbc:ID>S</cbc:ID><cbc:Percent>11</cbc:Percent>", "11"},
        {"<cbc:ID>S</cbc:ID><cbc:Percent>5.5</cbc:Percent>", "5"},
        {"<cbc:ID>S</cbc:ID><cbc:Percent>1e12</cbc:Percent>", "2147483647"},
        {"<cbc:ID>S</cbc:ID><cbc:Percent>19,00</cbc:Percent>", "21"},
        {"<cbc:ID>Z</cbc:ID><cbc:Percent>0</cbc:Percent>", "0"},
        {"<cbc:ID>E</cbc:ID><cbc:Percent>0.00</cbc:Percent>", "E"},
        {"<cbc:ID>AE</cbc:ID>", "AE"},
        {"<cbc:ID>O</cbc:ID>", "21"},
        {"<cbc:ID>K</cbc:ID><cbc:Percent>0</cbc:Percent>", "21"},
        {"<cbc:ID>e</cbc:ID>", "21"},
        {"<cbc:Percent>9</cbc:Percent><cbc:ID>Z</cbc:ID>", "0"},  // the later text decides
        {"<cbc:ID>S</cbc:ID><cbc:Percent>9</cbc:Percent><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme>", "9"},
    };
    for (const auto& c : cases) {
        std::string item = std::string("<cbc:Name>X</cbc:Name><cac:ClassifiedTaxCategory>") + c.category +
                           "</cac:ClassifiedTaxCategory>";
        auto inv = read_invoice_from_ubl_bytes(
            invoice_with("<cbc:ID>F1</cbc:ID>", line_with("<cbc:InvoicedQuantity>1</cbc:InvoicedQuantity>", item)));
        ASSERT_EQ(inv.linii.size(), 1u) << c.category;
        EXPECT_EQ(inv.linii[0].cota_tva, c.expected) << c.category;
    }
}

TEST(UblImport, LineNamesAndNumbers) {
    struct Case {
        const char* what;
        std::string item;
        std::string price;
        const char* name;
        double price_value;
    };
    // A comment splits the text around it into two runs, and the later run replaces the earlier
    // one, so "Lap" is lost and "top" stays. &#x103; is U+0103, which is the two bytes C4 83 in
    // UTF-8.
    const Case cases[] = {
        {"a tax category's Name does not replace the product",
         "<cbc:Name>Laptop</cbc:Name><cac:ClassifiedTaxCategory><cbc:ID>S</cbc:ID><cbc:Name>Standard</cbc:Name>"
         "</cac:ClassifiedTaxCategory>",
         "10", "Laptop", 10},
        {"an additional property's Name does not replace the product either",
         "<cbc:Name>Laptop</cbc:Name><cac:AdditionalItemProperty><cbc:Name>Culoare</cbc:Name><cbc:Value>Negru</"
         "cbc:Value>"
         "</cac:AdditionalItemProperty>",
         "10", "Laptop", 10},
        {"a name split by a comment keeps its second run", "<cbc:Name>Lap<!-- x -->top</cbc:Name>", "10", "top", 10},
        {"a decimal comma reads as 0", "<cbc:Name>X</cbc:Name>", "10,50", "X", 0},
        {"a number with an exponent", "<cbc:Name>X</cbc:Name>", "1.5E2", "X", 150},
        {"entities in the name", "<cbc:Name>A &amp; B &#x103;</cbc:Name>", "1", "A & B \xc4\x83", 1},
    };
    for (const auto& c : cases) {
        auto inv = read_invoice_from_ubl_bytes(invoice_with(
            "<cbc:ID>F1</cbc:ID>", line_with("<cbc:InvoicedQuantity>1</cbc:InvoicedQuantity>", c.item, c.price)));
        ASSERT_EQ(inv.linii.size(), 1u) << c.what;
        EXPECT_EQ(inv.linii[0].denumire, c.name) << c.what;
        // Comparing doubles exactly works here because 10, 0, 150 and 1 all have exact binary
        // forms.
        EXPECT_EQ(inv.linii[0].pret_unitar, c.price_value) << c.what;
    }
}

TEST(UblImport, ForeignBrokenAndCreditNoteFiles) {
    auto empty = read_invoice_from_ubl_bytes("");
    EXPECT_EQ(empty.seria, "");
    EXPECT_EQ(empty.numar, 0);
    EXPECT_EQ(empty.data_emitere, "");
    // The currency is an optional, so a missing one can be told apart from an empty text.
    EXPECT_FALSE(empty.moneda.has_value());
    EXPECT_TRUE(empty.linii.empty());

    auto text = read_invoice_from_ubl_bytes("just some text, no markup");
    EXPECT_TRUE(text.linii.empty());

    // The header is read under a CreditNote root too, so CN5 splits into CN and 5, but a
    // CreditNoteLine does not become an invoice line. The cbc and cac prefixes are not declared
    // here, and the names are recognised all the same.
    auto credit =
        read_invoice_from_ubl_bytes(R"(<CreditNote><cbc:ID>CN5</cbc:ID><cbc:IssueDate>2024-01-02</cbc:IssueDate>
        <cac:CreditNoteLine><cbc:CreditedQuantity>1</cbc:CreditedQuantity><cac:Item><cbc:Name>X</cbc:Name></cac:Item>
        </cac:CreditNoteLine></CreditNote>)");
    EXPECT_EQ(credit.seria, "CN");
    EXPECT_EQ(credit.numar, 5);
    EXPECT_TRUE(credit.linii.empty());

    // Broken inside the second line: the first line and the header stay.
    std::string two = invoice_with(
        "<cbc:ID>F1</cbc:ID>", line_with("<cbc:InvoicedQuantity>1</cbc:InvoicedQuantity>", "<cbc:Name>A</cbc:Name>") +
                                   "<cac:InvoiceLine><cbc:ID>2</cbc:ID><cac:Item><cbc:Name>B</cbc:Name></cac:Wrong>");
    auto broken = read_invoice_from_ubl_bytes(two);
    EXPECT_EQ(broken.seria, "F");
    ASSERT_EQ(broken.linii.size(), 1u);
    EXPECT_EQ(broken.linii[0].denumire, "A");
}

TEST(UblImport, UnreadableFilesAreErrors) {
    test::TempDir dir;
    auto bad = dir.path() / "latin1.xml";
    // 0xE9 opens a three-byte sequence in UTF-8, but the next byte is '<', so the text is invalid
    // there.
    test::write_bytes(bad, "<Invoice><cbc:ID>F\xe9</cbc:ID></Invoice>");
    try {
        read_invoice_from_ubl(bad.string());
        // Without FAIL a call that does not throw would let the test pass, since the checks sit in
        // the catch block.
        FAIL() << "bytes that are not UTF-8 must fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.display(), "IO error: stream did not contain valid UTF-8");
    }
    try {
        read_invoice_from_ubl((dir.path() / "none.xml").string());
        FAIL() << "a missing file must fail";
    } catch (const AppError& e) {
        // Comparing just the kind keeps the test independent of the system's wording for a missing
        // file.
        EXPECT_EQ(e.kind(), ErrorKind::Io);
    }
}

}  // namespace
}  // namespace quorvane
