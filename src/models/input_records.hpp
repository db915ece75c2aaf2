/*
 * Gives command input a typed form: each record lists its keys once, in a `fields` template that
 * calls a visitor with the key and a modifiable reference to the member, so one visitor can fill
 * any record. The member's type tells the visitor what to expect: a plain member must be sent, a
 * std::optional one may be left out. Invoice, proforma and receipt records also hold vectors of
 * smaller records, which have a `fields` of their own to descend into. The records only carry
 * values; ranges, formats and references between them are not checked here.
 */
#pragma once

// The `data` records that create and update commands receive. Field order is part of the contract:
// it is the order of the array form and decides which missing field is reported first.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

using OptText = std::optional<std::string>;
using OptInt = std::optional<std::int64_t>;
using OptNum = std::optional<double>;
using OptBool = std::optional<bool>;

// `denumire` and `cui` are the plain members, so these two are required. If both are missing,
// `denumire` is the one reported, because `fields` names it first.
struct CreateCompany {
    // A constant of the type, readable before a record exists. `fields` does not pass it on, so it
    // is not a key of the input.
    static constexpr const char* kName = "CreateCompany";
    std::string denumire, cui;
    // An empty optional means that no value was stored, which stays distinct from an empty text
    // that was sent.
    OptText cod_inregistrare, adresa, localitate, judet, tara, telefon, email, iban, banca, iban2, banca2, tip_tva;
    // The visitor meets several member types, so it has to be generic or have an overload for
    // each. It is used as an lvalue and not forwarded, because the same object serves every call
    // and may keep state between them, such as a position in the array form.
    template <class V>
    void fields(V&& f) {
        // The comma operator runs these calls strictly left to right. As arguments of a single
        // function call they would have no fixed order, and the array form depends on one.
        f("denumire", denumire), f("cui", cui), f("cod_inregistrare", cod_inregistrare), f("adresa", adresa);
        f("localitate", localitate), f("judet", judet), f("tara", tara), f("telefon", telefon);
        f("email", email), f("iban", iban), f("banca", banca), f("iban2", iban2), f("banca2", banca2);
        f("tip_tva", tip_tva);
    }
};

// The same fourteen keys in the same order as CreateCompany, but all optional, so input without a
// single key still makes a complete record. A key added to one struct needs the same place in the
// other if their array forms are to stay alike.
struct UpdateCompany {
    static constexpr const char* kName = "UpdateCompany";
    OptText denumire, cui, cod_inregistrare, adresa, localitate, judet, tara, telefon, email, iban, banca, iban2,
        banca2, tip_tva;
    template <class V>
    void fields(V&& f) {
        // Counting from here, `iban` is the tenth key. A key inserted anywhere before it would
        // make existing array input land one member off from that point on.
        f("denumire", denumire), f("cui", cui), f("cod_inregistrare", cod_inregistrare), f("adresa", adresa);
        f("localitate", localitate), f("judet", judet), f("tara", tara), f("telefon", telefon);
        f("email", email), f("iban", iban), f("banca", banca), f("iban2", iban2), f("banca2", banca2);
        f("tip_tva", tip_tva);
    }
};

struct CreatePartner {
    static constexpr const char* kName = "CreatePartner";
    // The 0 only keeps the member defined until the visitor writes it. Afterwards a sent 0 looks
    // the same as an untouched member, so a missing key has to be noticed during the visit.
    std::int64_t firma_id = 0;
    std::string denumire;
    OptText cui, cod_tara, adresa, localitate, judet, tara, cod_inregistrare, email, telefon;
    // Three states: true, false and not stated. Testing the optional itself in a condition asks
    // only whether a value is there, so it succeeds even when the value held is false.
    OptBool platitor_tva;
    template <class V>
    void fields(V&& f) {
        f("firma_id", firma_id), f("denumire", denumire), f("cui", cui), f("cod_tara", cod_tara);
        f("adresa", adresa), f("localitate", localitate), f("judet", judet), f("tara", tara);
        f("cod_inregistrare", cod_inregistrare), f("email", email), f("telefon", telefon);
        f("platitor_tva", platitor_tva);
    }
};

// Without `firma_id`, this record cannot carry a change of company. Its array form starts at
// `denumire`, so each key sits one place earlier than in CreatePartner.
struct UpdatePartner {
    static constexpr const char* kName = "UpdatePartner";
    OptText denumire, cui, cod_tara, adresa, localitate, judet, tara, cod_inregistrare, email, telefon;
    OptBool platitor_tva;
    template <class V>
    void fields(V&& f) {
        f("denumire", denumire), f("cui", cui), f("cod_tara", cod_tara), f("adresa", adresa);
        f("localitate", localitate), f("judet", judet), f("tara", tara), f("cod_inregistrare", cod_inregistrare);
        f("email", email), f("telefon", telefon), f("platitor_tva", platitor_tva);
    }
};

