/*
 * Sets the answers of two POST routes, PDF conversion and invoice validation, on the HTTP server
 * it inherits from. The constructor installs the defaults, and each answer method replaces the
 * route's handler, so the last call decides what later requests get. Fixed answers are built once
 * at registration, while the rule-based validation looks at each request body anew.
 */
#include "fakes/fake_anaf_public.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::test {

namespace {

std::string validation_answer(std::string_view stare, const std::vector<std::string>& messages) {
    // Starts as an explicit array so that an empty message list serialises as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const auto& m : messages) list.push_back({{"message", m}});
    nlohmann::json answer = {
        {"stare", stare}, {"Messages", list}, {"trace_id", "5b8d1f2e-0c1a-4e55-9a0b-7d1e2f3a4b5c"}};
    return answer.dump();
}

// The invoice's own number: the first <cbc:ID> before any aggregate (every later ID belongs to a party, a line or
// a reference). Blank when it is absent or empty.
std::string invoice_number(std::string_view xml) {
    // Without an aggregate, find() gives npos and the whole text is searched.
    const std::string_view head = xml.substr(0, xml.find("<cac:"));
    constexpr std::string_view kOpen = "<cbc:ID>";
    const auto start = head.find(kOpen);
    if (start == std::string_view::npos) return "";
    const auto from = start + kOpen.size();
    const auto end = head.find("</cbc:ID>", from);
    // A missing closing tag gives length 0, so no number. Leading whitespace is then dropped: "
    // F-7" gives "F-7", and blanks alone give "".
    std::string number(head.substr(from, end == std::string_view::npos ? 0 : end - from));
    const auto first = number.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? "" : number.substr(first);
}

}  // namespace

FakeAnafPublic::FakeAnafPublic() {
    answer_pdf(sample_pdf());
    answer_validation_by_rule();
}

void FakeAnafPublic::answer_validation(std::string_view stare, const std::vector<std::string>& messages) {
    on("POST", std::string(kValidationPath), FakeReply::json(200, validation_answer(stare, messages)));
}

void FakeAnafPublic::answer_validation_by_rule() {
    on("POST", std::string(kValidationPath), [](const RecordedRequest& request) {
        // A refusal also travels with HTTP status 200; only "stare" tells it from an acceptance.
        if (invoice_number(request.body).empty())
            return FakeReply::json(200, validation_answer("nok", {std::string(kNoNumberFinding)}));
        return FakeReply::json(200, validation_answer("ok", {}));
    });
}

std::string FakeAnafPublic::sample_pdf() {
    return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
           "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
           "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]>>endobj\n"
           "trailer<</Root 1 0 R>>\n%%EOF\n";
}

void FakeAnafPublic::answer_pdf(std::string bytes) {
    on("POST", std::string(kTransformPath), FakeReply::text(200, std::move(bytes), "application/pdf"));
}

void FakeAnafPublic::answer_nok(std::string_view message) {
    std::string escaped;
    for (char c : message) {
        // The JSON is assembled as text, so a quote in the message would end its string early: a
        // "b" goes out as a \"b\".
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    on("POST", std::string(kTransformPath),
       FakeReply::json(200, R"({"stare":"nok","Messages":[{"message":")" + escaped + R"("}],"trace_id":"t-1"})"));
}

}  // namespace quorvane::test
