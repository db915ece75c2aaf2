#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::shell {

// One call from the page. The injected bridge sends a JSON text:
//   {"kind": "command", "name": "<one of the 87>", "args": {...}}   a program command
//   {"kind": "shell", "name": "<facility>:<operation>", "args": {...}}   a facility operation
struct IpcRequest {
    enum class Kind { command, facility };
    Kind kind = Kind::command;
    std::string name;
    nlohmann::json args = nlohmann::json::object();
};

// Reads one message; throws ShellError with the text the call rejects with when it is not an envelope.
IpcRequest parse_ipc_message(std::string_view text);

// Standard Base64 (RFC 4648, padding required, no whitespace); none for malformed input. The page sends
// file contents this way.
std::optional<std::string> base64_decode(std::string_view text);
std::string base64_encode(std::string_view bytes);

}  // namespace quorvane::shell