// The optional `cod` stands between the two required keys, so in the array form `denumire` is the
// third element, not the second.
struct CreateArticol {
    static constexpr const char* kName = "CreateArticol";
    std::int64_t firma_id = 0;
    OptText cod;
    std::string denumire;
    OptText um;
    // `cota_tva` is a number here but text on invoice and proforma lines, so a visitor cannot
    // choose the conversion by key name; it has to go by the member's type.
    OptNum pret, cota_tva;
    OptText tip, descriere;
    template <class V>
    void fields(V&& f) {
        f("firma_id", firma_id), f("cod", cod), f("denumire", denumire), f("um", um), f("pret", pret);
        f("cota_tva", cota_tva), f("tip", tip), f("descriere", descriere);
    }
};

// The first seven keys follow CreateArticol without its `firma_id`. `activ` comes last and can be
// set only through this record, not on creation.
struct UpdateArticol {
    static constexpr const char* kName = "UpdateArticol";
    OptText cod, denumire, um;
    OptNum pret, cota_tva;
    OptText tip, descriere;
    OptBool activ;
    template <class V>
    void fields(V&& f) {
        f("cod", cod), f("denumire", denumire), f("um", um), f("pret", pret), f("cota_tva", cota_tva);
        f("tip", tip), f("descriere", descriere), f("activ", activ);
    }
};

// The four required keys come first and the two optional ones last, so the required part of the
// array form has no gaps.
struct CreateCotaTva {
    static constexpr const char* kName = "CreateCotaTva";
    std::int64_t firma_id = 0;
    std::string cod, denumire;
    double procent = 0;
    OptText cod_ubl;
    OptInt ordine;
    template <class V>
    void fields(V&& f) {
        f("firma_id", firma_id), f("cod", cod), f("denumire", denumire), f("procent", procent);
        f("cod_ubl", cod_ubl), f("ordine", ordine);
    }
};

// `firma_id` and `cod` are absent, so neither can be changed through this record.
struct UpdateCotaTva {
    static constexpr const char* kName = "UpdateCotaTva";
    OptText denumire;
    OptNum procent;
    OptText cod_ubl;
    OptBool activa;
    OptInt ordine;
    template <class V>
    void fields(V&& f) {
        // `activa` precedes `ordine`, which makes `ordine` the fifth key here but the sixth in
        // CreateCotaTva. Array input for one does not fit the other.
        f("denumire", denumire), f("procent", procent), f("cod_ubl", cod_ubl), f("activa", activa);
        f("ordine", ordine);
    }
};

// Carries no `firma_id`, unlike partners, articles and rates, so the input ties a unit to no
// company.
struct CreateUnitateMasura {
    static constexpr const char* kName = "CreateUnitateMasura";
    std::string cod, denumire;
    template <class V>
    void fields(V&& f) {
        f("cod", cod), f("denumire", denumire);
    }
};

struct UpdateUnitateMasura {
    static constexpr const char* kName = "UpdateUnitateMasura";
    OptText cod, denumire;
    OptBool activa;
    template <class V>
    void fields(V&& f) {
        f("cod", cod), f("denumire", denumire), f("activa", activa);
    }
};

// Used only inside the `linii` of the invoice records. It holds no line number or line value, so
// the place in the list is the only order that the input gives.
struct CreateInvoiceLine {
    static constexpr const char* kName = "CreateInvoiceLine";
    std::string denumire;
    OptText um, um_ubl;
    double cantitate = 0, pret_unitar = 0;
    OptText cota_tva;
    template <class V>
    void fields(V&& f) {
        f("denumire", denumire), f("um", um), f("um_ubl", um_ubl), f("cantitate", cantitate);
        f("pret_unitar", pret_unitar), f("cota_tva", cota_tva);
    }
};

