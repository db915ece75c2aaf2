/*
 * Starts a child process with its standard input and output on two pipes and talks to it in lock
 * step: a request writes one line of JSON, then reads until one whole line has come back. Bytes
 * read past that line stay in buffer_ for the next request. finish() closes the input before it
 * waits, so a child that reads until end of file can end by itself; the destructor calls it when
 * the caller has not.
 */
#include "support/cli_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace quorvane::test {

CliProcess::CliProcess(const std::string& program, const std::map<std::string, std::string>& env) {
    // A runner that ended early makes the next request fail with its own error, instead of the write's signal
    // ending the whole test program without a word of which test it was.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the child. If the child inherited the write
    // end of its own input, it would not see end of file and finish() would wait for ever.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Keyed by name, so that an entry of env replaces the inherited one instead of standing beside
    // it.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
        std::string_view kv(*e);
        auto eq = kv.find('=');
        if (eq != std::string_view::npos) merged[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
    }
    for (const auto& [k, v] : env) merged[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : merged) env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& s : env_text) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so they outlive the exec while
    // the originals close.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    to_child_ = in[1];
    from_child_ = out[0];
    if (rc != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(rc));
}

CliProcess::~CliProcess() {
    if (pid_ > 0) finish();
}

nlohmann::json CliProcess::request(std::string_view cmd, std::string_view args_json) {
    std::string line = nlohmann::json{{"cmd", std::string(cmd)}, {"args", nlohmann::json::parse(args_json)}}.dump();
    line += '\n';
    std::string_view rest = line;
    // One write may take only part of the line.
    while (!rest.empty()) {
        ssize_t n = ::write(to_child_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("quorvane-cli input closed");
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    std::size_t nl;
    while ((nl = buffer_.find('\n')) == std::string::npos) {
        char buf[4096];
        ssize_t n = ::read(from_child_, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("quorvane-cli ended without answering " + std::string(cmd));
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
    std::string answer = buffer_.substr(0, nl);
    buffer_.erase(0, nl + 1);
    return nlohmann::json::parse(answer);
}

int CliProcess::finish() {
    if (pid_ <= 0) return -1;
    if (to_child_ >= 0) ::close(to_child_);
    to_child_ = -1;
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (from_child_ >= 0) ::close(from_child_);
    from_child_ = -1;
    return status;
}

}  // namespace quorvane::test
