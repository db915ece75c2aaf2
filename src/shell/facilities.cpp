/*
 * Routes the page's calls to handlers registered by operation name and supplies two such handlers.
 * call() checks the grant, looks up the handler and turns its exceptions into error replies, so
 * handlers report failure by throwing.
 */
#include "shell/facilities.hpp"

#include <exception>

#include "shell/address_rule.hpp"
#include "shell/ipc_envelope.hpp"
#include "shell/shell_error.hpp"

namespace quorvane::shell {

using nlohmann::json;

Facilities::Facilities(const PermissionTable& table, std::string window_label)
    : table_(table), window_label_(std::move(window_label)) {}

// A second handler for the same operation replaces the first. The map has no lock, so registration
// must not overlap with calls on other threads.
void Facilities::add(std::string operation, FacilityHandler handler) {
    handlers_[std::move(operation)] = std::move(handler);
}

void Facilities::call(std::string_view operation, const json& args, bool local_origin, FacilityReply reply) const {
    if (!table_.allows(operation, window_label_, local_origin)) {
        reply(false, not_allowed_text(operation));
        return;
    }
    auto it = handlers_.find(operation);
    if (it == handlers_.end()) {
        reply(false, not_available_text(operation));
        return;
    }
    try {
        // The handler gets a copy of reply, which leaves this one usable in the catch block.
        it->second(args, reply);
    } catch (const std::exception& e) {
        // Handlers throw only before they reply or hand the reply on.
        reply(false, std::string(e.what()));
    }
}

std::string not_available_text(std::string_view operation) {
    return std::string(operation) + " is granted but not available in this shell";
}

// A missing key, a value that is not text and arguments that are no object all give the same
// error. An empty text is accepted.
std::string text_arg(const json& args, std::string_view key) {
    if (args.is_object()) {
        auto it = args.find(std::string(key));
        if (it != args.end() && it->is_string()) return it->get<std::string>();
    }
    throw ShellError("invalid arguments: `" + std::string(key) + "` must be a text");
}

// The scope is captured by reference and must outlive the handler. Both arguments are checked
// before the disk is touched.
FacilityHandler write_file_handler(const FsScope& scope) {
    return [&scope](const json& args, FacilityReply reply) {
        std::string path = text_arg(args, "path");
        auto bytes = base64_decode(text_arg(args, "data"));
        if (!bytes) throw ShellError("invalid arguments: `data` must be Base64 text");
        write_whole_file(scope, std::filesystem::path(path), *bytes);
        reply(true, nullptr);
    };
}

FacilityHandler open_address_handler(std::function<void(const std::string&)> open) {
    return [open = std::move(open)](const json& args, FacilityReply reply) {
        std::string address = text_arg(args, "path");
        if (!address_allowed(address)) throw ShellError(address_refused_text(address));
        // If this throws, the success reply is not reached and call() sends the error as the
        // single answer.
        open(address);
        reply(true, nullptr);
    };
}

}  // namespace quorvane::shell
