#pragma once

// Table-driven command cases for the nomenclature commands: each case runs on a fresh migrated database
// holding one company (id 1), applies its setup SQL, calls one command through the real dispatcher and
// compares the whole answer (key order and number forms included) or the exact error text.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <regex>
#include <string>

#include "support/test_db.hpp"

namespace quorvane::test {

struct CommandCase {
    const char* name;
    const char* setup = "";  // SQL run before the command
    const char* cmd = "";
    const char* args = "{}";
    const char* keys = nullptr;         // comma-separated keys kept from each answered object; nullptr keeps all
    const char* answer = nullptr;       // expected JSON with every timestamp written as "<now>"; nullptr when it fails
    const char* error = nullptr;        // exact error text; nullptr when the call must succeed
    const char* check_sql = nullptr;    // read after the call, to show what was or was not stored
    const char* check_value = nullptr;  // its expected text ("NULL" for none)
};

inline void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

inline constexpr const char* kOneCompany = "INSERT INTO firme (denumire, cui) VALUES ('Firma Test SRL', 'RO100');";

// Timestamps come from the database clock: check their form, then hide the value.
inline void mask_timestamps(nlohmann::ordered_json& v) {
    static const std::regex kDateTime(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    if (v.is_array()) {
        for (auto& e : v) mask_timestamps(e);
    } else if (v.is_object()) {
        for (auto& [key, value] : v.items()) {
            if (key == "created_at" && value.is_string()) {
                EXPECT_TRUE(std::regex_match(value.get<std::string>(), kDateTime)) << value;
                value = "<now>";
            } else {
                mask_timestamps(value);
            }
        }
    }
}

// Keeps only the listed keys of an object (or of each object of an array), in the listed order, so that
// a case about ordering or one flag need not spell out whole records.
inline nlohmann::ordered_json project(const nlohmann::ordered_json& v, const std::string& keys) {
    if (v.is_array()) {
        auto out = nlohmann::ordered_json::array();
        for (const auto& e : v) out.push_back(project(e, keys));
        return out;
    }
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    std::size_t start = 0;
    while (start <= keys.size()) {
        auto end = keys.find(',', start);
        if (end == std::string::npos) end = keys.size();
        auto key = keys.substr(start, end - start);
        out[key] = v.at(key);
        start = end + 1;
    }
    return out;
}

inline void run_case(const CommandCase& c) {
    TestApp app;
    app.exec(kOneCompany);
    if (*c.setup) app.exec(c.setup);
    auto [ok, text] = app.call(c.cmd, c.args);
    if (c.error) {
        ASSERT_FALSE(ok) << "answered " << text;
        EXPECT_EQ(nlohmann::json::parse(text).get<std::string>(), c.error);
    } else {
        ASSERT_TRUE(ok) << "failed: " << text;
        auto got = nlohmann::ordered_json::parse(text);
        mask_timestamps(got);
        if (c.keys) got = project(got, c.keys);
        EXPECT_EQ(got.dump(), nlohmann::ordered_json::parse(c.answer).dump());
    }
    if (c.check_sql) {
        EXPECT_EQ(app.scalar(c.check_sql), c.check_value) << c.check_sql;
    }
}

inline std::string case_name(const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; }

}  // namespace quorvane::test
