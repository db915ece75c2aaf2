/*
 * Compares the XML of UBL invoices, and of the smaller writer functions, with exact expected text.
 * Most tests take the sample company, partner and invoice, change the fields under study, produce
 * a document through generate() and then search it for fragments or cut one element out with
 * block(). The fragments often include line breaks and indentation, so a change of layout also
 * fails tests that are about content. Expected failures are compared as display text, caught by
 * error_of() or by the test itself.
 */
#include "services/einvoice/ubl_generator.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/app_error.hpp"
#include "ubl/ubl_samples.hpp"

namespace quorvane {
namespace {

using test::sample_company;
using test::sample_invoice;
using test::sample_line;
using test::sample_partner;

std::string generate(const Company& c, const std::optional<Partner>& p, const Invoice& i,
                     const std::vector<InvoiceLine>& lines = {}) {
    return ubl::generate_ubl_invoice(c, p, i, lines);
}

// The lines from the start tag of the first `element` after `from` to its end tag, without indentation
// of the first line, so that a block can be compared as one text.
std::string block(const std::string& xml, const std::string& element, std::size_t from = 0) {
    // The name is tried with ">" and then with a space behind it, so that "cac:Party" cannot match
    // the beginning of "cac:PartyName". The form without attributes wins even if one with
    // attributes comes earlier.
    std::size_t start = xml.find("<" + element + ">", from);
    if (start == std::string::npos) start = xml.find("<" + element + " ", from);
    if (start == std::string::npos) return "(no " + element + ")";
    std::string end_tag = "</" + element + ">";
    // This is the first end tag after the start, so an element that contains another of its own
    // name would be cut at the inner one.
    std::size_t end = xml.find(end_tag, start);
    return xml.substr(start, end + end_tag.size() - start);
}

// Turns an AppError into its display text and a normal return into "(no error)", so both outcomes
// can be compared with one EXPECT_EQ. Other exceptions are not caught here and reach the test
// framework as a failure.
std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const AppError& e) {
        return e.display();
    }
    return "(no error)";
}

// The one comparison of a whole invoice. It pins the order of the top-level elements and the
// two-space indentation, which the fragment searches in the other tests touch only in places.
TEST(UblWriter, LayoutOfASmallDocument) {
    // No partner, no lines, cash: the empty customer element, payment terms and a bare tax total.
    Company c = sample_company();
    c.cod_inregistrare.reset();
    c.telefon.reset();
    // Present but empty is not the same as absent: the empty e-mail still produces a cac:Contact
    // with an empty cbc:ElectronicMail, while the telephone that was reset produces nothing.
    // SupplierBlock resets both and expects no contact at all.
    c.email = "";
    Invoice i = sample_invoice(0, 0);
    i.data_scadenta = "";
    // Cash needs no account, so cac:PaymentMeans holds just code 10.
    i.mod_plata = "numerar";
    const char* expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2" xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2" xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:CustomizationID>urn:cen.eu:en16931:2017#compliant#urn:efactura.mfinante.ro:CIUS-RO:1.0.1</cbc:CustomizationID>
  <cbc:ID>FCT12</cbc:ID>
  <cbc:IssueDate>2025-03-10</cbc:IssueDate>
  <cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>
  <cbc:DocumentCurrencyCode>RON</cbc:DocumentCurrencyCode>
  <cac:AccountingSupplierParty>
    <cac:Party>
      <cac:PartyName>
        <cbc:Name>Exemplu Soft SRL</cbc:Name>
      </cac:PartyName>
      <cac:PostalAddress>
        <cbc:StreetName>Str. Memorandumului 28</cbc:StreetName>
        <cbc:CityName>Cluj-Napoca</cbc:CityName>
        <cbc:CountrySubentity>RO-CJ</cbc:CountrySubentity>
        <cac:Country>
          <cbc:IdentificationCode>RO</cbc:IdentificationCode>
        </cac:Country>
      </cac:PostalAddress>
      <cac:PartyTaxScheme>
        <cbc:CompanyID>RO12345678</cbc:CompanyID>
        <cac:TaxScheme>
          <cbc:ID>VAT</cbc:ID>
        </cac:TaxScheme>
      </cac:PartyTaxScheme>
      <cac:PartyLegalEntity>
        <cbc:RegistrationName>Exemplu Soft SRL</cbc:RegistrationName>
        <cbc:CompanyID>RO12345678</cbc:CompanyID>
      </cac:PartyLegalEntity>
      <cac:Contact>
        <cbc:ElectronicMail></cbc:ElectronicMail>
      </cac:Contact>
    </cac:Party>
  </cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty>
  </cac:AccountingCustomerParty>
  <cac:PaymentMeans>
    <cbc:PaymentMeansCode>10</cbc:PaymentMeansCode>
  </cac:PaymentMeans>
  <cac:PaymentTerms>
    <cbc:Note>Plata la emitere</cbc:Note>
  </cac:PaymentTerms>
  <cac:TaxTotal>
    <cbc:TaxAmount currencyID="RON">0.00</cbc:TaxAmount>
  </cac:TaxTotal>
  <cac:LegalMonetaryTotal>
    <cbc:LineExtensionAmount currencyID="RON">0.00</cbc:LineExtensionAmount>
    <cbc:TaxExclusiveAmount currencyID="RON">0.00</cbc:TaxExclusiveAmount>
    <cbc:TaxInclusiveAmount currencyID="RON">0.00</cbc:TaxInclusiveAmount>
    <cbc:PayableAmount currencyID="RON">0.00</cbc:PayableAmount>
  </cac:LegalMonetaryTotal>
</Invoice>)";
    // The comparison also shows that nothing follows the closing Invoice tag, not even a line
    // break.
    EXPECT_EQ(generate(c, std::nullopt, i), expected);
}

