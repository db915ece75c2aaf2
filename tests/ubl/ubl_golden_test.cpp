// The writer's exact output for a few invoices, compared byte for byte with reviewed files.
// After a deliberate change of the layout, QUORVANE_UPDATE_GOLDEN=1 rewrites the files for review.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/einvoice/ubl_generator.hpp"
#include "ubl/ubl_samples.hpp"

namespace quorvane {
namespace {

const std::filesystem::path kGoldenDir = std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests/ubl/golden";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(UblGolden, SamplesMatchTheReviewedFilesByteForByte) {
    const bool update = std::getenv("QUORVANE_UPDATE_GOLDEN") != nullptr;
    for (const auto& s : test::golden_samples()) {
        SCOPED_TRACE(s.name);
        std::string xml = ubl::generate_ubl_invoice(s.company, s.partner, s.invoice, s.lines);
        auto path = kGoldenDir / (s.name + ".xml");
        if (update) {
            std::ofstream(path, std::ios::binary) << xml;
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(xml, read_file(path));
    }
    // Rewritten files were compared with nothing: the run says so instead of passing.
    if (update) GTEST_SKIP() << "QUORVANE_UPDATE_GOLDEN: the files were rewritten, not compared";
}

}  // namespace
}  // namespace quorvane
