/*
 * Turns one named JSON argument into a C++ value whose type picks the reading rules at compile
 * time. read_argument finds the key and calls detail::read_value, which recurses through
 * optionals, vectors and records. Failures below it travel as ReadError, and read_argument rewraps
 * them as ArgumentError with the command and key. A record type needs a static kName, a default
 * constructor and a fields() visitor that passes its members in the same order on every run, since
 * positions link the passes over them.
 */
#pragma once

// Reading command arguments and input records from a call's JSON, strictly by JSON kind and
// leniently about keys nobody asked for. Every refusal becomes one exact text that the interface
// shows, so the texts here are part of the program's contract.

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/json_text.hpp"

namespace quorvane {

using Json = nlohmann::json;

// What the shell hands over for one call. Raw byte payloads cannot carry named arguments.
struct Payload {
    Json json = Json::object();
    // When set, read_argument refuses the call before it looks at json, even for an optional
    // argument.
    bool bytes = false;
};

// A reader message (without the "invalid args" pieces, which only read_argument adds).
struct ReadError {
    // Not derived from std::exception, so a handler for that base does not catch it; read_argument
    // catches it by name.
    std::string message;
};

// A whole argument failure, as the interface receives it.
struct ArgumentError {
    std::string text;
};

namespace detail {

// True only for the optional type itself, not for a reference to one, so read_record decays a
// member's type before asking.
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T>
struct is_vector<std::vector<T>> : std::true_type {};

// Recognises a record by kName alone; a missing fields() shows up only when read_record is
// instantiated for the type.
template <class T>
concept InputRecord = requires {
    T::kName;
};

std::string found_text(const Json& v);

// Never returning is what lets read_integer and read_record end with this call and no return
// value.
[[noreturn]] inline void wrong_type(const Json& v, std::string_view wanted) {
    throw ReadError{"invalid type: " + found_text(v) + ", expected " + std::string(wanted)};
}

template <class T>
std::string wanted_text() {
    if constexpr (std::is_same_v<T, std::int64_t>)
        return "i64";
    else if constexpr (std::is_same_v<T, std::int32_t>)
        return "i32";
    else if constexpr (std::is_same_v<T, std::string>)
        return "a string";
    else if constexpr (std::is_same_v<T, double>)
        return "f64";
    else if constexpr (std::is_same_v<T, bool>)
        return "a boolean";
    else if constexpr (is_vector<T>::value)
        return "a sequence";
    else if constexpr (is_optional<T>::value)
        return wanted_text<typename T::value_type>();
    else
        return "struct " + std::string(T::kName);
}

// Accepts only JSON integers within Int's range: for i32, 2147483648 is an invalid value, while
// 1.0 is stored as a float and is an invalid type. The unsigned test comes first because
// is_number_integer() is also true for unsigned numbers.
template <class Int>
Int read_integer(const Json& v) {
    const char* wanted = std::is_same_v<Int, std::int64_t> ? "i64" : "i32";
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Compared as unsigned 64-bit, so a figure above the int64 maximum is refused instead of
        // wrapping to a negative one.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            throw ReadError{"invalid value: integer `" + std::to_string(u) + "`, expected " + wanted};
        return static_cast<Int>(u);
    }
    if (v.is_number_integer()) {
        auto s = v.get<std::int64_t>();
        if (s < std::numeric_limits<Int>::min() || s > std::numeric_limits<Int>::max())
            throw ReadError{"invalid value: integer `" + std::to_string(s) + "`, expected " + wanted};
        return static_cast<Int>(s);
    }
    wrong_type(v, wanted);
}

// Declared ahead because read_value and read_record call each other for nested records.
template <class R>
R read_record(const Json& v);

template <class T>
void read_value(const Json& v, T& out) {
    // Null empties the optional; anything else must satisfy the inner type's own rules, and out is
    // assigned only once that read has succeeded.
    if constexpr (is_optional<T>::value) {
        if (v.is_null()) {
            out.reset();
        } else {
            typename T::value_type inner{};
            read_value(v, inner);
            out = std::move(inner);
        }
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::int32_t>) {
        out = read_integer<T>(v);
    } else if constexpr (std::is_same_v<T, double>) {
        // Whole numbers are accepted for a double, so 5 reads as 5.0. Beyond 2^53 the conversion
        // may round: 9007199254740993 becomes 9007199254740992.
        if (v.is_number_unsigned())
            out = static_cast<double>(v.get<std::uint64_t>());
        else if (v.is_number_integer())
            out = static_cast<double>(v.get<std::int64_t>());
        else if (v.is_number_float())
            out = v.get<double>();
        else
            wrong_type(v, "f64");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!v.is_string()) wrong_type(v, "a string");
        out = v.get_ref<const std::string&>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!v.is_boolean()) wrong_type(v, "a boolean");
        out = v.get<bool>();
    } else if constexpr (is_vector<T>::value) {
        if (!v.is_array()) wrong_type(v, "a sequence");
        out.clear();
        // The cap bounds the memory claimed before any element has been checked; a longer array
        // still reads in full as the vector grows.
        out.reserve(std::min<std::size_t>(v.size(), 4096));
        for (const auto& element : v) {
            typename T::value_type item{};
            read_value(element, item);
            out.push_back(std::move(item));
        }
    } else {
        // A type that none of the branches handles stops the build here.
        static_assert(InputRecord<T>, "unsupported argument kind");
        out = read_record<T>(v);
    }
}

