#pragma once

#include <stdexcept>
#include <string>

namespace quorvane::shell {

// A refusal or failure of a shell facility; its text is what the page's call rejects with.
class ShellError : public std::runtime_error {
public:
    explicit ShellError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace quorvane::shell
