#pragma once

#include "commands/common.hpp"

namespace quorvane {

std::vector<Articol> list_articole(AppState& state, std::int64_t firma_id);
Articol get_articol(AppState& state, std::int64_t id);
Articol create_articol(AppState& state, CreateArticol data);
Articol update_articol(AppState& state, std::int64_t id, UpdateArticol data);
void delete_articol(AppState& state, std::int64_t id);

}  // namespace quorvane
