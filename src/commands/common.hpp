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
