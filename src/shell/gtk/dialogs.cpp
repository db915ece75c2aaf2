/*
 * Serves the page's shell calls: native GTK dialogs, file writing, and opening an address in its
 * default program. add_facility_handlers registers a handler per operation name; the dialog
 * handlers choose at call time between a real dialog and test mode's scripted answer. A real
 * dialog is shown without blocking, and the reply travels in a heap-held DialogCall until the
 * response signal fires. A path chosen for saving is first completed with its extension, then
 * admitted to the scope, then sent to the page, so that all three steps concern the same file.
 */
#include <fstream>

#include "shell/gtk/shell_app.hpp"
#include "shell/save_name.hpp"
#include "shell/shell_error.hpp"

namespace quorvane::shell::gtk {

using nlohmann::json;

namespace {

// The dialog options may come bare or under "options".
const json& options_of(const json& args) {
    // Static because a reference is returned: arguments that are not an object still give the
    // callers an empty object to search.
    static const json kEmpty = json::object();
    if (!args.is_object()) return kEmpty;
    auto it = args.find("options");
    // The result refers into `args` and must not outlive it; whatever a dialog needs later is
    // copied into its DialogCall.
    if (it != args.end() && it->is_object()) return *it;
    return args;
}

// A missing key and a value of another type count alike: a title of 5 gives the fallback, not an
// exception.
std::string text_or(const json& o, const char* key, std::string fallback = {}) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Only a JSON true counts; a missing key, 1 or the text "true" gives false.
bool flag(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

void add_filters(GtkFileChooser* chooser, const json& o) {
    auto it = o.find("filters");
    if (it == o.end() || !it->is_array()) return;
    for (const auto& f : *it) {
        if (!f.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, text_or(f, "name", "").c_str());
        for (const auto& ext : f.value("extensions", json::array())) {
            if (!ext.is_string()) continue;
            std::string e = ext.get<std::string>();
            // Case-insensitive glob: "pdf" also matches "DOC.PDF".
            std::string pattern = "*.";
            // Each ASCII letter becomes a class of both cases and other characters stay as they
            // are: "pdf" gives "*.[pP][dD][fF]", "7z" gives "*.7[zZ]".
            for (char c : e) {
                if (g_ascii_isalpha(c)) {
                    pattern += '[';
                    pattern += g_ascii_tolower(c);
                    pattern += g_ascii_toupper(c);
                    pattern += ']';
                } else {
                    pattern += c;
                }
            }
            // The extension "*" means any file; the built pattern "*.*" would hide names without a
            // dot.
            gtk_file_filter_add_pattern(filter, e == "*" ? "*" : pattern.c_str());
        }
        // The chooser takes over the new filter's floating reference, so there is nothing to
        // release here.
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

// Gives an empty array when "filters" is missing or not an array, so callers can copy it or pass
// it on untested.
const json& filters_of(const json& o) {
    static const json kNone = json::array();
    auto it = o.find("filters");
    return it != o.end() && it->is_array() ? *it : kNone;
}

// `save_filters`: for a save, the filters offered, whose extension a typed name without one receives.
json chosen_path(ShellApp& app, GtkFileChooser* chooser, bool multiple, const json* save_filters) {
    GSList* files = gtk_file_chooser_get_filenames(chooser);
    // The answer's shape follows the request, not the number of files: with `multiple` an array
    // even for a single file, otherwise one path, or null if there is none.
    json answer = multiple ? json::array() : json();
    for (GSList* f = files; f != nullptr; f = f->next) {
        std::string path = static_cast<char*>(f->data);
        // Before the scope is widened: the file written is the one admitted.
        if (save_filters != nullptr) path = with_filter_extension(path, *save_filters);
        // What the user picked becomes writable and readable for the page until the program exits.
        app.scope->allow_file(path);
        if (multiple)
            answer.push_back(path);
        else if (answer.is_null())
            answer = path;
    }
    // The list and its strings belong to the caller of the GTK function; the loop has copied each
    // path by now.
    g_slist_free_full(files, g_free);
    return answer;
}

// The chooser confirms replacing a file only under the name as typed; a name that receives its extension here may
// name another file that exists. Asks before replacing that one; false keeps the chooser open.
bool completed_name_may_replace(GtkFileChooser* chooser, const json& filters) {
    gchar* typed = gtk_file_chooser_get_filename(chooser);
    // Without a file name there is nothing to replace, so the response goes on.
    if (typed == nullptr) return true;
    const std::string chosen = typed;
    g_free(typed);
    const std::string completed = with_filter_extension(chosen, filters);
    // With a "pdf" filter, "raport" may become "raport.pdf": the question is needed only if that
    // file exists. An unchanged name was already confirmed by the chooser, and asking again would
    // ask twice.
    if (completed == chosen || !g_file_test(completed.c_str(), G_FILE_TEST_EXISTS)) return true;
    gchar* name = g_path_get_basename(completed.c_str());
    GtkWidget* question = gtk_message_dialog_new(GTK_WINDOW(chooser), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                                 GTK_BUTTONS_NONE, "Fișierul „%s” există deja. Îl înlocuiți?", name);
    g_free(name);
    gtk_dialog_add_buttons(GTK_DIALOG(question), "_Nu", GTK_RESPONSE_NO, "_Înlocuiește", GTK_RESPONSE_YES, nullptr);
    // Runs a nested main loop until the question is answered. Closing it with Escape gives a
    // response other than YES and so counts as a refusal.
    const gint answer = gtk_dialog_run(GTK_DIALOG(question));
    gtk_widget_destroy(question);
    return answer == GTK_RESPONSE_YES;
}

// What a response handler needs after the function that opened the dialog has returned. The
// handler deletes it once it has replied. The filters are held by value because the page's
// arguments need not live that long; ask_dialog leaves the last three fields at their defaults.
struct DialogCall {
    ShellApp* app;
    FacilityReply reply;
    bool multiple = false;
    bool save = false;
    json filters = json::array();
};

// Shows the open or save chooser and returns while it is still on screen; the response handler
// below gives the answer. "multiple" and "directory" are ignored for a save.
void file_dialog(ShellApp& app, const json& args, FacilityReply reply, bool save) {
    const json& o = options_of(args);
    const bool multiple = !save && flag(o, "multiple");
    const bool directory = !save && flag(o, "directory");
    GtkFileChooserAction action =
        save ? GTK_FILE_CHOOSER_ACTION_SAVE
             : (directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN);
    std::string title = text_or(o, "title", save ? "Salvează" : "Deschide");
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(title.c_str(), GTK_WINDOW(app.window), action, "_Anulează", GTK_RESPONSE_CANCEL,
                                    save ? "_Salvează" : "_Deschide", GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    // Answers and scope entries are file-system paths, which remote locations may not have.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    add_filters(chooser, o);
    std::string default_path = text_or(o, "defaultPath");
    if (!default_path.empty()) {
        gchar* dir = g_path_get_dirname(default_path.c_str());
        gchar* name = g_path_get_basename(default_path.c_str());
        // "/home/ana/raport.pdf" opens the folder "/home/ana" and, for a save, suggests
        // "raport.pdf". A bare "raport.pdf" has the folder "." and is not absolute, so only the
        // name is used.
        if (g_path_is_absolute(default_path.c_str())) gtk_file_chooser_set_current_folder(chooser, dir);
        if (save) gtk_file_chooser_set_current_name(chooser, name);
        g_free(dir);
        g_free(name);
    }
    auto* call = new DialogCall{&app, std::move(reply), multiple, save, filters_of(o)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                         auto* c = static_cast<DialogCall*>(data);
                         // Leaving early neither replies nor deletes the call: the chooser stays
                         // open, and its next response runs this handler again with the same data.
                         if (response == GTK_RESPONSE_ACCEPT && c->save &&
                             !completed_name_may_replace(GTK_FILE_CHOOSER(d), c->filters))
                             return;
                         // The paths are read from the chooser, so this must come before it is
                         // destroyed. Cancelling is a successful answer of null, not an error.
                         json answer = response == GTK_RESPONSE_ACCEPT
                                           ? chosen_path(*c->app, GTK_FILE_CHOOSER(d), c->multiple,
                                                         c->save ? &c->filters : nullptr)
                                           : json();
                         c->reply(true, answer);
                         delete c;
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     call);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_widget_show(dialog);
}

// Asks a yes/no question and replies with a boolean. Title and kind are looked up in the options
// first, then in the bare arguments, then fall back to the product name and "info".
void ask_dialog(ShellApp& app, const json& args, FacilityReply reply) {
    const json& o = options_of(args);
    std::string message = text_arg(o.contains("message") ? o : args, "message");
    std::string title = text_or(o, "title", text_or(args, "title", app.config.identity.product_name));
    std::string kind = text_or(o, "kind", text_or(args, "kind", "info"));
    // Any kind other than "warning" and "error", the default "info" included, shows the question
    // style.
    GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                          : kind == "error" ? GTK_MESSAGE_ERROR
                                            : GTK_MESSAGE_QUESTION;
    // The message goes in as an argument of "%s", so a percent sign in the page's text is shown
    // and not read as a format.
    GtkWidget* dialog =
        gtk_message_dialog_new(GTK_WINDOW(app.window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // GTK translates its own Yes/No only under a Romanian locale: the labels are ours.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Nu", GTK_RESPONSE_NO, "_Da", GTK_RESPONSE_YES, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    auto* call = new DialogCall{&app, std::move(reply)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                         auto* c = static_cast<DialogCall*>(data);
                         // Closing the dialog without pressing a button also counts as no.
                         c->reply(true, response == GTK_RESPONSE_YES);
                         delete c;
                         gtk_widget_destroy(GTK_WIDGET(d));
                     }),
                     call);
    gtk_widget_show(dialog);
}

// Test mode: the scripted answer stands for what the user chose, with the same completion of a saved file's name
// and the same widening of the scope.
void scripted_dialog(ShellApp& app, std::string_view op, const json& args, FacilityReply reply) {
    json answer = app.dialog_script->next(op, args);
    if (op == "dialog:ask") {
        reply(true, answer.is_boolean() && answer.get<bool>());
        return;
    }
    if (op == "dialog:save" && answer.is_string())
        answer = with_filter_extension(answer.get<std::string>(), filters_of(options_of(args)));
    // A null answer, which stands for a cancelled dialog, adds nothing to the scope.
    if (answer.is_string()) app.scope->allow_file(answer.get<std::string>());
    if (answer.is_array())
        for (const auto& p : answer)
            if (p.is_string()) app.scope->allow_file(p.get<std::string>());
    reply(true, answer);
}

}  // namespace

// Opens an address in the desktop's default program, or in test mode only appends it to the log.
// Failure is thrown as ShellError in both cases, so callers must be ready to catch it.
void open_with_default_handler(const ShellApp& app, const std::string& address) {
    if (app.options.open_log) {
        std::ofstream log(*app.options.open_log, std::ios::app);
        log << address << '\n';
        // A log that could not be opened also ends here, since writing to a failed stream leaves
        // it failed.
        if (!log) throw ShellError("cannot write the test log of opened addresses");
        return;
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
        std::string text = "Failed to open " + address + ": " + (error != nullptr ? error->message : "unknown error");
        g_clear_error(&error);
        throw ShellError(text);
    }
}

// The scope and the registry must exist before this call, and `app` must outlive the handlers,
// which keep a pointer to it.
void add_facility_handlers(ShellApp& app) {
    ShellApp* a = &app;
    // Wraps a dialog function into a handler. The script is tested at each call, not at
    // registration.
    auto dialog = [a](std::string op, auto show) {
        return [a, op, show](const json& args, FacilityReply reply) {
            if (a->dialog_script)
                scripted_dialog(*a, op, args, std::move(reply));
            else
                show(*a, args, std::move(reply));
        };
    };
    app.facilities->add("dialog:ask", dialog("dialog:ask", ask_dialog));
    app.facilities->add("dialog:open", dialog("dialog:open", [](ShellApp& s, const json& args, FacilityReply r) {
                            file_dialog(s, args, std::move(r), false);
                        }));
    app.facilities->add("dialog:save", dialog("dialog:save", [](ShellApp& s, const json& args, FacilityReply r) {
                            file_dialog(s, args, std::move(r), true);
                        }));
    // This is the same scope that the dialogs widen, which is how a file chosen for saving becomes
    // writable.
    app.facilities->add("fs:write_file", write_file_handler(*app.scope));
    app.facilities->add("shell-open:open", open_address_handler([a](const std::string& address) {
                            open_with_default_handler(*a, address);
                        }));
}

}  // namespace quorvane::shell::gtk
