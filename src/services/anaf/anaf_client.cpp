/*
 * Builds the requests to the e-invoicing API and the validation service, sends them, and turns
 * each answer into a result record or an exception. Status, list and download calls share one
 * order: check_not_refused first, for 401, 403 and 5xx, then check_answer_is_the_services, for
 * 429, web pages and empty bodies, and only then the parsing. Upload and validation skip both
 * checks and report whatever came back as a result. The readers work on text or a finished
 * response alone, and nothing here is remembered between calls.
 */
#include "services/anaf/anaf_client.hpp"

#include <algorithm>
#include <cctype>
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

// Counted in code points, through take_chars, like the limit below it.
constexpr std::size_t kRefusedDownloadChars = 200;
constexpr std::size_t kNoVerdictDetailChars = 300;
// Counted in bytes: the head is cut from the raw stream and may end inside a multi-byte character,
// which is why it passes through http::utf8_lossy before it is quoted.
constexpr std::size_t kNotZipExcerptBytes = 500;

// Text values enter a query string through here; written raw, an "&" in a cif or a tip would start
// another parameter.
std::string q(std::string_view value) { return relay::encode_query_value(value); }

http::Request api_get(std::string url, const std::string& token) {
    http::Request request;
    request.method = "GET";
    request.url = std::move(url);
    request.bearer_token = token;
    return request;
}

// Turns the parser's exception into none. Any complete JSON value is accepted, so the text 12
// gives a number and not an object; callers look inside through member, which copes with that.
std::optional<Json> parse_json(std::string_view text) {
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// One line, without indentation. Bytes that are not UTF-8 become the replacement character; by
// default dump would throw on them, and the fallback objects built below may carry such raw text.
std::string compact(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A JSON text as is, an integer within the signed 64-bit range as its decimal text, anything else none.
std::optional<std::string> id_text(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number_integer()) {
        // The parser stores non-negative integers as unsigned, so 5012 takes this branch and -3
        // the line after it. 9223372036854775807 still passes, one more gives none; a number with
        // a fraction part, even 12.0, is no integer and gives none as well.
        if (value->is_number_unsigned()) {
            const auto u = value->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
            return std::to_string(u);
        }
        return std::to_string(value->get<std::int64_t>());
    }
    return std::nullopt;
}

// The pointer leads into the given object and is valid only while that object lives, so never pass
// a temporary and keep the result. A value that is no object gives null, which spares callers a
// type check; a key holding JSON null gives a non-null pointer.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A missing key, a JSON null and a number all give none; nothing is converted to text.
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
            // With a foreign root the object stays empty, and result() gives none whatever
            // follows.
            if (!root_is_header_) return;
            if (auto v = tag.attribute("stare")) object_["stare"] = std::string(*v);
            if (auto v = tag.attribute("id_descarcare")) object_["id_descarcare"] = std::string(*v);
        } else if (root_is_header_ && tag.local == "Errors" && !object_.contains("Errors")) {
            // The key is set only when the attribute exists, so an Errors element without it
            // leaves the place to a later one.
            if (auto v = tag.attribute("errorMessage")) object_["Errors"] = std::string(*v);
        }
    }
    // The parser's start and end calls must pair up, or a child element would be taken for the
    // root.
    void end_element(std::string_view) override { --depth_; }
    void text(std::string_view) override {}

    std::optional<Json> result(bool complete) const {
        // The state is read from the very first tag, so a text cut off after it would pass for an
        // answer if completeness were not asked for.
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
    // The reader counts depth, so an empty element has to report its end as well as its start.
    const bool complete = xml::read_events(text, reader, xml::EmptyElements::StartAndEnd);
    return reader.result(complete);
}