// Counts by running the visitor over a default-made record, so the number follows fields() and
// needs no separate upkeep.
template <class R>
std::size_t field_count() {
    R probe{};
    std::size_t n = 0;
    probe.fields([&](std::string_view, auto&) { ++n; });
    return n;
}

// Reads a record from an object by key or from an array by position. Both forms go through
// fields(), and the first refusal ends the read.
template <class R>
R read_record(const Json& v) {
    R record{};
    const std::size_t n = field_count<R>();
    if (v.is_object()) {
        // One flag per member, indexed by its position in fields() order; the pass for missing
        // fields below relies on the same order.
        std::vector<bool> met(n, false);
        // The object's keys come in ascending byte order (the parsed object is a sorted map), which
        // decides which of several refused values is reported.
        for (const auto& [key, value] : v.items()) {
            // Restarts for each key, since the visitor walks all members every time. A key that
            // matches none of them is passed over.
            std::size_t index = 0;
            record.fields([&](std::string_view field_key, auto& member) {
                if (field_key == key) {
                    if (met[index]) throw ReadError{"duplicate field `" + key + "`"};
                    read_value(value, member);
                    met[index] = true;
                }
                ++index;
            });
        }
        // Runs after all values are read, so a refused value is reported ahead of a missing field.
        // An absent optional keeps its empty default.
        std::size_t index = 0;
        record.fields([&](std::string_view field_key, auto& member) {
            using M = std::decay_t<decltype(member)>;
            if (!is_optional<M>::value && !met[index])
                throw ReadError{"missing field `" + std::string(field_key) + "`"};
            ++index;
        });
        return record;
    }
    // Here an optional member needs its place too, with null for empty: two elements for a
    // three-member record are refused as invalid length 2. The elements before the gap are read
    // first, so a wrong type among them is reported instead.
    if (v.is_array()) {
        std::size_t index = 0;
        record.fields([&](std::string_view, auto& member) {
            if (v.size() <= index)
                throw ReadError{"invalid length " + std::to_string(v.size()) + ", expected struct " +
                                std::string(R::kName) + " with " + std::to_string(n) + " elements"};
            read_value(v[index], member);
            ++index;
        });
        // Extra elements are refused, unlike unknown keys in an object, but only after the first n
        // have been read.
        if (v.size() > n)
            throw ReadError{"invalid length " + std::to_string(v.size()) + ", expected fewer elements in array"};
        return record;
    }
    wrong_type(v, "struct " + std::string(R::kName));
}

}  // namespace detail

// Reads one argument of a call, by the kind its C++ type names. Throws ArgumentError with the
// whole text the interface receives.
template <class T>
T read_argument(const Payload& payload, std::string_view command, std::string_view key) {
    // Returns the error instead of throwing it, so each throw stays visible where control leaves
    // the function.
    auto fail = [&](const std::string& message) -> ArgumentError {
        return ArgumentError{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                             "`: " + message};
    };
    if (payload.bytes) {
        throw fail("command " + std::string(command) + " expected a value for key " + std::string(key) +
                   " but the IPC call used a bytes payload");
    }
    // Stays null both for an absent key and for a payload that is not an object, so the two are
    // handled alike.
    const Json* found = nullptr;
    if (payload.json.is_object()) {
        auto it = payload.json.find(std::string(key));
        if (it != payload.json.end()) found = &*it;
    }
    T out{};
    if (found == nullptr) {
        // An absent optional gives the same empty result as an explicit null; for other types
        // absence is an error.
        if constexpr (detail::is_optional<T>::value) {
            return out;
        } else {
            throw fail("command " + std::string(command) + " missing required key " + std::string(key));
        }
    }
    try {
        // The value is read under this try so that a refusal at any depth gains the argument and
        // command names.
        detail::read_value(*found, out);
    } catch (const ReadError& e) {
        throw fail(e.message);
    }
    return out;
}

}  // namespace quorvane