// An element opened with start() puts its end tag on a line of its own even when it has no
// children, as b shows, while write_text_element keeps both tags on one line even for empty text,
// as c shows.
TEST(UblWriter, XmlWriterRules) {
    ubl::XmlWriter w;
    w.start("a", {{"x", "1\"2"}, {"y", "<&>'"}});
    w.start("b");
    w.end();
    ubl::write_text_element(w, "c", "");
    // Text is written without added indentation, since that would change its value: the line break
    // stays as it is, and so does the control byte 0x01.
    ubl::write_text_element(w, "d", "line1\nline2\x01");
    w.end();
    EXPECT_EQ(
        w.finish(),
        "<a x=\"1&quot;2\" y=\"&lt;&amp;&gt;&apos;\">\n  <b>\n  </b>\n  <c></c>\n  <d>line1\nline2\x01</d>\n</a>");

    ubl::XmlWriter unbalanced;
    unbalanced.start("a");
    // finish() refuses a document with an element still open and names that element; end() refuses
    // when no element is open. Both report it by throwing AppError.
    EXPECT_EQ(error_of([&] { unbalanced.finish(); }), "XML error: element a is not closed");
    EXPECT_EQ(error_of([&] { ubl::XmlWriter().end(); }), "XML error: end tag without an open element");
}

// The expected digits follow from the exact binary value, not from its decimal spelling. 2.675 is
// stored slightly below that number and gives 2.67, and 1.005 gives 1.00 for the same reason.
// 0.125 and 0.375 are stored exactly, so they are true ties and go to the even digit: 0.12 and
// 0.38. The sign survives rounding to zero, so -0.001 gives -0.00. 1e20 does not fit a 64-bit
// integer, which rules out scaling through one.
TEST(UblWriter, NumberForms) {
    struct Case {
        double value;
        int places;
        const char* text;
    };
    const Case cases[] = {
        {2, 4, "2.0000"},
        {10.5, 4, "10.5000"},
        {1.5, 4, "1.5000"},
        {19.99, 4, "19.9900"},
        {-2, 4, "-2.0000"},
        {100, 2, "100.00"},
        {121, 2, "121.00"},
        {-19, 2, "-19.00"},
        {-0.0, 2, "-0.00"},
        {0.0, 2, "0.00"},
        {-0.001, 2, "-0.00"},
        {0.125, 2, "0.12"},
        {0.375, 2, "0.38"},
        {2.675, 2, "2.67"},
        {1.005, 2, "1.00"},
        {0.1 + 0.2 + 0.3, 2, "0.60"},
        {1e20, 2, "100000000000000000000.00"},
        {0.33333, 4, "0.3333"},
        {0.00005, 4, "0.0001"},
        {1234567.891, 2, "1234567.89"},
    };
    for (const auto& c : cases) EXPECT_EQ(ubl::format_decimal(c.value, c.places), c.text) << c.value;
}