// A status answer read as an object: its JSON, else its XML form; none for any other text.
std::optional<Json> read_status_object(std::string_view text) {
    std::optional<Json> answer = parse_json(text);
    // The order cannot confuse the two forms, since XML starts with an angle bracket and no JSON
    // text does. JSON that is not an object is returned as it is, and the XML reader is not tried.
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
                // Items that are no objects, or have no text here, are skipped. Two messages "a"
                // and "b" come out as "a; b".
                auto text = text_member(item, "errorMessage");
                if (!text) continue;
                if (!detail.empty()) detail += "; ";
                detail += *text;
            }
        }
    }
    // Also reached when Errors is an empty text, an object, or a list without one usable message;
    // quoting the whole answer beats an empty explanation.
    if (detail.empty()) detail = compact(answer);
    return take_chars(detail, kNoVerdictDetailChars);
}

// Works byte by byte and keeps the length, so a position found in the lowered copy holds in the
// original too; page_words depends on that.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for the negative values a plain char can have in
    // UTF-8 text.
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns a view into the caller's text, not a copy, so the text must outlive it.
std::string_view trim_space(std::string_view text) {
    // A byte order mark is not whitespace to std::isspace, so it goes first. A body of only a mark
    // and blanks therefore ends up empty and counts as an empty answer.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

bool is_web_page(const http::Response& response, std::string_view text) {
    // Compared by prefix because a charset may follow the type. The look at the text below catches
    // pages sent under another type.
    if (ascii_lower(response.content_type).starts_with("text/html")) return true;
    // The longer of the two prefixes has 14 characters, so 20 are enough and the rest of a long
    // body need not be copied and lowered.
    const std::string start = ascii_lower(take_chars(trim_space(text), 20));
    return start.starts_with("<!doctype html") || start.starts_with("<html");
}

// What a page says to a reader: its title, else its words without the markup, shortened.
std::string page_words(std::string_view page) {
    const std::string lowered = ascii_lower(page);
    if (const auto open = lowered.find("<title"); open != std::string::npos) {
        const auto start = lowered.find('>', open);
        const auto end = lowered.find("</title", open);
        // With the title tag opening at 0, its bracket closing at 6 and the end tag starting at
        // 11, substr(7, 4) is the title. start < end rejects a bracket found only in the end tag,
        // where the length would wrap around.
        if (start != std::string::npos && end != std::string::npos && start < end) {
            const std::string title(trim_space(page.substr(start + 1, end - start - 1)));
            // An empty title tells the reader nothing, so the page's words are used instead.
            if (!title.empty()) return take_chars(title, kNoVerdictDetailChars);
        }
    }
    // A tag parts words as a space does.
    std::string words;
    bool in_tag = false;
    for (const char c : page) {
        if (c == '<') in_tag = true;
        const bool space = in_tag || std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
        // Cleared only after the character was handled, so the closing bracket still counts as
        // markup. "Down", a line break tag and "today" become "Down today", with one space however
        // many tags and blanks lie between.
        if (c == '>') in_tag = false;
    }
    return take_chars(trim_space(words), kNoVerdictDetailChars);
}

// The service's own words in an answer: the text of a JSON "eroare" or "message", else the text itself, shortened.
std::string answer_words(std::string_view text) {
    if (const auto answer = parse_json(text)) {
        // Tried in this order: an answer with both eroare and message is quoted by its eroare.
        // JSON with none of the three as text is quoted whole below.
        for (const char* key : {"eroare", "message", "mesaj"})
            if (auto words = text_member(*answer, key)) return take_chars(*words, kNoVerdictDetailChars);
    }
    return take_chars(trim_space(text), kNoVerdictDetailChars);
}

}  // namespace

