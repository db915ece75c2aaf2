/*
 * Gives command answers their shape: each record names its keys in a const `fields` template,
 * which hands a visitor the key and a read-only reference, so one pass over a filled record is
 * enough to write it. Records that contain others, or lists of them, pass these on whole, and the
 * visitor descends through their own `fields`. Invoices and their lines are templates over the
 * text type, so an owning form and a form that points into a database row share one key list. The
 * records compute nothing; whoever fills them has to keep related values consistent.
 */
#pragma once

// The records commands answer with. Key order and kinds are the wire format: `fields` lists every
// key in the order it is written; optional values are written as null, never left out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

using OptText = std::optional<std::string>;
using OptInt = std::optional<std::int64_t>;
using OptNum = std::optional<double>;

// `tara` and `tip_tva` are plain strings although CreateCompany takes both as optional. They
// cannot be null in the answer, so a value has to be settled before this record is written.
struct Company {
    std::int64_t id = 0;
    std::string denumire, cui;
    OptText cod_inregistrare, adresa, localitate, judet;
    std::string tara;
    OptText telefon, email, iban, banca, iban2, banca2;
    std::string tip_tva;
    bool selectata = false, mod_test = false;
    // Only the flag is part of the answer; no member holds a PIN.
    bool has_pin = false;
    OptText created_at;
    // Being const, this works on temporaries and const records, and the visitor receives const
    // references. It must accept each member type used here: integer, string, bool and optional
    // text.
    template <class V>
    void fields(V&& f) const {
        // The order of these calls is the order of the written keys, whatever the order of the
        // declarations. Moving a declaration affects only brace initialisation.
        f("id", id), f("denumire", denumire), f("cui", cui), f("cod_inregistrare", cod_inregistrare);
        f("adresa", adresa), f("localitate", localitate), f("judet", judet), f("tara", tara);
        f("telefon", telefon), f("email", email), f("iban", iban), f("banca", banca), f("iban2", iban2);
        f("banca2", banca2), f("tip_tva", tip_tva), f("selectata", selectata), f("mod_test", mod_test);
        f("has_pin", has_pin), f("created_at", created_at);
    }
};

// Both members are plain strings, so an unset one is an empty text and not null.
struct AuthUrlResponse {
    std::string url, session_token;
    template <class V>
    void fields(V&& f) const {
        f("url", url), f("session_token", session_token);
    }
};

// Reports on tokens without containing one: two flags and an expiry that may be null. `expires_at`
// can be empty whatever `authenticated` says, so check it separately.
struct TokenStatus {
    bool authenticated = false;
    OptText expires_at;
    bool has_refresh_token = false;
    template <class V>
    void fields(V&& f) const {
        f("authenticated", authenticated), f("expires_at", expires_at), f("has_refresh_token", has_refresh_token);
    }
};

// The outcome is in `success`; `message` is plain text that can be present in either case, so do
// not infer failure from it.
struct ApiResponse {
    bool success = false;
    std::string message;
    template <class V>
    void fields(V&& f) const {
        f("success", success), f("message", message);
    }
};

// `cod_tara`, `tara` and `platitor_tva` are optional in CreatePartner but plain here, so they have
// a definite value in every answer.
struct Partner {
    std::int64_t id = 0, firma_id = 0;
    std::string denumire;
    OptText cui;
    std::string cod_tara;
    OptText adresa, localitate, judet;
    std::string tara;
    OptText cod_inregistrare, email, telefon;
    // Starts as true, unlike the same flag in CuiLookupResult, which starts as false. Code that
    // copies a lookup into a partner has to assign it explicitly, or the two defaults disagree.
    bool platitor_tva = true;
    OptText created_at;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("denumire", denumire), f("cui", cui), f("cod_tara", cod_tara);
        f("adresa", adresa), f("localitate", localitate), f("judet", judet), f("tara", tara);
        f("cod_inregistrare", cod_inregistrare), f("email", email), f("telefon", telefon);
        f("platitor_tva", platitor_tva), f("created_at", created_at);
    }
};

