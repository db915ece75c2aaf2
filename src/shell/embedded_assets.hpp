#pragma once

#include "shell/assets.hpp"

namespace quorvane::shell {

// The interface built into this executable (generated at build time from ui/dist); empty when the build
// found no interface.
const AssetTable& embedded_assets();

}  // namespace quorvane::shell
