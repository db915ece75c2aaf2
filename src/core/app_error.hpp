#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quorvane {

// The one error type of the program. Commands throw it; the dispatcher alone turns it into the
// answer's text. The order of the kinds is part of the program's contract (debug names, display texts).
enum class ErrorKind { Database, Http, Io, Xml, Json, Zip, Csv, Custom, NotFound, Auth };

class AppError : public std::exception {
public:
    AppError(ErrorKind kind, std::string message, int code = 0);

    static AppError database(int sqlite_code, std::string message) {
        return {ErrorKind::Database, std::move(message), sqlite_code};
    }
    static AppError http(std::string message) { return {ErrorKind::Http, std::move(message)}; }
    static AppError io(std::string message) { return {ErrorKind::Io, std::move(message)}; }
    static AppError xml(std::string message) { return {ErrorKind::Xml, std::move(message)}; }
    static AppError zip(std::string message) { return {ErrorKind::Zip, std::move(message)}; }
    static AppError csv(std::string message) { return {ErrorKind::Csv, std::move(message)}; }
    static AppError custom(std::string message) { return {ErrorKind::Custom, std::move(message)}; }
    static AppError not_found(std::string message) { return {ErrorKind::NotFound, std::move(message)}; }
    static AppError auth(std::string message) { return {ErrorKind::Auth, std::move(message)}; }

    ErrorKind kind() const noexcept { return kind_; }
    // The carried text without the prefix (the engine's message for Database).
    const std::string& message() const noexcept { return message_; }
    // SQLite's extended result code for Database errors; 0 when the binding itself found the misuse.
    int code() const noexcept { return code_; }

    // What the user sees: the kind's prefix followed by the message.
    const std::string& display() const noexcept { return display_; }
    // Kind name and carried value, for the start-up fatal report only.
    std::string debug() const;

    const char* what() const noexcept override { return display_.c_str(); }

private:
    ErrorKind kind_;
    std::string message_;
    int code_;
    std::string display_;
};

std::string_view error_kind_name(ErrorKind kind);

// Texts of the database layer that are the binding's own rather than the engine's.
inline constexpr std::string_view kQueryReturnedNoRows = "Query returned no rows";

}  // namespace quorvane
