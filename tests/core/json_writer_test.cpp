/*
 * Pins the exact text that results and errors take: doubles, strings, whole records and error
 * messages. The number and string forms checked first show up again inside the records and errors
 * tested later. debug_quote is a separate quoting, with escapes that JSON would not accept. The
 * tests share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/app_error.hpp"
#include "core/args.hpp"
#include "core/json_text.hpp"
#include "models/result_writer.hpp"

namespace quorvane {
namespace {

TEST(JsonDouble, ShortestFormWithFractionOrExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // Fixed notation covers 1e-5 to 1e15, and a whole number keeps its .0; 1e-6 and 1e16 already
    // turn to an exponent. Values that are not finite become null, since JSON has no number for
    // them. 9007199254740993 is 2^53 + 1, which a double cannot hold, so it is already ...992 when
    // the writer gets it.
    const Case cases[] = {
        {21.0, "21.0"},
        {-121.0, "-121.0"},
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.00001, "0.00001"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e-7, "1.5e-7"},
        {1e-6, "1e-6"},
        {123456e20, "1.23456e+25"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
        {9007199254740993.0, "9007199254740992.0"},
        {1.005, "1.005"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_double(c.value), c.text) << c.text;
}

TEST(JsonString, EscapesOnlyWhatJsonRequires) {
    EXPECT_EQ(json_string("a\"b\\c/d"), R"("a\"b\\c/d")");
    EXPECT_EQ(json_string("\b\t\n\f\r"), R"("\b\t\n\f\r")");
    EXPECT_EQ(json_string(std::string("\x01\x1f", 2)), R"("\u0001\u001f")");
    EXPECT_EQ(json_string("\x7f"), "\"\x7f\"");
    // Plain runs before, between and after escapes, and none at all.
    EXPECT_EQ(json_string(std::string("ab\x01"
                                      "cd\"",
                                      6)),
              R"("ab\u0001cd\"")");
    EXPECT_EQ(json_string("\\x\n\ny\\"), R"("\\x\n\ny\\")");
    EXPECT_EQ(json_string(""), R"("")");
    EXPECT_EQ(json_string("Societatea Ștefan și Țară ă â î"), "\"Societatea Ștefan și Țară ă â î\"");
}

// Texts are scanned eight bytes at a time: an escape at any place of a word, beside multi-byte letters and
// bytes just above the control range, is still found.
TEST(JsonString, EscapesAtEveryPlaceOfALongText) {
    const std::pair<char, std::string> escapes[] = {
        {'"', "\\\""}, {'\\', "\\\\"}, {'\x01', "\\u0001"}, {'\x1f', "\\u001f"}, {'\n', "\\n"}};
    // '[' and ']' likewise sit either side of the backslash. The literal is split because digits
    // right after \x9b would be read as part of that hex escape.
    const std::string filler =
        "a ț!#[]~\x7f\xc8\x9b"
        "0123456789";  // '!' and '#' sit either side of '"'
    for (const auto& [raw, escaped] : escapes) {
        // Runs to size() inclusive, so the escape also lands after the last byte. Some places fall
        // inside a two-byte letter, so the writer must copy such bytes without refusing the broken
        // UTF-8.
        for (std::size_t at = 0; at <= filler.size(); ++at) {
            std::string text = filler, want = filler;
            text.insert(at, 1, raw);
            want.insert(at, escaped);
            EXPECT_EQ(json_string(text), "\"" + want + "\"") << int(raw) << " at " << at;
        }
    }
    EXPECT_EQ(json_string(filler), "\"" + filler + "\"");
}

TEST(DebugQuote, MatchesArgumentErrorForm) {
    EXPECT_EQ(debug_quote("7"), "\"7\"");
    EXPECT_EQ(debug_quote("a\"b\\"), R"("a\"b\\")");
    EXPECT_EQ(debug_quote("\t\r\n"), R"("\t\r\n")");
    EXPECT_EQ(debug_quote(std::string("a\0b", 3)), R"("a\0b")");
    EXPECT_EQ(debug_quote("\x01"), R"("\u{1}")");
    EXPECT_EQ(debug_quote("a\xcc\x81"), R"("a\u{301}")");  // combining acute accent
    EXPECT_EQ(debug_quote("Ștefan"), "\"Ștefan\"");
}

TEST(ResultWriter, RecordsKeepOrderAndWriteEveryKey) {
    Invoice inv;
    inv.id = 3;
    inv.numar = 7;
    inv.total = 121;
    inv.seria = "FCT";
    inv.stornata = 1;
    auto text = to_json(inv);
    // The first 48 characters fix the key order and show that an unset optional is written as
    // null, not left out.
    EXPECT_EQ(text.substr(0, 48), R"({"id":3,"firma_id":0,"partener_id":null,"seria":)");
    EXPECT_NE(text.find(R"("numar":7,)"), std::string::npos);
    EXPECT_NE(text.find(R"("total":121.0,)"), std::string::npos);
    EXPECT_NE(text.find(R"("anulata":0,)"), std::string::npos);
    EXPECT_NE(text.find(R"("stornata":1,)"), std::string::npos);
    // The upload's state travels with the invoice, so every screen offering "Transmite" knows it.
    EXPECT_NE(text.find(R"("incarcare_in_curs":false)"), std::string::npos);
    // Parsing proves the text is valid JSON; the count of 28 must change with any key added or
    // removed.
    EXPECT_EQ(Json::parse(text).size(), 28u);

    InvoiceWithLines pair;
    EXPECT_EQ(to_json(pair).substr(0, 11), R"({"invoice":)");
    EXPECT_NE(to_json(pair).find(R"("lines":[])"), std::string::npos);

    EXPECT_EQ(to_json(std::optional<Company>{}), "null");
    EXPECT_EQ(to_json(std::vector<Partner>{}), "[]");
    EXPECT_EQ(to_json(true), "true");
    EXPECT_EQ(to_json(std::string("x")), "\"x\"");
}

TEST(AppErrorText, DisplayAndDebugForms) {
    struct Case {
        AppError error;
        const char* display;
    };
    // display() puts the kind's prefix before the message, and an empty message keeps the prefix
    // with its trailing space; custom has no prefix. The database code, 1 here, does not show in
    // the text.
    const Case cases[] = {
        {AppError::custom("Selectează o serie de chitanțe sau alege plata prin bancă."),
         "Selectează o serie de chitanțe sau alege plata prin bancă."},
        {AppError::not_found("Seria selectată nu există"), "Not found: Seria selectată nu există"},
        {AppError::auth("No auth token found. Please authenticate first."),
         "Auth error: No auth token found. Please authenticate first."},
        {AppError::not_found(""), "Not found: "},
        {AppError::auth(""), "Auth error: "},
        {AppError::custom(""), ""},
        {AppError::database(1, "FOREIGN KEY constraint failed"), "Database error: FOREIGN KEY constraint failed"},
        {AppError::http("x"), "HTTP error: x"},
        {AppError::io("x"), "IO error: x"},
        {AppError::xml("x"), "XML error: x"},
        {AppError(ErrorKind::Json, "x"), "JSON error: x"},
        {AppError::zip("x"), "ZIP error: x"},
        {AppError::csv("x"), "CSV error: x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(json_string(AppError::auth("say \"hi\"").display()), R"("Auth error: say \"hi\"")");
    EXPECT_EQ(AppError::custom("a\"b").debug(), R"(Custom("a\"b"))");
    // rfind from position 0 is a starts-with test, so the rest of the database form is left open.
    EXPECT_EQ(AppError::database(19, "x").debug().rfind("Database(", 0), 0u);
}

}  // namespace
}  // namespace quorvane
