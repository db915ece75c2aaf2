#include "commands/um_commands.hpp"

namespace quorvane {

std::vector<UnitateMasura> list_unitati_masura(AppState& /*state*/) {
    not_built("list_unitati_masura");
}

UnitateMasura create_unitate_masura(AppState& /*state*/, CreateUnitateMasura data) {
    not_built("create_unitate_masura");
}

UnitateMasura update_unitate_masura(AppState& /*state*/, std::int64_t id, UpdateUnitateMasura data) {
    not_built("update_unitate_masura");
}

void delete_unitate_masura(AppState& /*state*/, std::int64_t id) {
    not_built("delete_unitate_masura");
}

}  // namespace quorvane
