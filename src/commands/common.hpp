#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_state.hpp"
#include "core/app_error.hpp"
#include "models/input_records.hpp"
#include "models/result_records.hpp"
#include "models/result_writer.hpp"

namespace quorvane {

// Marks a command whose body has not landed yet: it still reads its arguments, then refuses clearly.
[[noreturn]] inline void not_built(std::string_view command) {
    throw AppError::custom("Command " + std::string(command) + " is not built yet");
}

}  // namespace quorvane
