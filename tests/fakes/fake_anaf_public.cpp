#include "fakes/fake_anaf_public.hpp"

#include <nlohmann/json.hpp>

namespace quorvane::test {

FakeAnafPublic::FakeAnafPublic() {
    answer_pdf(sample_pdf());
    answer_validation("ok", {});
}

void FakeAnafPublic::answer_validation(std::string_view stare, const std::vector<std::string>& messages) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& m : messages) list.push_back({{"message", m}});
    nlohmann::json answer = {
        {"stare", stare}, {"Messages", list}, {"trace_id", "5b8d1f2e-0c1a-4e55-9a0b-7d1e2f3a4b5c"}};
    on("POST", std::string(kValidationPath), FakeReply::json(200, answer.dump()));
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
        if (c == '"' || c == '\\') escaped += '\\';
        escaped += c;
    }
    on("POST", std::string(kTransformPath),
       FakeReply::json(200, R"({"stare":"nok","Messages":[{"message":")" + escaped + R"("}],"trace_id":"t-1"})"));
}

}  // namespace quorvane::test
