#include "app/startup.hpp"

#include <cstdio>

#include "commands/anaf_commands.hpp"
#include "commands/auth_commands.hpp"
#include "db/database.hpp"
#include "services/tokens/token_protection.hpp"

namespace quorvane {

std::optional<AppState> open_app_state_or_report() {
    secure_token_key_files();
    try {
        db::Connection conn = open_database();
        // A database that cannot be written just now keeps them until the next start or poll; the program still
        // starts.
        try {
            forget_expired_relay_sessions(conn);
        } catch (const AppError&) {
        }
        remove_download_leftovers();
        return make_app_state(std::move(conn));
    } catch (const AppError& e) {
        std::fprintf(stderr, "Failed to initialize database: %s\n", e.debug().c_str());
        return std::nullopt;
    }
}

}  // namespace quorvane