// `um`, `pret`, `cota_tva` and `tip` are optional on creation but plain here, so null is not a
// possible answer for them. An unset price would read as 0.
struct Articol {
    std::int64_t id = 0, firma_id = 0;
    OptText cod;
    std::string denumire, um;
    double pret = 0, cota_tva = 0;
    std::string tip;
    OptText descriere;
    // Starts as true, so code that fills the record and skips this member reports the article as
    // active.
    bool activ = true;
    OptText created_at;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("cod", cod), f("denumire", denumire), f("um", um), f("pret", pret);
        f("cota_tva", cota_tva), f("tip", tip), f("descriere", descriere), f("activ", activ);
        f("created_at", created_at);
    }
};

// `cod_ubl` and `ordine` may be left out on creation but are plain here, so the answer holds a
// value for both.
struct CotaTva {
    std::int64_t id = 0, firma_id = 0;
    std::string cod, denumire;
    double procent = 0;
    std::string cod_ubl;
    bool activa = true;
    std::int64_t ordine = 0;
    OptText created_at;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("cod", cod), f("denumire", denumire), f("procent", procent);
        f("cod_ubl", cod_ubl), f("activa", activa), f("ordine", ordine), f("created_at", created_at);
    }
};

// Has no `firma_id`, matching CreateUnitateMasura, so an answer does not say which company a unit
// belongs to.
struct UnitateMasura {
    std::int64_t id = 0;
    std::string cod, denumire;
    bool activa = true;
    OptText created_at;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("cod", cod), f("denumire", denumire), f("activa", activa), f("created_at", created_at);
    }
};

// All texts are plain strings: a detail that was not found can only appear as an empty text, not
// as null. Callers have to test for emptiness.
struct CuiLookupResult {
    std::string cui, denumire, adresa, cod_inregistrare, telefon, localitate, judet;
    bool platitor_tva = false;
    std::string stare_inregistrare;
    template <class V>
    void fields(V&& f) const {
        f("cui", cui), f("denumire", denumire), f("adresa", adresa), f("cod_inregistrare", cod_inregistrare);
        f("telefon", telefon), f("localitate", localitate), f("judet", judet), f("platitor_tva", platitor_tva);
        f("stare_inregistrare", stare_inregistrare);
    }
};

// An invoice and its lines as they are answered. Text is std::string in a record that is kept; a row
// written out straight from its statement reads its texts in place (std::string_view), valid only while
// the statement stands on that row.
template <class Text>
struct BasicInvoice {
    // These initial values matter for members that are not filled from a row: numbers read as 0
    // and optionals as null, so a skipped column gives a plausible value and not an error.
    std::int64_t id = 0, firma_id = 0;
    // An invoice may have no partner, and then `partener_denumire` further down has nothing to
    // name; both can be null.
    OptInt partener_id;
    Text seria;
    std::int64_t numar = 0;
    Text data_emitere;
    std::optional<Text> data_scadenta;
    Text moneda, mod_plata;
    std::optional<Text> observatii;
    // Three separate doubles; no code here adds the first two to get the third. Binary fractions
    // are inexact (0.1 + 0.2 is not equal to 0.3), so compare such amounts with a tolerance or
    // after rounding.
    double total_fara_tva = 0, total_tva = 0, total = 0;
    std::optional<Text> index_incarcare, execution_status, status_depunere, date_response, xml_path, created_at;
    // An integer, not a bool, so it is written as a number. Changing the type to bool would change
    // the kind on the wire, which readers depend on. The same holds for `stornata`.
    std::int32_t anulata = 0;
    std::optional<Text> motiv_anulare, data_anulare;
    std::int32_t stornata = 0;
    OptInt storno_ref_id;
    std::optional<Text> partener_denumire;
    double suma_incasata = 0;
    // An upload of the invoice is out now (another window or process may have sent it).
    bool incarcare_in_curs = false;
    // The UTC time an upload of it ended without an answer, until one is confirmed; the next upload asks first.
    std::optional<Text> incarcare_neconfirmata;
    // A single body serves both text forms, so an invoice written from a row and one that was kept
    // first have identical keys in identical order. The visitor has to accept std::string_view and
    // its optional as well as std::string.
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("partener_id", partener_id), f("seria", seria), f("numar", numar);
        f("data_emitere", data_emitere), f("data_scadenta", data_scadenta), f("moneda", moneda);
        f("mod_plata", mod_plata), f("observatii", observatii), f("total_fara_tva", total_fara_tva);
        f("total_tva", total_tva), f("total", total), f("index_incarcare", index_incarcare);
        f("execution_status", execution_status), f("status_depunere", status_depunere);
        f("date_response", date_response), f("xml_path", xml_path), f("created_at", created_at);
        f("anulata", anulata), f("motiv_anulare", motiv_anulare), f("data_anulare", data_anulare);
        f("stornata", stornata), f("storno_ref_id", storno_ref_id), f("partener_denumire", partener_denumire);
        f("suma_incasata", suma_incasata), f("incarcare_in_curs", incarcare_in_curs);
        f("incarcare_neconfirmata", incarcare_neconfirmata);
    }
};
using Invoice = BasicInvoice<std::string>;
using InvoiceView = BasicInvoice<std::string_view>;

