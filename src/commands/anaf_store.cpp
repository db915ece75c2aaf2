/*
 * Maps stored message rows to AnafMessage records, writes the details read from a message's file
 * back into its row, and reads a company's test flag. Callers read the flag first and bind it as
 * mod_test, so a list holds messages of one environment. The functions keep no state between calls
 * and work on the connection they are given.
 */
#include "commands/anaf_store.hpp"

namespace quorvane::anaf_store {

// The company's test flag; anything but a stored non-zero 32-bit integer (no company, NULL, text, a
// failing read) is production. The caller holds the lock.
bool query_company_test_mode(db::Connection& conn, std::int64_t firma_id) {
    try {
        auto stmt = conn.prepare("SELECT mod_test FROM firme WHERE id = ?1");
        stmt.bind(1, firma_id);
        // The type is tested before the value is read because SQLite would convert a text '1' to
        // the integer 1.
        if (!stmt.step() || sqlite3_column_type(stmt.handle(), 0) != SQLITE_INTEGER) return false;
        const std::int64_t value = sqlite3_column_int64(stmt.handle(), 0);
        if (value < INT32_MIN || value > INT32_MAX) return false;
        return value != 0;
    } catch (const AppError&) {
        return false;
    }
}

// Columns are read by position, so a change of order here must also be made in kMessageSelect,
// kMessageSelectWhole and the row checks of saved_messages_page. Column 16 may hold a shortened
// report, depending on the select used.
AnafMessage map_anaf_message_row(const db::Statement& row) {
    AnafMessage m;
    m.id = row.get_int64(0);
    m.firma_id = row.get_int64(1);
    m.tip = row.get_text(2);
    m.id_factura = row.get_opt_text(3);
    m.id_solicitare = row.get_opt_text(4);
    m.cui_emitent = row.get_opt_text(5);
    m.cui_beneficiar = row.get_opt_text(6);
    m.detalii = row.get_opt_text(7);
    m.numar_factura = row.get_opt_text(8);
    m.data_factura = row.get_opt_text(9);
    m.emitent = row.get_opt_text(10);
    m.beneficiar = row.get_opt_text(11);
    m.valoare = row.get_opt_double(12);
    m.pdf_path = row.get_opt_text(13);
    m.xml_path = row.get_opt_text(14);
    m.zip_path = row.get_opt_text(15);
    m.mesaj_eroare = row.get_opt_text(16);
    m.data_creare = row.get_opt_text(17);
    m.created_at = row.get_opt_text(18);
    m.rezolvata = row.get_int32(19);
    m.moneda = row.get_opt_text(20);
    return m;
}

void store_summary(db::Connection& conn, std::int64_t id, const UblInvoiceSummary& s, bool keep_filled) {
    // Without keep_filled, a missing value, say no currency, sets its column to NULL; both forms
    // keep a stored CUI when the file gives none.
    const char* sql = keep_filled
                          ? "UPDATE facturi_anaf SET numar_factura=COALESCE(?1, numar_factura), "
                            "data_factura=COALESCE(?2, data_factura), emitent=COALESCE(?3, emitent), "
                            "beneficiar=COALESCE(?4, beneficiar), valoare=COALESCE(?5, valoare), "
                            "cui_emitent=COALESCE(?6, cui_emitent), cui_beneficiar=COALESCE(?7, cui_beneficiar), "
                            "moneda=COALESCE(?9, moneda) WHERE id=?8"
                          : "UPDATE facturi_anaf SET numar_factura=?1, data_factura=?2, emitent=?3, beneficiar=?4, "
                            "valoare=?5, cui_emitent=COALESCE(?6, cui_emitent), "
                            "cui_beneficiar=COALESCE(?7, cui_beneficiar), moneda=?9 WHERE id=?8";
    // The arguments follow the parameter numbers, not the order in the SQL text: id is ?8 and
    // moneda ?9 in both statements.
    conn.prepare(sql)
        .bind_all(s.numar_factura, s.data_factura, s.emitent, s.beneficiar, s.valoare, s.cui_emitent, s.cui_beneficiar,
                  id, s.moneda)
        .execute();
}

}  // namespace quorvane::anaf_store
