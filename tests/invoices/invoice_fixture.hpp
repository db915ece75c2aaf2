#pragma once

// Shared setup of the invoice tests: two companies and a partner written with plain SQL (the partner
// commands are another area's), and small builders for invoice requests.

#include <gtest/gtest.h>

#include <string>

#include "support/test_db.hpp"

namespace quorvane::test {

inline Json line_json(std::string denumire, double cantitate, double pret, std::optional<std::string> cota = "21") {
    Json l = {{"denumire", std::move(denumire)}, {"cantitate", cantitate}, {"pret_unitar", pret}};
    if (cota) l["cota_tva"] = *cota;
    return l;
}

// Every invoice names a customer: partner 10 of the fixture below.
inline Json invoice_json(std::int64_t firma_id, std::string seria, std::int64_t numar, Json linii = Json::array()) {
    return {{"firma_id", firma_id},         {"partener_id", 10},        {"seria", std::move(seria)}, {"numar", numar},
            {"data_emitere", "2025-03-01"}, {"linii", std::move(linii)}};
}

class InvoiceTest : public ::testing::Test {
protected:
    TestApp app;

    void SetUp() override {
        app.exec(
            "INSERT INTO firme (id, denumire, cui) VALUES (1, 'Firma Unu SRL', 'RO100'), (2, 'Firma Doi SRL', 'RO200');"
            "INSERT INTO parteneri (id, firma_id, denumire) VALUES (10, 1, 'Client Bun SRL');");
    }

    Json ok(std::string_view name, const Json& args) { return app.ok(name, args.dump()); }
    std::string err(std::string_view name, const Json& args) { return app.err(name, args.dump()); }

    Json create(const Json& data) { return ok("create_invoice", {{"data", data}}); }
    std::string create_err(const Json& data) { return err("create_invoice", {{"data", data}}); }

    // Invoices 1..highest of a series text written directly, as imports or older versions would have.
    void seed_numbers(std::int64_t firma_id, const std::string& seria, int highest) {
        for (int n = 1; n <= highest; ++n)
            app.exec("INSERT INTO facturi (firma_id, seria, numar, data_emitere) VALUES (" + std::to_string(firma_id) +
                     ", '" + seria + "', " + std::to_string(n) + ", '2025-01-01')");
    }

    std::int64_t count(const std::string& sql) { return std::stoll(app.scalar(sql)); }

    // A receipt with one allocation to an invoice; returns the receipt's id.
    std::int64_t receipt(std::int64_t factura_id, double suma, const std::string& status = "activa",
                         std::optional<std::int64_t> for_invoice = std::nullopt) {
        app.exec(
            "INSERT INTO chitante (firma_id, factura_id, serie, numar, data_emitere, platitor, suma, status) "
            "VALUES (1, " +
            (for_invoice ? std::to_string(*for_invoice) : std::string("NULL")) + ", 'CH', " +
            std::to_string(count("SELECT COUNT(*) FROM chitante") + 1) + ", '2025-03-02', 'Client', " +
            std::to_string(suma) + ", '" + status + "')");
        const auto id = count("SELECT MAX(id) FROM chitante");
        app.exec("INSERT INTO incasari_facturi (chitanta_id, factura_id, suma_alocata) VALUES (" + std::to_string(id) +
                 ", " + std::to_string(factura_id) + ", " + std::to_string(suma) + ")");
        return id;
    }
};

}  // namespace quorvane::test
