#pragma once

#include "commands/common.hpp"

namespace quorvane {

// The 5 columns of a unit in record order; users append " WHERE ..." or " ORDER BY ...".
inline constexpr std::string_view UNITATE_MASURA_SELECT =
    "SELECT id, cod, denumire, activa, created_at\n"
    "FROM unitati_masura";

UnitateMasura map_unitate_masura_row(const db::Statement& row);

std::vector<UnitateMasura> list_unitati_masura(AppState& state);
UnitateMasura create_unitate_masura(AppState& state, CreateUnitateMasura data);
// Runs the code, name and flag changes as separate statements in that order, each committing on its own;
// the first failure ends the call and the changes after it do not run.
UnitateMasura update_unitate_masura(AppState& state, std::int64_t id, UpdateUnitateMasura data);
void delete_unitate_masura(AppState& state, std::int64_t id);

}  // namespace quorvane