TEST(UblWriter, EscapingOfNamesAndCurrency) {
    Invoice i = sample_invoice(10, 2.1);
    // The currency is written both as an attribute and as element text, so one value with a quote
    // in it checks the escaping in both places.
    i.moneda = "R\"ON";
    std::string xml = generate(sample_company(), sample_partner(), i,
                               {sample_line(1, "Scaun & masă 'Lux' <nou>", 1, 10, "21", 10, 2.1)});
    EXPECT_NE(xml.find("<cbc:Name>Scaun &amp; masă &apos;Lux&apos; &lt;nou&gt;</cbc:Name>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:PriceAmount currencyID=\"R&quot;ON\">10.0000</cbc:PriceAmount>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:DocumentCurrencyCode>R&quot;ON</cbc:DocumentCurrencyCode>"), std::string::npos);
}

TEST(UblWriter, HeaderElements) {
    Company c = sample_company();
    Invoice i = sample_invoice(0, 0);
    // Series and number are joined with nothing between them: 12 gives FCT12 in the layout test,
    // and here the minus sign of the number itself gives FCT-5.
    i.numar = -5;
    i.data_scadenta = "  ";  // blanks are a due date as far as the writer goes
    i.observatii = "Comanda 7";
    c.tip_tva = "la_incasare";
    std::string xml = generate(c, std::nullopt, i);
    EXPECT_NE(xml.find("<cbc:ID>FCT-5</cbc:ID>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:DueDate>  </cbc:DueDate>"), std::string::npos);
    EXPECT_EQ(xml.find("cac:PaymentTerms"), std::string::npos);
    // Searched as one piece to fix the order: the note that comes from tip_tva stands directly
    // before the invoice's own note.
    EXPECT_NE(xml.find("  <cbc:Note>TVA la incasare</cbc:Note>\n  <cbc:Note>Comanda 7</cbc:Note>\n"),
              std::string::npos);

    // With observatii empty, a cbc:Note could come only from tip_tva or from the payment terms,
    // and the due date of blanks set above keeps the payment terms out. The search therefore shows
    // that these three values add no note.
    for (const char* tip : {"normal", "fara_tva", "taxare_inversa"}) {
        c.tip_tva = tip;
        i.observatii = "";
        EXPECT_EQ(generate(c, std::nullopt, i).find("cbc:Note"), std::string::npos) << tip;
    }
}

