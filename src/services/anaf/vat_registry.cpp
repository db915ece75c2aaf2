/*
 * Looks a typed tax id up in the registry and flattens the answer into a CuiLookupResult. lookup
 * drives the rest in order: normalize_tax_id rejects bad input before a request is made,
 * request_body builds the JSON, and read_answer picks the fields from the first match. Transport,
 * status and parse failures are each turned into an AppError with its own message prefix. The text
 * helpers keep no state.
 */
#include "services/anaf/vat_registry.hpp"

#include "core/app_error.hpp"
#include "core/json_text.hpp"
#include "services/http/http.hpp"
#include "services/http/service_hosts.hpp"
#include "services/text/unicode_text.hpp"

namespace quorvane::vat_registry {

namespace {

// Null means that the parent is not an object or lacks the key; a key holding JSON null still
// gives a pointer. The pointer borrows from `object`, so it must not outlive it.
const Json* member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The value under key when it is a JSON string, else the empty text.
std::string text_of(const Json& object, const char* key) {
    const Json* v = member(object, key);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

std::string digits_only(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

std::string to_upper(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Invalid bytes are mapped to code 0, which no case matches, so they reach the default
        // branch as they stand.
        const text::Decoded d = text::decode_at(s, i);
        // Upper-case forms longer than one character, which a per-character table cannot give.
        switch (d.valid ? d.cp : 0) {
            case 0x00DF:
                out += "SS";
                break;
            case 0xFB00:
                out += "FF";
                break;
            case 0xFB01:
                out += "FI";
                break;
            case 0xFB02:
                out += "FL";
                break;
            case 0xFB03:
                out += "FFI";
                break;
            case 0xFB04:
                out += "FFL";
                break;
            case 0xFB05:
            case 0xFB06:
                out += "ST";
                break;
            default:
                out += text::to_upper(s.substr(i, d.len));
        }
        // The step is the decoded length in bytes; it has to be at least 1 for the loop to end.
        i += d.len;
    }
    return out;
}

std::string normalize_locality(std::string_view text) {
    // The trailing space is part of the match: "MUN " strips "MUN ARAD" but leaves "MUNTENI"
    // whole.
    static constexpr std::string_view kPrefixes[] = {"MUNICIPIUL ", "MUN. ", "MUN ", "ORAS ",
                                                     "ORASUL ",     "COM. ", "COM ", "SAT "};
    auto strip = [](std::string_view s) -> std::optional<std::string> {
        for (auto prefix : kPrefixes)
            if (s.substr(0, prefix.size()) == prefix) return std::string(text::trim(s.substr(prefix.size())));
        return std::nullopt;
    };
    // The text is tried as typed first, so a prefix already in capitals leaves the case of the
    // name alone: "MUNICIPIUL Cluj" gives "Cluj". A prefix in other case matches the upper-cased
    // copy and the result comes from that copy: "Comuna" stays, "Com. Floresti" gives "FLORESTI".
    // Without a prefix the trimmed text is returned in its own case.
    std::string_view trimmed = text::trim(text);
    if (auto rest = strip(trimmed)) return *rest;
    std::string upper = to_upper(trimmed);
    if (auto rest = strip(upper)) return *rest;
    return std::string(trimmed);
}

std::map<std::string, std::string> county_code_map() {
    return {
        {"AB", "Alba"},      {"AR", "Arad"},      {"AG", "Arges"},
        {"BC", "Bacau"},     {"BH", "Bihor"},     {"BN", "Bistrita-Nasaud"},
        {"BT", "Botosani"},  {"BV", "Brasov"},    {"BR", "Braila"},
        {"B", "Bucuresti"},  {"BZ", "Buzau"},     {"CS", "Caras-Severin"},
        {"CL", "Calarasi"},  {"CJ", "Cluj"},      {"CT", "Constanta"},
        {"CV", "Covasna"},   {"DB", "Dambovita"}, {"DJ", "Dolj"},
        {"GL", "Galati"},    {"GR", "Giurgiu"},   {"GJ", "Gorj"},
        {"HR", "Harghita"},  {"HD", "Hunedoara"}, {"IL", "Ialomita"},
        {"IS", "Iasi"},      {"IF", "Ilfov"},     {"MM", "Maramures"},
        {"MH", "Mehedinti"}, {"MS", "Mures"},     {"NT", "Neamt"},
        {"OT", "Olt"},       {"PH", "Prahova"},   {"SM", "Satu Mare"},
        {"SJ", "Salaj"},     {"SB", "Sibiu"},     {"SV", "Suceava"},
        {"TR", "Teleorman"}, {"TM", "Timis"},     {"TL", "Tulcea"},
        {"VS", "Vaslui"},    {"VL", "Valcea"},    {"VN", "Vrancea"},
    };
}

TaxId normalize_tax_id(std::string_view typed) {
    std::string upper = to_upper(typed);
    std::string without;
    for (std::size_t i = 0; i < upper.size();) {
        // The pair is dropped wherever it stands, not just in front. At the last character compare
        // sees a single letter, which cannot equal "RO".
        if (upper.compare(i, 2, "RO") == 0) {
            i += 2;
        } else {
            without += upper[i++];
        }
    }
    // The digits keep leading zeros while the value loses them: "RO 0123" gives digits "0123" and
    // value 123.
    TaxId id{digits_only(without), 0};
    if (id.digits.empty()) throw AppError::custom(std::string(kCuiInvalid));
    std::uint64_t value = 0;
    for (char c : id.digits) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Both steps are checked because either can pass 64 bits: 18446744073709551615 still fits,
        // while for 18446744073709551616 the last addition overflows and throws.
        if (__builtin_mul_overflow(value, 10u, &value) || __builtin_add_overflow(value, digit, &value))
            throw AppError::custom(std::string(kCuiNotANumber));
    }
    id.value = value;
    return id;
}

std::string request_body(std::uint64_t value, std::string_view date) {
    // The date goes through json_string for quoting and escaping; the number consists of digits
    // and needs neither.
    return "[{\"cui\":" + std::to_string(value) + ",\"data\":" + json_string(date) + "}]";
}

CuiLookupResult read_answer(const Json& answer, const std::string& digits) {
    const Json* found = member(answer, "found");
    if (!found || !found->is_array() || found->empty()) throw AppError::custom(std::string(kNotFound));
    const Json& match = (*found)[0];
    // When the answer has no such group, the fields are looked for directly in the match. The
    // fallback depends on the key being absent: a group that is present but not an object yields
    // empty texts.
    const Json* general = member(match, "date_generale");
    const Json& g = general ? *general : match;
    const Json* address = member(match, "adresa_sediu_social");
    const Json& a = address ? *address : match;
    const Json* vat = member(match, "inregistrare_scop_Tva");

    CuiLookupResult r;
    r.cui = digits;
    r.denumire = text_of(g, "denumire");
    r.cod_inregistrare = text_of(g, "nrRegCom");
    r.telefon = text_of(g, "telefon");
    r.stare_inregistrare = text_of(g, "stare_inregistrare");

    std::string street = text_of(a, "sdenumire_Strada"), number = text_of(a, "snumar_Strada"),
                details = text_of(a, "sdetalii_Adresa");
    std::string adresa;
    // Puts the separator before a part only when something precedes it, so missing parts leave no
    // stray comma: street "Lunga" and number "5" give "Str. Lunga, Nr. 5", number alone gives "Nr.
    // 5".
    auto add = [&](const std::string& part) {
        if (!adresa.empty()) adresa += ", ";
        adresa += part;
    };
    if (!street.empty()) add("Str. " + street);
    if (!number.empty()) add("Nr. " + number);
    if (!details.empty()) add(details);
    r.adresa = adresa;

    r.localitate = normalize_locality(text_of(a, "sdenumire_Localitate"));
    std::string code = text_of(a, "scod_JudetAuto");
    if (!code.empty()) {
        auto counties = county_code_map();
        auto it = counties.find(code);
        // A code that is not in the table is kept as the county rather than lost; the county's own
        // name is read only when the code is empty.
        r.judet = it != counties.end() ? it->second : code;
    } else {
        r.judet = text_of(a, "sdenumire_Judet");
    }
    const Json* scp = vat ? member(*vat, "scpTVA") : nullptr;
    // A missing group, a missing flag and a flag that is not a boolean all count as not
    // registered.
    r.platitor_tva = scp && scp->is_boolean() && scp->get<bool>();
    return r;
}

CuiLookupResult lookup(std::string_view typed, std::string_view date) {
    TaxId id = normalize_tax_id(typed);
    http::Request request;
    request.method = "POST";
    request.url = anaf_public_base_url() + std::string(kRegistryPath);
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = request_body(id.value, date);
    http::Response response;
    try {
        response = http::send(request);
    } catch (const http::TransportError& e) {
        // A status that had arrived decides first; only then the body that failed to arrive.
        if (e.status_received() && (e.status() < 200 || e.status() > 299))
            throw AppError::custom(std::string(kBadStatus) + std::to_string(e.status()) + " " +
                                   std::string(http::reason_phrase(e.status())));
        throw AppError::custom(std::string(e.status_received() ? kParseFailed : kConnectionFailed) + e.description());
    }
    if (!response.success()) throw AppError::custom(std::string(kBadStatus) + response.status_text());
    Json answer;
    try {
        answer = Json::parse(response.body);
    } catch (const Json::exception& e) {
        throw AppError::custom(std::string(kParseFailed) + "error decoding response body: " + http::json_fault(e));
    }
    // The digits are passed, not the value, so that the result shows the id with its leading
    // zeros.
    return read_answer(answer, id.digits);
}

}  // namespace quorvane::vat_registry
