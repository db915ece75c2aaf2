#pragma once

// Sample invoices for the e-invoice writer: each is a plausible document of a small Romanian company,
// with stored amounts as the invoice rules round them. The golden files in golden/ are the writer's
// output for these, and the validation test runs the tax authority's rules over them.

#include <optional>
#include <string>
#include <vector>

#include "models/result_records.hpp"

namespace quorvane::test {

struct UblSample {
    std::string name;  // file name without ".xml"
    Company company;
    std::optional<Partner> partner;
    Invoice invoice;
    std::vector<InvoiceLine> lines;
};

inline Company sample_company() {
    Company c;
    c.id = 1;
    c.denumire = "Exemplu Soft SRL";
    c.cui = "RO12345678";
    c.cod_inregistrare = "J12/1234/2015";
    c.adresa = "Str. Memorandumului 28";
    c.localitate = "Cluj-Napoca";
    c.judet = "Cluj";
    c.tara = "RO";
    c.telefon = "0264 123 456";
    c.email = "office@exemplu.ro";
    c.iban = "RO49AAAA1B31007593840000";
    c.banca = "Banca Transilvania";
    c.tip_tva = "normal";
    return c;
}

inline Partner sample_partner() {
    Partner p;
    p.id = 7;
    p.firma_id = 1;
    p.denumire = "Client Alfa SRL";
    p.cui = "RO87654321";
    p.cod_tara = "RO";
    p.adresa = "Bd. Eroilor 10";
    p.localitate = "Brașov";
    p.judet = "BV";
    p.tara = "Romania";
    p.platitor_tva = true;
    return p;
}

inline Invoice sample_invoice(double net, double vat) {
    Invoice i;
    i.id = 1;
    i.firma_id = 1;
    i.partener_id = 7;
    i.seria = "FCT";
    i.numar = 12;
    i.data_emitere = "2025-03-10";
    i.data_scadenta = "2025-04-09";
    i.moneda = "RON";
    i.mod_plata = "transfer";
    i.total_fara_tva = net;
    i.total_tva = vat;
    i.total = net + vat;
    return i;
}

inline InvoiceLine sample_line(std::int64_t nr, std::string name, double qty, double price, std::string code,
                               double value, double vat, std::string um_ubl = "H87") {
    InvoiceLine l;
    l.id = nr;
    l.factura_id = 1;
    l.nr_linie = nr;
    l.denumire = std::move(name);
    l.um = "BUC";
    l.um_ubl = std::move(um_ubl);
    l.cantitate = qty;
    l.pret_unitar = price;
    l.cota_tva = std::move(code);
    l.valoare_linie = value;
    l.valoare_tva = vat;
    return l;
}

// Two lines at the standard rate, paid by bank transfer with a due date.
inline UblSample normal_vat_sample() {
    UblSample s{"normal_vat", sample_company(), sample_partner(), sample_invoice(1250.00, 262.50), {}};
    s.lines = {sample_line(1, "Licență software anuală", 1, 1000, "21", 1000.00, 210.00),
               sample_line(2, "Ore de consultanță", 2.5, 100, "21", 250.00, 52.50, "HUR")};
    return s;
}

// Standard, reduced, an unknown code taxed as standard, exempt and reverse-charge lines together.
inline UblSample mixed_rates_sample() {
    UblSample s{"mixed_rates", sample_company(), sample_partner(), sample_invoice(2065.50, 150.00), {}};
    s.invoice.numar = 13;
    s.lines = {sample_line(1, "Servicii IT", 3, 150, "21", 450.00, 94.50),
               sample_line(2, "Cărți tehnice", 4, 37.5, "9", 150.00, 13.50),
               sample_line(3, "Abonament & suport <premium>", 1, 199.99, "24", 199.99, 42.00),
               sample_line(4, "Curs de formare profesională", 1, 500, "E", 500.00, 0),
               sample_line(5, "Deșeuri metalice", 1, 765.51, "AE", 765.51, 0, "KGM")};
    s.invoice.observatii = "Livrare conform contractului nr. 5/2025";
    return s;
}

// A customer who is no VAT payer (a private person), paid in cash, no due date, VAT on collection.
inline UblSample non_vat_payer_sample() {
    UblSample s{"non_vat_payer", sample_company(), sample_partner(), sample_invoice(80.00, 16.80), {}};
    s.company.tip_tva = "la_incasare";
    s.partner->denumire = "Ionescu Maria";
    s.partner->cui = "1850101123456";
    s.partner->platitor_tva = false;
    s.partner->adresa = "Str. Florilor 3, ap. 4";
    s.partner->localitate = "Iași";
    s.partner->judet = "Iași";
    s.invoice.numar = 14;
    s.invoice.data_scadenta.reset();
    s.invoice.mod_plata = "numerar";
    s.lines = {sample_line(1, "Reparație laptop", 1, 80, "21", 80.00, 16.80)};
    return s;
}

// Both parties in Bucharest: the sector comes from the supplier's street and the customer's city.
inline UblSample bucharest_sector_sample() {
    UblSample s{"bucharest_sector", sample_company(), sample_partner(), sample_invoice(300.00, 63.00), {}};
    s.company.adresa = "Str. Lalelelor 5, Sector 6";
    s.company.localitate = "București";
    s.company.judet = "Municipiul București";
    s.company.telefon.reset();
    s.partner->adresa = "Calea Victoriei 100";
    s.partner->localitate = "Sector 3";
    s.partner->judet = "Bucuresti";
    s.invoice.numar = 15;
    s.invoice.mod_plata = "card";
    s.lines = {sample_line(1, "Găzduire web", 12, 25, "21", 300.00, 63.00, "MON")};
    return s;
}

// The storno of the normal invoice: negated quantities and amounts.
inline UblSample storno_sample() {
    UblSample s = normal_vat_sample();
    s.name = "storno";
    s.invoice.numar = 16;
    s.invoice.total_fara_tva = -1250.00;
    s.invoice.total_tva = -262.50;
    s.invoice.total = -1512.50;
    s.invoice.observatii = "Stornare factura FCT12 din 2025-03-10";
    s.invoice.storno_ref_id = 1;
    s.lines = {sample_line(1, "Licență software anuală", -1, 1000, "21", -1000.00, -210.00),
               sample_line(2, "Ore de consultanță", -2.5, 100, "21", -250.00, -52.50, "HUR")};
    return s;
}

// An EU business customer whose tax id already carries its country prefix; services under reverse charge.
inline UblSample foreign_customer_sample() {
    UblSample s{"foreign_customer", sample_company(), sample_partner(), sample_invoice(4200.00, 0), {}};
    s.partner->denumire = "Beispiel GmbH";
    s.partner->cui = "DE811234567";
    s.partner->cod_tara = "DE";
    s.partner->tara = "Germania";
    s.partner->adresa = "Hauptstraße 1";
    s.partner->localitate = "Berlin";
    s.partner->judet.reset();
    s.invoice.numar = 17;
    s.lines = {sample_line(1, "Dezvoltare software", 42, 100, "AE", 4200.00, 0, "HUR")};
    return s;
}

// Only exempt lines.
inline UblSample exempt_sample() {
    UblSample s{"exempt", sample_company(), sample_partner(), sample_invoice(1200.00, 0), {}};
    s.invoice.numar = 18;
    s.lines = {sample_line(1, "Chirie spațiu medical", 1, 1200, "E", 1200.00, 0, "MON")};
    return s;
}

// Only zero-rated lines.
inline UblSample zero_rate_sample() {
    UblSample s{"zero_rate", sample_company(), sample_partner(), sample_invoice(640.00, 0), {}};
    s.invoice.numar = 19;
    s.lines = {sample_line(1, "Transport internațional", 2, 320, "0", 640.00, 0)};
    return s;
}

// The reduced rate of 11 % beside the standard rate: two subtotals of category S.
inline UblSample reduced_rate_sample() {
    UblSample s{"reduced_rate", sample_company(), sample_partner(), sample_invoice(250.00, 37.50), {}};
    s.invoice.numar = 20;
    s.lines = {sample_line(1, "Cărți", 2, 50, "11", 100.00, 11.00),
               sample_line(2, "Servicii IT", 1, 100, "21", 100.00, 21.00),
               sample_line(3, "Manuale", 1, 50, "11", 50.00, 5.50)};
    return s;
}

// Documents compared byte for byte with the files in golden/.
inline std::vector<UblSample> golden_samples() {
    return {normal_vat_sample(),       mixed_rates_sample(), non_vat_payer_sample(),
            bucharest_sector_sample(), storno_sample(),      foreign_customer_sample()};
}

// Every sample, for the validation run.
inline std::vector<UblSample> all_samples() {
    auto all = golden_samples();
    all.push_back(exempt_sample());
    all.push_back(zero_rate_sample());
    all.push_back(reduced_rate_sample());
    return all;
}

}  // namespace quorvane::test
