// The floor of the start-up benchmark: a bare WebKitGTK window of the program's size showing a small page served
// from memory through a custom scheme, as the program serves its interface. Run with QUORVANE_BENCH_FIRST_PAINT=1
// it prints the time to its first paint, measured by the program's own probe, and ends.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

#include "shell/gtk/first_paint.hpp"
#include "shell/startup_trace.hpp"

namespace {

constexpr const char* kScheme = "bare";
constexpr const char* kPage =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>Bare window</title></head>"
    "<body><h1>Bare window</h1><p>A page served from memory.</p></body></html>";

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* stream = g_memory_input_stream_new_from_data(kPage, static_cast<gssize>(std::strlen(kPage)), nullptr);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(std::strlen(kPage)), "text/html");
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    using quorvane::shell::startup_trace;
    startup_trace("main");
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    startup_trace("display open");
    // The page's storage in a folder of its own under the home folder, as the program keeps its own.
    gchar* base = g_build_filename(g_get_home_dir(), ".config", "bare-window", nullptr);
    gchar* data_dir = g_build_filename(base, "webview", nullptr);
    gchar* cache_dir = g_build_filename(base, "webview-cache", nullptr);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
    g_free(cache_dir);
    g_free(data_dir);
    g_free(base);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context, kScheme, on_scheme_request, nullptr, nullptr);

    auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    startup_trace("web view created");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Bare window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);

    if (quorvane::shell::gtk::first_paint_requested()) quorvane::shell::gtk::report_first_paint_and_close(view, window);
    startup_trace("page requested");
    webkit_web_view_load_uri(view, "bare://localhost/");
    gtk_main();
    g_object_unref(context);
    return 0;
}
