#pragma once

// The command runner's line protocol: one JSON request per input line, {"cmd": name, "args": {...}}, and one
// JSON answer per output line, over file descriptors (pipes, files, a terminal).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/args.hpp"

namespace quorvane {

inline constexpr std::string_view kMalformedRequest = "request must be {\"cmd\": name, \"args\": {...}}";

struct Request {
    // Points into the line read, or into `whole`.
    std::string_view cmd;
    // The request's "args" (an empty object when it has none).
    Json args;
    // The whole request when it was read by the general parser; holds the text `cmd` points into.
    Json whole;
};

enum class RequestRead {
    ok,
    // Nothing but blanks: no request, and no answer.
    blank,
    // Refused with kJsonNestedTooDeep.
    too_deep,
    // Refused with kMalformedRequest.
    malformed,
};

// Reads one request line. The usual form, {"cmd":"name","args":...} with a plain name, is taken apart without
// parsing the envelope as a document (only the arguments are parsed, and an empty object not even that); any
// other text goes through the general parser. Both give the same request or the same refusal for every line.
RequestRead read_request(std::string_view line, Request& out);

// Request lines in, answer lines out. Answers are held back while further input is already waiting, so a
// pipelined batch costs few writes, and written out before the program would wait for input, so a caller
// that waits for each answer gets it at once. Write failures end the output silently (the reader has gone).
class LineChannel {
public:
    LineChannel(int in_fd, int out_fd);
    ~LineChannel();
    LineChannel(const LineChannel&) = delete;
    LineChannel& operator=(const LineChannel&) = delete;

    // The next line without its '\n' (a last line without one too); false at the end of the input. The view
    // stays valid until the next call.
    bool next_line(std::string_view& line);

    // Queues the answer line head + value + "}\n". A long value is written from where it is, not copied.
    void answer(std::string_view head, std::string_view value);

    // Writes every queued answer out.
    void flush();

private:
    void write_out(std::string_view a, std::string_view b = {}, std::string_view c = {});

    int in_fd_;
    int out_fd_;
    std::unique_ptr<char[]> in_;
    std::size_t capacity_ = 0;
    std::size_t end_ = 0;      // bytes read into in_
    std::size_t start_ = 0;    // first byte of the next line
    std::size_t scanned_ = 0;  // bytes from start_ already known to hold no '\n'
    bool eof_ = false;
    std::string out_;
    bool out_failed_ = false;
};

}  // namespace quorvane
