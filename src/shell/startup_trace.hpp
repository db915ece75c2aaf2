#pragma once

// Start-up timing, for the first-paint benchmark and for finding where a start spends its time. Off unless the
// environment asks for it, so an ordinary start prints nothing.

#include <string_view>

namespace quorvane::shell {

// Milliseconds since the kernel started this process (its record is in clock ticks, usually 10 ms), on the
// same boot-time clock. Negative when the record cannot be read.
double ms_since_process_start();

// The wall-clock time in milliseconds since the epoch (the clock a page's performance.timeOrigin uses).
double epoch_ms();

// QUORVANE_TRACE_STARTUP=1: every step of a start writes "trace <ms since process start> <step>" to the error
// stream.
bool startup_trace_on();
void startup_trace(std::string_view step);

}  // namespace quorvane::shell