// Callers whose status may be a refusal run check_not_refused first; otherwise a 503 that carries
// a web page would be reported as a page instead of a service error.
void check_answer_is_the_services(const http::Response& response, std::string_view kept) {
    const std::string text = response.text();
    // Comes before the page and empty checks because a 429 may have either body, and the waiting
    // time is the more useful news.
    if (response.status == 429) {
        std::string message(kTooManyRequests);
        message += response.retry_after_seconds
                       ? "peste " + http::duration_text(std::chrono::seconds(*response.retry_after_seconds))
                       : std::string("mai târziu");
        message += "; " + std::string(kept) + ".";
        const std::string words = is_web_page(response, text) ? page_words(text) : answer_words(text);
        // An empty body adds nothing, so the sentence then ends after what was kept.
        if (!words.empty()) message += " Răspuns ANAF: " + words;
        throw AppError::custom(message);
    }
    if (is_web_page(response, text))
        throw AppError::custom("ANAF a trimis o pagină web în locul răspunsului (" + response.status_text() + "); " +
                               std::string(kept) + ". Încercați din nou mai târziu. Pagina: " + page_words(text));
    if (trim_space(text).empty())
        throw AppError::custom("ANAF a trimis un răspuns gol (" + response.status_text() + "); " + std::string(kept) +
                               ". Încercați din nou mai târziu.");
}

bool is_no_messages_text(std::string_view eroare) {
    const std::string lowered = ascii_lower(trim_space(eroare));
    // Accepts the spelling with and without the diacritic, and compares only the start because the
    // rest names the period asked for.
    return lowered.starts_with("nu exista mesaje") || lowered.starts_with("nu există mesaje");
}

bool is_refused_exchange(int status) { return status == 401 || status == 403 || (status >= 500 && status <= 599); }

void check_not_refused(int status) {
    if (!is_refused_exchange(status)) return;
    // Filled with the status alone, to borrow status_text() for the messages.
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
    // The order must follow the fields of AnafEndpoints: all are strings, so a swap would compile
    // and send requests to the wrong address.
    return {base + "upload", base + "stareMesaj", base + "listaMesajeFactura", base + "listaMesajePaginatieFactura",
            base + "descarcare"};
}

std::optional<std::string> extract_xml_attribute(std::string_view text, std::string_view name) {
    // The equals sign and the quote are part of the search, so single quotes or a space before the
    // sign give none. An attribute with nothing between its quotes gives an empty text, not none.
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
        // One step is a lead byte plus the continuation bytes (10xxxxxx) after it, so a character
        // is never split: n = 1 on "ăb" returns the two bytes of "ă". At least one byte is
        // consumed each round, so malformed text ends the loop too.
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++taken;
    }
    return std::string(text.substr(0, i));
}

// The length 4 is written out because the set contains a NUL, at which a plain literal would end.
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
    // Kept whatever the execution status says, so a result without success may still carry an
    // index.
    out.index_incarcare = extract_xml_attribute(text, "index_incarcare");
    const auto execution = extract_xml_attribute(text, "ExecutionStatus");
    // Only the exact text "0" is success; an answer without the attribute is a failure, and its
    // full text goes into the message.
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
    // No check throws here: a 401 or a 503 comes back as a result with success false and the body
    // in its message.
    return read_upload_answer(response.status, response.status_text(), response.text());
}

// ---- validation ----