// Five keys are required: `firma_id`, `seria`, `numar`, `data_emitere` and `linii`. Dates are
// carried as text, exactly as they came.
struct CreateInvoice {
    static constexpr const char* kName = "CreateInvoice";
    std::int64_t firma_id = 0;
    OptInt partener_id;
    std::string seria;
    std::int64_t numar = 0;
    std::string data_emitere;
    OptText data_scadenta, moneda, mod_plata, observatii;
    // A plain vector makes the list itself required, but an empty list satisfies the type, so code
    // that uses the record can meet zero lines.
    std::vector<CreateInvoiceLine> linii;
    template <class V>
    void fields(V&& f) {
        f("firma_id", firma_id), f("partener_id", partener_id), f("seria", seria), f("numar", numar);
        f("data_emitere", data_emitere), f("data_scadenta", data_scadenta), f("moneda", moneda);
        // `linii` is passed as a whole vector. The visitor has to create each element and run that
        // element's own `fields`.
        f("mod_plata", mod_plata), f("observatii", observatii), f("linii", linii);
    }
};

// One page of a company's invoice list: which rows, in which order, through which filters. Every field may
// be left out; the list's own defaults then hold (newest first, every invoice, the first page).
struct InvoiceListQuery {
    static constexpr const char* kName = "InvoiceListQuery";
    OptInt offset, limit;
    OptText sort, direction, search, status, de_la, pana_la;
    template <class V>
    void fields(V&& f) {
        // `search` is the fifth key here but the third in the other lists that have it, because
        // `sort` and `direction` come first. Array input for one list query therefore cannot be
        // reused for another.
        f("offset", offset), f("limit", limit), f("sort", sort), f("direction", direction);
        f("search", search), f("status", status), f("de_la", de_la), f("pana_la", pana_la);
    }
};

// One page of the receipts list, in its own order (newest first); `factura_id` keeps the receipts issued for that
// invoice, whatever their status. Every field may be left out.
struct ReceiptListQuery {
    static constexpr const char* kName = "ReceiptListQuery";
    OptInt offset, limit;
    // Plain text rather than an enum, so the record also accepts values that no row has.
    OptText search, status, mod_plata;
    OptInt factura_id;
    template <class V>
    void fields(V&& f) {
        f("offset", offset), f("limit", limit), f("search", search), f("status", status), f("mod_plata", mod_plata);
        f("factura_id", factura_id);
    }
};

// One page of the company's partners in the whole list's order (by name); `id` keeps only that partner, for a
// screen that shows one. Every field may be left out.
struct PartnerListQuery {
    static constexpr const char* kName = "PartnerListQuery";
    OptInt offset, limit;
    OptText search;
    // The type does not make `id` exclusive: `search`, `offset` and `limit` can be set along with
    // it.
    OptInt id;
    template <class V>
    void fields(V&& f) {
        f("offset", offset), f("limit", limit), f("search", search), f("id", id);
    }
};

// One page of the company's articles in the whole list's order (by name), through the articles screen's filters:
// `tip` "toate", "produs" or "serviciu"; `status` "toate", "activ" or "inactiv". Every field may be left out.
struct ArticleListQuery {
    static constexpr const char* kName = "ArticleListQuery";
    OptInt offset, limit;
    OptText search, tip, status;
    template <class V>
    void fields(V&& f) {
        f("offset", offset), f("limit", limit), f("search", search), f("tip", tip), f("status", status);
    }
};

// One page of the proformas list, in its own order (newest first). Every field may be left out.
struct ProformaListQuery {
    static constexpr const char* kName = "ProformaListQuery";
    OptInt offset, limit;
    OptText search;
    template <class V>
    void fields(V&& f) {
        f("offset", offset), f("limit", limit), f("search", search);
    }
};

// One page of the stored messages of one kind, in their own order (newest first). Every field may be left out.
struct MessageListQuery {
    static constexpr const char* kName = "MessageListQuery";
    OptInt offset, limit;
    OptText tip, de_la, pana_la;
    // Unset and false are different states here, so any default has to be applied by the code that
    // reads them.
    OptBool nedescarcate, nerezolvate_intai;
    // Only the message with this id, its error report whole (lists carry the beginning of long reports).
    OptInt id;
    template <class V>
    void fields(V&& f) {
        f("offset", offset), f("limit", limit), f("tip", tip), f("de_la", de_la), f("pana_la", pana_la);
        f("nedescarcate", nedescarcate), f("nerezolvate_intai", nerezolvate_intai), f("id", id);
    }
};

struct UpdateInvoice {
    static constexpr const char* kName = "UpdateInvoice";
    OptInt partener_id;
    OptText seria;
    OptInt numar;
    OptText data_emitere, data_scadenta, moneda, mod_plata, observatii;
    // Three states: no list sent, an empty list, and a list with lines. Calling value() without
    // checking throws when no list was sent, so test for presence first.
    std::optional<std::vector<CreateInvoiceLine>> linii;
    template <class V>
    void fields(V&& f) {
        f("partener_id", partener_id), f("seria", seria), f("numar", numar), f("data_emitere", data_emitere);
        f("data_scadenta", data_scadenta), f("moneda", moneda), f("mod_plata", mod_plata);
        f("observatii", observatii), f("linii", linii);
    }
};

