/*
 * Simulates an e-invoicing HTTP service in memory: it takes uploads, reports their processing
 * state, lists messages and serves archives, separately for "test" and "prod". Each routed request
 * enters handle(), which applies the scripted failure mode and the token check, then passes it to
 * the function for its service. An upload becomes a message and an archive only when a status
 * check first reports a final state, so a client has to upload, poll, then list or download. The
 * scripting methods and the request handlers share their state under state_mu_.
 */
#include "fakes/fake_anaf_api.hpp"

#include <algorithm>
#include <ctime>
#include <nlohmann/json.hpp>

#include "fakes/zip_builder.hpp"

namespace quorvane::test {

namespace {

using Json = nlohmann::json;

// The constructor registers one route per name and environment, and handle() compares against the
// same spellings, so a name added here also needs its own branch there, or it is answered as a
// download.
constexpr std::string_view kServices[] = {"upload", "stareMesaj", "listaMesajeFactura", "listaMesajePaginatieFactura",
                                          "descarcare"};

// Decodes a query value: "RO%20A+b" becomes "RO A b". The two characters after a percent sign must
// be hexadecimal, since std::stoi throws when it finds no digit.
std::string decode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound requires two characters after the percent sign. In "%41" the test is 2 < 3 and
        // the escape is decoded; in "%4" it is 2 < 2, so the percent sign is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else if (s[i] == '+') {
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// Works one character at a time into a new string, so the ampersand of an entity just written is
// not escaped again: "a<b&c" gives "a&lt;b&amp;c". Apostrophes stay as they are, which is enough
// for the double-quoted attributes built here.
std::string xml_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

FakeReply xml_reply(int status, std::string body) {
    return FakeReply::text(status, std::move(body), "application/xml;charset=UTF-8");
}

// A message without an upload index (an invoice received from another company) has no "id_solicitare" key.
Json message_json(const FakeAnafApi::Message& m) {
    // The owner's tax id is left out of the answer: list() uses it to choose whose messages to
    // show, while "cif" carries the separate field of the message.
    Json out = {{"data_creare", m.data_creare}, {"cif", m.cif}};
    if (!m.id_solicitare.empty()) out["id_solicitare"] = m.id_solicitare;
    out["detalii"] = m.detalii;
    out["tip"] = m.tip;
    out["id"] = m.id;
    return out;
}

// The tax authority's error report on a rejected upload.
// The service takes the tax id as a number: a prefix, a blank or any other character is refused.
bool is_number(const std::string& cif) {
    // std::all_of is true for an empty range, so the empty string needs its own test. "123"
    // passes; "RO123" and "12 3" do not.
    return !cif.empty() && std::all_of(cif.begin(), cif.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The tax id goes in unescaped because the callers differ: upload() escapes the whole text for
// XML, and list() lets the JSON library do it.
std::string not_a_number(const std::string& cif) { return "CIF introdus= " + cif + " nu este un numar"; }

// The document packed into the archive of an upload that ends as "nok". The index needs no
// escaping because it is a number made by upload(), whereas the tax id is passed through
// xml_escape().
std::string error_report(const std::string& index, const std::string& cif) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<header xmlns=\"mfp:anaf:dgti:efactura:mesajEroriFactuta:v1\" Index_incarcare=\"" +
           index + "\" Cif_emitent=\"" + xml_escape(cif) +
           "\">\n  <Error errorMessage=\"E: validari globale  eroare: [BR-RO-030] Daca codul monedei facturii "
           "este altul decat RON, trebuie specificat si codul monedei TVA\"/>\n</header>\n";
}

}  // namespace

// Registers five services for two environments, ten routes in all. The handlers capture this, so
// the object must stay at its address for as long as requests can arrive.
FakeAnafApi::FakeAnafApi() {
    for (std::string env : {"test", "prod"}) {
        for (std::string_view service : kServices) {
            const std::string method = service == "upload" ? "POST" : "GET";
            // Environment and service are copied into the handler as strings, because the loop
            // variables are gone by the time a request is served.
            on(method, path(env, service),
               [this, env, s = std::string(service)](const RecordedRequest& r) { return handle(env, s, r); });
        }
    }
}

std::string FakeAnafApi::path(std::string_view env, std::string_view service) {
    return "/" + std::string(env) + "/FCTEL/rest/" + std::string(service);
}

// Gives the UTC time as year, month, day, hour and minute, for example "202401311205". These 12
// characters and the terminator fit the 16-byte buffer; a longer format needs a larger one.
std::string FakeAnafApi::creation_time(int days_ago) {
    // The cast comes first so that the multiplication is done in time_t rather than in int.
    std::time_t t = std::time(nullptr) - static_cast<std::time_t>(days_ago) * 24 * 60 * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M", &tm);
    return buf;
}

void FakeAnafApi::expect_token(std::string token) {
    std::lock_guard lk(state_mu_);
    expected_token_ = std::move(token);
}
void FakeAnafApi::status_form(StatusForm form) {
    std::lock_guard lk(state_mu_);
    form_ = form;
}
// Affects later uploads only: upload() copies the sequence into each record, so uploads already
// taken in keep the states they started with.
void FakeAnafApi::status_sequence(std::vector<std::string> states) {
    std::lock_guard lk(state_mu_);
    sequence_ = std::move(states);
}
void FakeAnafApi::reject_uploads(std::string error_message) {
    std::lock_guard lk(state_mu_);
    reject_message_ = std::move(error_message);
}
void FakeAnafApi::hold_uploads(bool hold) {
    std::lock_guard lk(state_mu_);
    hold_uploads_ = hold;
}
void FakeAnafApi::chaos(Chaos mode) {
    std::lock_guard lk(state_mu_);
    chaos_ = mode;
}

// Archives are keyed by environment and message id, so a second archive for the same pair replaces
// the first. Without an archive the message is still listed, but downloading it gives the "no
// invoice" error unless one is stored under its id.
void FakeAnafApi::add_message(std::string_view env, Message message, std::optional<std::string> archive) {
    std::lock_guard lk(state_mu_);
    if (archive) archives_[{std::string(env), message.id}] = std::move(*archive);
    messages_[std::string(env)].push_back(std::move(message));
}

// Adds an invoice as the recipient sees it: the owner is the buyer, while the message's cif is the
// issuer. It does not lock state_mu_, because add_message() does so itself.
void FakeAnafApi::add_received(std::string_view env, const std::string& owner_cif, const std::string& id,
                               const std::string& id_solicitare, const std::string& issuer_cif,
                               const std::string& data_creare, const std::string& xml) {
    Message m{owner_cif,
              "FACTURA PRIMITA",
              id,
              id_solicitare,
              issuer_cif,
              "Factura cu id_incarcare=" + id_solicitare + " emisa de cif_emitent=" + issuer_cif +
                  " pentru cif_beneficiar=" + owner_cif,
              data_creare};
    add_message(env, std::move(m), response_zip(id, xml));
}

// Stores the bytes unchecked, so a test can serve a damaged archive or replace one that status()
// has built. It adds no message to the list.
void FakeAnafApi::set_archive(std::string_view env, const std::string& id, std::string bytes) {
    std::lock_guard lk(state_mu_);
    archives_[{std::string(env), id}] = std::move(bytes);
}

// Setting the limit also restarts the count, so it applies to downloads from this call on, not to
// those served before.
void FakeAnafApi::hold_downloads_after(std::optional<std::size_t> served) {
    std::lock_guard lk(state_mu_);
    hold_after_ = served;
    downloads_served_ = 0;
}

// Returns a copy made under the lock, so the caller can go through it while further uploads
// arrive.
std::vector<FakeAnafApi::Upload> FakeAnafApi::uploads() const {
    std::lock_guard lk(state_mu_);
    return uploads_;
}

// The failure mode comes before the token check, so a scripted failure is answered even to a
// request with a wrong token.
FakeReply FakeAnafApi::handle(const std::string& env, const std::string& service, const RecordedRequest& request) {
    {
        // The lock covers this block only. The service functions called below lock state_mu_
        // themselves, so it has to be released before they run.
        std::lock_guard lk(state_mu_);
        switch (chaos_) {
            case Chaos::Firewall:
                return FakeReply::text(200,
                                       "<html><head><title>Request Rejected</title></head><body>The requested URL was "
                                       "rejected. Please consult with your administrator.<br><br>Your support ID is: "
                                       "1234567890123456789</body></html>",
                                       "text/html; charset=utf-8");
            case Chaos::TooManyRequests: {
                FakeReply busy =
                    FakeReply::json(429, R"({"eroare":"Limita de apeluri depasita","titlu":"Too Many Requests"})");
                busy.headers.push_back({"Retry-After", "120"});
                return busy;
            }
            case Chaos::NoRights:
                return FakeReply::json(200, R"({"eroare":"Nu aveti drept de inrcarcare/vizualizare pentru CIF=)" +
                                                decode(request.query_value("cif")) + R"(","titlu":"Lista Mesaje"})");
            case Chaos::Stall:
                return FakeReply::stalled();
            case Chaos::None:
                break;
        }
        if (!expected_token_.empty() && request.header("Authorization") != "Bearer " + expected_token_)
            return FakeReply::json(401,
                                   R"({"timestamp":"2024-01-01T10:00:00.000+0000","status":401,"error":"Unauthorized",)"
                                   R"("message":"Unauthorized","path":")" +
                                       request.path + "\"}");
    }
    if (service == "upload") return upload(env, request);
    if (service == "stareMesaj") return status(env, request);
    if (service == "listaMesajeFactura") return list(env, request, false);
    if (service == "listaMesajePaginatieFactura") return list(env, request, true);
    return download(env, request);
}

