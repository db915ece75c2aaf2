// The fake relay, the tax authority's public services (VAT-payer registry, validation, XML-to-PDF) and its
// e-invoicing API as one program on 127.0.0.1, for the end-to-end tests of the interface: they start it, read the
// base addresses from its first output line and give them to the program through QUORVANE_RELAY_URL,
// QUORVANE_ANAF_PUBLIC_URL and QUORVANE_ANAF_API_URL. It serves until its standard input closes.
//
//   quorvane-fake-services [--pending-polls=N]
//
// The relay answers N polls of a session with "pending" (1 by default), then completes with fixed tokens. The registry
// knows the tax ids of registry_entries() and finds nothing for any other. Validation accepts every file until told
// otherwise; the conversion answers a one-page PDF whose text is the invoice number of the posted XML.
//
// Each further input line is one JSON command that scripts the fakes; the program answers it with one JSON line,
// {"ok":true,...} or {"ok":false,"error":"..."}:
//   {"op":"add_message","env":"test"|"prod","owner_cif","tip","id","id_solicitare","cif","detalii","days_ago","xml"}
//       a message in the list of owner_cif; with "xml", its response archive holds that document
//   {"op":"status_sequence","states":[...]}     the states the status checks of later uploads go through
//   {"op":"reject_uploads","message":"..."}     later uploads are refused with it ("" accepts again)
//   {"op":"expect_token","token":"..."}          the e-invoicing API lets only this bearer token in and answers any
//                                                other with 401 and its JSON error ("" lets every token in again)
//   {"op":"validation","stare":"ok"|"nok","messages":[...]}
//   {"op":"hold_downloads","after":N|null}      downloads after the first N wait for "release"
//   {"op":"release"}                            lets every held request answer
//   {"op":"silent_validation"}                  the next validation is taken in and never answered
//   {"op":"slow_validation","ms":N}             validations answer "ok" after N milliseconds (0: at once again)
//   {"op":"hold_uploads","hold":true|false}     later uploads are recorded, but their answer waits for "release"
//   {"op":"uploads"}                            {"ok":true,"uploads":[{"env","index","cif"}...]}
//   {"op":"stalled"}                            {"ok":true,"stalled":N}: the requests held unanswered right now
//   {"op":"chaos","mode":"none"|"firewall"|"too_many_requests"|"no_rights"}
//                                               every e-invoicing answer from now on is a firewall's HTML page (200),
//                                               429 Too Many Requests, or 200 {"eroare":"Nu aveti drept ..."}

#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_anaf_api.hpp"
#include "fakes/fake_anaf_public.hpp"
#include "fakes/fake_http_server.hpp"
#include "fakes/zip_builder.hpp"

