/*
 * Builds the list that ties each command's name to its argument keys, its network flag and the
 * function that does the work, and hands it out by reference. Each row goes through command(),
 * which takes the parameter types from the body's signature and wraps reading the arguments, the
 * call and the writing of the result into one uniform function. The list is built on the first
 * request, checked for repeated names, and then kept unchanged until the program ends. Adding a
 * command therefore takes a row here and a body whose parameters follow the row's keys.
 */
#include <set>
#include <stdexcept>

#include "app/dispatcher.hpp"
#include "commands/anaf_commands.hpp"
#include "commands/articol_commands.hpp"
#include "commands/auth_commands.hpp"
#include "commands/chitanta_commands.hpp"
#include "commands/company_commands.hpp"
#include "commands/cota_tva_commands.hpp"
#include "commands/invoice_commands.hpp"
#include "commands/partner_commands.hpp"
#include "commands/proforma_commands.hpp"
#include "commands/serie_commands.hpp"
#include "commands/um_commands.hpp"

namespace quorvane {

namespace {

// Gives the last argument of a row a readable name. Rows without it take the default, false, and
// count as commands that do not wait on a web service.
constexpr bool kNetwork = true;

// Keys are matched to the body's parameters by position, after the state. For update_company, "id"
// is read as the type of the first parameter and "data" as that of the second. Two keys of the
// same type can be swapped without a compile error, so check a row against its body:
// exchange_token takes "code" before "firmaId", while most rows with a company begin with it. A
// key too many does not compile; a key too few leaves an empty name for the last parameter.
// Whether a key may be left out follows from the parameter's type, not from the row.
std::vector<CommandSpec> build_table() {
    // One line per command: exact name, argument keys in extraction order, body.
    std::vector<CommandSpec> t = {
        command("list_companies", {}, &list_companies),
        command("get_active_company", {}, &get_active_company),
        command("create_company", {"data"}, &create_company),
        command("update_company", {"id", "data"}, &update_company),
        command("delete_company", {"id"}, &delete_company),
        command("select_company", {"id"}, &select_company),
        command("toggle_test_mode", {"firmaId"}, &toggle_test_mode),
        command("set_pin", {"firmaId", "pin"}, &set_pin),
        command("has_pin", {"firmaId"}, &has_pin),
        command("verify_pin", {"firmaId", "pin"}, &verify_pin),
        command("get_auth_url", {"firmaId"}, &get_auth_url, kNetwork),
        command("poll_token", {"firmaId", "sessionToken"}, &poll_token, kNetwork),
        command("exchange_token", {"code", "firmaId"}, &exchange_token),
        command("save_token", {"firmaId", "accessToken", "refreshToken", "expiresIn"}, &save_token),
        command("get_token_status", {"firmaId"}, &get_token_status),
        command("refresh_auth_token", {"firmaId"}, &refresh_auth_token, kNetwork),
        command("revoke_token", {"firmaId"}, &revoke_token, kNetwork),

        command("list_partners", {"firmaId", "query"}, &list_partners),
        command("create_partner", {"data"}, &create_partner),
        command("update_partner", {"id", "data"}, &update_partner),
        command("delete_partner", {"id"}, &delete_partner),
        command("lookup_cui", {"cui"}, &lookup_cui, kNetwork),
        command("list_articole", {"firmaId", "query"}, &list_articole),
        command("get_articol", {"id"}, &get_articol),
        command("create_articol", {"data"}, &create_articol),
        command("update_articol", {"id", "data"}, &update_articol),
        command("delete_articol", {"id"}, &delete_articol),
        command("list_unitati_masura", {}, &list_unitati_masura),
        command("create_unitate_masura", {"data"}, &create_unitate_masura),
        command("update_unitate_masura", {"id", "data"}, &update_unitate_masura),
        command("delete_unitate_masura", {"id"}, &delete_unitate_masura),
        command("list_cote_tva", {"firmaId"}, &list_cote_tva),
        command("create_cota_tva", {"data"}, &create_cota_tva),
        command("update_cota_tva", {"id", "data"}, &update_cota_tva),
        command("delete_cota_tva", {"id"}, &delete_cota_tva),

        command("list_invoices", {"firmaId", "query"}, &list_invoices),
        command("get_invoice", {"id"}, &get_invoice),
        command("create_invoice", {"data"}, &create_invoice),
        command("update_invoice", {"id", "data"}, &update_invoice),
        command("delete_invoice", {"id"}, &delete_invoice),
        command("anulare_factura", {"id", "motiv"}, &anulare_factura),
        command("stornare_factura", {"id"}, &stornare_factura),
        command("generate_xml", {"id"}, &generate_xml),
        command("list_serii_facturi", {"firmaId"}, &list_serii_facturi),
        command("create_serie_factura", {"firmaId", "serie", "numarStart"}, &create_serie_factura),
        command("delete_serie_factura", {"id"}, &delete_serie_factura),
        command("set_serie_factura_implicita", {"firmaId", "serieId"}, &set_serie_factura_implicita),
        command("list_serii_proforme", {"firmaId"}, &list_serii_proforme),
        command("create_serie_proforma", {"firmaId", "serie", "numarStart"}, &create_serie_proforma),
        command("delete_serie_proforma", {"id"}, &delete_serie_proforma),
        command("set_serie_proforma_implicita", {"firmaId", "serieId"}, &set_serie_proforma_implicita),
        command("list_serii_chitante", {"firmaId"}, &list_serii_chitante),
        command("create_serie_chitanta", {"firmaId", "serie", "numarStart"}, &create_serie_chitanta),
        command("delete_serie_chitanta", {"id"}, &delete_serie_chitanta),
        command("set_serie_implicita", {"firmaId", "serieId"}, &set_serie_implicita),

        command("import_xml", {"filePath", "firmaId"}, &import_xml),
        command("import_csv", {"filePath", "firmaId"}, &import_csv),
        command("get_invoice_html", {"xmlPath"}, &get_invoice_html),
        command("read_pdf_base64", {"pdfPath"}, &read_pdf_base64),
        command("generate_pdf", {"id"}, &generate_pdf, kNetwork),

        command("upload_xml", {"invoiceId", "modTest", "confirmaRetrimitere"}, &upload_xml, kNetwork),
        command("validate_xml", {"xmlPath", "firmaId"}, &validate_xml, kNetwork),
        command("check_status", {"indexIncarcare", "firmaId"}, &check_status, kNetwork),
        command("fetch_messages", {"firmaId", "zile"}, &fetch_messages, kNetwork),
        command("fetch_messages_paginated", {"firmaId", "startDate", "endDate", "tip"}, &fetch_messages_paginated,
                kNetwork),
        command("get_saved_messages", {"firmaId", "query"}, &saved_messages_command),
        command("get_invoice_messages", {"indexIncarcare", "firmaId"}, &get_invoice_messages),
        command("download_invoice", {"id"}, &download_invoice, kNetwork),
        command("download_error", {"id"}, &download_error, kNetwork),
        command("delete_anaf_message", {"id"}, &delete_anaf_message),
        command("get_dashboard_stats", {"firmaId", "termenDepunere"}, &dashboard_stats_command),

        command("list_proforme", {"firmaId", "query"}, &list_proforme),
        command("get_proforma", {"id"}, &get_proforma),
        command("create_proforma", {"data"}, &create_proforma),
        command("update_proforma", {"id", "data"}, &update_proforma),
        command("delete_proforma", {"id"}, &delete_proforma),
        command("anulare_proforma", {"id", "motiv"}, &anulare_proforma),
        command("create_factura_din_proforma", {"proformaId", "seriaFactura", "numarFactura"},
                &create_factura_din_proforma),
        command("list_chitante", {"firmaId", "facturaId", "query"}, &list_chitante),
        command("get_chitanta", {"id"}, &get_chitanta),
        command("create_chitanta", {"data"}, &create_chitanta),
        command("update_chitanta", {"id", "data"}, &update_chitanta),
        command("delete_chitanta", {"id"}, &delete_chitanta),
        command("anuleaza_chitanta", {"id", "motiv"}, &anuleaza_chitanta),
        command("reactiveaza_chitanta", {"id"}, &reactiveaza_chitanta),
        command("get_facturi_neplatite", {"firmaId", "query"}, &get_facturi_neplatite),
        command("get_incasari_factura", {"chitantaId"}, &get_incasari_factura),
    };
    // Holds views of the names, not copies. The names are string literals, so these views and
    // those kept in the specs stay valid for the whole run.
    std::set<std::string_view> seen;
    for (const auto& spec : t) {
        // insert() reports false in its second member when the name is already there. Without this
        // check a row copied and left with its old name would give two entries for one command,
        // and which one answers would depend on how the table is searched. The exception is a
        // logic_error because only a mistake in the table can cause it, never a caller's input.
        if (!seen.insert(spec.name).second)
            throw std::logic_error("command registered twice: " + std::string(spec.name));
    }
    return t;
}

}  // namespace

// The reference stays valid until the program ends, and since the vector is const and never grows,
// pointers to single specs do too. Callers share this one table and need no lock to read it.
const std::vector<CommandSpec>& command_table() {
    // A local static is initialised once, on the first call, even when several threads arrive
    // together: the others wait until it is ready. If build_table throws, the static stays
    // uninitialised, the exception reaches the caller, and the next call builds the table again
    // and fails the same way.
    static const std::vector<CommandSpec> table = build_table();
    return table;
}

}  // namespace quorvane
