#pragma once

// The WebKitGTK binding: one GTK window with one web view over the engine-neutral parts. Everything here
// runs on the GUI (main) thread unless a comment says otherwise.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/dispatcher.hpp"
#include "shell/assets.hpp"
#include "shell/config.hpp"
#include "shell/dialog_script.hpp"
#include "shell/facilities.hpp"
#include "shell/fs_scope.hpp"

namespace quorvane::shell::gtk {

extern const char* const kBridgeScript;

struct Options {
    bool automation = false;                             // driven by WebKitWebDriver
    std::optional<std::filesystem::path> dialog_script;  // test mode: dialogs answer from this file
    std::optional<std::filesystem::path> open_log;       // test mode: addresses are written here, not opened
};

Options parse_options(int argc, char** argv);

class IpcBridge;

// The running application: configuration, facilities, dispatcher, window and web view.
struct ShellApp {
    ShellConfig config;
    Options options;
    std::unique_ptr<Dispatcher> dispatcher;
    std::unique_ptr<FsScope> scope;
    std::unique_ptr<Facilities> facilities;
    std::unique_ptr<AssetServer> assets;
    std::unique_ptr<DialogScript> dialog_script;
    std::shared_ptr<IpcBridge> bridge;
    // The desktop's interface font, looked up beside the window's set-up (see desktop_ui_font_family).
    std::future<std::string> ui_font;
    std::future<void> start_page_prepared;

    WebKitWebContext* context = nullptr;
    WebKitUserContentManager* content = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;

    std::string origin() const { return config.origin(); }
    // The page in the view is our own (served from the embedded assets).
    bool page_is_local() const;
};

// The family fontconfig gives for "system-ui", the desktop's interface font; empty when it gives none. Safe on any
// thread.
std::string desktop_ui_font_family();

// Creates the window and its web view and starts the page. Throws std::runtime_error.
void build_window(ShellApp& app);

// Registers the facility operations this shell carries out (dialogs, file writes, opening addresses).
void add_facility_handlers(ShellApp& app);

// Opens an address with the system's default handler (or writes it to the test log). Throws ShellError.
void open_with_default_handler(const ShellApp& app, const std::string& address);

// The page's two kinds of calls over one script-message handler with reply.
class IpcBridge : public std::enable_shared_from_this<IpcBridge> {
public:
    explicit IpcBridge(ShellApp& app) : app_(app) {}

    void attach(WebKitUserContentManager* content);
    // Answers every call still open; later answers for them are dropped. Called once the window is gone.
    void close();

private:
    struct Pending {
        WebKitScriptMessageReply* reply;
        JSCContext* context;
    };
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    void handle(JSCValue* value, WebKitScriptMessageReply* reply);
    // Sends [ok, value] to the page; value_json is the value's JSON text (a JSON string for an error).
    void finish(std::uint64_t id, bool ok, const std::string& value_json);
    // Thread-safe: hands an answer from a worker to the GUI thread.
    void post_finish(std::uint64_t id, bool ok, std::string value_json);

    ShellApp& app_;
    std::unordered_map<std::uint64_t, Pending> pending_;
    std::uint64_t next_id_ = 1;
    bool closed_ = false;
};

}  // namespace quorvane::shell::gtk