// Follows the same two text forms as BasicInvoice. Copying the view form copies only pointers and
// lengths; to keep a line after its statement moves on, build std::string values from its texts.
template <class Text>
struct BasicInvoiceLine {
    // `nr_linie` is carried as data. Neither this type nor InvoiceWithLines sorts by it or checks
    // that numbers are unique.
    std::int64_t id = 0, factura_id = 0, nr_linie = 0;
    Text denumire, um, um_ubl;
    double cantitate = 0, pret_unitar = 0;
    Text cota_tva;
    double valoare_linie = 0, valoare_tva = 0;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("factura_id", factura_id), f("nr_linie", nr_linie), f("denumire", denumire), f("um", um);
        f("um_ubl", um_ubl), f("cantitate", cantitate), f("pret_unitar", pret_unitar), f("cota_tva", cota_tva);
        f("valoare_linie", valoare_linie), f("valoare_tva", valoare_tva);
    }
};
using InvoiceLine = BasicInvoiceLine<std::string>;
using InvoiceLineView = BasicInvoiceLine<std::string_view>;

// Uses the owning forms, because an invoice and a list of lines come from more than one row, and
// views would not outlive the row they were read from.
struct InvoiceWithLines {
    Invoice invoice;
    std::vector<InvoiceLine> lines;
    template <class V>
    void fields(V&& f) const {
        // Gives a nested object followed by a list. The lines are passed in the order in which the
        // vector holds them.
        f("invoice", invoice), f("lines", lines);
    }
};

struct Serie {
    std::int64_t id = 0, firma_id = 0;
    std::string serie;
    // The two numbers start apart, 0 for `numar_curent` and 1 for `numar_start`, so in a fresh
    // record the current number lies below the start.
    std::int64_t numar_curent = 0, numar_start = 1;
    bool implicita = false;
    OptText created_at;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("serie", serie), f("numar_curent", numar_curent);
        f("numar_start", numar_start), f("implicita", implicita), f("created_at", created_at);
    }
};

// Only the two ids, `tip` and `rezolvata` are sure to have a value. Everything else can be null,
// so each member has to be checked on its own.
struct AnafMessage {
    std::int64_t id = 0, firma_id = 0;
    std::string tip;
    OptText id_factura, id_solicitare, cui_emitent, cui_beneficiar, detalii, numar_factura, data_factura, emitent,
        beneficiar;
    // An amount without a currency is possible: `moneda` can still be null while this is set, so
    // do not assume a currency when showing it.
    OptNum valoare;
    OptText pdf_path, xml_path, zip_path, mesaj_eroare, data_creare, created_at;
    // Written as the number 0 or another integer, not as true or false.
    std::int32_t rezolvata = 0;
    // The currency of `valoare` as the invoice states it; null until the invoice's file was read.
    OptText moneda;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("tip", tip), f("id_factura", id_factura);
        f("id_solicitare", id_solicitare), f("cui_emitent", cui_emitent), f("cui_beneficiar", cui_beneficiar);
        f("detalii", detalii), f("numar_factura", numar_factura), f("data_factura", data_factura);
        f("emitent", emitent), f("beneficiar", beneficiar), f("valoare", valoare), f("pdf_path", pdf_path);
        f("xml_path", xml_path), f("zip_path", zip_path), f("mesaj_eroare", mesaj_eroare);
        // `moneda` closes the list, so the keys before it keep their places.
        f("data_creare", data_creare), f("created_at", created_at), f("rezolvata", rezolvata), f("moneda", moneda);
    }
};

