#pragma once

// The e-invoicing commands' fixture: two companies (1 in test mode with CUI "RO100", 2 in production) with
// tokens, the fakes over loopback, and helpers that write invoices and stored messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "anaf/anaf_fixture.hpp"

namespace quorvane::test {

class AnafCommands : public ::testing::Test {
protected:
    AnafWorld world;
    TestApp app;
    FakeAnafApi& api = world.api;

    void SetUp() override {
        app.exec(
            "INSERT INTO firme (id, denumire, cui, mod_test) VALUES (1, 'Firma Unu SRL', 'RO100', 1), "
            "(2, 'Firma Doi SRL', '200', 0);"
            "INSERT INTO auth_tokens (firma_id, access_token) VALUES (1, 'tok-1'), (2, 'tok-2');");
    }

    std::string q(const std::string& sql) { return app.scalar(sql); }

    // The e-invoice of series F, number `numar`, issued on 2024-01-10, as the program writes them.
    static std::string own_xml(int numar, const std::string& note = "factura") {
        return "<Invoice xmlns:cbc=\"urn:cbc\"><cbc:ID>F" + std::to_string(numar) +
               "</cbc:ID><cbc:IssueDate>2024-01-10</cbc:IssueDate><cbc:Note>" + note + "</cbc:Note></Invoice>";
    }

    // An invoice of series F issued on 2024-01-10, with a written XML file (its own unless given).
    std::int64_t invoice(std::int64_t firma_id, int numar, std::optional<std::string> given_xml = std::nullopt) {
        const std::string xml = given_xml.value_or(own_xml(numar));
        const std::filesystem::path file =
            world.data.path() / ("inv" + std::to_string(firma_id) + "_" + std::to_string(numar) + ".xml");
        std::ofstream(file, std::ios::binary) << xml;
        app.exec("INSERT INTO facturi (firma_id, seria, numar, data_emitere, xml_path) VALUES (" +
                 std::to_string(firma_id) + ", 'F', " + std::to_string(numar) + ", '2024-01-10', '" + file.string() +
                 "')");
        return std::stoll(q("SELECT MAX(id) FROM facturi"));
    }

    void message(std::int64_t firma_id, const std::string& tip, const std::string& id_solicitare,
                 const std::string& data_creare, int mod_test, const std::string& id_factura = "") {
        app.exec("INSERT INTO facturi_anaf (firma_id, tip, id_factura, id_solicitare, data_creare, mod_test) VALUES (" +
                 std::to_string(firma_id) + ", '" + tip + "', " +
                 (id_factura.empty() ? "NULL" : "'" + id_factura + "'") + ", '" + id_solicitare + "', '" + data_creare +
                 "', " + std::to_string(mod_test) + ")");
    }

    std::string invoice_state(std::int64_t id) {
        return q(
            "SELECT COALESCE(status_depunere, '-') || '/' || COALESCE(execution_status, '-') FROM facturi WHERE id = " +
            std::to_string(id));
    }

    static std::string args(const nlohmann::json& j) { return j.dump(); }
};

}  // namespace quorvane::test
