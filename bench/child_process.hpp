/*
 * Spawns a program with its stdin and stdout on two pipes and lets the caller drive it in turns:
 * write a request, then block until the expected number of answer lines has come. Memory can be
 * read between turns, while the process is still running. A failed pipe, spawn, write or read ends
 * the whole benchmark with status 1, so callers check no results.
 */
#pragma once

// A child process with pipes to its standard input and output, for the benchmarks that drive the runner.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

class Child {
public:
    // Starts argv with the parent's environment plus `extra_env` ("NAME=value").
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env = {}) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // If the child kept this write end, its own stdin would never reach end of file and the
        // wait in finish() would not return.
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> env_text;
        for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
        for (const auto& e : extra_env) env_text.push_back(e);
        std::vector<char*> args, env;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // Pointers are taken only once env_text is complete, since growing the vector can move its
        // strings.
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        // posix_spawn does not search PATH, so argv must hold at least the program's path.
        if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), env.data()) != 0) {
            std::perror("posix_spawn");
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        // With the parent's copy closed, a child that exits makes read return 0 instead of
        // blocking forever.
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Child() { finish(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    void write_all(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(to_, text.data() + done, text.size() - done);
            if (n <= 0) std::exit(1);
            done += static_cast<std::size_t>(n);
        }
    }

    // Reads until `count` newlines have arrived; returns the bytes read.
    std::size_t read_lines(std::size_t count, std::string* keep = nullptr) {
        char buf[1 << 16];
        std::size_t lines = 0, bytes = 0;
        // Whole chunks are counted, so bytes that arrive after the last wanted newline are
        // included in the result and not kept for the next call.
        while (lines < count) {
            ssize_t n = ::read(from_, buf, sizeof buf);
            if (n <= 0) std::exit(1);
            for (ssize_t i = 0; i < n; ++i) lines += buf[i] == '\n';
            bytes += static_cast<std::size_t>(n);
            if (keep) keep->append(buf, static_cast<std::size_t>(n));
        }
        return bytes;
    }

    // Peak resident memory of the child so far, in bytes (VmHWM).
    std::size_t peak_rss() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line)) {
            // The kernel gives the value in kB: "VmHWM: 2048 kB" returns 2097152.
            if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
        }
        return 0;
    }

    void finish() {
        // Closing stdin comes before the wait because end of input is what tells the child to
        // exit. The resets make a second call, as from the destructor, do nothing.
        if (to_ >= 0) close(to_);
        to_ = -1;
        if (pid_ > 0) {
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        if (from_ >= 0) close(from_);
        from_ = -1;
    }

private:
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
};

}  // namespace bench
