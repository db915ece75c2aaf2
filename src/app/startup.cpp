#include "app/startup.hpp"

#include <cstdio>

#include "db/database.hpp"

namespace quorvane {

std::optional<AppState> open_app_state_or_report() {
    try {
        return make_app_state(open_database());
    } catch (const AppError& e) {
        std::fprintf(stderr, "Failed to initialize database: %s\n", e.debug().c_str());
        return std::nullopt;
    }
}

}  // namespace quorvane
