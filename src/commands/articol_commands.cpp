#include "commands/articol_commands.hpp"

namespace quorvane {

std::vector<Articol> list_articole(AppState& /*state*/, std::int64_t firma_id) {
    not_built("list_articole");
}

Articol get_articol(AppState& /*state*/, std::int64_t id) {
    not_built("get_articol");
}

Articol create_articol(AppState& /*state*/, CreateArticol data) {
    not_built("create_articol");
}

Articol update_articol(AppState& /*state*/, std::int64_t id, UpdateArticol data) {
    not_built("update_articol");
}

void delete_articol(AppState& /*state*/, std::int64_t id) {
    not_built("delete_articol");
}

}  // namespace quorvane