// The mode is matched exactly, including case. "numerar", "cec" and "card" give 10, 20 and 48 and
// leave the account out even when an IBAN is there. "Numerar", "Card", "OP", "transfer" and an
// empty mode give 30 and need an IBAN.
TEST(UblWriter, PaymentMeansAndIban) {
    struct Case {
        const char* mode;
        std::optional<std::string> iban, banca;
    };
    // Each case with the cac:PaymentMeans block it gives, or its error text.
    const std::string account = "\n    <cac:PayeeFinancialAccount>\n      <cbc:ID>RO49AAAA1B31007593840000</cbc:ID>";
    // Builds the expected block; inner goes between the code and the end tag and has to begin with
    // its own line break and indentation.
    auto means = [](const std::string& code, const std::string& inner = "") {
        return "<cac:PaymentMeans>\n    <cbc:PaymentMeansCode>" + code + "</cbc:PaymentMeansCode>" + inner +
               "\n  </cac:PaymentMeans>";
    };
    // IBAN and bank name are trimmed before use, so " BT " is written as BT. A value made of
    // blanks counts as absent: as a bank name it drops cbc:Name, and as an IBAN, even with a
    // no-break space among the blanks, it leads to the error.
    const std::string with_bank = account + "\n      <cbc:Name>BT</cbc:Name>\n    </cac:PayeeFinancialAccount>";
    const std::string without_bank = account + "\n    </cac:PayeeFinancialAccount>";
    const std::string iban = "RO49AAAA1B31007593840000";
    const std::vector<std::pair<Case, std::string>> cases = {
        {{"numerar", iban, "BT"}, means("10")},
        {{"cec", iban, "BT"}, means("20")},
        {{"card", std::nullopt, std::nullopt}, means("48")},
        {{"Numerar", iban, " BT "}, means("30", with_bank)},
        {{"transfer", " " + iban + "\t", "BT"}, means("30", with_bank)},
        {{"OP", iban, std::nullopt}, means("30", without_bank)},
        {{"", iban, "   "}, means("30", without_bank)},
        {{"Card", iban, ""}, means("30", without_bank)},
        {{"transfer", std::nullopt, "BT"},
         "Modul de plată 'transfer' necesită IBAN completat la firma Exemplu Soft SRL. Completează IBAN-ul în Setări."},
        {{"OP", "", "BT"},
         "Modul de plată 'OP' necesită IBAN completat la firma Exemplu Soft SRL. Completează IBAN-ul în Setări."},
        {{"", " \u00A0 ", "BT"},
         "Modul de plată '' necesită IBAN completat la firma Exemplu Soft SRL. Completează IBAN-ul în Setări."},
    };
    for (const auto& [c, expected] : cases) {
        Company company = sample_company();
        company.iban = c.iban;
        company.banca = c.banca;
        company.iban2 = iban;  // the second account never stands in for the first
        company.banca2 = "Alta";
        Invoice i = sample_invoice(0, 0);
        i.mod_plata = c.mode;
        std::string got;
        // The expected column holds either a block or an error text, so both outcomes end up in
        // got and one comparison serves all cases.
        try {
            got = block(generate(company, std::nullopt, i), "cac:PaymentMeans");
        } catch (const AppError& e) {
            EXPECT_EQ(e.kind(), ErrorKind::Custom);
            got = e.display();
        }
        EXPECT_EQ(got, expected) << "mode '" << c.mode << "'";
    }
}

