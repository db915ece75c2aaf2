#pragma once

#include <string>
#include <string_view>

namespace quorvane::shell {

// The open facility's rule: "mailto:", "tel:", "http://" or "https://", then at least one letter, digit or
// underscore, then at least one more character of any kind.
bool address_allowed(std::string_view address);

// The refusal of an address the rule does not admit.
std::string address_refused_text(std::string_view address);

// What the web view may navigate to (top frame and sub-frames alike): our own origin, blob: addresses of
// our origin, data: and about:. Everything else, file: included (a dropped file navigates there), is
// denied; otherwise a foreign page could reach the IPC channel.
bool navigation_allowed(std::string_view uri, std::string_view own_origin);

// A link the user followed to somewhere else goes to the default browser when it is one of these.
bool opens_externally(std::string_view uri);

}  // namespace quorvane::shell
