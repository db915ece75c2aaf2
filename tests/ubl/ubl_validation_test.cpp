// The tax authority's rules, run offline on what the writer produces: the UBL 2.1 schema, CIUS-RO and
// its EN 16931 rules. Needs the judge in ../shared/judges and its packages (xmllint, Java, Saxon-HE);
// skips with a message when they are missing.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "services/einvoice/ubl_generator.hpp"
#include "support/test_db.hpp"
#include "ubl/ubl_samples.hpp"

namespace quorvane {
namespace {

const std::filesystem::path kJudge = QUORVANE_SOURCE_DIR "/../shared/judges/validate-ubl";
const std::filesystem::path kGoldenDir = std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests/ubl/golden";

struct JudgeRun {
    int status = -1;
    std::string output;
};

// One run over the given folders (the judge starts Java once for all of them).
JudgeRun run_judge(const std::vector<std::filesystem::path>& folders) {
    std::string cmd = "'" + kJudge.string() + "'";
    for (const auto& f : folders) cmd += " '" + f.string() + "'";
    cmd += " 2>&1";
    JudgeRun run;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return run;
    char buf[4096];
    while (std::size_t n = fread(buf, 1, sizeof buf, pipe)) run.output.append(buf, n);
    int rc = pclose(pipe);
    run.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return run;
}

TEST(UblValidation, EveryGeneratedSampleAndGoldenFilePassesTheJudge) {
    if (!std::filesystem::exists(kJudge)) GTEST_SKIP() << "validate-ubl not found at " << kJudge;
    test::TempDir dir;
    auto samples = test::all_samples();
    for (const auto& s : samples) {
        std::ofstream(dir.path() / (s.name + ".xml"), std::ios::binary)
            << ubl::generate_ubl_invoice(s.company, s.partner, s.invoice, s.lines);
    }
    // A control the judge must refuse, so that a silent judge cannot pass the test: a Romanian customer
    // without a county (BR-RO-111), which the writer leaves to the tax authority to judge.
    auto control = test::normal_vat_sample();
    control.partner->judet.reset();
    std::ofstream(dir.path() / "zz_control.xml", std::ios::binary)
        << ubl::generate_ubl_invoice(control.company, control.partner, control.invoice, control.lines);

    JudgeRun run = run_judge({dir.path(), kGoldenDir});
    if (run.status == 2) GTEST_SKIP() << "validate-ubl cannot run here: " << run.output;
    const std::size_t files = samples.size() + 1 + test::golden_samples().size();
    EXPECT_NE(run.output.find(std::to_string(files) + " files, 1 with fatal findings"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("zz_control.xml: CIUS-RO BR-RO-111"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace quorvane
