#include "services/anaf/anaf_client.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "core/app_error.hpp"
#include "services/anaf/relay_client.hpp"
#include "services/files/atomic_write.hpp"
#include "services/files/file_names.hpp"
#include "services/files/staged_file.hpp"
#include "services/files/zip_extract.hpp"
#include "services/http/http.hpp"
#include "services/http/service_hosts.hpp"
#include "services/text/xml_events.hpp"

namespace quorvane {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kRefusedDownloadChars = 200;
constexpr std::size_t kNoVerdictDetailChars = 300;
constexpr std::size_t kNotZipExcerptBytes = 500;

std::string q(std::string_view value) { return relay::encode_query_value(value); }

http::Request api_get(std::string url, const std::string& token) {
    http::Request request;
    request.method = "GET";
    request.url = std::move(url);
    request.bearer_token = token;
    return request;
}

std::optional<Json> parse_json(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A JSON text as is, an integer within the signed 64-bit range as its decimal text, anything else none.
std::optional<std::string> id_text(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) {
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return std::to_string(u);
        }
        return std::to_string(value->get<std::int64_t>());
    }
    return std::nullopt;
}

const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_member(const Json& object, const char* key) {
    const Json* v = member(object, key);
    if (v && v->is_string()) return v->get<std::string>();
    return std::nullopt;
}

// The status service's XML answer as the object its JSON form would carry: "stare" and "id_descarcare"
// from the root `header` element, "Errors" from the first `Errors` element's `errorMessage`. None when
// the text is not a complete document whose root is `header`.
class StatusXmlReader : public xml::Handler {
public:
    void start_element(const xml::StartTag& tag) override {
        ++depth_;
        if (depth_ == 1) {
            root_is_header_ = tag.local == "header";
            if (!root_is_header_) return;
            if (auto v = tag.attribute("stare")) object_["stare"] = std::string(*v);
            if (auto v = tag.attribute("id_descarcare")) object_["id_descarcare"] = std::string(*v);
        } else if (root_is_header_ && tag.local == "Errors" && !object_.contains("Errors")) {
            if (auto v = tag.attribute("errorMessage")) object_["Errors"] = std::string(*v);
        }
    }
    void end_element(std::string_view) override { --depth_; }
    void text(std::string_view) override {}

    std::optional<Json> result(bool complete) const {
        if (!complete || !root_is_header_) return std::nullopt;
        return object_;
    }

private:
    int depth_ = 0;
    bool root_is_header_ = false;
    Json object_ = Json::object();
};

std::optional<Json> read_status_xml(std::string_view text) {
    StatusXmlReader reader;
    const bool complete = xml::read_events(text, reader, xml::EmptyElements::StartAndEnd);
    return reader.result(complete);
}

// A status answer read as an object: its JSON, else its XML form; none for any other text.
std::optional<Json> read_status_object(std::string_view text) {
    std::optional<Json> answer = parse_json(text);
    return answer ? answer : read_status_xml(text);
}

// What an answer without a verdict says instead: the texts of its "Errors" (one text, or a list of objects with
// "errorMessage"), else the whole answer, shortened.
std::string no_verdict_detail(const Json& answer) {
    std::string detail;
    if (const Json* errors = member(answer, "Errors")) {
        if (errors->is_string()) detail = errors->get<std::string>();
        if (errors->is_array()) {
            for (const auto& item : *errors) {
                auto text = text_member(item, "errorMessage");
                if (!text) continue;
                if (!detail.empty()) detail += "; ";
                detail += *text;
            }
        }
    }
    if (detail.empty()) detail = compact(answer);
    return take_chars(detail, kNoVerdictDetailChars);
}

}  // namespace

bool is_refused_exchange(int status) { return status == 401 || status == 403 || (status >= 500 && status <= 599); }

void check_not_refused(int status) {
    if (!is_refused_exchange(status)) return;
    http::Response answer;
    answer.status = status;
    if (status == 401 || status == 403)
        throw AppError::auth(std::string(kTokenRefused) + " (" + answer.status_text() + "). " +
                             std::string(kRenewAuthorization));
    throw AppError::http("Serviciul ANAF a răspuns cu o eroare (" + answer.status_text() +
                         "). Încercați din nou mai târziu.");
}

AnafEndpoints anaf_endpoints(bool test) {
    const std::string base = anaf_api_base_url() + (test ? "/test" : "/prod") + "/FCTEL/rest/";
    return {base + "upload", base + "stareMesaj", base + "listaMesajeFactura", base + "listaMesajePaginatieFactura",
            base + "descarcare"};
}

