#pragma once

// Start-up timing: how long a window takes from the start of its process to the first frame that shows the
// page's content. The engine has no first-paint signal, so the probe waits for the page to finish loading,
// then, in a script world of its own (the page's globals and security policy untouched), for the first frame
// whose document has visible text, and then for one frame more, by which the text has been drawn. The shell
// and the bare window of the benchmarks use this same probe, so they measure the same thing.
//
// With QUORVANE_TRACE_STARTUP=1 as well, the page's own timings (navigation, resources, marks, paint entries, the
// probe's frames and the interface's "quorvane:interactive" mark) follow as "trace" lines on the process's clock,
// beside the shell's steps; the window then closes a little later than it would.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/startup_trace.hpp"

namespace quorvane::shell::gtk {

inline constexpr const char* kFirstPaintEnv = "QUORVANE_BENCH_FIRST_PAINT";

inline bool first_paint_requested() {
    const char* value = std::getenv(kFirstPaintEnv);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace first_paint_detail {

// The probe keeps its own marks in its world, for the trace below.
inline constexpr const char* kProbe = R"JS(
const marks = (globalThis.probeMarks = []);
const mark = (name) => marks.push([name, performance.now()]);
mark('probe started');
await new Promise((resolve) => {
  const drawn = () => requestAnimationFrame(() => { mark('probe frame after the text'); requestAnimationFrame(() => resolve(true)); });
  const check = () => {
    if (document.body && document.body.innerText.trim() !== '') { mark('probe text visible'); drawn(); }
    else requestAnimationFrame(check);
  };
  check();
});
mark('probe second frame');
return true;
)JS";

// Trace only, once the first paint is reported: waits up to two seconds for the interface's mark that it answers
// input ("quorvane:interactive"; the bare window has none), then gives the page's timings as trace lines on the
// process's clock. `processStart`: the process's start on the page's clock, in ms since the epoch.
inline constexpr const char* kTraceDump = R"JS(
const marks = [...(globalThis.probeMarks || [])];
const until = performance.now() + 2000;
while (performance.getEntriesByName('quorvane:interactive').length === 0 && performance.now() < until)
  await new Promise((resolve) => setTimeout(resolve, 5));
const nav = performance.getEntriesByType('navigation')[0] || {};
for (const k of ['fetchStart', 'responseEnd', 'domInteractive', 'domContentLoadedEventStart', 'loadEventStart'])
  if (nav[k] !== undefined) marks.push(['navigation ' + k, nav[k]]);
for (const r of performance.getEntriesByType('resource'))
  marks.push(['resource requested ' + r.name, r.startTime], ['resource received ' + r.name, r.responseEnd]);
for (const type of ['mark', 'paint']) for (const e of performance.getEntriesByType(type)) marks.push([type + ' ' + e.name, e.startTime]);
const at = (t) => performance.timeOrigin + t - processStart;
return marks.sort((a, b) => a[1] - b[1]).map(([name, t]) => 'trace ' + at(t).toFixed(1).padStart(8) + ' page: ' + name).join('\n');
)JS";

inline void on_trace_dumped(GObject* view, GAsyncResult* result, gpointer window) {
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    if (value != nullptr) {
        char* lines = jsc_value_to_string(value);
        if (lines != nullptr && *lines != '\0') std::fprintf(stderr, "%s\n", lines);
        g_free(lines);
        g_object_unref(value);
    }
    std::fflush(stderr);
    gtk_widget_destroy(GTK_WIDGET(window));
}

inline void on_probe_done(GObject* view, GAsyncResult* result, gpointer window) {
    const double now = ms_since_process_start();
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value != nullptr) {
        std::fprintf(stderr, "first-paint-ms %.1f\n", now);
        g_object_unref(value);
    } else {
        std::fprintf(stderr, "first-paint: not measured: %s\n", error != nullptr ? error->message : "no answer");
        if (error != nullptr) g_error_free(error);
    }
    std::fflush(stderr);
    if (value != nullptr && startup_trace_on()) {
        GVariantDict arguments;
        g_variant_dict_init(&arguments, nullptr);
        g_variant_dict_insert_value(&arguments, "processStart",
                                    g_variant_new_double(epoch_ms() - ms_since_process_start()));
        webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view), kTraceDump, -1,
                                                       g_variant_dict_end(&arguments), "first-paint-probe", nullptr,
                                                       nullptr, on_trace_dumped, window);
        return;
    }
    gtk_widget_destroy(GTK_WIDGET(window));
}

inline void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
    static constexpr const char* kSteps[] = {"load started", "load redirected", "load committed", "load finished"};
    startup_trace(kSteps[event]);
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
