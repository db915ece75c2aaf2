// Numbers with few decimals take a short path in the writer: it must give exactly the text of the
// general rule (shortest digits that read back, laid out by the exponent), here written the plain way.

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/json_text.hpp"

namespace quorvane {
namespace {

// The general rule: shortest round-trip digits in scientific form, then fixed notation for exponents
// -5..15 (always with a fraction) and scientific notation otherwise.
std::string reference(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.erase(0, 1);
    }
    const auto e = sci.find('e');
    const int exponent = std::atoi(sci.c_str() + e + 1);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (exponent < -5 || exponent > 15) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        return out + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
    }
    if (exponent < 0) return out + "0." + std::string(-exponent - 1, '0') + digits;
    const std::size_t whole = exponent + 1;
    if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0') + ".0";
    return out + digits.substr(0, whole) + "." + digits.substr(whole);
}

TEST(JsonDoubleShortPath, MatchesTheGeneralRule) {
    std::mt19937_64 random(19);
    auto check = [](double v) {
        ASSERT_EQ(json_double(v), reference(v)) << v;
        ASSERT_EQ(json_double(-v), reference(-v)) << -v;
    };
    // Whole and decimal amounts at every scale the short path takes and just beyond it.
    const double edges[] = {1e-4,      9.9999e-5, 0.0001, 0.0005,           0.001, 0.01,     0.1,      0.3,
                            1,         9.9999,    10,     99999999999.9999, 1e11,  1e11 - 1, 1e11 + 1, 12345678901.2345,
                            0.1 + 0.2, 1.005,     142.59, 821.59,           2.675, 1e15,     1e16,     123456.78905};
    for (double v : edges) check(v);
    for (int i = 0; i < 50000; ++i) {
        const int decimals = static_cast<int>(random() % 7);
        const std::uint64_t digits = random() % 100000000000000000ULL;
        const std::uint64_t k = digits >> (random() % 56);
        check(static_cast<double>(k) / std::pow(10.0, decimals));
        // Sums and products of amounts, as totals are made.
        check(static_cast<double>(k % 1000000) / 100.0 * 1.21);
        // Any bit pattern that is a finite number.
        const std::uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) check(any);
    }
}

}  // namespace
}  // namespace quorvane
