#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// A count as Romanian readers write it beside its noun: "1 factură", "3 facturi", "20 de facturi",
// "1.500 de facturi" (a point between thousands; "de" before counts whose last two digits are 00 or 20 to 99).
std::string count_text(std::int64_t n, std::string_view one, std::string_view many);

// "a", "a și b", "a, b și c".
std::string join_and(const std::vector<std::string>& items);

}  // namespace quorvane