// The keys and their order match CreateInvoiceLine, but it is a separate type. A change to one
// does not reach the other, and their vectors are not interchangeable.
struct CreateProformaLine {
    static constexpr const char* kName = "CreateProformaLine";
    std::string denumire;
    OptText um, um_ubl;
    double cantitate = 0, pret_unitar = 0;
    OptText cota_tva;
    template <class V>
    void fields(V&& f) {
        f("denumire", denumire), f("um", um), f("um_ubl", um_ubl), f("cantitate", cantitate);
        f("pret_unitar", pret_unitar), f("cota_tva", cota_tva);
    }
};

// Like CreateInvoice but without `mod_plata`, so `observatii` moves from ninth to eighth place and
// `linii` from tenth to ninth.
struct CreateProforma {
    static constexpr const char* kName = "CreateProforma";
    std::int64_t firma_id = 0;
    OptInt partener_id;
    std::string seria;
    std::int64_t numar = 0;
    std::string data_emitere;
    OptText data_scadenta, moneda, observatii;
    std::vector<CreateProformaLine> linii;
    template <class V>
    void fields(V&& f) {
        f("firma_id", firma_id), f("partener_id", partener_id), f("seria", seria), f("numar", numar);
        f("data_emitere", data_emitere), f("data_scadenta", data_scadenta), f("moneda", moneda);
        f("observatii", observatii), f("linii", linii);
    }
};

// `firma_id` is left out, as in UpdateInvoice, and `linii` has the same three states as there.
struct UpdateProforma {
    static constexpr const char* kName = "UpdateProforma";
    OptInt partener_id;
    OptText seria;
    OptInt numar;
    OptText data_emitere, data_scadenta, moneda, observatii;
    std::optional<std::vector<CreateProformaLine>> linii;
    template <class V>
    void fields(V&& f) {
        f("partener_id", partener_id), f("seria", seria), f("numar", numar), f("data_emitere", data_emitere);
        f("data_scadenta", data_scadenta), f("moneda", moneda), f("observatii", observatii), f("linii", linii);
    }
};

// One element of `alocari` in CreateChitanta: an invoice id with an amount. Both keys are
// required.
struct AlocareFactura {
    static constexpr const char* kName = "AlocareFactura";
    std::int64_t factura_id = 0;
    double suma_alocata = 0;
    template <class V>
    void fields(V&& f) {
        f("factura_id", factura_id), f("suma_alocata", suma_alocata);
    }
};

struct CreateChitanta {
    static constexpr const char* kName = "CreateChitanta";
    std::int64_t firma_id = 0;
    // `factura_id` and `alocari` are independent optionals, so input may have either, both or
    // neither. The record does not choose between them, nor does it compare the allocated amounts
    // with `suma`.
    OptInt factura_id, serie_id;
    std::string data_emitere, platitor;
    OptText cui_platitor;
    double suma = 0;
    OptText moneda, mod_plata, reprezentand, numar_document, data_document;
    std::optional<std::vector<AlocareFactura>> alocari;
    template <class V>
    void fields(V&& f) {
        f("firma_id", firma_id), f("factura_id", factura_id), f("serie_id", serie_id);
        f("data_emitere", data_emitere), f("platitor", platitor), f("cui_platitor", cui_platitor);
        f("suma", suma), f("moneda", moneda), f("mod_plata", mod_plata), f("reprezentand", reprezentand);
        f("numar_document", numar_document), f("data_document", data_document), f("alocari", alocari);
    }
};

// `firma_id`, `serie_id` and `alocari` are missing on purpose of the key list: none of them can be
// carried by an update, while `factura_id` can.
struct UpdateChitanta {
    static constexpr const char* kName = "UpdateChitanta";
    OptInt factura_id;
    OptText data_emitere, platitor, cui_platitor;
    OptNum suma;
    OptText moneda, mod_plata, reprezentand, numar_document, data_document;
    template <class V>
    void fields(V&& f) {
        f("factura_id", factura_id), f("data_emitere", data_emitere), f("platitor", platitor);
        f("cui_platitor", cui_platitor), f("suma", suma), f("moneda", moneda), f("mod_plata", mod_plata);
        f("reprezentand", reprezentand), f("numar_document", numar_document), f("data_document", data_document);
    }
};

}  // namespace quorvane