// `index_incarcare` is optional whatever `success` says. Check the optional itself before using
// the index.
struct UploadResponse {
    bool success = false;
    OptText index_incarcare;
    std::string message;
    template <class V>
    void fields(V&& f) const {
        f("success", success), f("index_incarcare", index_incarcare), f("message", message);
    }
};

// Has the layout of ApiResponse, but its flag is called `valid`, so the two answers cannot be read
// by the same key.
struct ValidationResult {
    bool valid = false;
    std::string message;
    template <class V>
    void fields(V&& f) const {
        f("valid", valid), f("message", message);
    }
};

// `execution_status` is plain text and so not null, while `download_id` can be; test it before
// asking for a download.
struct StatusResponse {
    std::string execution_status;
    OptText download_id;
    std::string message;
    template <class V>
    void fields(V&& f) const {
        f("execution_status", execution_status), f("download_id", download_id), f("message", message);
    }
};

// An element of `valori_primite` in DashboardStats. Nothing here stops a currency from appearing
// twice, so the code that builds the list has to group by `moneda`.
struct CurrencyTotal {
    std::string moneda;
    double valoare = 0;
    template <class V>
    void fields(V&& f) const {
        f("moneda", moneda), f("valoare", valoare);
    }
};

// The counters are independent and may overlap, so they are not meant to add up to one another by
// anything in this type.
struct DashboardStats {
    std::int64_t total_primite = 0, nedescarcate = 0, cu_pdf = 0, total_depuse = 0, total_erori = 0, facturi_emise = 0,
                 recente = 0;
    // One sum with no currency beside it. With 100 RON and 50 EUR received, a plain sum would be
    // 150 of neither; `valori_primite` can hold them as two entries.
    double valoare_primite = 0;
    bool has_token = false;
    // valoare_primite split by currency, so that no screen adds two currencies into one figure.
    std::vector<CurrencyTotal> valori_primite;
    template <class V>
    void fields(V&& f) const {
        f("total_primite", total_primite), f("nedescarcate", nedescarcate), f("cu_pdf", cu_pdf);
        f("total_depuse", total_depuse), f("total_erori", total_erori), f("facturi_emise", facturi_emise);
        f("recente", recente), f("valoare_primite", valoare_primite), f("has_token", has_token);
        f("valori_primite", valori_primite);
    }
};

// What the submission-deadline banner shows, counted by the database instead of read from the whole list:
// the invoices still to send and the oldest issue date among them (null when none waits).
struct SubmissionDeadline {
    // With 0 here `cea_mai_veche` is null, so a reader has to handle the missing date before
    // computing with it.
    std::int64_t netransmise = 0;
    OptText cea_mai_veche;
    template <class V>
    void fields(V&& f) const {
        f("netransmise", netransmise), f("cea_mai_veche", cea_mai_veche);
    }
};

// The two paths are separate optionals, so one can be present without the other. Test the path
// that is needed and not only `success`.
struct DownloadResponse {
    bool success = false;
    OptText pdf_path, xml_path;
    std::string message;
    template <class V>
    void fields(V&& f) const {
        f("success", success), f("pdf_path", pdf_path), f("xml_path", xml_path), f("message", message);
    }
};

// Resembles an invoice but has neither `mod_plata` nor the upload members, and its texts exist
// only in the owning form.
struct Proforma {
    std::int64_t id = 0, firma_id = 0;
    OptInt partener_id;
    std::string seria;
    std::int64_t numar = 0;
    std::string data_emitere;
    OptText data_scadenta;
    std::string moneda;
    OptText observatii;
    double total_fara_tva = 0, total_tva = 0, total = 0;
    // Null as long as no invoice is linked, so its presence, not a value of 0, tells whether there
    // is one.
    OptInt factura_id;
    OptText created_at, partener_denumire;
    // Read last, after the fields every proforma answer has always carried, so that its printed form can say that
    // it was cancelled and when.
    std::int64_t anulata = 0;
    OptText data_anulare;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("partener_id", partener_id), f("seria", seria), f("numar", numar);
        f("data_emitere", data_emitere), f("data_scadenta", data_scadenta), f("moneda", moneda);
        f("observatii", observatii), f("total_fara_tva", total_fara_tva), f("total_tva", total_tva);
        f("total", total), f("factura_id", factura_id), f("created_at", created_at);
        // The two cancellation keys follow `partener_denumire`, so anything that reads by position
        // finds the earlier keys where they were.
        f("partener_denumire", partener_denumire), f("anulata", anulata), f("data_anulare", data_anulare);
    }
};

