// Money rules: rounding, line amounts and totals, as the functions compute them and as create_invoice
// stores them.

#include "services/text/amounts.hpp"

#include <cmath>

#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

// Comparisons are exact, not within a tolerance: round_money must return the very double that the
// two-decimal literal denotes. Multiplying by 100 and rounding would fail the first row, since
// 100.49999999999999 goes down to 1.00 instead of 1.01.
TEST(RoundMoney, HalvesGoAwayFromZeroOnTheDecimalValue) {
    struct Case {
        double in, out;
    };
    const Case cases[] = {
        {1.005, 1.01},    // 1.005 x 100 is 100.49999999999999 as a double, but the decimal is a half
        {1.015, 1.02},    // and 101.49999999999999 for 1.015
        {-1.005, -1.01},  // away from zero when negative too
        {1.0049999, 1.00},
        {0.125, 0.13},    // an exact half goes up
        {-0.125, -0.13},  // and away from zero when negative
        {2.675, 2.68},    // 2.675 x 100 lands exactly on 267.5
        {-2.675, -2.68},
        {804.9999999999999 / 100, 8.05},
        {0.30000000000000004, 0.3},
        {12.344, 12.34},
        {-12.345000001, -12.35},
        {0.0, 0.0},
    };
    for (const auto& c : cases) EXPECT_EQ(round_money(c.in), c.out) << c.in;
}

// -0.0 compares equal to 0.0, so the first check alone would let a negative zero through; signbit
// tells them apart.
TEST(RoundMoney, ZeroIsNeverNegative) {
    for (double x : {-0.0, -0.001, -0.004999}) {
        EXPECT_EQ(round_money(x), 0.0) << x;
        EXPECT_FALSE(std::signbit(round_money(x))) << x;
    }
}

// Just the exact codes 0, E and AE give a zero rate. A code that is missing, empty, padded, in
// lower case or unknown falls back to 0.21 rather than failing, so "05" is taxed at 21%, not at
// 5%.
TEST(VatRate, CodeComparedWholeAndExactly) {
    struct Case {
        std::optional<std::string> code;
        double rate;
    };
    const Case cases[] = {
        {"21", 0.21},  {"11", 0.11},  {"19", 0.19}, {"9", 0.09}, {"5", 0.05},          {"0", 0.0},
        {"011", 0.21}, {" 11", 0.21}, {"E", 0.0},   {"AE", 0.0}, {std::nullopt, 0.21}, {"", 0.21},
        {"24", 0.21},  {"e", 0.21},   {"ae", 0.21}, {"S", 0.21}, {"05", 0.21},         {" 21", 0.21},
    };
    for (const auto& c : cases) EXPECT_EQ(vat_rate_of_code(c.code), c.rate) << c.code.value_or("<none>");
}

// The pairs are line value and line VAT: 10.00 + 0.05 = 10.05 and 1.90 + 0.01 = 1.91, which add up
// to 11.96. An empty list totals zero.
TEST(InvoiceTotals, RoundsEachSumAndThenTheirSum) {
    EXPECT_EQ(invoice_totals({}).total, 0.0);
    auto t = invoice_totals({{10.00, 1.90}, {0.05, 0.01}});
    EXPECT_EQ(t.total_fara_tva, 10.05);
    EXPECT_EQ(t.total_tva, 1.91);
    EXPECT_EQ(t.total, 11.96);
}

// A reversed line gets the mirror image of the original VAT: 37.5 x 0.11 = 4.125 rounds to 4.13,
// and -37.5 gives -4.13. An exempt negative line must give plain zero, as -100 x 0 would otherwise
// carry a minus sign.
TEST(StornoLineVat, CarriesTheSignOfTheValue) {
    EXPECT_EQ(storno_line_vat(-20.0, std::string("21")), -4.20);
    EXPECT_EQ(storno_line_vat(-5.0, std::string("9")), -0.45);
    EXPECT_EQ(storno_line_vat(20.0, std::string("21")), 4.20);
    EXPECT_EQ(storno_line_vat(-37.5, std::string("11")), -4.13);
    EXPECT_FALSE(std::signbit(storno_line_vat(-100.0, std::string("E"))));
}

