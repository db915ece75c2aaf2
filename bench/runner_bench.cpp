// A trivial command (list_companies on an empty data folder) through the runner, requests pipelined, beside
// two floors measured in the same run:
// - the JSON echo: the least this line protocol costs, a child (this program started with --echo) that reads
//   each request line with the runner's own reader and writes an answer line of the same shape, over the same
//   pipes with the same flushing;
// - the echo plus the command's SQL alone through the SQLite C API on the runner's file (prepared once, one
//   autocommit read each), which is what a command that must read the database cannot do without.
// Each is timed in several rounds, interleaved, and the best round counts: on a shared machine the other
// rounds measure the neighbours.
//
// Usage: runner_bench [calls=20000] [rounds=7]

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "core/line_protocol.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int echo() {
    quorvane::LineChannel io(STDIN_FILENO, STDOUT_FILENO);
    quorvane::Request request;
    std::string_view line;
    while (io.next_line(line)) {
        if (quorvane::read_request(line, request) != quorvane::RequestRead::ok) return 1;
        io.answer("{\"ok\":true,\"value\":", "[]");
    }
    return 0;
}

// Seconds for `calls` runs of one query through the C API on the runner's file: prepared once, each run an
// autocommit read (the read transaction's locks included) stepped to its end.
double sql_alone(const std::filesystem::path& file, const char* sql, int calls) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::exit(1);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) std::exit(1);
    auto t0 = Clock::now();
    for (int i = 0; i < calls; ++i) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    sqlite3_finalize(s);
    sqlite3_close(db);
    return seconds;
}

// Seconds from the first request written to the last answer read.
double pipelined(bench::Child& child, int calls) {
    std::string requests;
    for (int i = 0; i < calls; ++i) requests += "{\"cmd\":\"list_companies\",\"args\":{}}\n";
    // One warm-up call: the start of the process is not what is measured.
    child.write_all("{\"cmd\":\"list_companies\",\"args\":{}}\n");
    child.read_lines(1);
    auto t0 = Clock::now();
    std::thread writer([&] { child.write_all(requests); });
    child.read_lines(static_cast<std::size_t>(calls));
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    writer.join();
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--echo") return echo();
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    char pattern[] = "/tmp/quorvane-runner-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;
    const auto file = dir / "quorvane" / "quorvane.db";
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    double runner = 1e9, echo_floor = 1e9, sql = 1e9, no_table = 1e9;
    for (int round = 0; round < rounds; ++round) {
        {
            bench::Child cli({QUORVANE_CLI_PATH}, {"APPDATA=" + dir.string()});
            runner = std::min(runner, pipelined(cli, calls));
        }
        {
            bench::Child echo_child({self, "--echo"});
            echo_floor = std::min(echo_floor, pipelined(echo_child, calls));
        }
        sql = std::min(sql, sql_alone(file, "SELECT * FROM firme ORDER BY denumire", calls));
        // A statement that reads no table opens no read transaction: the difference is what the read costs.
        no_table = std::min(no_table, sql_alone(file, "SELECT 1", calls));
    }
    auto us = [&](double seconds) { return seconds / calls * 1e6; };
    std::printf("per call, best of %d rounds of %d pipelined calls\n", rounds, calls);
    std::printf("%-34s %9.2f us\n", "list_companies through the runner", us(runner));
    std::printf("%-34s %9.2f us\n", "JSON echo", us(echo_floor));
    std::printf("%-34s %9.2f us   (SELECT 1, no read transaction: %.2f us)\n", "its SQL alone through the C API",
                us(sql), us(no_table));
    std::printf("%-34s %9.2f us\n", "JSON echo + SQL alone", us(echo_floor + sql));
    std::printf("%-34s %8.2fx\n", "ratio to the JSON echo", runner / echo_floor);
    std::printf("%-34s %8.2fx\n", "ratio to the JSON echo + SQL alone", runner / (echo_floor + sql));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