std::optional<std::string> extract_xml_attribute(std::string_view text, std::string_view name) {
    const std::string needle = std::string(name) + "=\"";
    const auto at = text.find(needle);
    if (at == std::string_view::npos) return std::nullopt;
    const auto start = at + needle.size();
    const auto end = text.find('"', start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(text.substr(start, end - start));
}

std::string take_chars(std::string_view text, std::size_t n) {
    std::size_t i = 0, taken = 0;
    while (i < text.size() && taken < n) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++taken;
    }
    return std::string(text.substr(0, i));
}

bool is_plain_file_name(std::string_view text) {
    return !text.empty() && text != "." && text != ".." &&
           text.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

// ---- upload ----

UploadResponse read_upload_answer(int status, std::string_view status_text, std::string_view text) {
    UploadResponse out;
    if (status < 200 || status > 299) {
        out.message = "Upload failed (" + std::string(status_text) + "): " + std::string(text);
        return out;
    }
    out.index_incarcare = extract_xml_attribute(text, "index_incarcare");
    const auto execution = extract_xml_attribute(text, "ExecutionStatus");
    out.success = execution && *execution == "0";
    out.message = out.success ? std::string(kUploadAccepted) : "Răspuns ANAF: " + std::string(text);
    return out;
}

UploadResponse upload_invoice(const std::string& xml_bytes, std::string_view cif, const std::string& token, bool test) {
    http::Request request;
    request.method = "POST";
    request.url = anaf_endpoints(test).upload + "?standard=UBL&cif=" + q(cif);
    request.headers.push_back({"Content-Type", "application/xml"});
    request.body = xml_bytes;
    request.bearer_token = token;
    const http::Response response = http::send(request);
    return read_upload_answer(response.status, response.status_text(), response.text());
}

// ---- validation ----

ValidationResult read_validation_answer(std::string_view text) {
    Json answer = parse_json(text).value_or(Json{{"stare", "nok"}, {"Messages", std::string(text)}});
    std::vector<std::string> errors;
    std::size_t warnings = 0;
    if (const Json* messages = member(answer, "Messages"); messages && messages->is_array()) {
        for (const auto& item : *messages) {
            const std::string finding = text_member(item, "message").value_or("");
            if (finding.find("FailedAssert") != std::string::npos)
                errors.push_back(finding);
            else if (finding.find("SuccessfulReport") != std::string::npos)
                ++warnings;
        }
    }
    const bool ok = text_member(answer, "stare") == std::optional<std::string>("ok");

    ValidationResult out;
    if (!errors.empty()) {
        out.valid = ok;
        for (std::size_t i = 0; i < errors.size(); ++i) {
            if (i) out.message += "\n---\n";
            out.message += errors[i];
        }
    } else if (warnings > 0) {
        out.valid = true;
        out.message = "XML valid (cu " + std::to_string(warnings) + " avertismente)";
    } else if (ok) {
        out.valid = true;
        out.message = "XML valid";
    } else {
        out.valid = false;
        out.message = text_member(answer, "Messages").value_or(std::string(text));
    }
    return out;
}

ValidationResult validate_invoice(const std::string& xml_text) {
    http::Request request;
    request.method = "POST";
    request.url = anaf_public_base_url() + std::string(kValidationPath);
    request.headers.push_back({"Content-Type", "text/plain"});
    request.body = xml_text;
    const http::Response response = http::send(request);
    return read_validation_answer(response.text());
}

// ---- upload status ----

StatusResponse read_status_answer(std::string_view text) {
    std::optional<Json> answer = read_status_object(text);
    if (!answer) answer = Json{{"stare", "eroare"}, {"Errors", std::string(text)}};

    StatusResponse out;
    out.execution_status = text_member(*answer, "stare").value_or("nok");
    out.download_id = id_text(member(*answer, "id_descarcare"));
    out.message = compact(*answer);
    return out;
}

StatusResponse fetch_upload_status(std::string_view index_incarcare, const std::string& token, bool test) {
    const http::Response response =
        http::send(api_get(anaf_endpoints(test).stare_mesaj + "?id_incarcare=" + q(index_incarcare), token));
    check_not_refused(response.status);
    const std::string text = response.text();
    // An answer the service meant as one (JSON or its XML form) but without a state is no verdict on the upload:
    // reading it as "nok" would show an accepted invoice as refused and invite a second submission.
    if (const auto answer = read_status_object(text)) {
        const Json* state = member(*answer, "stare");
        if (!state || !state->is_string()) throw AppError::custom(std::string(kNoVerdict) + no_verdict_detail(*answer));
    }
    return read_status_answer(text);
}

// ---- message lists ----

std::vector<AnafMessage> parse_anaf_messages(const Json& value) {
    std::vector<AnafMessage> out;
    const Json* items = member(value, "mesaje");
    if (!items || !items->is_array()) return out;
    for (const auto& item : *items) {
        AnafMessage m;
        m.tip = text_member(item, "tip").value_or("");
        m.detalii = text_member(item, "detalii").value_or("");
        m.id_factura = id_text(member(item, "id"));
        m.id_solicitare = id_text(member(item, "id_solicitare"));
        m.cui_emitent = text_member(item, "cif");
        m.data_creare = text_member(item, "data_creare");
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<AnafMessage> read_message_list(std::string_view text) {
    auto value = parse_json(text);
    return value ? parse_anaf_messages(*value) : std::vector<AnafMessage>{};
}

std::vector<AnafMessage> fetch_message_list(std::string_view cif, std::int32_t zile, const std::string& token,
                                            bool test) {
    const std::string url = anaf_endpoints(test).lista_mesaje + "?zile=" + std::to_string(zile) + "&cif=" + q(cif);
    const http::Response response = http::send(api_get(url, token));
    check_not_refused(response.status);
    return read_message_list(response.text());
}

std::vector<AnafMessage> fetch_message_pages(std::string_view cif, std::string_view start_date,
                                             std::string_view end_date, std::string_view tip, const std::string& token,
                                             bool test) {
    const std::string base = anaf_endpoints(test).lista_mesaje_paginatie + "?startTime=" + q(start_date) +
                             "&endTime=" + q(end_date) + "&cif=" + q(cif) + "&pagina=";
    std::vector<AnafMessage> all;
    for (int page = 1; page <= kMaxMessagePages; ++page) {
        const std::string url = base + std::to_string(page) + "&tipFiltru=" + q(tip);
        const http::Response response = http::send(api_get(url, token));
        check_not_refused(response.status);
        auto messages = read_message_list(response.text());
        const bool full = messages.size() >= static_cast<std::size_t>(kMessagesPerPage);
        std::move(messages.begin(), messages.end(), std::back_inserter(all));
        if (!full) break;
    }
    return all;
}

// ---- response archives ----

DownloadResponse download_response_zip(const std::string& id, const std::string& token,
                                       const std::filesystem::path& folder, bool test,
                                       const std::optional<std::string>& upload_index) {
    // The id names the archive on disk: it must never be able to point anywhere but into the folder.
    if (!is_plain_file_name(id)) throw AppError::custom(std::string(kInvalidDownloadId));

    // The answer goes to disk as it arrives; only its first bytes stay in memory, to tell a ZIP from a page.
    StagedFile body(folder);
    std::string head;
    http::Request request = api_get(anaf_endpoints(test).descarcare + "?id=" + q(id), token);
    request.max_body_bytes = kMaxArchiveBytes;
    request.success_body = [&](std::string_view piece) {
        if (head.size() < kNotZipExcerptBytes)
            head.append(piece.substr(0, std::min(piece.size(), kNotZipExcerptBytes - head.size())));
        body.write(piece);
    };
    http::Response response;
    DownloadResponse out;
    try {
        response = http::send(request);
    } catch (const http::TransportError& e) {
        // A refusal whose body broke off is still a refusal; only a 2xx answer needs its whole body.
        if (!e.status_received() || (e.status() >= 200 && e.status() <= 299)) throw;
        check_not_refused(e.status());
        http::Response refused;
        refused.status = e.status();
        out.message = "Download failed (" + refused.status_text() + "): ";
        return out;
    }
    if (!response.success()) {
        check_not_refused(response.status);
        out.message =
            "Download failed (" + response.status_text() + "): " + take_chars(response.text(), kRefusedDownloadChars);
        return out;
    }
    if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') {
        std::string content_type = response.content_type;
        const bool printable = std::all_of(content_type.begin(), content_type.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b == '\t' || (b >= 0x20 && b <= 0x7E);
        });
        if (!printable) content_type.clear();
        out.message = "ANAF nu a returnat ZIP (" + content_type + "): " + http::utf8_lossy(head);
        return out;
    }
    body.finish();
    const std::string own = fit_file_name(id);
    ArchiveOwner owner{{id}, own};
    if (upload_index && is_plain_file_name(*upload_index)) owner.names.push_back(*upload_index);
    const ExtractedFiles files = extract_zip_to_folder(body.path(), folder, owner);
    body.place(folder / fit_file_name(id + ".zip"));
    out.success = true;
    out.xml_path = files.xml_path;
    out.pdf_path = files.pdf_path;
    out.message = std::string(kDownloadedSuccessfully);
    return out;
}

}  // namespace quorvane