// The same amounts, stored by create_invoice and read back through get_invoice.
TEST_F(InvoiceTest, CreateStoresLineAmountsByTheMoneyRules) {
    // Here code is what the request sends and stored_code what must be read back. They differ when
    // the code is absent, which stores "21"; unknown or empty codes are kept as sent, though taxed
    // at 21%.
    struct Case {
        double q, p;
        std::optional<std::string> code;
        double value, vat;
        std::string stored_code;
    };
    // VAT is taken from the rounded line value. For 2.5 x 99.99 = 249.975 the value is 249.98 and
    // its VAT 52.4958, so 52.50; the unrounded value would give 52.49.
    const Case cases[] = {
        {1, 0.125, "21", 0.13, 0.03, "21"},     {1, 1.005, "21", 1.01, 0.21, "21"},
        {3, 33.333, "19", 100.00, 19.00, "19"}, {7, 1.15, "5", 8.05, 0.40, "5"},
        {1, 10.05, "19", 10.05, 1.91, "19"},    {1, 100, "E", 100, 0, "E"},
        {1, 100, "AE", 100, 0, "AE"},           {1, 100, "0", 100, 0, "0"},
        {1, 100, "24", 100, 21.00, "24"},       {1, 100, "e", 100, 21.00, "e"},
        {1, 100, "", 100, 21.00, ""},           {1, 100, std::nullopt, 100, 21.00, "21"},
        {0, 99.99, "21", 0, 0, "21"},           {1, 100, "11", 100, 11.00, "11"},
        {3, 12.5, "11", 37.50, 4.13, "11"},     {2.5, 99.99, "21", 249.98, 52.50, "21"},
        {1, 2.675, "21", 2.68, 0.56, "21"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.q << " x " << c.p << " " << c.code.value_or("<none>"));
        auto inv = create(invoice_json(1, "AM", ++n, Json::array({line_json("Articol", c.q, c.p, c.code)})));
        auto got = ok("get_invoice", {{"id", inv["id"]}});
        ASSERT_EQ(got["lines"].size(), 1u);
        const auto& line = got["lines"][0];
        EXPECT_EQ(line["valoare_linie"].get<double>(), c.value);
        EXPECT_EQ(line["valoare_tva"].get<double>(), c.vat);
        EXPECT_EQ(line["cota_tva"], c.stored_code);
        // With a single line, the invoice totals must equal that line's own amounts.
        EXPECT_EQ(inv["total_fara_tva"].get<double>(), c.value);
        EXPECT_EQ(inv["total_tva"].get<double>(), c.vat);
    }
}

TEST_F(InvoiceTest, CreateStoresRoundedTotals) {
    struct Case {
        Json lines;
        double fara, tva, total;
    };
    // VAT is rounded per line before it is summed: in the third row 20.00 at 21% gives 4.20 and
    // 5.00 at 9% gives 0.45, together 4.65. An invoice with no lines is accepted and totals zero.
    const Case cases[] = {
        {Json::array({line_json("A", 1, 10.00, "19"), line_json("B", 1, 0.05, "19")}), 10.05, 1.91, 11.96},
        {Json::array({line_json("A", 1, 0.10, "21"), line_json("B", 1, 0.20, "21")}), 0.3, 0.06, 0.36},
        {Json::array({line_json("A", 2, 10.00, "21"), line_json("B", 1, 5.00, "9")}), 25.00, 4.65, 29.65},
        {Json::array({line_json("A", 1, 100.00, "21"), line_json("B", 2, 50.00, "11")}), 200.00, 32.00, 232.00},
        {Json::array(), 0, 0, 0},
    };
    // The counter is also the invoice number, so the 0.10 + 0.20 case is stored as number 2, the
    // row that the last query reads.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.dump());
        auto inv = create(invoice_json(1, "TT", ++n, c.lines));
        EXPECT_EQ(inv["total_fara_tva"].get<double>(), c.fara);
        EXPECT_EQ(inv["total_tva"].get<double>(), c.tva);
        EXPECT_EQ(inv["total"].get<double>(), c.total);
    }
    // What is stored is the rounded figure, not the running sum 0.30000000000000004.
    EXPECT_EQ(app.scalar("SELECT total_fara_tva FROM facturi WHERE seria = 'TT' AND numar = 2"), "0.3");
}

}  // namespace
}  // namespace quorvane::test
