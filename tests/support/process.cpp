/*
 * Runs one program to its end with standard input, output and error redirected to files in a
 * temporary folder, then returns what the output files hold. With files instead of pipes, a large
 * output cannot block the child while the parent sits in waitpid.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/test_db.hpp"

extern char** environ;

namespace quorvane::test {

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input) {
    TempDir io;
    auto in_path = io.path() / "in", out_path = io.path() / "out", err_path = io.path() / "err";
    std::ofstream(in_path) << input;

    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
    for (const auto& extra : env) {
        // The name keeps its '=', so "APPDATA=/x" removes an inherited "APPDATA=..." but leaves
        // "APPDATA_DIR=..." alone.
        auto name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(env_strings, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
        env_strings.push_back(extra);
    }
    std::vector<char*> envp, args;
    // These pointers refer to the strings' own buffers, so env_strings must not change between
    // here and posix_spawn.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_copy = argv;
    for (auto& s : argv_copy) args.push_back(s.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn takes args[0] as a path and does not search PATH.
    int rc = posix_spawn(&pid, args[0], &fa, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) throw std::runtime_error(std::string("posix_spawn: ") + std::strerror(rc));
    int status = 0;
    waitpid(pid, &status, 0);

    ProcessResult r;
    // A child ended by a signal has no exit code and gives -1.
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream out, err;
    out << std::ifstream(out_path).rdbuf();
    err << std::ifstream(err_path).rdbuf();
    r.out = out.str();
    r.err = err.str();
    return r;
}

}  // namespace quorvane::test
