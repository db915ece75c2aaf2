#pragma once

// A migrated database behind a real dispatcher, with the data folder in a temporary folder and the
// program pointed at the fakes of the e-invoicing API and of the public services.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_anaf_api.hpp"
#include "fakes/fake_anaf_public.hpp"
#include "fakes/zip_builder.hpp"
#include "support/scoped_env.hpp"
#include "support/test_db.hpp"

namespace quorvane::test {

// The fakes and the variables that point the program at them; built before the application.
struct AnafWorld {
    TempDir data;
    FakeAnafApi api;
    FakeAnafPublic pub;
    ScopedEnv appdata{"APPDATA", data.path().string()};
    ScopedEnv api_url{"QUORVANE_ANAF_API_URL", api.base_url()};
    ScopedEnv pub_url{"QUORVANE_ANAF_PUBLIC_URL", pub.base_url()};
};

inline std::string read_text(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A received invoice as the tax authority's archive carries it.
inline std::string received_invoice_xml(const std::string& number, const std::string& supplier_cif,
                                        const std::string& customer_cif, const std::string& amount) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<Invoice xmlns="urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"
         xmlns:cac="urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"
         xmlns:cbc="urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2">
  <cbc:ID>)" +
           number + R"(</cbc:ID>
  <cbc:IssueDate>2024-01-15</cbc:IssueDate>
  <cac:AccountingSupplierParty><cac:Party>
    <cac:PartyTaxScheme><cbc:CompanyID>)" +
           supplier_cif + R"(</cbc:CompanyID></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>Furnizor Exemplu SRL</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingSupplierParty>
  <cac:AccountingCustomerParty><cac:Party>
    <cac:PartyTaxScheme><cbc:CompanyID>)" +
           customer_cif + R"(</cbc:CompanyID></cac:PartyTaxScheme>
    <cac:PartyLegalEntity><cbc:RegistrationName>Firma Unu SRL</cbc:RegistrationName></cac:PartyLegalEntity>
  </cac:Party></cac:AccountingCustomerParty>
  <cac:LegalMonetaryTotal><cbc:PayableAmount currencyID="RON">)" +
           amount + R"(</cbc:PayableAmount></cac:LegalMonetaryTotal>
</Invoice>
)";
}

}  // namespace quorvane::test
