// A trivial command (list_companies on an empty data folder) through the runner, requests pipelined, beside
// the least a JSON line protocol costs: a child that reads each request line, parses it as JSON and writes
// an answer line of the same shape (the floor, this program started with --echo). Both sides pay the same
// process, pipe and flush costs.
//
// Usage: runner_bench [calls=20000]

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "child_process.hpp"
#include "core/args.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int echo() {
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    std::string line;
    while (std::getline(std::cin, line)) {
        auto request = quorvane::Json::parse(line, nullptr, false);
        if (request.is_discarded()) return 1;
        std::cout << "{\"ok\":true,\"value\":[]}\n";
        if (std::cin.rdbuf()->in_avail() <= 0) std::cout.flush();
    }
    return 0;
}

// What the command's SQL alone costs per call on the runner's file, read transaction included: part of the
// runner's time that the echo does not pay.
double sql_alone(const std::filesystem::path& file, int calls) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::exit(1);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM firme ORDER BY denumire", -1, &s, nullptr) != SQLITE_OK) std::exit(1);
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
    const int calls = argc > 1 ? std::atoi(argv[1]) : 20000;

    char pattern[] = "/tmp/quorvane-runner-bench-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::filesystem::path dir = pattern;

    double ours = 0, floor = 0;
    {
        bench::Child cli({QUORVANE_CLI_PATH}, {"APPDATA=" + dir.string()});
        ours = pipelined(cli, calls);
    }
    {
        bench::Child echo_child({std::filesystem::canonical("/proc/self/exe").string(), "--echo"});
        floor = pipelined(echo_child, calls);
    }
    const double sql = sql_alone(dir / "quorvane" / "quorvane.db", calls);
    std::printf("%-44s %12s %12s %8s\n", "case (per call)", "runner", "JSON echo", "ratio");
    std::printf("%-44s %9.2f us %9.2f us %7.2fx\n", ("list_companies, " + std::to_string(calls) + " pipelined").c_str(),
                ours / calls * 1e6, floor / calls * 1e6, ours / floor);
    std::printf("of which its SQL alone through the C API (same file, one read transaction each): %.2f us\n",
                sql / calls * 1e6);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
