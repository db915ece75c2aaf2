#include <time.h>

#include "commands/partner_commands.hpp"
#include "services/anaf/vat_registry.hpp"

namespace quorvane {

namespace {

// The computer's local date, as the registry is asked about "today".
std::string local_date_today() {
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char buf[16];
    strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

}  // namespace

CuiLookupResult lookup_cui(AppState& /*state*/, std::string cui) {
    return vat_registry::lookup(cui, local_date_today());
}

}  // namespace quorvane
