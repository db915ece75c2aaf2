#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gdk/gdkkeysyms.h>
#include <libsoup/soup.h>

#include <cmath>
#include <stdexcept>

#include "db/database.hpp"
#include "shell/address_rule.hpp"
#include "shell/gtk/first_paint.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/shell_error.hpp"
#include "shell/startup_trace.hpp"

namespace quorvane::shell::gtk {

namespace {

// The application's mark, 32 x 32: a rounded square of #2563EB with the initials "Qd" in bold white.
GdkPixbuf* make_window_icon() {
    constexpr int kSize = 32;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    const double r = 3.2;  // the mark's corner radius 10 of 100
    cairo_new_sub_path(cr);
    cairo_arc(cr, kSize - r, r, r, -M_PI / 2, 0);
    cairo_arc(cr, kSize - r, kSize - r, r, 0, M_PI / 2);
    cairo_arc(cr, r, kSize - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0x25 / 255.0, 0x63 / 255.0, 0xEB / 255.0);
    cairo_fill(cr);
    cairo_select_font_face(cr, "Arial", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12.8);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, "Qd", &ext);
    cairo_move_to(cr, (kSize - ext.width) / 2 - ext.x_bearing, kSize * 0.65);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_show_text(cr, "Qd");
    cairo_destroy(cr);
    GdkPixbuf* icon = gdk_pixbuf_get_from_surface(surface, 0, 0, kSize, kSize);
    cairo_surface_destroy(surface);
    return icon;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* app = static_cast<ShellApp*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (startup_trace_on()) startup_trace(std::string("asset requested ") + (path != nullptr ? path : ""));
    AssetResponse answer = app->assets->respond(path != nullptr ? path : "/");

    auto* body = new std::string(std::move(answer.body));
    const auto size = static_cast<gint64>(body->size());
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    soup_message_headers_replace(headers, "Content-Type", answer.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response);
    if (startup_trace_on()) startup_trace(std::string("asset answered ") + (path != nullptr ? path : ""));
    g_object_unref(response);
    g_object_unref(stream);
}

// Only our own page (and its blob:, data: and about: documents) may be shown, in any frame; a link the user
// followed elsewhere opens in the default browser.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
    auto* app = static_cast<ShellApp*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri != nullptr ? uri : "";
    const bool user_link = webkit_navigation_action_is_user_gesture(action) ||
                           webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;

    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && navigation_allowed(target, app->origin())) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    webkit_policy_decision_ignore(decision);
    if (user_link && opens_externally(target) && address_allowed(target)) {
        try {
            open_with_default_handler(*app, target);
        } catch (const std::exception& e) {
            g_warning("%s", e.what());
        }
    }
    return TRUE;
}

// Page zoom is off: the interface has its own text size.
gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer) {
    return (event->state & GDK_CONTROL_MASK) != 0 ? TRUE : FALSE;
}

gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer) {
    if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    switch (event->keyval) {
        case GDK_KEY_plus:
        case GDK_KEY_minus:
        case GDK_KEY_equal:
        case GDK_KEY_0:
        case GDK_KEY_KP_Add:
        case GDK_KEY_KP_Subtract:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert:
            return TRUE;
        default:
            return FALSE;
    }
}

void on_zoom_changed(GObject* view, GParamSpec*, gpointer) {
    if (webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) != 1.0)
        webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view), 1.0);
}

WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    return static_cast<ShellApp*>(data)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<ShellApp*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    // Must equal the browserName that the WebDriver client asks for.
    webkit_application_info_set_name(info, app->config.identity.package_name.c_str());
    webkit_application_info_set_version(info, static_cast<guint64>(app->config.version.major),
                                        static_cast<guint64>(app->config.version.minor),
                                        static_cast<guint64>(app->config.version.patch));
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

}  // namespace

std::string desktop_ui_font_family() {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("system-ui"));
    if (pattern == nullptr) return {};
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string family;
    FcChar8* name = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name != nullptr)
        family = reinterpret_cast<const char*>(name);
    if (match != nullptr) FcPatternDestroy(match);
    return family;
}

bool ShellApp::page_is_local() const {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri == nullptr) return false;
    std::string_view u(uri);
    const std::string own = origin();
    return u.substr(0, own.size()) == own && (u.size() == own.size() || u[own.size()] == '/');
}

