#pragma once

// Start-up timing: how long a window takes from the start of its process to the first frame that shows the
// page's content. The engine has no first-paint signal, so the probe waits for the page to finish loading,
// then, in a script world of its own (the page's globals and security policy untouched), for the first frame
// whose document has visible text, and then for one frame more, by which the text has been drawn. The shell
// and the bare window of the benchmarks use this same probe, so they measure the same thing.

#include <gtk/gtk.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace quorvane::shell::gtk {

inline constexpr const char* kFirstPaintEnv = "QUORVANE_BENCH_FIRST_PAINT";

inline bool first_paint_requested() {
    const char* value = std::getenv(kFirstPaintEnv);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Milliseconds since the kernel started this process (its record is in clock ticks, usually 10 ms), on the
// same boot-time clock. Negative when the record cannot be read.
inline double ms_since_process_start() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces and parentheses: the fields are counted from after its last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // After the name come the state (field 3) ... the start time (field 22).
    for (int i = 3; i < 22; ++i) fields >> field;
    unsigned long long start_ticks = 0;
    if (!(fields >> start_ticks)) return -1;
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double now_ms = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return now_ms - static_cast<double>(start_ticks) * 1000.0 / static_cast<double>(ticks_per_second);
}

namespace first_paint_detail {

inline constexpr const char* kProbe = R"JS(
return await new Promise((resolve) => {
  const drawn = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
  const check = () => {
    if (document.body && document.body.innerText.trim() !== '') drawn();
    else requestAnimationFrame(check);
  };
  check();
});
)JS";

inline void on_probe_done(GObject* view, GAsyncResult* result, gpointer window) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) {
        std::fprintf(stderr, "first-paint-ms %.1f\n", ms_since_process_start());
        g_object_unref(value);
    } else {
        std::fprintf(stderr, "first-paint: not measured: %s\n", error != nullptr ? error->message : "no answer");
        if (error != nullptr) g_error_free(error);
    }
    std::fflush(stderr);
    gtk_widget_destroy(GTK_WIDGET(window));
}

inline void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    if (event != WEBKIT_LOAD_FINISHED) return;
    g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_load_changed), window);
    webkit_web_view_call_async_javascript_function(view, kProbe, -1, nullptr, "first-paint-probe", nullptr, nullptr,
                                                   on_probe_done, window);
}

}  // namespace first_paint_detail

// Prints "first-paint-ms <ms>" to the error stream once the view has shown its page, then destroys the window
// (which ends the program). Call before the page starts loading.
inline void report_first_paint_and_close(WebKitWebView* view, GtkWidget* window) {
    g_signal_connect(view, "load-changed", G_CALLBACK(first_paint_detail::on_load_changed), window);
}

}  // namespace quorvane::shell::gtk
