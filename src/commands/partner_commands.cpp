#include "commands/partner_commands.hpp"

namespace quorvane {

std::vector<Partner> list_partners(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_partners");
}

Partner create_partner(AppState& /*state*/, CreatePartner data) {
    not_built("create_partner");
}

Partner update_partner(AppState& /*state*/, std::int64_t id, UpdatePartner data) {
    not_built("update_partner");
}

void delete_partner(AppState& /*state*/, std::int64_t id) {
    not_built("delete_partner");
}

CuiLookupResult lookup_cui(AppState& /*state*/, std::string cui) {
    not_built("lookup_cui");
}

}  // namespace quorvane