// The same keys as an invoice line, except that the second is `proforma_id` where the other has
// `factura_id`.
struct ProformaLine {
    std::int64_t id = 0, proforma_id = 0, nr_linie = 0;
    std::string denumire, um, um_ubl;
    double cantitate = 0, pret_unitar = 0;
    std::string cota_tva;
    double valoare_linie = 0, valoare_tva = 0;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("proforma_id", proforma_id), f("nr_linie", nr_linie), f("denumire", denumire), f("um", um);
        f("um_ubl", um_ubl), f("cantitate", cantitate), f("pret_unitar", pret_unitar), f("cota_tva", cota_tva);
        f("valoare_linie", valoare_linie), f("valoare_tva", valoare_tva);
    }
};

// Parallel to InvoiceWithLines, but the first key is `proforma` and not `invoice`, so a reader has
// to know which of the two it asked for.
struct ProformaWithLines {
    Proforma proforma;
    std::vector<ProformaLine> lines;
    template <class V>
    void fields(V&& f) const {
        f("proforma", proforma), f("lines", lines);
    }
};

// The state is text in `status`, not a numeric `anulata` as on invoices and proformas, so a check
// for cancelled documents cannot be shared between them.
struct Chitanta {
    std::int64_t id = 0, firma_id = 0;
    // Holds at most one invoice id. Amounts spread over several invoices do not fit here;
    // IncasareFactura describes one such part, tied back by its `chitanta_id`.
    OptInt factura_id;
    std::string serie;
    std::int64_t numar = 0;
    std::string data_emitere, platitor;
    OptText cui_platitor;
    double suma = 0;
    std::string moneda, mod_plata;
    OptText reprezentand, numar_document, data_document;
    std::string status;
    OptText motiv_anulare, data_anulare, created_at, factura_serie;
    OptInt factura_numar;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("firma_id", firma_id), f("factura_id", factura_id), f("serie", serie), f("numar", numar);
        f("data_emitere", data_emitere), f("platitor", platitor), f("cui_platitor", cui_platitor), f("suma", suma);
        f("moneda", moneda), f("mod_plata", mod_plata), f("reprezentand", reprezentand);
        f("numar_document", numar_document), f("data_document", data_document), f("status", status);
        f("motiv_anulare", motiv_anulare), f("data_anulare", data_anulare), f("created_at", created_at);
        // Both describe the linked invoice and are optional like `factura_id`, so a receipt
        // without an invoice can leave all three null.
        f("factura_serie", factura_serie), f("factura_numar", factura_numar);
    }
};

// A reduced invoice with its own key list, not a BasicInvoice: keys such as `total_tva` or `linii`
// are not available from it.
struct FacturaNeplatita {
    std::int64_t id = 0;
    std::string seria;
    std::int64_t numar = 0;
    std::string data_emitere;
    OptInt partener_id;
    OptText partener_denumire, cui_partener;
    double total = 0;
    std::string moneda;
    // Both are stored, and `rest_de_plata` is not worked out from `total` here. Code that changes
    // one of the three amounts has to update the others itself.
    double suma_incasata = 0, rest_de_plata = 0;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("seria", seria), f("numar", numar), f("data_emitere", data_emitere);
        f("partener_id", partener_id), f("partener_denumire", partener_denumire), f("cui_partener", cui_partener);
        f("total", total), f("moneda", moneda), f("suma_incasata", suma_incasata);
        f("rest_de_plata", rest_de_plata);
    }
};

// One row per receipt and invoice pair. A receipt split over two invoices gives two records with
// the same `chitanta_id`, different `factura_id` and each its own `suma_alocata`.
struct IncasareFactura {
    std::int64_t id = 0, chitanta_id = 0, factura_id = 0;
    double suma_alocata = 0;
    OptText factura_serie;
    OptInt factura_numar;
    template <class V>
    void fields(V&& f) const {
        f("id", id), f("chitanta_id", chitanta_id), f("factura_id", factura_id), f("suma_alocata", suma_alocata);
        // Optional, unlike the ids, so a row can still be answered when the invoice's series and
        // number are not known.
        f("factura_serie", factura_serie), f("factura_numar", factura_numar);
    }
};

}  // namespace quorvane
