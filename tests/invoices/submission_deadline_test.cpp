// The submission-deadline banner's figures as the core counts them (get_dashboard_stats with termenDepunere):
// the same invoices and the same oldest date that the whole list gives, for every kind of stored state and in
// either TEST/PROD mode of the company.

#include "invoice_fixture.hpp"

namespace quorvane::test {
namespace {

class SubmissionDeadlineTest : public InvoiceTest {
protected:
    Json figures(std::int64_t firma_id) {
        return ok("get_dashboard_stats", {{"firmaId", firma_id}, {"termenDepunere", true}});
    }

    // What the banner used to work out from the whole list: not cancelled, neither "depusa" nor "validata".
    Json from_list(std::int64_t firma_id) {
        std::int64_t count = 0;
        Json oldest = nullptr;
        for (const auto& inv : ok("list_invoices", {{"firmaId", firma_id}})) {
            const Json& status = inv["status_depunere"];
            if (inv["anulata"] != 0 || status == "depusa" || status == "validata") continue;
            ++count;
            if (oldest.is_null() || inv["data_emitere"].get<std::string>() < oldest.get<std::string>())
                oldest = inv["data_emitere"];
        }
        return {{"netransmise", count}, {"cea_mai_veche", oldest}};
    }
};

TEST_F(SubmissionDeadlineTest, FiguresOfAFewThousandInvoicesEqualThoseOfTheirWholeList) {
    // Every submission state, and cancel marks as the list reads them: NULL, text and out-of-range values count
    // as not cancelled, any other non-zero integer as cancelled.
    app.exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000)\n"
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere, total_fara_tva, total_tva, total,\n"
        "                     status_depunere, anulata)\n"
        "SELECT 1 + i % 2, 'F', i, date('2025-01-01', '+' || ((i * 37) % 400) || ' days'), 0, 0, 0,\n"
        "       CASE i % 8 WHEN 0 THEN NULL WHEN 1 THEN 'incarcata' WHEN 2 THEN 'eroare' WHEN 3 THEN 'ok'\n"
        "                  WHEN 4 THEN 'nok' WHEN 5 THEN 'depusa' WHEN 6 THEN 'validata' ELSE '' END,\n"
        "       CASE i % 13 WHEN 0 THEN 1 WHEN 1 THEN NULL WHEN 2 THEN -1 WHEN 3 THEN 'da'\n"
        "                   WHEN 4 THEN 4294967296 ELSE 0 END\n"
        "FROM n");
    for (std::int64_t firma : {1, 2}) {
        const Json expected = from_list(firma);
        ASSERT_GT(expected["netransmise"].get<std::int64_t>(), 1000) << firma;
        EXPECT_EQ(figures(firma), expected) << firma;
    }

    // The oldest waiting invoice is settled: the date moves on to the next one, as the list would show it.
    const std::string oldest = figures(1)["cea_mai_veche"];
    app.exec("UPDATE facturi SET status_depunere = 'validata' WHERE firma_id = 1 AND data_emitere = '" + oldest + "'");
    EXPECT_EQ(figures(1), from_list(1));
    EXPECT_GT(figures(1)["cea_mai_veche"].get<std::string>(), oldest);
}

TEST_F(SubmissionDeadlineTest, NothingWaitingGivesZeroAndNoDate) {
    EXPECT_EQ(figures(1), Json::parse(R"({"netransmise":0,"cea_mai_veche":null})"));
    app.exec(
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere, total_fara_tva, total_tva, total, status_depunere, "
        "anulata) VALUES (1, 'F', 1, '2025-01-01', 0, 0, 0, 'depusa', 0), (1, 'F', 2, '2025-01-02', 0, 0, 0, NULL, 1),"
        "(2, 'F', 1, '2024-12-30', 0, 0, 0, NULL, 0)");
    EXPECT_EQ(figures(1), Json::parse(R"({"netransmise":0,"cea_mai_veche":null})"));
    EXPECT_EQ(figures(2), Json::parse(R"({"netransmise":1,"cea_mai_veche":"2024-12-30"})"));
}

TEST_F(SubmissionDeadlineTest, ATestSubmissionDoesNotCountAsSentInProduction) {
    app.exec(
        "INSERT INTO facturi (firma_id, seria, numar, data_emitere, total_fara_tva, total_tva, total, status_depunere, "
        "mod_test) VALUES (1, 'F', 1, '2025-01-05', 0, 0, 0, 'depusa', 1), (1, 'F', 2, '2025-01-09', 0, 0, 0, "
        "'validata', 0), (1, 'F', 3, '2025-01-07', 0, 0, 0, 'eroare', 1)");
    // In production the test submission accepted on 01-05 still waits; in test mode it counts as sent there.
    EXPECT_EQ(figures(1), Json::parse(R"({"netransmise":2,"cea_mai_veche":"2025-01-05"})"));
    EXPECT_EQ(figures(1), from_list(1));
    app.exec("UPDATE firme SET mod_test = 1 WHERE id = 1");
    EXPECT_EQ(figures(1), Json::parse(R"({"netransmise":1,"cea_mai_veche":"2025-01-07"})"));
    EXPECT_EQ(figures(1), from_list(1));
}

TEST_F(SubmissionDeadlineTest, WithoutTheArgumentTheDashboardCountersAnswerAsBefore) {
    for (const char* args :
         {R"({"firmaId":1})", R"({"firmaId":1,"termenDepunere":null})", R"({"firmaId":1,"termenDepunere":false})"}) {
        const Json answer = app.ok("get_dashboard_stats", args);
        EXPECT_TRUE(answer.contains("total_primite")) << args;
        EXPECT_FALSE(answer.contains("netransmise")) << args;
    }
    EXPECT_EQ(app.err("get_dashboard_stats", R"({"firmaId":1,"termenDepunere":"da"})"),
              "invalid args `termenDepunere` for command `get_dashboard_stats`: invalid type: string \"da\", expected "
              "a boolean");
}

}  // namespace
}  // namespace quorvane::test
