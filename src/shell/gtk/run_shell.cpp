#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <optional>
#include <string>

#include "app/startup.hpp"
#include "db/database.hpp"
#include "services/files/staged_file.hpp"
#include "shell/embedded_assets.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/shell.hpp"
#include "shell/startup_trace.hpp"

namespace quorvane::shell {

namespace gtk {

Options parse_options(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--automation")
            o.automation = true;
        else if (arg.substr(0, 16) == "--dialog-script=")
            o.dialog_script = std::string(arg.substr(16));
        else if (arg.substr(0, 11) == "--open-log=")
            o.open_log = std::string(arg.substr(11));
    }
    // The test switches only serve a program under WebDriver; an ordinary start never answers dialogs itself.
    if (!o.automation) {
        o.dialog_script.reset();
        o.open_log.reset();
    }
    return o;
}

namespace {

constexpr std::size_t kStartupStack = 8u * 1024u * 1024u;
constexpr const char* kStartupThreadName = "startup-config";

struct ConfigJob {
    std::optional<ShellConfig> config;
    std::string error;
};

void* build_config(void* data) {
    auto* job = static_cast<ConfigJob*>(data);
    pthread_setname_np(pthread_self(), kStartupThreadName);
    try {
        job->config = generate_context(embedded_assets());
    } catch (const std::exception& e) {
        job->error = e.what();
    }
    return nullptr;
}

// Start-up step 7: the configuration is built on its own thread with an 8 MiB stack, which the main
// thread waits for.
std::optional<ShellConfig> configuration_on_startup_thread() {
    ConfigJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, kStartupStack);
    pthread_t thread;
    int rc = pthread_create(&thread, &attr, build_config, &job);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: Os { code: %d, message: \"%s\" }\n", rc,
                     std::strerror(rc));
        return std::nullopt;
    }
    pthread_join(thread, nullptr);
    if (!job.config) {
        std::fprintf(stderr, "thread '%s' failed: %s\n", kStartupThreadName, job.error.c_str());
        std::fprintf(stderr, "the generated configuration context failed during creation\n");
        return std::nullopt;
    }
    return std::move(job.config);
}

void exit_now(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Command tasks may still wait on a web service that has no time-out: the process ends without
    // waiting for them. Committed data is already in the database file and its journal; a download cut off this way
    // takes its hidden partial files with it.
    remove_live_staged_files();
    _exit(code);
}

}  // namespace

}  // namespace gtk

int run_shell(AppState state, int argc, char** argv) {
    using namespace gtk;
    auto app = std::make_unique<ShellApp>();
    app->options = parse_options(argc, argv);
    // Remote inspection opens the page to other programs on this machine; only WebDriver may have it.
    if (!app->options.automation) {
        g_unsetenv("WEBKIT_INSPECTOR_SERVER");
        g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
    }

    // Steps 3 to 6: the builder with its plugins in order (native dialogs, shell-open, file-system access,
    // printing), the state and the command dispatcher. On Linux the printing plugin writes no helper program:
    // that program serves only Windows.
    std::vector<std::string> plugins = {"dialog", "shell-open", "fs", "printing"};
    app->dispatcher = std::make_unique<Dispatcher>(std::move(state));

    // Step 7.
    auto config = configuration_on_startup_thread();
    if (!config) return kStartupFailureExitCode;
    startup_trace("configuration built");
    app->config = std::move(*config);

    // Step 8: the application from the builder and the configuration; the window opens on the interface.
    try {
        // A few milliseconds of fontconfig's work, done while GTK starts.
        app->ui_font = std::async(std::launch::async, desktop_ui_font_family);
        if (!gtk_init_check(&argc, &argv)) throw std::runtime_error("cannot open the display");
        startup_trace("display open");
        BaseDirs dirs;
        dirs.app_data = app_data_base_dir().value_or(".") / app->config.identity.identifier;
        auto special = [](GUserDirectory which) -> std::optional<std::filesystem::path> {
            const char* dir = g_get_user_special_dir(which);
            if (dir == nullptr) return std::nullopt;
            return std::filesystem::path(dir);
        };
        dirs.document = special(G_USER_DIRECTORY_DOCUMENTS);
        dirs.desktop = special(G_USER_DIRECTORY_DESKTOP);
        dirs.download = special(G_USER_DIRECTORY_DOWNLOAD);
        dirs = without_unsafe_user_folders(std::move(dirs), g_get_home_dir(), app_dir());
        app->scope = std::make_unique<FsScope>(app->config.permissions.scope_allow("fs"),
                                               app->config.permissions.scope_deny("fs"), dirs);
        app->facilities = std::make_unique<Facilities>(app->config.permissions, app->config.window.label);
        for (auto& p : plugins) app->facilities->register_plugin(p);
        if (app->options.dialog_script)
            app->dialog_script = std::make_unique<DialogScript>(*app->options.dialog_script);
        add_facility_handlers(*app);
        app->assets = std::make_unique<AssetServer>(*app->config.assets, app->config.csp, app->origin());
        // The start page and its files are decompressed while the web view's processes start (about a tenth of a
        // second during which this process only waits), so the page's first requests are answered at once.
        app->start_page_prepared = std::async(
            std::launch::async,
            [server = app->assets.get(), page = "/" + app->config.window.url] { server->prepare_page(page); });
        build_window(*app);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running the shell application: %s\n", e.what());
        return kStartupFailureExitCode;
    }

    // Step 9: the event loop until the window closes; then the process ends.
    gtk_main();
    app->bridge->close();
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    exit_now(0);
    return 0;
}

}  // namespace quorvane::shell
