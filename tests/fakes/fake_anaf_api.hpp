#pragma once

// The tax authority's OAuth-protected e-invoicing API, test and production environments side by side
// (/test/FCTEL/rest/... and /prod/FCTEL/rest/...), answering in the shapes the real service publishes:
// - upload: an XML header with ExecutionStatus "0" and a new index_incarcare (from 5001), or
//   ExecutionStatus "1" with <Errors errorMessage="..."/> after reject_uploads() or for a cif that is not
//   all digits ("CIF introdus= RO100 nu este un numar", which the lists answer as their "eroare" too);
// - stareMesaj: the states of status_sequence() one per check (the last repeats), in JSON or in the
//   service's XML form; a verdict "ok" or "nok" gives the upload a download id (from 9001) and puts a
//   "FACTURA TRIMISA" or "ERORI FACTURA" message with its archive into that environment's list;
// - listaMesajeFactura / listaMesajePaginatieFactura: the environment's messages for the asked cif
//   (100 per page, with the page counters), or HTTP 200 {"eroare":...,"titlu":"Lista Mesaje"} when none;
// - descarcare: the message's ZIP, or HTTP 200 {"eroare":...} for an unknown id.
// Chaos switches: a firewall's HTML page with status 200, 429 Too Many Requests, a refusal in the service's words
// for a cif the token does not cover (200 {"eroare":"Nu aveti drept ..."}), an answer held until release_stalled(),
// an upload recorded whose answer is held; hostile archives are put in place with set_archive(). Point the program
// at it with QUORVANE_ANAF_API_URL = base_url().

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes/fake_http_server.hpp"

namespace quorvane::test {

class FakeAnafApi : public FakeHttpServer {
public:
    FakeAnafApi();

    enum class StatusForm { Json, Xml };
    enum class Chaos { None, Firewall, TooManyRequests, NoRights, Stall };

    struct Message {
        std::string owner_cif;  // the company whose list shows it (the `cif` asked)
        std::string tip;
        std::string id;  // the download id
        std::string id_solicitare;
        std::string cif;  // as the list gives it
        std::string detalii;
        std::string data_creare;  // "YYYYMMDDHHmm"
    };

    struct Upload {
        std::string env;  // "test" or "prod"
        std::string index;
        std::string cif;
        std::string body;
        std::vector<std::string> states;
        std::size_t checks = 0;
        std::optional<std::string> download_id;
    };

    static std::string path(std::string_view env, std::string_view service);  // "/test/FCTEL/rest/upload"

    // Only this bearer token is let in (others get 401); empty: any token.
    void expect_token(std::string token);
    void status_form(StatusForm form);
    // The states of uploads made from now on (default: "in prelucrare", then "ok").
    void status_sequence(std::vector<std::string> states);
    // Uploads from now on are refused with this error (empty: accepted again).
    void reject_uploads(std::string error_message);
    void chaos(Chaos mode);
    // Uploads from now on are recorded as accepted (their index taken) but their answer is held until
    // release_stalled(): the tax authority got the invoice and the program never hears of it.
    void hold_uploads(bool hold);

    void add_message(std::string_view env, Message message, std::optional<std::string> archive = std::nullopt);
    // An invoice another company issued to `owner_cif`, with its response archive.
    void add_received(std::string_view env, const std::string& owner_cif, const std::string& id,
                      const std::string& id_solicitare, const std::string& issuer_cif, const std::string& data_creare,
                      const std::string& xml);
    void set_archive(std::string_view env, const std::string& id, std::string bytes);
    // Downloads after the first `served` answer only once release_stalled() is called (none: never held).
    void hold_downloads_after(std::optional<std::size_t> served);

    std::vector<Upload> uploads() const;
    // "YYYYMMDDHHmm" of the moment `days_ago` days before now (UTC).
    static std::string creation_time(int days_ago = 0);

private:
    FakeReply handle(const std::string& env, const std::string& service, const RecordedRequest& request);
    FakeReply upload(const std::string& env, const RecordedRequest& request);
    FakeReply status(const std::string& env, const RecordedRequest& request);
    FakeReply list(const std::string& env, const RecordedRequest& request, bool paged);
    FakeReply download(const std::string& env, const RecordedRequest& request);
    std::string status_answer(const std::optional<std::string>& state, const std::optional<std::string>& download_id,
                              const std::optional<std::string>& error) const;

    mutable std::mutex state_mu_;
    std::string expected_token_;
    StatusForm form_ = StatusForm::Json;
    Chaos chaos_ = Chaos::None;
    std::vector<std::string> sequence_{"in prelucrare", "ok"};
    std::string reject_message_;
    bool hold_uploads_ = false;
    int next_index_ = 5001;
    int next_download_ = 9001;
    std::vector<Upload> uploads_;
    std::optional<std::size_t> hold_after_;
    std::size_t downloads_served_ = 0;
    std::map<std::string, std::vector<Message>> messages_;                 // by environment
    std::map<std::pair<std::string, std::string>, std::string> archives_;  // (environment, id) -> ZIP
};

}  // namespace quorvane::test
