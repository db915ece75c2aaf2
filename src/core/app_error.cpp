/*
 * Turns an error kind and its message into the texts that leave an AppError. The constructor
 * composes the display text once and keeps it, while debug() composes its longer form on each
 * call. A kind added to the enum needs a case in both prefix() and error_kind_name(), or it falls
 * to their fallback texts.
 */
#include "core/app_error.hpp"

#include "core/json_text.hpp"

namespace quorvane {

namespace {

// Each prefix that is not empty ends in a colon and a space, because the message is appended
// directly. Custom has none, so its message reaches the user exactly as written.
std::string_view prefix(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Database:
            return "Database error: ";
        case ErrorKind::Http:
            return "HTTP error: ";
        case ErrorKind::Io:
            return "IO error: ";
        case ErrorKind::Xml:
            return "XML error: ";
        case ErrorKind::Json:
            return "JSON error: ";
        case ErrorKind::Zip:
            return "ZIP error: ";
        case ErrorKind::Csv:
            return "CSV error: ";
        case ErrorKind::Custom:
            return "";
        case ErrorKind::NotFound:
            return "Not found: ";
        case ErrorKind::Auth:
            return "Auth error: ";
    }
    // Reached only by a value that matches no case above.
    return "";
}

}  // namespace

std::string_view error_kind_name(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::Database:
            return "Database";
        case ErrorKind::Http:
            return "Http";
        case ErrorKind::Io:
            return "Io";
        case ErrorKind::Xml:
            return "Xml";
        case ErrorKind::Json:
            return "Json";
        case ErrorKind::Zip:
            return "Zip";
        case ErrorKind::Csv:
            return "Csv";
        case ErrorKind::Custom:
            return "Custom";
        case ErrorKind::NotFound:
            return "NotFound";
        case ErrorKind::Auth:
            return "Auth";
    }
    return "?";
}

AppError::AppError(ErrorKind kind, std::string message, int code)
    : kind_(kind), message_(std::move(message)), code_(code) {
    // Stored rather than built on demand because what() hands out a pointer into this string.
    // NotFound with "x" gives "Not found: x".
    display_ = std::string(prefix(kind_)) + message_;
}

std::string AppError::debug() const {
    std::string out(error_kind_name(kind_));
    out += '(';
    // Database is the one kind that prints code_: code 5 with the message busy gives
    // Database(SqliteFailure { code: 5, message: "busy" }). The default branch prints the quoted
    // message alone, as in Custom("x").
    switch (kind_) {
        case ErrorKind::Database:
            out += "SqliteFailure { code: " + std::to_string(code_) + ", message: " + debug_quote(message_) + " }";
            break;
        case ErrorKind::Io:
            out += "Os { message: " + debug_quote(message_) + " }";
            break;
        default:
            out += debug_quote(message_);
            break;
    }
    out += ')';
    return out;
}

}  // namespace quorvane
