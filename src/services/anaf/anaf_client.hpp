#pragma once

// The tax authority's e-invoicing API (upload, upload status, message lists, response archives) and its
// public validation service: the addresses, the requests and the reading of their answers.
//
// Every function that talks to a service builds its own HTTP client and may wait up to the HTTP layer's limits
// (see http.hpp): call it from the network pool and never while holding the database lock. The readers of
// answers (read_*) are pure and never fail, so the commands and the tests share one reading.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/result_records.hpp"
#include "services/http/http.hpp"

namespace quorvane {

// The OAuth-protected API of one environment ("test" or "prod"), absolute URLs without query.
struct AnafEndpoints {
    std::string upload;
    std::string stare_mesaj;
    std::string lista_mesaje;
    std::string lista_mesaje_paginatie;
    std::string descarcare;
};

// Built from anaf_api_base_url() at every call. Throws AppError (Http) only for a refused address
// override.
AnafEndpoints anaf_endpoints(bool test);

inline constexpr std::string_view kValidationPath = "/prod/FCTEL/rest/validare/FACT1";

// The text between `name="` and the next double quote, exactly as written; the first occurrence wins
// and nothing about the surrounding markup is checked. Never fails.
std::optional<std::string> extract_xml_attribute(std::string_view text, std::string_view name);

// The first n characters (code points) of UTF-8 text, or all of it when it is shorter.
std::string take_chars(std::string_view text, std::size_t n);

// True when the text can name a file directly inside a folder: not empty, not "." or "..", and no
// "/", "\", ":" or NUL in it.
bool is_plain_file_name(std::string_view text);

// ---- refusals of the exchange ----

// An answer with which the tax authority refuses the exchange itself instead of answering it: 401 or 403 (the
// token has expired or was revoked) and any 5xx (the service failed). Such an answer says nothing about invoices
// or messages, so no command may read it as a verdict or as an empty list.
bool is_refused_exchange(int status);

// Throws for a refused exchange: Auth with the renewal text for 401/403, Http for 5xx; returns for any other
// status.
void check_not_refused(int status);

// The sentence that sends the user to renew the company's authorization.
inline constexpr std::string_view kRenewAuthorization =
    "Autorizarea trebuie reînnoită: deschideți ecranul Autorizare și autorizați din nou firma.";
// The start of the Auth error of a refused token; screens recognise it to offer the authorization screen.
inline constexpr std::string_view kTokenRefused = "ANAF a refuzat tokenul de acces";
// ---- answers without a verdict ----

// An answer that carries nothing of the tax authority's own is no result, whatever its status: 429 (too many
// requests), a web page (a firewall's or a maintenance page, sent with 200), an empty body. Reading one as an empty
// list, a missing archive or a status would show the user a result the tax authority never gave. Throws Custom with
// a Romanian sentence, `kept` (what stayed as it was, e.g. kNothingStored) and what the answer said after it;
// returns for any other answer.
void check_answer_is_the_services(const http::Response& response, std::string_view kept);

inline constexpr std::string_view kNothingStored = "nimic nu a fost salvat";
inline constexpr std::string_view kStatusKept = "starea salvată a facturii a rămas neschimbată";

// The start of the sentence of a 429 answer.
inline constexpr std::string_view kTooManyRequests = "ANAF a refuzat cererea: prea multe cereri; încercați din nou ";
// The start of the refusal of a message list that the tax authority answered with an error of its own.
inline constexpr std::string_view kListRefused = "ANAF a refuzat lista de mesaje: ";

// True for a list's own "no messages" answer ("Nu exista mesaje in ultimele 60 zile", "... in intervalul
// selectat"): the one "eroare" text that is an empty list.
bool is_no_messages_text(std::string_view eroare);

inline constexpr std::string_view kNoVerdict =
    "ANAF nu a comunicat starea facturii; starea salvată a rămas neschimbată. Răspuns ANAF: ";

// ---- upload ----

inline constexpr std::string_view kUploadAccepted = "Încărcat cu succes în SPV";

// The outcome of an upload answer (status, text as decoded).
UploadResponse read_upload_answer(int status, std::string_view status_text, std::string_view text);

// POST <upload>?standard=UBL&cif=<cif> with the file's bytes. Throws AppError (Http) when the
// exchange fails; every answer is a result.
UploadResponse upload_invoice(const std::string& xml_bytes, std::string_view cif, const std::string& token, bool test);

// ---- validation ----

ValidationResult read_validation_answer(std::string_view text);

// POST of the document's text to the public validation service (production path, no token).
ValidationResult validate_invoice(const std::string& xml_text);

// ---- upload status ----

// Reads a status answer in the service's XML form (a `header` element with `stare` and
// `id_descarcare`, query errors as `Errors errorMessage=...`) or in JSON; anything else stands for
// {"stare":"eroare","Errors":<the text>}.
StatusResponse read_status_answer(std::string_view text);

// GET <stareMesaj>?id_incarcare=<index>. Only an answer that carries a text "stare" is a verdict. Throws AppError:
// Http for a failed exchange, check_not_refused's and check_answer_is_the_services's errors, Custom kNoVerdict
// followed by the answer's errors for a JSON or XML answer without "stare", or by the answer's text for any other
// text: none of these may change what is stored about the upload.
StatusResponse fetch_upload_status(std::string_view index_incarcare, const std::string& token, bool test);

// ---- message lists ----

// The items under "mesaje" (tip, detalii, id, id_solicitare, cif, data_creare); anything else gives none.
std::vector<AnafMessage> parse_anaf_messages(const nlohmann::json& value);
// The same over an answer's text; text that is not JSON gives none.
std::vector<AnafMessage> read_message_list(std::string_view text);

// The messages of one list answer, or the reason it is none: check_answer_is_the_services's errors, kListRefused and
// the service's text for an "eroare" other than "no messages", and an unreadable text (not JSON). `later_page`: a
// page after the first, for which the service's "the page asked is past the last one" is the end of the list too.
std::vector<AnafMessage> read_list_answer(const http::Response& response, bool later_page = false);

// GET <listaMesajeFactura>?zile=<zile>&cif=<cif>. The service's own "no messages" answer (200 with its "eroare"
// text) gives none. Throws AppError (Http, check_not_refused's and read_list_answer's errors).
std::vector<AnafMessage> fetch_message_list(std::string_view cif, std::int32_t zile, const std::string& token,
                                            bool test);

inline constexpr int kMessagesPerPage = 100;
// A bound on the page loop against a service that never stops sending full pages.
inline constexpr int kMaxMessagePages = 1000;

// The paginated list: page 1, 2, ... while a page brings 100 messages or more. Throws AppError (Http, and
// check_not_refused's errors) when any page fails; then nothing of the earlier pages is returned.
std::vector<AnafMessage> fetch_message_pages(std::string_view cif, std::string_view start_date,
                                             std::string_view end_date, std::string_view tip, const std::string& token,
                                             bool test);

// ---- response archives ----

inline constexpr std::string_view kDownloadedSuccessfully = "Downloaded successfully";
inline constexpr std::string_view kInvalidDownloadId = "Invalid download ID";
// The start of a download the service refused with an error status of its own (404, say).
inline constexpr std::string_view kDownloadRefused = "ANAF a refuzat descărcarea";

// An e-invoice archive is a few hundred kilobytes; anything near this is no archive of the service's.
inline constexpr std::uint64_t kMaxArchiveBytes = 50ull * 1024 * 1024;

// GET <descarcare>?id=<id>; the answer is streamed to a hidden file (at most kMaxArchiveBytes), and a ZIP
// answer is extracted into the folder (entries named after the download id or `upload_index` keep their
// names, others go to the sub-folder named after the id, see zip_extract.hpp) and then stored as
// <folder>/<id>.zip. The folder must exist. A refusal by the service is a result with `success` false, except a
// refused exchange (check_not_refused) and an answer without anything of the service's (check_answer_is_the_services),
// which throw. Throws AppError: Custom kInvalidDownloadId for an id that is
// not a plain file name (nothing is sent), Auth, http::NoAnswer, http::TooLarge, a refused archive, Http, Io, Zip. A
// refused or failed download leaves no file of its own behind.
DownloadResponse download_response_zip(const std::string& id, const std::string& token,
                                       const std::filesystem::path& folder, bool test,
                                       const std::optional<std::string>& upload_index = std::nullopt);

}  // namespace quorvane