ValidationResult read_validation_answer(std::string_view text) {
    // Text that is not JSON is wrapped as a "nok" answer whose Messages is a text and not a list,
    // so it passes the loop untouched and ends as the message in the last branch.
    Json answer = parse_json(text).value_or(Json{{"stare", "nok"}, {"Messages", std::string(text)}});
    std::vector<std::string> errors;
    std::size_t warnings = 0;
    if (const Json* messages = member(answer, "Messages"); messages && messages->is_array()) {
        for (const auto& item : *messages) {
            // Findings are sorted by a word inside their text; one with neither word counts
            // neither as an error nor as a warning.
            const std::string finding = text_member(item, "message").value_or("");
            if (finding.find("FailedAssert") != std::string::npos)
                errors.push_back(finding);
            else if (finding.find("SuccessfulReport") != std::string::npos)
                ++warnings;
        }
    }
    // Comparing optionals makes a missing or non-text stare unequal to "ok" without a separate
    // test.
    const bool ok = text_member(answer, "stare") == std::optional<std::string>("ok");

    ValidationResult out;
    if (!errors.empty()) {
        // The service's own stare decides even when failed assertions are listed; with "ok" the
        // document is valid and the findings still reach the user.
        out.valid = ok;
        for (std::size_t i = 0; i < errors.size(); ++i) {
            if (i) out.message += "\n---\n";
            out.message += errors[i];
        }
    } else if (warnings > 0) {
        // No failed assertion was found, so warnings alone leave the document valid without asking
        // stare.
        out.valid = true;
        out.message = "XML valid (cu " + std::to_string(warnings) + " avertismente)";
    } else if (ok) {
        out.valid = true;
        out.message = "XML valid";
    } else {
        out.valid = false;
        // If Messages is a list or absent there is no text to take, and the whole answer is shown.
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
    // The message is the whole answer as one-line JSON, for the XML form too: stare "ok" with
    // id_descarcare "123" gives {"id_descarcare":"123","stare":"ok"}.
    out.message = compact(*answer);
    return out;
}

StatusResponse fetch_upload_status(std::string_view index_incarcare, const std::string& token, bool test) {
    const http::Response response =
        http::send(api_get(anaf_endpoints(test).stare_mesaj + "?id_incarcare=" + q(index_incarcare), token));
    check_not_refused(response.status);
    check_answer_is_the_services(response, kStatusKept);
    const std::string text = response.text();
    // Only a state the service wrote is a verdict: anything else, read as "nok" or "eroare", would show an accepted
    // invoice as refused and invite a second submission.
    const auto answer = read_status_object(text);
    if (!answer) throw AppError::custom(std::string(kNoVerdict) + take_chars(trim_space(text), kNoVerdictDetailChars));
    const Json* state = member(*answer, "stare");
    // A number or null under stare is no verdict either.
    if (!state || !state->is_string()) throw AppError::custom(std::string(kNoVerdict) + no_verdict_detail(*answer));
    // The text is known to hold a stare by now, so the reader's "nok" and "eroare" defaults cannot
    // come into play.
    return read_status_answer(text);
}

// ---- message lists ----

std::vector<AnafMessage> parse_anaf_messages(const Json& value) {
    std::vector<AnafMessage> out;
    const Json* items = member(value, "mesaje");
    if (!items || !items->is_array()) return out;
    for (const auto& item : *items) {
        // Each item gives one record, even one that is no object, so the size of the result is the
        // number of items sent; fetch_message_pages compares it with the page size.
        AnafMessage m;
        m.tip = text_member(item, "tip").value_or("");
        m.detalii = text_member(item, "detalii").value_or("");
        // Ids may come as text or as an integer, hence id_text; the other fields are taken only
        // when they are text.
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

std::vector<AnafMessage> read_list_answer(const http::Response& response, bool later_page) {
    check_not_refused(response.status);
    check_answer_is_the_services(response, kNothingStored);
    const std::string text = response.text();
    const auto answer = parse_json(text);
    if (!answer)
        throw AppError::custom("ANAF a trimis un răspuns care nu este o listă de mesaje (" + response.status_text() +
                               "); " + std::string(kNothingStored) +
                               ". Răspuns ANAF: " + take_chars(trim_space(text), kNoVerdictDetailChars));
    // An eroare is looked at only when there is no mesaje. An answer with neither passes and gives
    // an empty list.
    if (!member(*answer, "mesaje")) {
        if (auto eroare = text_member(*answer, "eroare")) {
            // A page past the last one is how the service ends a list of exactly a multiple of a page.
            const bool past_the_end = later_page && ascii_lower(*eroare).starts_with("pagina solicitata");
            // On a first page the same text is a refusal, since no list has been read that it
            // could be ending.
            if (!is_no_messages_text(*eroare) && !past_the_end)
                throw AppError::custom(std::string(kListRefused) + take_chars(*eroare, kNoVerdictDetailChars) + "; " +
                                       std::string(kNothingStored) + ".");
        }
    }
    return parse_anaf_messages(*answer);
}

std::vector<AnafMessage> fetch_message_list(std::string_view cif, std::int32_t zile, const std::string& token,
                                            bool test) {
    const std::string url = anaf_endpoints(test).lista_mesaje + "?zile=" + std::to_string(zile) + "&cif=" + q(cif);
    // later_page stays false, as this list has no pages.
    return read_list_answer(http::send(api_get(url, token)));
}

std::vector<AnafMessage> fetch_message_pages(std::string_view cif, std::string_view start_date,
                                             std::string_view end_date, std::string_view tip, const std::string& token,
                                             bool test) {
    // pagina is left open at the end, so that each round only appends its number and the filter.
    const std::string base = anaf_endpoints(test).lista_mesaje_paginatie + "?startTime=" + q(start_date) +
                             "&endTime=" + q(end_date) + "&cif=" + q(cif) + "&pagina=";
    std::vector<AnafMessage> all;
    // When the limit is reached, the messages gathered so far are returned without an error.
    for (int page = 1; page <= kMaxMessagePages; ++page) {
        const std::string url = base + std::to_string(page) + "&tipFiltru=" + q(tip);
        auto messages = read_list_answer(http::send(api_get(url, token)), page > 1);
        // 250 messages take three requests (100, 100, 50). With exactly 200 the second page is
        // full too, so a third is asked for, and its empty or past-the-end answer stops the loop.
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
    // Holds references to head and body, so both must outlive the sending of the request.
    request.success_body = [&](std::string_view piece) {
        // Pieces come in any size: with 450 bytes held and a piece of 200, only 50 more are taken.
        // The file gets the whole piece regardless.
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
        // The body is lost here and the copy's is empty, so the check would report any other
        // status, a 404 say, as an empty answer. Only 429 goes through it, for its own sentence.
        if (refused.status == 429) check_answer_is_the_services(refused, kNothingStored);
        out.message = std::string(kDownloadRefused) + " (" + refused.status_text() + "): ";
        return out;
    }
    if (!response.success()) {
        check_not_refused(response.status);
        check_answer_is_the_services(response, kNothingStored);
        out.message = std::string(kDownloadRefused) + " (" + response.status_text() +
                      "): " + take_chars(response.text(), kRefusedDownloadChars);
        return out;
    }
    // ZIP signatures begin with "PK". The size is tested first, which also keeps the two index
    // reads within the head.
    if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') {
        // The 2xx body went to the file; only its head is at hand, which is all a page or an empty answer needs.
        http::Response seen = response;
        // Without the head in its body, the check would take each such answer for an empty one.
        seen.body = head;
        check_answer_is_the_services(seen, kNothingStored);
        std::string content_type = response.content_type;
        const bool printable = std::all_of(content_type.begin(), content_type.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b == '\t' || (b >= 0x20 && b <= 0x7E);
        });
        // The header's value is shown to the user, so one with control or non-ASCII bytes is
        // dropped whole; tab and 0x20 to 0x7E are accepted.
        if (!printable) content_type.clear();
        out.message = "ANAF nu a returnat ZIP (" + content_type + "): " + http::utf8_lossy(head);
        return out;
    }
    // The extraction opens the file by its path, so the writing must be finished before it.
    body.finish();
    const std::string own = fit_file_name(id);
    ArchiveOwner owner{{id}, own};
    // An unusable upload index is left out without an error: it only adds a name to the owner,
    // while the id is required.
    if (upload_index && is_plain_file_name(*upload_index)) owner.names.push_back(*upload_index);
    // Extraction precedes placing: if it throws, the archive never gets its final name, and
    // body.path() is still where the file lies.
    const ExtractedFiles files = extract_zip_to_folder(body.path(), folder, owner);
    // The name is fitted with its extension included, so any adjustment takes ".zip" into account.
    body.place(folder / fit_file_name(id + ".zip"));
    out.success = true;
    out.xml_path = files.xml_path;
    out.pdf_path = files.pdf_path;
    out.message = std::string(kDownloadedSuccessfully);
    return out;
}

}  // namespace quorvane