FakeReply FakeAnafApi::upload(const std::string& env, const RecordedRequest& request) {
    std::lock_guard lk(state_mu_);
    // The header element is left open on purpose: a refusal and an acceptance each add their own
    // attributes and close it.
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<header xmlns=\"mfp:anaf:dgti:spv:respUploadFisier:v1\" dateResponse=\"" +
        creation_time() + "\" ";
    const std::string cif = decode(request.query_value("cif"));
    // The first reason found wins: the scripted message, then the standard, then a missing tax id,
    // then one that is not a number. A refusal is still HTTP 200, marked by ExecutionStatus "1",
    // and neither records the upload nor uses up an index.
    std::string refusal = reject_message_;
    if (refusal.empty() && request.query_value("standard") != "UBL")
        refusal = "Valorile acceptate pentru standard sunt UBL";
    if (refusal.empty() && cif.empty()) refusal = "Parametrul cif este obligatoriu";
    if (refusal.empty() && !is_number(cif)) refusal = not_a_number(cif);
    if (!refusal.empty())
        return xml_reply(200, head + "ExecutionStatus=\"1\">\n    <Errors errorMessage=\"" + xml_escape(refusal) +
                                  "\"/>\n</header>\n");
    Upload u{env, std::to_string(next_index_++), cif, request.body, sequence_, 0, std::nullopt};
    uploads_.push_back(u);
    FakeReply reply = xml_reply(200, head + "index_incarcare=\"" + u.index + "\" ExecutionStatus=\"0\"/>\n");
    // The upload is already recorded here, so a held request shows up in uploads() and its index
    // can be polled although the client has no answer yet.
    reply.stall = hold_uploads_;
    return reply;
}