namespace {

using nlohmann::json;
using quorvane::test::FakeAnafApi;
using quorvane::test::FakeAnafPublic;
using quorvane::test::FakeRelay;
using quorvane::test::FakeReply;
using quorvane::test::FakeVatRegistry;
using quorvane::test::RecordedRequest;

// Registry entries by tax id, in the registry's own answer shape.
const std::map<long long, json>& registry_entries() {
    static const std::map<long long, json> entries = {
        {18547290,
         {{"date_generale",
           {{"cui", 18547290},
            {"denumire", "ALFA SOFTWARE SRL"},
            {"nrRegCom", "J12/345/2006"},
            {"telefon", "0264123456"},
            {"stare_inregistrare", "INREGISTRAT din data 01.03.2006"}}},
          {"adresa_sediu_social",
           {{"sdenumire_Strada", "Memorandumului"},
            {"snumar_Strada", "28"},
            {"sdenumire_Localitate", "Cluj-Napoca"},
            {"scod_JudetAuto", "CJ"}}},
          {"inregistrare_scop_Tva", {{"scpTVA", true}}}}},
        {30615466,
         {{"date_generale",
           {{"cui", 30615466},
            {"denumire", "BETA CONSULT SRL"},
            {"nrRegCom", "J40/987/2012"},
            {"telefon", "0211112233"},
            {"stare_inregistrare", "INREGISTRAT din data 10.05.2012"}}},
          {"adresa_sediu_social",
           {{"sdenumire_Strada", "Victoriei"},
            {"snumar_Strada", "5"},
            {"sdenumire_Localitate", "Bucuresti"},
            {"scod_JudetAuto", "B"}}},
          {"inregistrare_scop_Tva", {{"scpTVA", false}}}}},
    };
    return entries;
}

FakeReply registry_answer(const RecordedRequest& request) {
    json found = json::array();
    json not_found = json::array();
    try {
        for (const auto& item : json::parse(request.body)) {
            const long long cui = item.at("cui").get<long long>();
            auto it = registry_entries().find(cui);
            if (it != registry_entries().end())
                found.push_back(it->second);
            else
                not_found.push_back(cui);
        }
    } catch (const json::exception&) {
        return FakeReply::json(400, R"({"cod":400,"message":"Bad Request"})");
    }
    json answer = {{"cod", 200}, {"message", "SUCCESS"}, {"found", found}, {"notFound", not_found}};
    return FakeReply::json(200, answer.dump());
}

// A one-page PDF that shows these lines (ASCII) in Helvetica, with a correct cross-reference table, so that PDF
// readers and pdftotext accept it.
std::string text_pdf(const std::vector<std::string>& lines) {
    std::string content = "BT /F1 14 Tf 72 770 Td 18 TL\n";
    for (const auto& line : lines) {
        std::string escaped;
        for (char c : line) {
            if (c == '(' || c == ')' || c == '\\') escaped += '\\';
            escaped += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
        }
        content += "(" + escaped + ") Tj T*\n";
    }
    content += "ET\n";
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Resources<</Font<</F1 5 0 R>>>>/Contents 4 0 R>>",
        "<</Length " + std::to_string(content.size()) + ">>\nstream\n" + content + "endstream",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<</Size " + std::to_string(objects.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// The text of the first <cbc:ID> of a UBL document, or "".
std::string invoice_number(const std::string& xml) {
    constexpr std::string_view kOpen = "<cbc:ID>";
    const auto start = xml.find(kOpen);
    if (start == std::string::npos) return "";
    const auto end = xml.find('<', start + kOpen.size());
    return end == std::string::npos ? "" : xml.substr(start + kOpen.size(), end - start - kOpen.size());
}

json validation_answer(const std::string& stare, const std::vector<std::string>& messages) {
    json list = json::array();
    for (const auto& m : messages) list.push_back({{"message", m}});
    return {{"stare", stare}, {"Messages", list}, {"trace_id", "5b8d1f2e-0c1a-4e55-9a0b-7d1e2f3a4b5c"}};
}

// Runs one scripting command (see the head of this file).
json run_command(const json& cmd, FakeAnafApi& anaf, FakeVatRegistry& registry) {
    const std::string op = cmd.at("op").get<std::string>();
    if (op == "add_message") {
        FakeAnafApi::Message m{cmd.at("owner_cif").get<std::string>(),
                               cmd.at("tip").get<std::string>(),
                               cmd.at("id").get<std::string>(),
                               cmd.value("id_solicitare", ""),
                               cmd.value("cif", ""),
                               cmd.value("detalii", ""),
                               FakeAnafApi::creation_time(cmd.value("days_ago", 0))};
        std::optional<std::string> archive;
        if (cmd.contains("xml")) archive = quorvane::test::response_zip(m.id, cmd.at("xml").get<std::string>());
        anaf.add_message(cmd.at("env").get<std::string>(), std::move(m), std::move(archive));
    } else if (op == "status_sequence") {
        anaf.status_sequence(cmd.at("states").get<std::vector<std::string>>());
    } else if (op == "reject_uploads") {
        anaf.reject_uploads(cmd.at("message").get<std::string>());
    } else if (op == "expect_token") {
        anaf.expect_token(cmd.at("token").get<std::string>());
    } else if (op == "validation") {
        const json answer =
            validation_answer(cmd.at("stare").get<std::string>(), cmd.at("messages").get<std::vector<std::string>>());
        registry.on("POST", std::string(FakeAnafPublic::kValidationPath), FakeReply::json(200, answer.dump()));
    } else if (op == "silent_validation") {
        registry.queue("POST", std::string(FakeAnafPublic::kValidationPath), FakeReply::stalled());
    } else if (op == "slow_validation") {
        FakeReply reply = FakeReply::json(200, validation_answer("ok", {}).dump());
        reply.delay = std::chrono::milliseconds(cmd.at("ms").get<long long>());
        registry.on("POST", std::string(FakeAnafPublic::kValidationPath), reply);
    } else if (op == "hold_uploads") {
        anaf.hold_uploads(cmd.at("hold").get<bool>());
    } else if (op == "hold_downloads") {
        const auto& after = cmd.at("after");
        anaf.hold_downloads_after(after.is_null() ? std::nullopt
                                                  : std::optional<std::size_t>(after.get<std::size_t>()));
    } else if (op == "release") {
        anaf.release_stalled();
    } else if (op == "stalled") {
        return {{"ok", true}, {"stalled", registry.stalled() + anaf.stalled()}};
    } else if (op == "chaos") {
        static const std::map<std::string, FakeAnafApi::Chaos> modes = {
            {"none", FakeAnafApi::Chaos::None},
            {"firewall", FakeAnafApi::Chaos::Firewall},
            {"too_many_requests", FakeAnafApi::Chaos::TooManyRequests},
            {"no_rights", FakeAnafApi::Chaos::NoRights}};
        const auto mode = modes.find(cmd.at("mode").get<std::string>());
        if (mode == modes.end()) return {{"ok", false}, {"error", "unknown chaos mode"}};
        anaf.chaos(mode->second);
    } else if (op == "uploads") {
        json list = json::array();
        for (const auto& u : anaf.uploads()) list.push_back({{"env", u.env}, {"index", u.index}, {"cif", u.cif}});
        return {{"ok", true}, {"uploads", list}};
    } else {
        return {{"ok", false}, {"error", "unknown op: " + op}};
    }
    return {{"ok", true}};
}

}  // namespace

int main(int argc, char** argv) {
    int pending_polls = 1;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        constexpr std::string_view kPending = "--pending-polls=";
        if (arg.substr(0, kPending.size()) == kPending) {
            pending_polls = std::stoi(std::string(arg.substr(kPending.size())));
        } else {
            std::cerr << "unknown argument: " << arg << "\n";
            return 2;
        }
    }

