#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"

namespace quorvane {

// The user's data folder: $APPDATA, else $HOME/.config, else none (callers then use ".").
// A variable whose value is not valid UTF-8 counts as unset.
std::optional<std::filesystem::path> app_data_base_dir();

// The application folder inside the data folder: the database and every file the program writes live here.
std::filesystem::path app_dir();

struct Migration {
    std::string_view name;
    std::string_view sql;
};

// The built-in migrations in the order they are applied.
const std::vector<Migration>& migrations();

// Applies every migration whose name is not recorded yet, each whole with its record or not at all;
// stops at the first failure (earlier ones stay committed).
void run_migrations(db::Connection& conn, const std::vector<Migration>& list);

// The lookup indexes every screen relies on (lines and allocations by invoice, receipts by invoice, rows by
// company, the child columns that deletions check), each created when missing, all together or none.
// They stand apart from the migrations so that a data folder made before them gets them at its next start
// with its migration records untouched. Needs the schema of the built-in migrations.
void ensure_indexes(db::Connection& conn);

// Opens (creating when missing) the application's database, sets its pragmas and brings it to the
// current schema (the built-in list also gets ensure_indexes). The application folder is made 0700 and the
// database with its -wal, -shm and -journal files 0600, correcting those found open to others. Throws AppError:
// Io when the folder cannot be made, Database for the engine's failures.
db::Connection open_database();

// Same, at an explicit file path (tests and tools).
db::Connection open_database_at(const std::filesystem::path& file, const std::vector<Migration>& list = migrations());

}  // namespace quorvane
