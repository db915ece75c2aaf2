#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view kPathOutsideAppDir = "Acces refuzat: calea este în afara directorului aplicației.";
inline constexpr std::string_view kInvalidPathPrefix = "Cale invalidă: ";

// Admits only an existing file or folder inside the application folder and returns its canonical path
// (absolute, links and "." / ".." resolved), which the caller then reads instead of the text it was given.
// Containment is judged on whole path components, so a sibling such as "quorvane-old" is outside, and so is
// a link inside the folder that leads out of it.
// Throws AppError (Custom): "Cale invalidă: " + the system's message when the path cannot be resolved,
// kPathOutsideAppDir when it lies outside. Creates the application folder when it is missing; takes no lock.
std::filesystem::path resolve_path_in_app_dir(const std::string& path);

}  // namespace quorvane