void build_window(ShellApp& app) {
    // The web view keeps its storage (the text size) under the shell's own folder for this application.
    const auto shell_dir = app_data_base_dir().value_or(".") / app.config.identity.identifier;
    const auto data_dir = (shell_dir / "webview").string();
    const auto cache_dir = (shell_dir / "webview-cache").string();
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    app.context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_set_cache_model(app.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // The page speaks Romanian whatever the machine's locale: navigator.language, the engine's number and date
    // formats and its built-in messages follow this list, not LANG.
    const char* const languages[] = {"ro-RO", "ro", nullptr};
    webkit_web_context_set_preferred_languages(app.context, languages);

    webkit_web_context_register_uri_scheme(app.context, app.config.scheme.c_str(), on_scheme_request, &app, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(app.context);
    webkit_security_manager_register_uri_scheme_as_secure(security, app.config.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app.config.scheme.c_str());

    if (app.options.automation) {
        webkit_web_context_set_automation_allowed(app.context, TRUE);
        g_signal_connect(app.context, "automation-started", G_CALLBACK(on_automation_started), &app);
    }

    app.content = webkit_user_content_manager_new();
    app.bridge = std::make_shared<IpcBridge>(app);
    app.bridge->attach(app.content);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_zoom_text_only(settings, FALSE);
    // The interface is set in the desktop's interface font and names it "sans-serif": the engine looks a plain
    // family up once for each size and weight, but "system-ui" through fontconfig's whole list of interface fonts,
    // which made the first drawing of the window tens of milliseconds slower.
    const std::string ui_font = app.ui_font.valid() ? app.ui_font.get() : desktop_ui_font_family();
    if (!ui_font.empty()) webkit_settings_set_sans_serif_font_family(settings, ui_font.c_str());

    app.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.context, "user-content-manager",
                                            app.content, "settings", settings, "is-controlled-by-automation",
                                            app.options.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    if (app.view == nullptr) throw std::runtime_error("the web view could not be created");
    startup_trace("web view created");

    g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), &app);
    g_signal_connect(app.view, "scroll-event", G_CALLBACK(on_scroll), nullptr);
    g_signal_connect(app.view, "notify::zoom-level", G_CALLBACK(on_zoom_changed), nullptr);
    webkit_web_view_set_zoom_level(app.view, 1.0);
    // The shell takes dropped files and does nothing with them: the page never sees a drop.
    gtk_drag_dest_unset(GTK_WIDGET(app.view));

    const WindowConfig& w = app.config.window;
    app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(app.window), w.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(app.window), static_cast<int>(w.width), static_cast<int>(w.height));
    gtk_window_set_position(GTK_WINDOW(app.window), w.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    gtk_window_set_resizable(GTK_WINDOW(app.window), w.resizable);
    gtk_window_set_decorated(GTK_WINDOW(app.window), w.decorations);
    gtk_window_set_role(GTK_WINDOW(app.window), w.label.c_str());
    if (!w.zoom_hotkeys_enabled) g_signal_connect(app.window, "key-press-event", G_CALLBACK(on_key), nullptr);
    g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // window.close() from the page, or the end of a WebDriver session, closes the window and so the program.
    g_signal_connect_swapped(app.view, "close", G_CALLBACK(gtk_widget_destroy), app.window);

    gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));

    // Start-up benchmark only: the time to the interface's first paint is printed and the program ends.
    if (first_paint_requested()) report_first_paint_and_close(app.view, app.window);

    // The page is asked for before the window gets its icon and is shown: the web view's processes then start a few
    // milliseconds sooner, and they take far longer to be ready than the window takes to appear. The start page
    // "index.html" is the origin's root: the interface's router then shows its "/" route.
    std::string start = app.origin() + "/";
    if (w.url != "index.html") start += w.url;
    startup_trace("page requested");
    webkit_web_view_load_uri(app.view, start.c_str());

    GdkPixbuf* icon = make_window_icon();
    gtk_window_set_icon(GTK_WINDOW(app.window), icon);
    g_object_unref(icon);
    if (w.visible) gtk_widget_show_all(app.window);
    if (w.focus) gtk_widget_grab_focus(GTK_WIDGET(app.view));
    startup_trace("window shown");
}

}  // namespace quorvane::shell::gtk