// Writes one status answer in the chosen form, leaving out whatever has no value. It reads form_
// without locking, so the caller must hold state_mu_, as status() does.
std::string FakeAnafApi::status_answer(const std::optional<std::string>& state,
                                       const std::optional<std::string>& download_id,
                                       const std::optional<std::string>& error) const {
    if (form_ == StatusForm::Xml) {
        std::string out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<header xmlns=\"mfp:anaf:dgti:efactura:stareMesajFactura:v1\"";
        if (state) out += " stare=\"" + xml_escape(*state) + "\"";
        if (download_id) out += " id_descarcare=\"" + *download_id + "\"";
        if (error) return out + ">\n    <Errors errorMessage=\"" + xml_escape(*error) + "\"/>\n</header>\n";
        return out + "/>\n";
    }
    Json j = Json::object();
    if (state) j["stare"] = *state;
    if (download_id) j["id_descarcare"] = *download_id;
    if (error) j["Errors"] = Json::array({{{"errorMessage", *error}}});
    return j.dump();
}

FakeReply FakeAnafApi::status(const std::string& env, const RecordedRequest& request) {
    std::lock_guard lk(state_mu_);
    const std::string index = decode(request.query_value("id_incarcare"));
    // The environment must match as well as the index, so an upload made to "test" is unknown in
    // "prod".
    auto it = std::find_if(uploads_.begin(), uploads_.end(),
                           [&](const Upload& u) { return u.env == env && u.index == index; });
    auto reply = [&](std::string body) {
        return form_ == StatusForm::Xml ? xml_reply(200, std::move(body)) : FakeReply::json(200, std::move(body));
    };
    if (it == uploads_.end())
        return reply(status_answer(std::nullopt, std::nullopt,
                                   "Nu exista factura cu id_incarcare= " + index + " pentru care sa aveti drepturi"));
    Upload& u = *it;
    // Each check moves one state on and the last state repeats. With "in prelucrare", "ok" the
    // checks 0, 1 and 2 read positions 0, 1 and 1. The test for an empty list also keeps size() -
    // 1 from wrapping around.
    const std::string state = u.states.empty() ? "ok" : u.states[std::min(u.checks, u.states.size() - 1)];
    ++u.checks;
    // Runs once per upload, at its first final state; the stored download id stops later checks
    // from adding a second message and archive. The message is pushed directly because
    // add_message() would lock state_mu_ again.
    if ((state == "ok" || state == "nok") && !u.download_id) {
        u.download_id = std::to_string(next_download_++);
        Message m{u.cif,
                  state == "ok" ? "FACTURA TRIMISA" : "ERORI FACTURA",
                  *u.download_id,
                  u.index,
                  u.cif,
                  state == "ok" ? "Factura cu id_incarcare=" + u.index + " emisa de cif_emitent=" + u.cif
                                : "Erori de validare identificate la factura primita cu id_incarcare=" + u.index,
                  creation_time()};
        archives_[{env, *u.download_id}] = state == "ok" ? response_zip(*u.download_id, u.body)
                                                         : response_zip(*u.download_id, error_report(u.index, u.cif));
        messages_[env].push_back(std::move(m));
    }
    // While the state is "in prelucrare" the id stays hidden, even if an earlier state in the
    // sequence has already created it.
    return reply(status_answer(state, state == "in prelucrare" ? std::nullopt : u.download_id, std::nullopt));
}