    FakeRelay relay;
    relay.complete_after(pending_polls, "e2e-access-token", "e2e-refresh-token", 3600);
    FakeVatRegistry registry;
    registry.on("POST", std::string(FakeVatRegistry::kPath), registry_answer);
    // The public services share the registry's address, as they share the host in production.
    registry.on("POST", std::string(FakeAnafPublic::kValidationPath),
                FakeReply::json(200, validation_answer("ok", {}).dump()));
    registry.on("POST", std::string(FakeAnafPublic::kTransformPath), [](const RecordedRequest& request) {
        return FakeReply::text(200, text_pdf({"Factura " + invoice_number(request.body)}), "application/pdf");
    });
    FakeAnafApi anaf;

    std::cout << json{{"relay", relay.base_url()}, {"registry", registry.base_url()}, {"anaf", anaf.base_url()}}.dump()
              << std::endl;

    // Serve until the test closes our standard input (or ends the process), running its commands meanwhile.
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.empty()) continue;
        json answer;
        try {
            answer = run_command(json::parse(line), anaf, registry);
        } catch (const std::exception& e) {
            answer = {{"ok", false}, {"error", e.what()}};
        }
        std::cout << answer.dump() << std::endl;
    }
    anaf.release_stalled();
    anaf.stop();
    relay.stop();
    registry.stop();
    return 0;
}
