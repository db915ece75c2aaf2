#pragma once

// Turns a typed command body into the dispatcher's uniform form: read the arguments in table order,
// run the body, write its result. Arguments are read before the body, so a refused call never touches
// the database.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/app_state.hpp"
#include "core/args.hpp"
#include "models/result_writer.hpp"

namespace quorvane {

using CommandRunner = std::function<std::string(AppState&, const Payload&)>;

struct CommandSpec {
    std::string_view name;
    std::vector<std::string_view> arg_keys;
    // The keys a caller may leave out (or send as null): the command then answers as without them.
    std::vector<std::string_view> optional_keys;
    // Waits on a web service: runs on the elastic pool so that it cannot hold up database commands.
    bool network = false;
    CommandRunner run;
};

namespace detail {

template <class R, class... A, std::size_t... I>
CommandRunner bind_command(std::string_view name, std::array<std::string_view, sizeof...(A)> keys,
                           R (*body)(AppState&, A...), std::index_sequence<I...>) {
    return [name, keys, body](AppState& state, const Payload& payload) -> std::string {
        // Braced initialisation evaluates left to right: the table's extraction order.
        std::tuple<std::decay_t<A>...> values{read_argument<std::decay_t<A>>(payload, name, keys[I])...};
        if constexpr (std::is_void_v<R>) {
            body(state, std::move(std::get<I>(values))...);
            return "null";
        } else {
            return to_json(body(state, std::move(std::get<I>(values))...));
        }
    };
}

}  // namespace detail

template <class R, class... A>
CommandSpec command(std::string_view name, std::array<std::string_view, sizeof...(A)> keys, R (*body)(AppState&, A...),
                    bool network = false) {
    constexpr std::array<bool, sizeof...(A)> optional = {detail::is_optional<std::decay_t<A>>::value...};
    std::vector<std::string_view> optional_keys;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (optional[i]) optional_keys.push_back(keys[i]);
    return CommandSpec{name, std::vector<std::string_view>(keys.begin(), keys.end()), std::move(optional_keys), network,
                       detail::bind_command(name, keys, body, std::index_sequence_for<A...>{})};
}

}  // namespace quorvane