TEST(UblWriter, SupplierCountyRule) {
    const std::string county_message = std::string(ubl::kMissingCountyMessage);
    EXPECT_EQ(county_message,
              "Județul firmei emitente este obligatoriu pentru facturi RO. Completează județul în Setări → Firmă.");
    Invoice i = sample_invoice(0, 0);
    // "RO", "Romania" and an empty country all count as Romanian, and a county that is absent is
    // treated like one that is empty, so these six combinations give the same message.
    for (const char* tara : {"RO", "Romania", ""}) {
        for (std::optional<std::string> judet : {std::optional<std::string>(), std::optional<std::string>("")}) {
            Company c = sample_company();
            c.tara = tara;
            c.judet = judet;
            c.iban.reset();  // the county is checked first
            EXPECT_EQ(error_of([&] { generate(c, std::nullopt, i); }), county_message) << "tara '" << tara << "'";
        }
    }

    // Not Romanian: no county needed and none written; the country as stored.
    Company foreign = sample_company();
    foreign.tara = "DE";
    foreign.judet.reset();
    std::string xml = generate(foreign, std::nullopt, i);
    EXPECT_EQ(xml.find("CountrySubentity"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:IdentificationCode>DE</cbc:IdentificationCode>"), std::string::npos);
    // Romanian country forms other than the exact ones are written as stored.
    foreign.tara = "România";
    // A county is given so that this check concerns the country text alone and does not depend on
    // whether "România" requires one.
    foreign.judet = "CJ";
    EXPECT_NE(generate(foreign, std::nullopt, i).find("<cbc:IdentificationCode>România</cbc:IdentificationCode>"),
              std::string::npos);

    // A county of blanks passes and is written empty; an unknown one as typed, trimmed.
    Company c = sample_company();
    c.judet = "  ";
    EXPECT_NE(generate(c, std::nullopt, i).find("<cbc:CountrySubentity></cbc:CountrySubentity>"), std::string::npos);
    c.judet = " Jud. Cluj ";
    EXPECT_NE(generate(c, std::nullopt, i).find("<cbc:CountrySubentity>Jud. Cluj</cbc:CountrySubentity>"),
              std::string::npos);
}

// Follows one company through several changes. The fields build up from step to step, so a later
// check still sees what an earlier one set or reset unless it is assigned again.
TEST(UblWriter, SupplierBlock) {
    Invoice i = sample_invoice(0, 0);
    Company c = sample_company();
    // An id stored without its prefix is written in two forms: RO12345678 in the tax scheme, and
    // 12345678, as stored, in the legal entity. A company marked fara_tva still gets its tax
    // scheme, unlike a customer who does not pay VAT.
    c.cui = "12345678";
    c.tip_tva = "fara_tva";
    // An absent street and an empty city are treated alike: both are written as "-", so the
    // elements are not left out.
    c.adresa.reset();
    c.localitate = "";
    // One of telephone and e-mail is enough for a cac:Contact, which then holds only that one.
    c.telefon = "0722";
    c.email.reset();
    std::string party = block(generate(c, std::nullopt, i), "cac:AccountingSupplierParty");
    EXPECT_NE(party.find("<cbc:StreetName>-</cbc:StreetName>\n        <cbc:CityName>-</cbc:CityName>"),
              std::string::npos);
    EXPECT_NE(party.find("<cac:PartyTaxScheme>\n        <cbc:CompanyID>RO12345678</cbc:CompanyID>"), std::string::npos);
    EXPECT_NE(party.find("<cbc:RegistrationName>Exemplu Soft SRL</cbc:RegistrationName>\n"
                         "        <cbc:CompanyID>12345678</cbc:CompanyID>"),
              std::string::npos);
    EXPECT_NE(party.find("<cac:Contact>\n        <cbc:Telephone>0722</cbc:Telephone>\n      </cac:Contact>"),
              std::string::npos);

    // Repeated prefixes are all removed before one is put back, so RORO1 gives RO1 in the tax
    // scheme. The legal entity keeps RORO1.
    c.cui = "RORO1";
    c.telefon.reset();
    party = block(generate(c, std::nullopt, i), "cac:AccountingSupplierParty");
    EXPECT_NE(party.find("<cbc:CompanyID>RO1</cbc:CompanyID>"), std::string::npos);
    EXPECT_NE(party.find("<cbc:CompanyID>RORO1</cbc:CompanyID>"), std::string::npos);
    EXPECT_EQ(party.find("cac:Contact"), std::string::npos);

    // Bucharest: the sector from the street text, else SECTOR1.
    c.judet = "B";
    c.localitate = "București";
    c.adresa = "Str. Lalelelor 5, Sector 6";
    EXPECT_NE(generate(c, std::nullopt, i).find("<cbc:CityName>SECTOR6</cbc:CityName>"), std::string::npos);
    // With no sector in the street, the city decides: "București" falls back to SECTOR1, while
    // "Voluntari" below stays as typed although the county is still B.
    c.adresa = "Bd. Unirii 10";
    EXPECT_NE(generate(c, std::nullopt, i).find("<cbc:CityName>SECTOR1</cbc:CityName>"), std::string::npos);
    c.localitate = "Voluntari";
    EXPECT_NE(generate(c, std::nullopt, i).find("<cbc:CityName>Voluntari</cbc:CityName>"), std::string::npos);
}

// The VAT id and the legal id come from the same cui but differ. The legal id is the stored text,
// or a row of zeros when there is none. The VAT id carries the country's prefix exactly once: for
// DE, both 811234567 and DE811234567 give DE811234567. A leading RO is replaced for another
// country, so RO12345678 with HU gives HU12345678.
TEST(UblWriter, CustomerTaxIdentifiers) {
    struct Case {
        const char* cod_tara;
        std::optional<std::string> cui;
        bool platitor;
        const char* country;   // cbc:IdentificationCode
        const char* vat_id;    // cac:PartyTaxScheme's cbc:CompanyID, "" when the scheme is left out
        const char* legal_id;  // cac:PartyLegalEntity's cbc:CompanyID
    };
    const Case cases[] = {
        {"RO", "RO87654321", true, "RO", "RO87654321", "RO87654321"},
        {"RO", "87654321", true, "RO", "RO87654321", "87654321"},
        {"Romania", "RO1234", true, "RO", "RO1234", "RO1234"},
        // the country prefix is added only when the id does not carry it already
        {"DE", "DE811234567", true, "DE", "DE811234567", "DE811234567"},
        {"DE", "811234567", true, "DE", "DE811234567", "811234567"},
        {"HU", "RO12345678", true, "HU", "HU12345678", "RO12345678"},
        // no VAT scheme for a non-payer or a missing id
        {"RO", "1850101123456", false, "RO", "", "1850101123456"},
        {"RO", std::nullopt, true, "RO", "", "0000000000000"},
        {"RO", "", true, "RO", "", "0000000000000"},
    };
    for (const auto& c : cases) {
        Partner p = sample_partner();
        p.cod_tara = c.cod_tara;
        p.cui = c.cui;
        p.platitor_tva = c.platitor;
        p.tara = "Altceva";  // never read
        // Cut down to the customer block, because the supplier has elements of the same names,
        // which would upset the searches below.
        std::string party = block(generate(sample_company(), p, sample_invoice(0, 0)), "cac:AccountingCustomerParty");
        SCOPED_TRACE(std::string(c.cod_tara) + " " + c.cui.value_or("(none)"));
        EXPECT_NE(party.find(std::string("<cbc:IdentificationCode>") + c.country + "</"), std::string::npos);
        // Tests the first character, so an empty vat_id takes the branch that expects no tax
        // scheme.
        if (*c.vat_id) {
            EXPECT_NE(party.find(std::string("<cac:PartyTaxScheme>\n        <cbc:CompanyID>") + c.vat_id + "</"),
                      std::string::npos)
                << party;
        } else {
            EXPECT_EQ(party.find("cac:PartyTaxScheme"), std::string::npos);
        }
        // The end of cbc:RegistrationName is part of the search because cbc:CompanyID also occurs
        // in the tax scheme; without it, the VAT id could match in place of the legal id.
        EXPECT_NE(party.find(std::string("</cbc:RegistrationName>\n        <cbc:CompanyID>") + c.legal_id + "</"),
                  std::string::npos)
            << party;
        EXPECT_EQ(party.find("CompanyLegalForm"), std::string::npos);
        EXPECT_EQ(party.find("cac:Contact"), std::string::npos);
    }
}

TEST(UblWriter, CustomerAddress) {
    Partner p = sample_partner();
    // The county name becomes RO-B, and with that county "Sector 3" is written as SECTOR3.
    p.judet = "Bucuresti";
    p.localitate = "Sector 3";
    std::string party = block(generate(sample_company(), p, sample_invoice(0, 0)), "cac:AccountingCustomerParty");
    EXPECT_NE(party.find("<cbc:CityName>SECTOR3</cbc:CityName>\n        <cbc:CountrySubentity>RO-B</"),
              std::string::npos);

    // A customer without a county is no error, unlike a Romanian supplier. cbc:CountrySubentity is
    // left out, which the search proves by expecting cac:Country directly after the city.
    p.judet.reset();
    p.adresa = "";
    p.localitate.reset();
    party = block(generate(sample_company(), p, sample_invoice(0, 0)), "cac:AccountingCustomerParty");
    EXPECT_NE(party.find("<cbc:StreetName>-</cbc:StreetName>\n        <cbc:CityName>-</cbc:CityName>\n"
                         "        <cac:Country>"),
              std::string::npos);
}

// Codes are compared as whole texts, without trimming, change of case or reading them as numbers.
// "11" gives 11.00, but "011" and "11 " do not match and fall back to S with 21.00, as do "05",
// "ae", an empty code and the unlisted rate "24".
TEST(UblWriter, VatCategories) {
    struct Case {
        const char* code;
        const char* category;
        const char* percent;
    };
    const Case cases[] = {
        {"21", "S", "21.00"}, {"11", "S", "11.00"}, {"011", "S", "21.00"}, {"11 ", "S", "21.00"}, {"19", "S", "19.00"},
        {"9", "S", "9.00"},   {"5", "S", "5.00"},   {"0", "Z", "0.00"},    {"E", "E", "0.00"},    {"AE", "AE", "0.00"},
        {"", "S", "21.00"},   {"ae", "S", "21.00"}, {"S", "S", "21.00"},   {" 9", "S", "21.00"},  {"24", "S", "21.00"},
        {"e", "S", "21.00"},  {"05", "S", "21.00"},
    };
    for (const auto& c : cases) {
        auto cat = ubl::vat_category_for_code(c.code);
        EXPECT_EQ(cat.category, c.category) << c.code;
        EXPECT_EQ(cat.percent, c.percent) << c.code;
    }
}

TEST(UblWriter, TaxTotalGroupsByCategoryAndPercentInOrderOfFirstAppearance) {
    const std::vector<InvoiceLine> lines = {
        sample_line(1, "a", 1, 10, "9", 10, 0.90),   sample_line(2, "b", 1, 100, "21", 100, 21),
        sample_line(3, "c", 1, 50, "24", 50, 10.50), sample_line(4, "d", 1, 100, "E", 100, 0),
        sample_line(5, "e", 1, 20, "9", 20, 1.80),   sample_line(6, "f", 1, 30, "AE", 30, 0),
        sample_line(7, "g", 1, 40, "0", 40, 0),      sample_line(8, "h", 1, 5, "ae", 5, 1.05),
    };
    // write_tax_total is called directly, inside an outer element opened here, so the expected
    // text needs no other part of an invoice.
    ubl::XmlWriter w;
    w.start("Invoice");
    ubl::write_tax_total(w, lines, "RON");
    w.end();
    // Builds one expected subtotal. The exemption text goes between cbc:Percent and cac:TaxScheme,
    // and only the E and AE groups pass one.
    auto subtotal = [](const char* taxable, const char* tax, const char* cat, const char* pct,
                       const std::string& exemption = "") {
        return std::string("\n    <cac:TaxSubtotal>\n      <cbc:TaxableAmount currencyID=\"RON\">") + taxable +
               "</cbc:TaxableAmount>\n      <cbc:TaxAmount currencyID=\"RON\">" + tax +
               "</cbc:TaxAmount>\n      <cac:TaxCategory>\n        <cbc:ID>" + cat +
               "</cbc:ID>\n        <cbc:Percent>" + pct + "</cbc:Percent>" + exemption +
               "\n        <cac:TaxScheme>\n          <cbc:ID>VAT</cbc:ID>\n        </cac:TaxScheme>\n      "
               "</cac:TaxCategory>\n    </cac:TaxSubtotal>";
    };
    // Groups are keyed by category and percent together: E, AE and Z all have 0.00 percent and
    // still stay apart. Z comes last because its first line is the seventh, after AE on the sixth.
    std::string expected = "<Invoice>\n  <cac:TaxTotal>\n    <cbc:TaxAmount currencyID=\"RON\">35.25</cbc:TaxAmount>" +
                           subtotal("30.00", "2.70", "S", "9.00") +
                           // "21", "24" and "ae" are all the standard rate: one subtotal
                           subtotal("155.00", "32.55", "S", "21.00") +
                           subtotal("100.00", "0.00", "E", "0.00",
                                    "\n        <cbc:TaxExemptionReasonCode>VATEX-EU-79-C</cbc:TaxExemptionReasonCode>"
                                    "\n        <cbc:TaxExemptionReason>Scutit de TVA</cbc:TaxExemptionReason>") +
                           subtotal("30.00", "0.00", "AE", "0.00",
                                    "\n        <cbc:TaxExemptionReasonCode>VATEX-EU-AE</cbc:TaxExemptionReasonCode>"
                                    "\n        <cbc:TaxExemptionReason>Taxare inversa</cbc:TaxExemptionReason>") +
                           subtotal("40.00", "0.00", "Z", "0.00") + "\n  </cac:TaxTotal>\n</Invoice>";
    EXPECT_EQ(w.finish(), expected);
}

TEST(UblWriter, ReducedRateHasItsOwnSubtotalAndLineCategory) {
    auto s = test::reduced_rate_sample();
    std::string xml = generate(s.company, s.partner, s.invoice, s.lines);
    // Returns a position rather than a yes or no, so that the order of two subtotals can be
    // compared.
    auto at = [&](const std::string& text) { return xml.find(text); };
    const auto reduced =
        at("<cbc:TaxableAmount currencyID=\"RON\">150.00</cbc:TaxableAmount>\n      "
           "<cbc:TaxAmount currencyID=\"RON\">16.50</cbc:TaxAmount>\n      <cac:TaxCategory>\n        "
           "<cbc:ID>S</cbc:ID>\n        <cbc:Percent>11.00</cbc:Percent>");
    const auto standard =
        at("<cbc:TaxableAmount currencyID=\"RON\">100.00</cbc:TaxableAmount>\n      "
           "<cbc:TaxAmount currencyID=\"RON\">21.00</cbc:TaxAmount>\n      <cac:TaxCategory>\n        "
           "<cbc:ID>S</cbc:ID>\n        <cbc:Percent>21.00</cbc:Percent>");
    // ASSERT stops the test here if either subtotal is missing; otherwise the comparison of
    // positions below would work on npos and could pass or fail for the wrong reason.
    ASSERT_NE(reduced, std::string::npos) << xml;
    ASSERT_NE(standard, std::string::npos) << xml;
    EXPECT_LT(reduced, standard);  // in the order of the first line of each rate
    // The total is the sum of the two groups: 16.50 + 21.00 = 37.50.
    EXPECT_NE(at("<cbc:TaxAmount currencyID=\"RON\">37.50</cbc:TaxAmount>"), std::string::npos);
    EXPECT_NE(at("<cac:ClassifiedTaxCategory>\n        <cbc:ID>S</cbc:ID>\n        <cbc:Percent>11.00</cbc:Percent>"),
              std::string::npos);
}

TEST(UblWriter, TaxTotalUsesTheLinesNotTheStoredTotal) {
    Invoice i = sample_invoice(0.60, 99);  // a stored VAT total that disagrees with the lines
    // The VAT amounts are deliberately not 21% of 1. Adding them as stored gives 0.60, while
    // working them out from the rate would give 3 x 0.21 = 0.63, so the test tells the two apart,
    // and both from the stored 99.
    std::vector<InvoiceLine> lines = {sample_line(1, "a", 1, 1, "21", 1, 0.10),
                                      sample_line(2, "b", 1, 1, "21", 1, 0.20),
                                      sample_line(3, "c", 1, 1, "21", 1, 0.30)};
    std::string xml = generate(sample_company(), sample_partner(), i, lines);
    EXPECT_NE(xml.find("<cac:TaxTotal>\n    <cbc:TaxAmount currencyID=\"RON\">0.60</cbc:TaxAmount>"),
              std::string::npos);

    // Storno lines: negative quantities and amounts, the price as stored.
    lines = {sample_line(1, "a", -2, 9.5, "19", -19, -3.61)};
    // The figures agree with each other: -2 x 9.5 = -19, and 19% of that is -3.61. The sign sits
    // on the quantity and the amounts, and the price stays positive.
    xml = generate(sample_company(), sample_partner(), i, lines);
    EXPECT_NE(xml.find("<cbc:TaxAmount currencyID=\"RON\">-3.61</cbc:TaxAmount>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:TaxableAmount currencyID=\"RON\">-19.00</cbc:TaxableAmount>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:InvoicedQuantity unitCode=\"H87\">-2.0000</cbc:InvoicedQuantity>"), std::string::npos);
    EXPECT_NE(xml.find("<cbc:PriceAmount currencyID=\"RON\">9.5000</cbc:PriceAmount>"), std::string::npos);
    // Negative lines do not change the document type, which stays 380 as in the layout test.
    EXPECT_NE(xml.find("<cbc:InvoiceTypeCode>380</cbc:InvoiceTypeCode>"), std::string::npos);
}

}  // namespace
}  // namespace quorvane
