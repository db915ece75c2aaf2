/*
 * Turns the JSON text of a page's call into an IpcRequest, and converts bytes to and from Base64.
 * Parsing runs through nesting depth, syntax, kind and name, and the first check that fails throws
 * ShellError; the arguments are optional. The Base64 functions share no state with the parser and
 * map three bytes to four characters. The decoder reports bad input through an empty optional
 * instead of throwing.
 */
#include "shell/ipc_envelope.hpp"

#include "core/json_text.hpp"
#include "shell/shell_error.hpp"

namespace quorvane::shell {

using nlohmann::json;

IpcRequest parse_ipc_message(std::string_view text) {
    // Runs on the raw text, before a document tree of that depth is built.
    if (json_nested_deeper_than(text)) throw ShellError(std::string(kJsonNestedTooDeep));
    // With exceptions switched off, a syntax error yields a discarded value, which the next check
    // turns into a ShellError.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) throw ShellError("malformed IPC message: not a JSON object");
    auto kind = doc.find("kind");
    auto name = doc.find("name");
    if (kind == doc.end() || !kind->is_string()) throw ShellError("malformed IPC message: no kind");
    if (name == doc.end() || !name->is_string()) throw ShellError("malformed IPC message: no name");
    IpcRequest req;
    if (*kind == "command")
        req.kind = IpcRequest::Kind::command;
    else if (*kind == "shell")
        req.kind = IpcRequest::Kind::facility;
    else
        throw ShellError("malformed IPC message: unknown kind " + kind->get<std::string>());
    req.name = name->get<std::string>();
    auto args = doc.find("args");
    // Missing or null args leave the default empty object in place; a value of another type passes
    // through as it is.
    if (args != doc.end() && !args->is_null()) req.args = std::move(*args);
    return req;
}

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverse of kAlphabet: 'a' gives 26 and '/' gives 63. '=' gives -1 like any foreign character, so
// the decoder deals with padding before it calls this.
int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    // Empty text passes this test and decodes to an empty string, not to nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // Padding counts only in the third or fourth place of the last group; anywhere else
            // '=' reaches sextet and fails.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad > 0) return std::nullopt;  // data after padding
            v[k] = sextet(c);
            if (v[k] < 0) return std::nullopt;
        }
        // "TWE=" gives 19, 22, 4 and 0, so n is 0x4D6100; its one pad drops the low byte and
        // leaves "Ma".
        unsigned n = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
        out += static_cast<char>((n >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((n >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(n & 0xFF);
    }
    return out;
}

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Without the casts to unsigned char, bytes from 0x80 up could sign-extend and overwrite
        // their neighbours' bits.
        unsigned n = (unsigned(static_cast<unsigned char>(bytes[i])) << 16) |
                     (unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8) |
                     unsigned(static_cast<unsigned char>(bytes[i + 2]));
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One byte left over gives two characters and "==", two give three characters and "=".
        unsigned n = unsigned(static_cast<unsigned char>(bytes[i])) << 16;
        if (rest == 2) n |= unsigned(static_cast<unsigned char>(bytes[i + 1])) << 8;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace quorvane::shell
