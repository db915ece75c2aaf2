/*
 * Words the found half of a wrong-type message, which wrong_type() joins to the wanted kind.
 * Scalars show their value, while arrays and objects show only their kind.
 */
#include "core/args.hpp"

namespace quorvane::detail {

std::string found_text(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return v.get<bool>() ? "boolean `true`" : "boolean `false`";
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        // Read as unsigned because a value above the int64 maximum would not survive the signed
        // read used above.
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + json_double(v.get<double>()) + "`";
        case Json::value_t::string:
            return "string " + debug_quote(v.get_ref<const std::string&>());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        // Takes the remaining JSON kinds, binary among them.
        default:
            return "bytes";
    }
}

}  // namespace quorvane::detail
