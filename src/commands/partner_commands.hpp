#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<Partner> list_partners(AppState& state, std::int64_t firma_id);
Partner create_partner(AppState& state, CreatePartner data);
Partner update_partner(AppState& state, std::int64_t id, UpdatePartner data);
void delete_partner(AppState& state, std::int64_t id);
CuiLookupResult lookup_cui(AppState& state, std::string cui);

}  // namespace quorvane
