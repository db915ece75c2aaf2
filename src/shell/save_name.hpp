#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace quorvane::shell {

// The path a save dialog answers, given the filters it offered ([{"name": ..., "extensions": ["pdf"]}, ...]): when
// the file name the user typed ends in none of the filters' extensions (compared without regard to letter case),
// the first filter's first extension is added ("Factura" becomes "Factura.pdf"). A filter of "*" or no filter at
// all leaves the path as chosen. The dialog admits the returned path to the file scope, so the rule runs first.
std::string with_filter_extension(const std::string& path, const nlohmann::json& filters);

}  // namespace quorvane::shell
