// The fake relay and the fake VAT-payer registry as one program on 127.0.0.1, for the end-to-end tests of the
// interface: they start it, read the two base addresses from its first output line and give them to the program
// through QUORVANE_RELAY_URL and QUORVANE_ANAF_PUBLIC_URL. It serves until its standard input closes.
//
//   quorvane-fake-services [--pending-polls=N]
//
// The relay answers N polls of a session with "pending" (1 by default), then completes with fixed tokens. The registry
// knows the tax ids of kRegistry and finds nothing for any other.

#include <cstdio>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fakes/fake_http_server.hpp"

namespace {

using nlohmann::json;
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

    std::cout << json{{"relay", relay.base_url()}, {"registry", registry.base_url()}}.dump() << std::endl;

    // Serve until the test closes our standard input (or ends the process).
    while (std::cin.get() != std::char_traits<char>::eof()) {
    }
    relay.stop();
    registry.stop();
    return 0;
}
