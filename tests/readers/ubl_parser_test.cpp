/*
 * Feeds invoice texts to parse_ubl_summary and checks which facts come back, with absent optionals
 * standing for facts that were not found. Most cases start from one well-formed sample invoice and
 * change a single spot by text replacement, so a different result can be traced to that change.
 * Broken or foreign input is expected to give fewer facts rather than an error. parse_ubl_parties
 * is checked on files, where an unreadable path does throw, and on the official examples when they
 * are present.
 */
#include "services/einvoice/ubl_parser.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/app_error.hpp"
#include "readers/reader_support.hpp"
#include "support/test_db.hpp"

namespace quorvane {
namespace {

// The sample holds decoys on purpose: several ID elements besides the invoice number, two
// CompanyID values for the supplier, a second amount in the total, and a payee whose name must not
// replace the customer's. The blanks around FCT 0042 check trimming. The tests below search for
// exact pieces of this text, so a change in its spelling or spacing also changes what they
// replace.
constexpr const char* kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
         xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
         xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017</cbc:CustomizationID>
  <cbc:ID>  FCT 0042  </cbc:ID>
  <cbc:IssueDate>2024-03-15</cbc:IssueDate>
  <cac:OrderReference><cbc:ID>PO-1</cbc:ID></cac:OrderReference>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PartyIdentification><cbc:ID>999</cbc:ID></cac:PartyIdentification>
    <cac:PartyName><cbc:Name>Furnizor &amp; Fiii SRL</cbc:Name></cac:PartyName>
    <cac:PartyTaxScheme><cbc:CompanyID>RO123456</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID></cac:TaxScheme></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>Furnizor Legal</cbc:RegistrationName><cbc:CompanyID>J40/1/2020</cbc:CompanyID></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cac:PartyLegalEntity><cbc:RegistrationName>Client SA</cbc:RegistrationName><cbc:CompanyID>7654321</cbc:CompanyID></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:PayeeParty><cac:PartyName><cbc:Name>Beneficiar plata</cbc:Name></cac:PartyName></cac:PayeeParty>
  <cac:LegalMonetaryTotal>
    <cbc:LineExtensionAmount currencyID="RON">1000.00</cbc:LineExtensionAmount>
    <cbc:PayableAmount currencyID="RON">1234.56</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>
  <cac:InvoiceLine><cbc:ID>1</cbc:ID></cac:InvoiceLine>
</Invoice>)";

// Changes only the first occurrence and works on its own copy. When the searched text is absent
// the document comes back unchanged, so a misspelt search text would silently test the plain
// invoice.
std::string replace(std::string text, std::string_view from, std::string_view to) {
    auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(UblSummary, ReadsTheSevenFactsOfAnInvoice) {
    auto s = parse_ubl_summary(kInvoice);
    EXPECT_EQ(s.numar_factura, "FCT 0042");
    EXPECT_EQ(s.data_factura, "2024-03-15");
    ASSERT_TRUE(s.valoare.has_value());
    EXPECT_DOUBLE_EQ(*s.valoare, 1234.56);
    EXPECT_EQ(s.emitent, "Furnizor & Fiii SRL");  // PartyName before the registration name
    EXPECT_EQ(s.cui_emitent, "RO123456");         // the VAT code before the trade-register number
    // The payee further down does have a PartyName, "Beneficiar plata", and it must not be taken
    // for the customer.
    EXPECT_EQ(s.beneficiar, "Client SA");         // no PartyName: the registration name
    EXPECT_EQ(s.cui_beneficiar, "7654321");       // no tax scheme: the legal entity's CompanyID
}

TEST(UblSummary, RulesOnVariants) {
    // The expected values of one variant; std::nullopt means the fact must be absent, not merely
    // unchecked.
    struct Case {
        const char* what;
        std::string doc;
        std::optional<std::string> numar, emitent, cui_emitent;
        std::optional<double> valoare;
    };
    const std::string inv = kInvoice;
    // The prefix x in the first case is never declared, so names have to match on their local part
    // without namespace lookup. In the CDATA case the supplier's ID 999 sits at depth 5 (Invoice,
    // AccountingSupplierParty, Party, PartyIdentification, ID) and the tax scheme's VAT at depth
    // 6; both come before the line's ID at depth 3, yet "1" is the expected number. For the amount
    // 1,234.56 the whole text must be a number: reading only its start would give 1.
    const Case cases[] = {
        {"no prefixes at all",
         replace(replace(replace(inv, "<cbc:ID>  FCT 0042  </cbc:ID>", "<ID>N1</ID>"),
                         "<cbc:PayableAmount currencyID=\"RON\">1234.56</cbc:PayableAmount>",
                         "<PayableAmount>7</PayableAmount>"),
                 "<cbc:Name>Furnizor &amp; Fiii SRL</cbc:Name>", "<x:Name>Other prefix</x:Name>"),
         "N1", "Other prefix", "RO123456", 7.0},
        {"an empty-element ID gives no number; the order reference's ID is then taken",
         replace(inv, "<cbc:ID>  FCT 0042  </cbc:ID>", "<cbc:ID/>"), "PO-1", "Furnizor & Fiii SRL", "RO123456",
         1234.56},
        {"a number in CDATA is not a text run; the first line's ID (depth 3) is next",
         replace(replace(inv, "<cbc:ID>  FCT 0042  </cbc:ID>", "<cbc:ID><![CDATA[X9]]></cbc:ID>"),
                 "<cac:OrderReference><cbc:ID>PO-1</cbc:ID></cac:OrderReference>", ""),
         "1", "Furnizor & Fiii SRL", "RO123456", 1234.56},
        {"a decimal comma leaves the amount absent", replace(inv, "1234.56", "1234,56"), "FCT 0042",
         "Furnizor & Fiii SRL", "RO123456", std::nullopt},
        {"a thousands separator leaves the amount absent", replace(inv, "1234.56", "1,234.56"), "FCT 0042",
         "Furnizor & Fiii SRL", "RO123456", std::nullopt},
        {"the last PayableAmount inside the total wins",
         replace(inv, "</cac:LegalMonetaryTotal>",
                 "<cbc:PayableAmount>99.5</cbc:PayableAmount></cac:LegalMonetaryTotal>"),
         "FCT 0042", "Furnizor & Fiii SRL", "RO123456", 99.5},
        {"a PayableAmount outside the total is ignored",
         replace(inv, "<cac:LegalMonetaryTotal>", "<cbc:PayableAmount>5</cbc:PayableAmount><cac:LegalMonetaryTotal>"),
         "FCT 0042", "Furnizor & Fiii SRL", "RO123456", 1234.56},
        {"without PartyName the registration name; without tax scheme the trade register",
         replace(replace(inv, "<cac:PartyName><cbc:Name>Furnizor &amp; Fiii SRL</cbc:Name></cac:PartyName>", ""),
                 "<cac:PartyTaxScheme><cbc:CompanyID>RO123456</cbc:CompanyID><cac:TaxScheme><cbc:ID>VAT</cbc:ID>"
                 "</cac:TaxScheme></cac:PartyTaxScheme>",
                 ""),
         "FCT 0042", "Furnizor Legal", "J40/1/2020", 1234.56},
        {"a name with an undefined entity is ignored as a whole",
         replace(inv, "Furnizor &amp; Fiii SRL", "Furnizor&nbsp;SRL"), "FCT 0042", "Furnizor Legal", "RO123456",
         1234.56},
        {"a name interrupted by a comment: only the first run",
         replace(inv, "Furnizor &amp; Fiii SRL", "Furnizor<!-- x --> SRL"), "FCT 0042", "Furnizor", "RO123456",
         1234.56},
        {"a mismatched end tag after the parties keeps the facts before it",
         replace(inv, "<cac:LegalMonetaryTotal>", "<cac:Broken></cac:Wrong><cac:LegalMonetaryTotal>"), "FCT 0042",
         "Furnizor & Fiii SRL", "RO123456", std::nullopt},
        {"a CreditNote fills the same fields",
         replace(replace(inv, "<Invoice xmlns=", "<CreditNote xmlns="), "</Invoice>", "</CreditNote>"), "FCT 0042",
         "Furnizor & Fiii SRL", "RO123456", 1234.56},
        {"infinity reads as a number", replace(inv, "1234.56", "-INF"), "FCT 0042", "Furnizor & Fiii SRL", "RO123456",
         -HUGE_VAL},
    };
    // The checks are non-fatal, so one failing variant does not hide the others, and its
    // description tells which one it was.
    for (const auto& c : cases) {
        auto s = parse_ubl_summary(c.doc);
        EXPECT_EQ(s.numar_factura, c.numar) << c.what;
        EXPECT_EQ(s.emitent, c.emitent) << c.what;
        EXPECT_EQ(s.cui_emitent, c.cui_emitent) << c.what;
        EXPECT_EQ(s.valoare, c.valoare) << c.what;
    }
}

TEST(UblSummary, TheCurrencyIsThatOfThePayableAmountTaken) {
    const std::string inv = kInvoice;
    // The searched texts include the element name or the amount because currencyID="RON" alone
    // would first match LineExtensionAmount. In the last case the currency follows the amount: the
    // second PayableAmount wins with 99.5, so EUR is expected and not the RON of 1234.56.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {inv, "RON"},
        {replace(inv, R"(<cbc:PayableAmount currencyID="RON">)", R"(<cbc:PayableAmount currencyID=" EUR ">)"), "EUR"},
        // Another amount's currency does not count, nor one on an amount that did not read as a number.
        {replace(inv, R"(<cbc:PayableAmount currencyID="RON">)", "<cbc:PayableAmount>"), std::nullopt},
        {replace(inv, R"(currencyID="RON">1234.56)", R"(currencyID="USD">12,5)"), std::nullopt},
        {replace(inv, "</cac:LegalMonetaryTotal>",
                 R"(<cbc:PayableAmount currencyID="EUR">99.5</cbc:PayableAmount></cac:LegalMonetaryTotal>)"),
         "EUR"},
    };
    for (const auto& [doc, currency] : cases) EXPECT_EQ(parse_ubl_summary(doc).moneda, currency) << doc;
}

TEST(UblSummary, BrokenAndForeignInputGivesFewerFacts) {
    // Breaks off inside the customer: the supplier and the header stay.
    std::string doc = kInvoice;
    // The text ends right after the start tag of the customer's RegistrationName, so that element
    // is open but has no content, and the total that follows it is gone.
    auto cut = doc.substr(0, doc.find("Client SA"));
    auto s = parse_ubl_summary(cut);
    EXPECT_EQ(s.numar_factura, "FCT 0042");
    EXPECT_EQ(s.emitent, "Furnizor & Fiii SRL");
    EXPECT_FALSE(s.beneficiar.has_value());
    EXPECT_FALSE(s.valoare.has_value());

    // The ZIP signature is given its length, 6, because it ends in a zero byte: built from the
    // bare literal, the view would stop there and hold only 5 bytes.
    for (std::string_view foreign : {std::string_view(""), std::string_view("%PDF-1.4\n\x80\x81"),
                                     std::string_view("PK\x03\x04\x14\x00", 6), std::string_view("<html><p>x</p>")}) {
        auto f = parse_ubl_summary(foreign);
        // Each optional is tested for presence, not for its value, so an amount of 0 would also
        // fail here.
        EXPECT_FALSE(f.numar_factura || f.data_factura || f.valoare || f.emitent || f.cui_emitent || f.beneficiar ||
                     f.cui_beneficiar);
    }
}

TEST(UblSummary, MixedContentCountsForTheLastStartedElement) {
    // "tail" follows y, the element started last, so it must not fill the empty IssueDate before
    // it.
    auto s = parse_ubl_summary("<Invoice><cbc:IssueDate></cbc:IssueDate><x><y/>tail</x><cbc:ID>1</cbc:ID></Invoice>");
    EXPECT_FALSE(s.data_factura.has_value());
    EXPECT_EQ(s.numar_factura, "1");
    // Text after an end tag belongs to the element most recently started.
    auto t = parse_ubl_summary("<Invoice><cbc:IssueDate>d1</cbc:IssueDate> later <cbc:ID>1</cbc:ID></Invoice>");
    // " later " also falls to IssueDate, which already has its text: the first run stays and
    // nothing is appended.
    EXPECT_EQ(t.data_factura, "d1");
    // The ID closes empty and no other element starts, so the text after its end tag still becomes
    // the number, trimmed to 77.
    auto u = parse_ubl_summary("<Invoice><cbc:ID></cbc:ID> 77 </Invoice>");
    EXPECT_EQ(u.numar_factura, "77");
}

TEST(UblSummary, ReadsFilesAndReportsUnreadableOnes) {
    test::TempDir dir;
    auto path = dir.path() / "f.xml";
    test::write_bytes(path, kInvoice);
    EXPECT_EQ(parse_ubl_parties(path.string()).numar_factura, "FCT 0042");
    // An empty file can be read, so it gives a summary without facts and no error.
    test::write_bytes(dir.path() / "empty.xml", "");
    EXPECT_FALSE(parse_ubl_parties((dir.path() / "empty.xml").string()).numar_factura.has_value());
    try {
        parse_ubl_parties((dir.path() / "missing.xml").string());
        // Without this line a call that does not throw would skip the catch block and the test
        // would pass.
        FAIL() << "a missing file must fail";
    } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Io);
        EXPECT_EQ(e.display(), "IO error: No such file or directory (os error 2)");
    }
    // On Linux a folder can be opened for reading and fails only at the read, so this reaches a
    // later step than the missing file does.
    EXPECT_THROW(parse_ubl_parties(dir.path().string()), AppError);  // a folder
}

TEST(UblSummary, EveryOfficialExampleGivesItsNumberDateAndParties) {
    auto files = test::example_files();
    // Returns from the test as skipped when no example files are found, so it has to stand before
    // the count at the end.
    QUORVANE_SKIP_WITHOUT_EXAMPLES(files);
    int read = 0;
    for (const auto& f : files) {
        auto s = parse_ubl_parties(f.string());
        // The size is looked at only after parsing, so an empty example must still parse without
        // throwing; it is just not expected to hold facts.
        if (std::filesystem::file_size(f) == 0) continue;
        ++read;
        EXPECT_TRUE(s.numar_factura.has_value()) << f;
        EXPECT_TRUE(s.data_factura.has_value()) << f;
        EXPECT_TRUE(s.valoare.has_value()) << f;
        EXPECT_TRUE(s.emitent.has_value()) << f;
        EXPECT_TRUE(s.beneficiar.has_value()) << f;
    }
    // Keeps the test from passing without a single fact checked, as it would if all the examples
    // were empty files.
    EXPECT_GT(read, 0);
}

}  // namespace
}  // namespace quorvane
