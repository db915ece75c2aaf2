#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<UnitateMasura> list_unitati_masura(AppState& state);
UnitateMasura create_unitate_masura(AppState& state, CreateUnitateMasura data);
UnitateMasura update_unitate_masura(AppState& state, std::int64_t id, UpdateUnitateMasura data);
void delete_unitate_masura(AppState& state, std::int64_t id);

}  // namespace quorvane
