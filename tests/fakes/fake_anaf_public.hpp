#pragma once

// The tax authority's public web services (no token): the XML-to-PDF conversion
// (POST /prod/FCTEL/rest/transformare/FACT1) and the validation of an e-invoice
// (POST /prod/FCTEL/rest/validare/FACT1). By default the conversion answers a small PDF and the
// validation reads the document as the service does for one rule: an invoice without its number (BT-1) is
// refused, any other accepted. Tests change the answers with answer_pdf(), answer_nok(), answer_validation()
// or on()/queue(). Point the program at it with
// QUORVANE_ANAF_PUBLIC_URL = base_url().

#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_http_server.hpp"

namespace quorvane::test {

class FakeAnafPublic : public FakeHttpServer {
public:
    FakeAnafPublic();
    static constexpr std::string_view kTransformPath = "/prod/FCTEL/rest/transformare/FACT1";
    // A minimal one-page PDF, as the service sends it.
    static std::string sample_pdf();
    // Every conversion answers these bytes as application/pdf.
    void answer_pdf(std::string bytes);
    // Every conversion answers 200 with the service's refusal in JSON ({"stare":"nok", ...}).
    void answer_nok(std::string_view message);

    static constexpr std::string_view kValidationPath = "/prod/FCTEL/rest/validare/FACT1";
    // Every validation answers {"stare":<stare>,"Messages":[{"message":...}...],"trace_id":...}.
    void answer_validation(std::string_view stare, const std::vector<std::string>& messages);
    // The finding the validation reports for an invoice without its number.
    static constexpr std::string_view kNoNumberFinding =
        "E: [BR-02]-O factură trebuie să aibă un număr de factură (BT-1). FailedAssert";
    // Every validation answers by the rule above (the default).
    void answer_validation_by_rule();
};

}  // namespace quorvane::test