// Serves both list services. The unpaged one ignores tipFiltru and repeats "zile" in its texts
// without filtering by message date.
FakeReply FakeAnafApi::list(const std::string& env, const RecordedRequest& request, bool paged) {
    std::lock_guard lk(state_mu_);
    const std::string cif = decode(request.query_value("cif"));
    std::string filter = paged ? decode(request.query_value("tipFiltru")) : "";
    // The one-letter codes are turned into the stored message types. Any other value is compared
    // as it is, and an empty one lets every type through.
    if (filter == "E")
        filter = "ERORI FACTURA";
    else if (filter == "T")
        filter = "FACTURA TRIMISA";
    else if (filter == "P")
        filter = "FACTURA PRIMITA";
    Json items = Json::array();
    for (const auto& m : messages_[env])
        if (m.owner_cif == cif && (filter.empty() || m.tip == filter)) items.push_back(message_json(m));

    const auto none = [](const std::string& why) {
        return FakeReply::json(200, Json{{"eroare", why}, {"titlu", "Lista Mesaje"}}.dump());
    };
    // Checked before the empty-list answers, so a tax id such as "RO123" is reported as not a
    // number rather than as having no messages.
    if (!is_number(cif)) return none(not_a_number(cif));
    if (!paged) {
        const std::string zile = request.query_value("zile");
        if (items.empty()) return none("Nu exista mesaje in ultimele " + zile + " zile");
        return FakeReply::json(200, Json{{"mesaje", items},
                                         {"serial", "1234AA456"},
                                         {"cui", cif},
                                         {"titlu", "Lista Mesaje disponibile din ultimele " + zile + " zile"}}
                                        .dump());
    }
    // std::atoi gives 0 for empty or non-numeric text, which the range check below refuses.
    const int page = std::atoi(request.query_value("pagina").c_str());
    const int total = static_cast<int>(items.size());
    // Rounds up to pages of 100: 100 messages make 1 page, 101 make 2 and 250 make 3. Page 3 of
    // 250 then holds items 200 to 249.
    const int pages = (total + 99) / 100;
    if (total == 0) return none("Nu exista mesaje in intervalul selectat");
    if (page < 1 || page > pages)
        return none("Pagina solicitata " + std::to_string(page) + " este mai mare decat numarul toatal de pagini " +
                    std::to_string(pages));
    Json slice = Json::array();
    for (int i = (page - 1) * 100; i < std::min(total, page * 100); ++i) slice.push_back(items[i]);
    return FakeReply::json(200, Json{{"numar_inregistrari_in_pagina", slice.size()},
                                     {"numar_total_inregistrari_per_pagina", 100},
                                     {"numar_total_inregistrari", total},
                                     {"numar_total_pagini", pages},
                                     {"index_pagina_curenta", page},
                                     {"mesaje", slice},
                                     {"serial", "1234AA456"},
                                     {"cui", cif},
                                     {"titlu", "Lista Mesaje"}}
                                    .dump());
}

FakeReply FakeAnafApi::download(const std::string& env, const RecordedRequest& request) {
    std::lock_guard lk(state_mu_);
    const std::string id = decode(request.query_value("id"));
    auto it = archives_.find({env, id});
    // An unknown id is answered with status 200 and a JSON error, so a client has to look at the
    // content to tell it from an archive. It does not count towards the hold limit.
    if (it == archives_.end())
        return FakeReply::json(200, Json{{"eroare", "Pentru id=" + id + " nu exista inregistrata nici o factura"},
                                         {"titlu", "Descarcare mesaj"}}
                                        .dump());
    FakeReply reply = FakeReply::text(200, it->second, "application/zip");
    // With a limit of 2, the counter is 0 and 1 for the first two downloads, which are answered;
    // the third sees 2 and is held. Held downloads are counted too, so later ones stay held until
    // the limit is set again.
    reply.stall = hold_after_ && downloads_served_ >= *hold_after_;
    ++downloads_served_;
    return reply;
}

}  // namespace quorvane::test
