#include "commands/xml_commands.hpp"

#include <system_error>

#include "commands/amount_limits.hpp"
#include "commands/company_commands.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/partner_commands.hpp"
#include "db/database.hpp"
#include "services/einvoice/ubl_generator.hpp"
#include "services/files/atomic_write.hpp"
#include "services/files/file_names.hpp"
#include "services/text/unicode_text.hpp"

namespace quorvane {

namespace {

// The path as text for the database and the answer; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path) {
    const std::string& raw = path.native();
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size();) {
        text::Decoded d = text::decode_at(raw, i);
        if (d.valid) {
            out.append(raw, i, d.len);
        } else {
            out += "\xEF\xBF\xBD";
        }
        i += d.len;
    }
    return out;
}

void create_folder(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) throw AppError::io(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
}

// The series text made safe for one name inside the folder.
std::string series_in_file_name(std::string_view seria) {
    std::string name(seria);
    for (char& c : name) {
        if (c == '\\' || c == '/' || c == ':') c = '_';
    }
    return name;
}

// Whether an invoice other than `id` has this file as its stored path. Caller holds the lock.
bool owned_by_another_invoice(db::Connection& conn, const std::string& path, std::int64_t id) {
    auto stmt = conn.prepare("SELECT COUNT(*) > 0 FROM facturi WHERE xml_path = ?1 AND id != ?2");
    stmt.bind_all(path, id);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_bool(0); });
}

}  // namespace

std::string invoice_xml_file_name(std::string_view seria, std::int64_t numar) {
    // A long series is what gets cut: the number and the extension always stay.
    return fit_with_tail(series_in_file_name(seria), "_" + std::to_string(numar) + ".xml");
}

std::string invoice_xml_own_file_name(std::string_view seria, std::int64_t numar, std::int64_t id) {
    return fit_with_tail(series_in_file_name(seria), "_" + std::to_string(numar) + "-id" + std::to_string(id) + ".xml");
}

std::filesystem::path invoice_xml_dir(std::int64_t firma_id) { return app_dir() / "xml" / std::to_string(firma_id); }

std::string generate_xml(AppState& state, std::int64_t id) {
    // The lock is held through writing the file, so the document and the stored path always belong
    // to the same state of the invoice, and two runs for one invoice write one after the other.
    auto db = state.db->lock();
    // The choice of the name, the file and the stored path are one transaction that takes the database's write
    // lock before it reads: another process generating an invoice whose name comes out the same waits, then sees
    // this claim and takes a name of its own, so two invoices never end pointing at one file.
    return db::with_transaction(*db, [&] {
        db->prepare("UPDATE facturi SET xml_path = xml_path WHERE id = ?1").bind(1, id).execute();
        Invoice invoice = get_invoice_by_id(*db, id);
        // An imported invoice is stored without its customer until one is chosen; an e-invoice with an empty buyer
        // is one the tax authority refuses.
        if (!invoice.partener_id) throw AppError::custom(std::string(kMissingClientMessage));
        std::vector<InvoiceLine> lines = get_invoice_lines(*db, id);
        Company company = get_company_by_id(*db, invoice.firma_id);
        std::optional<Partner> partner;
        if (invoice.partener_id) partner = get_partner_by_id(*db, *invoice.partener_id);

        // A row stored before amounts were bounded, or edited by hand, may hold an infinite or absurd figure: no
        // e-invoice is written from it.
        for (const auto& l : lines) {
            const std::string place = line_place(l.nr_linie, {});
            check_amount(l.cantitate, place + ": cantitatea");
            check_amount(l.pret_unitar, place + ": prețul unitar");
            check_amount(l.valoare_linie, place + ": valoarea liniei");
            check_amount(l.valoare_tva, place + ": TVA-ul liniei");
        }
        check_total_amounts(invoice.total_fara_tva, invoice.total_tva, invoice.total);

        std::string xml = ubl::generate_ubl_invoice(company, partner, invoice, lines);

        std::filesystem::path dir = invoice_xml_dir(invoice.firma_id);
        create_folder(dir);
        // The plain name unless another invoice's stored path is that file (series that differ only in "/", "_"
        // or ":", or long ones cut to the same name): writing it would replace the other invoice's document. Once
        // an invoice has its own name it keeps it.
        std::filesystem::path path = dir / invoice_xml_file_name(invoice.seria, invoice.numar);
        const std::filesystem::path own = dir / invoice_xml_own_file_name(invoice.seria, invoice.numar, id);
        std::string stored = path_text(path);
        if ((invoice.xml_path && *invoice.xml_path == path_text(own)) || owned_by_another_invoice(*db, stored, id)) {
            path = own;
            stored = path_text(path);
        }
        write_file_atomically(path, xml);

        db->prepare("UPDATE facturi SET xml_path = ?1 WHERE id = ?2").bind_all(stored, id).execute();
        return stored;
    });
}

}  // namespace quorvane
