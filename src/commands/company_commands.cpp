#include "commands/company_commands.hpp"

#include <tuple>

#include "core/count_text.hpp"
#include "core/crypto.hpp"

namespace quorvane {

namespace {

constexpr std::string_view kPinPrefix = "sha256$";
constexpr std::string_view kSlowPinPrefix = "pbkdf2-sha256$";
constexpr int kMaxPinIterations = 10'000'000;

// Built once per query (kept in a static), so each call hands the statement cache the same text.
std::string with_suffix(std::string_view suffix) {
    std::string sql(COMPANY_SELECT);
    sql += suffix;
    return sql;
}

}  // namespace

Company map_company_row(const db::Statement& row) {
    Company c;
    c.id = row.get_int64(0);
    c.denumire = row.get_text(1);
    c.cui = row.get_text(2);
    c.cod_inregistrare = row.get_opt_text(3);
    c.adresa = row.get_opt_text(4);
    c.localitate = row.get_opt_text(5);
    c.judet = row.get_opt_text(6);
    c.tara = row.get_opt_text(7).value_or("RO");
    c.telefon = row.get_opt_text(8);
    c.email = row.get_opt_text(9);
    c.iban = row.get_opt_text(10);
    c.banca = row.get_opt_text(11);
    c.iban2 = row.get_opt_text(12);
    c.banca2 = row.get_opt_text(13);
    c.tip_tva = row.get_opt_text(14).value_or("normal");
    c.selectata = row.get_bool(15);
    c.mod_test = row.get_bool(16);
    c.has_pin = row.get_bool(17);
    c.created_at = row.get_opt_text(18);
    return c;
}

Company get_company_by_id(db::Connection& conn, std::int64_t id) {
    static const std::string sql = with_suffix(" WHERE id = ?1");
    auto stmt = conn.prepare(sql);
    stmt.bind(1, id);
    return db::query_row(stmt, map_company_row);
}

std::vector<Company> list_companies(AppState& state) {
    auto db = state.db->lock();
    static const std::string sql = with_suffix(" ORDER BY denumire");
    auto stmt = db->prepare(sql);
    std::vector<Company> out;
    while (stmt.step()) out.push_back(map_company_row(stmt));
    return out;
}

std::optional<Company> get_active_company(AppState& state) {
    auto db = state.db->lock();
    static const std::string sql = with_suffix(" WHERE selectata = 1");
    auto stmt = db->prepare(sql);
    if (!stmt.step()) return std::nullopt;
    return map_company_row(stmt);
}

Company create_company(AppState& state, CreateCompany data) {
    auto db = state.db->lock();
    auto stmt = db->prepare(
        "INSERT INTO firme (denumire, cui, cod_inregistrare, adresa, localitate, judet, tara,\n"
        "telefon, email, iban, banca, iban2, banca2, tip_tva)\n"
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    stmt.bind_all(data.denumire, data.cui, data.cod_inregistrare, data.adresa, data.localitate, data.judet,
                  data.tara.value_or("RO"), data.telefon, data.email, data.iban, data.banca, data.iban2, data.banca2,
                  data.tip_tva.value_or("normal"));
    stmt.execute();
    return get_company_by_id(*db, db->last_insert_rowid());
}

Company update_company(AppState& state, std::int64_t id, UpdateCompany data) {
    auto db = state.db->lock();
    Company cur = get_company_by_id(*db, id);
    // A given value replaces; an absent or null one keeps what is stored.
    auto pick = [](const OptText& given, const auto& current) -> OptText {
        if (given) return given;
        return current;
    };
    auto stmt = db->prepare(
        "UPDATE firme SET denumire=?1, cui=?2, cod_inregistrare=?3, adresa=?4, localitate=?5,\n"
        "judet=?6, tara=?7, telefon=?8, email=?9, iban=?10, banca=?11, iban2=?12, banca2=?13, tip_tva=?14\n"
        "WHERE id=?15");
    stmt.bind_all(pick(data.denumire, cur.denumire), pick(data.cui, cur.cui),
                  pick(data.cod_inregistrare, cur.cod_inregistrare), pick(data.adresa, cur.adresa),
                  pick(data.localitate, cur.localitate), pick(data.judet, cur.judet), pick(data.tara, cur.tara),
                  pick(data.telefon, cur.telefon), pick(data.email, cur.email), pick(data.iban, cur.iban),
                  pick(data.banca, cur.banca), pick(data.iban2, cur.iban2), pick(data.banca2, cur.banca2),
                  pick(data.tip_tva, cur.tip_tva), id);
    stmt.execute();
    return get_company_by_id(*db, id);
}

void delete_company(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    // Every table below refers to the company and the foreign keys would refuse the delete in the engine's English;
    // the caller is told instead which of the company's records keep it, its documents by count.
    const auto rows = [&](std::string_view table) {
        const std::string sql = "SELECT COUNT(*) FROM " + std::string(table) + " WHERE firma_id = ?1";
        return db::query_row(db->prepare(sql).bind(1, id), [](const db::Statement& row) { return row.get_int64(0); });
    };
    struct Documents {
        std::string_view table, one, many;
    };
    static constexpr Documents kDocuments[] = {
        {"facturi", "factură", "facturi"},
        {"proforme", "proformă", "proforme"},
        {"chitante", "chitanță", "chitanțe"},
    };
    std::vector<std::string> held;
    for (const auto& d : kDocuments) {
        if (const std::int64_t n = rows(d.table); n > 0) held.push_back(count_text(n, d.one, d.many));
    }
    if (!held.empty()) throw AppError::custom(std::string(kCompanyHasDocuments) + join_and(held) + ".");
    struct Records {
        std::string_view table, words;
    };
    static constexpr Records kRecords[] = {
        {"parteneri", "clienți"},
        {"articole", "articole"},
        {"cote_tva", "cote TVA"},
        {"serii_facturi", "serii de facturi"},
        {"serii_proforme", "serii de proforme"},
        {"serii_chitante", "serii de chitanțe"},
        {"facturi_anaf", "mesaje ANAF"},
        {"auth_tokens", "autorizarea ANAF"},
    };
    for (const auto& r : kRecords) {
        if (rows(r.table) > 0) held.emplace_back(r.words);
    }
    if (!held.empty()) throw AppError::custom(std::string(kCompanyHasRecords) + join_and(held) + ".");
    db->prepare("DELETE FROM firme WHERE id = ?1").bind(1, id).execute();
}

Company select_company(AppState& state, std::int64_t id) {
    auto db = state.db->lock();
    db->prepare("UPDATE firme SET selectata = 0").execute();
    db->prepare("UPDATE firme SET selectata = 1 WHERE id = ?1").bind(1, id).execute();
    return get_company_by_id(*db, id);
}

Company toggle_test_mode(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    db->prepare("UPDATE firme SET mod_test = NOT mod_test WHERE id = ?1").bind(1, firma_id).execute();
    return get_company_by_id(*db, firma_id);
}

std::string hex_lower(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string hash_pin(std::string_view pin, std::string_view salt) {
    std::string input(salt);
    input += pin;
    auto digest = sha256(input);
    std::string out(kPinPrefix);
    out += salt;
    out += '$';
    out += hex_lower(digest.data(), digest.size());
    return out;
}

std::string hash_pin_slow(std::string_view pin, std::string_view salt, int iterations) {
    const auto key = pbkdf2_sha256(pin, salt, iterations);
    std::string out(kSlowPinPrefix);
    out += std::to_string(iterations);
    out += '$';
    out += salt;
    out += '$';
    out += hex_lower(key.data(), key.size());
    return out;
}

namespace {

// 16 random bytes as 32 hexadecimal digits.
std::string new_pin_salt() {
    unsigned char bytes[16];
    secure_random(bytes, sizeof bytes);
    return hex_lower(bytes, sizeof bytes);
}

}  // namespace

namespace {

void clear_wrong_pin_entries(db::Connection& conn, std::int64_t firma_id) {
    conn.prepare("DELETE FROM pin_incercari WHERE firma_id = ?1").bind(1, firma_id).execute();
}

// The company's stored lock, and the seconds its wrong entries still impose (0 when this entry may be checked,
// and is then counted as wrong until it proves right). One transaction whose first statement writes: it takes the
// write lock before reading the count, so entries sent at once from several processes each see the one before.
// "Query returned no rows" for an id without a company. A company without a lock counts nothing.
std::pair<OptText, std::int64_t> begin_pin_entry(db::Connection& conn, const PinAttempts& rule, std::int64_t firma_id) {
    return db::with_transaction(conn, [&]() -> std::pair<OptText, std::int64_t> {
        conn.prepare("UPDATE firme SET pin = pin WHERE id = ?1").bind(1, firma_id).execute();
        auto pin = conn.prepare("SELECT pin FROM firme WHERE id = ?1");
        pin.bind(1, firma_id);
        OptText stored = db::query_row(pin, [](const db::Statement& row) { return row.get_opt_text(0); });
        if (!stored || stored->empty()) return {std::nullopt, 0};

        PinAttempts::Record record;
        auto read = conn.prepare("SELECT gresite, nu_inainte_ms FROM pin_incercari WHERE firma_id = ?1");
        read.bind(1, firma_id);
        if (read.step()) record = {read.get_int64(0), read.get_int64(1)};
        const std::int64_t wait = rule.begin(record);
        conn.prepare(
                "INSERT INTO pin_incercari (firma_id, gresite, nu_inainte_ms) VALUES (?1, ?2, ?3)\n"
                "ON CONFLICT(firma_id) DO UPDATE SET gresite = excluded.gresite, nu_inainte_ms = "
                "excluded.nu_inainte_ms")
            .bind_all(firma_id, record.wrong, record.not_before_ms)
            .execute();
        return {std::move(stored), wait};
    });
}

}  // namespace

std::string seconds_text(std::int64_t n) {
    if (n == 1) return "o secundă";
    // Romanian puts "de" before counts whose last two digits are 0 or 20 and above.
    const std::int64_t tail = n % 100;
    return std::to_string(n) + (n >= 20 && (tail == 0 || tail >= 20) ? " de secunde" : " secunde");
}

void set_pin(AppState& state, std::int64_t firma_id, OptText pin) {
    OptText stored;
    // The slow hash runs before the lock, so no other command waits for it.
    if (pin && !pin->empty()) stored = hash_pin_slow(*pin, new_pin_salt());
    auto db = state.db->lock();
    db::with_transaction(*db, [&] {
        db->prepare("UPDATE firme SET pin = ?1 WHERE id = ?2").bind_all(stored, firma_id).execute();
        clear_wrong_pin_entries(*db, firma_id);
    });
}

bool has_pin(AppState& state, std::int64_t firma_id) {
    auto db = state.db->lock();
    auto stmt = db->prepare("SELECT pin IS NOT NULL AND pin != '' FROM firme WHERE id = ?1");
    stmt.bind(1, firma_id);
    return db::query_row(stmt, [](const db::Statement& row) { return row.get_bool(0); });
}

namespace {

enum class PinMatch { No, Yes, YesInAnOlderForm };

// Compares an entered PIN with the stored text. The slow form is "pbkdf2-sha256$" + iterations + "$" + salt + "$"
// + 64 hexadecimal digits of the key; the older forms are one SHA-256 round ("sha256$" + salt + "$" + digest) and
// the PIN itself. A stored text that does not read as its form matches nothing.
PinMatch match_pin(std::string_view stored, std::string_view pin) {
    if (stored.starts_with(kSlowPinPrefix)) {
        auto rest = stored.substr(kSlowPinPrefix.size());
        const auto first = rest.find('$');
        if (first == std::string_view::npos || first == 0 || first > 8) return PinMatch::No;
        int iterations = 0;
        for (char c : rest.substr(0, first)) {
            if (c < '0' || c > '9') return PinMatch::No;
            iterations = iterations * 10 + (c - '0');
        }
        // A count no release of the program writes would only let an edited row hold up a worker.
        if (iterations < 1 || iterations > kMaxPinIterations) return PinMatch::No;
        rest = rest.substr(first + 1);
        const auto second = rest.find('$');
        if (second == std::string_view::npos) return PinMatch::No;
        return equal_in_constant_time(hash_pin_slow(pin, rest.substr(0, second), iterations), stored) ? PinMatch::Yes
                                                                                                      : PinMatch::No;
    }
    if (stored.starts_with(kPinPrefix)) {
        auto rest = stored.substr(kPinPrefix.size());
        auto dollar = rest.find('$');
        if (dollar == std::string_view::npos) return PinMatch::No;
        return equal_in_constant_time(hash_pin(pin, rest.substr(0, dollar)), stored) ? PinMatch::YesInAnOlderForm
                                                                                     : PinMatch::No;
    }
    return equal_in_constant_time(stored, pin) ? PinMatch::YesInAnOlderForm : PinMatch::No;
}

}  // namespace

bool verify_pin(AppState& state, std::int64_t firma_id, std::string pin) {
    OptText stored;
    {
        auto db = state.db->lock();
        std::int64_t wait = 0;
        std::tie(stored, wait) = begin_pin_entry(*db, *state.pin_attempts, firma_id);
        if (wait > 0) throw AppError::custom(std::string(kPinWaitPrefix) + seconds_text(wait) + ".");
    }
    if (!stored) return false;
    // The hashing runs without the lock: a slow hash must not hold up the other commands.
    const PinMatch match = match_pin(*stored, pin);
    if (match == PinMatch::No) return false;
    {
        auto db = state.db->lock();
        clear_wrong_pin_entries(*db, firma_id);
    }
    if (match == PinMatch::YesInAnOlderForm) {
        // A lock saved in an older form: upgrade it now that we know the PIN, unless it was changed meanwhile.
        // Failing to do so must not turn a correct PIN into a refusal.
        try {
            const std::string upgraded = hash_pin_slow(pin, new_pin_salt());
            auto db = state.db->lock();
            db->prepare("UPDATE firme SET pin = ?1 WHERE id = ?2 AND pin = ?3")
                .bind_all(upgraded, firma_id, *stored)
                .execute();
        } catch (const AppError&) {
        }
    }
    return true;
}

}  // namespace quorvane
