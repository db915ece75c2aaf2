/*
 * Carries calls from the page to the program and their answers back. Each message gets a number
 * and an entry in pending_, then goes to the command dispatcher or to a shell facility; the answer
 * finds its entry by that number. Command answers come from a worker thread and are queued to the
 * GUI thread, where pending_ is used, so it needs no lock. Every answer passes through finish, and
 * close answers whatever is still open.
 */
#include <exception>

#include "core/json_text.hpp"
#include "shell/gtk/shell_app.hpp"
#include "shell/ipc_envelope.hpp"
#include "shell/shell_error.hpp"

namespace quorvane::shell::gtk {

namespace {

// Text the page gets for calls still open when the window goes away.
constexpr const char* kClosedText = "The window was closed before the call was answered";
constexpr const char* kForeignPageText = "IPC refused: the page is not the application's own";

// An answer on its way from a worker to the GUI thread. The shared pointer keeps the bridge alive
// until the queued callback has run.
struct PostedAnswer {
    std::shared_ptr<IpcBridge> bridge;
    std::uint64_t id;
    bool ok;
    std::string json;
};

}  // namespace

void IpcBridge::attach(WebKitUserContentManager* content) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "quorvane", nullptr);
    // The signal's detail must equal the name registered above, which is also the one the injected
    // script looks up. The handler gets a bare pointer, so the bridge must outlive these signals.
    g_signal_connect(content, "script-message-with-reply-received::quorvane", G_CALLBACK(&IpcBridge::on_message), this);
    WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

gboolean IpcBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self) {
    static_cast<IpcBridge*>(self)->handle(value, reply);
    // TRUE tells WebKit that the message is handled; the reply itself may follow later.
    return TRUE;
}

void IpcBridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
    const std::uint64_t id = next_id_++;
    // Both references are needed because the answer may come long after this signal returns;
    // finish releases them. The entry is made before any check so that refusals take the same way
    // out.
    pending_.emplace(
        id, Pending{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)))});
    if (closed_) {
        finish(id, false, json_string(kClosedText));
        return;
    }
    // Tested for every message, since the view may have moved to another page since the last one.
    if (!app_.page_is_local()) {
        finish(id, false, json_string(kForeignPageText));
        return;
    }
    IpcRequest request;
    try {
        if (!jsc_value_is_string(value)) throw ShellError("malformed IPC message: not a text");
        char* text = jsc_value_to_string(value);
        std::string message(text != nullptr ? text : "");
        g_free(text);
        request = parse_ipc_message(message);
    } catch (const std::exception& e) {
        finish(id, false, json_string(e.what()));
        return;
    }

    if (request.kind == IpcRequest::Kind::command) {
        // The responder runs on a worker thread, exactly once.
        std::weak_ptr<IpcBridge> weak = shared_from_this();
        // Holds the bridge weakly: a command that ends after the bridge is gone drops its answer.
        auto respond = [weak, id](bool ok, std::string json) {
            if (auto self = weak.lock()) self->post_finish(id, ok, std::move(json));
        };
        bool known = app_.dispatcher->invoke(request.name, Payload{std::move(request.args), false}, std::move(respond));
        if (!known) finish(id, false, json_string(command_not_found(request.name)));
        return;
    }

    // Facility calls answer on this thread, at once or when their dialog closes.
    std::weak_ptr<IpcBridge> weak = shared_from_this();
    app_.facilities->call(request.name, request.args, true, [weak, id](bool ok, nlohmann::json value) {
        auto self = weak.lock();
        if (!self) return;
        // Bytes that are not valid UTF-8, possible in a file name, are replaced instead of making
        // dump throw. Errors become a JSON string, because the page parses both kinds of answer.
        std::string text = ok ? value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                              : json_string(value.is_string() ? value.get<std::string>() : value.dump());
        self->finish(id, ok, text);
    });
}

void IpcBridge::post_finish(std::uint64_t id, bool ok, std::string value_json) {
    // g_idle_add_full queues on the default main context, so the answer is delivered on the GUI thread
    // (g_main_context_invoke could run it right here on the worker).
    auto* answer = new PostedAnswer{shared_from_this(), id, ok, std::move(value_json)};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* a = static_cast<PostedAnswer*>(data);
            a->bridge->finish(a->id, a->ok, a->json);
            return G_SOURCE_REMOVE;
        },
        answer, [](gpointer data) { delete static_cast<PostedAnswer*>(data); });
}

// Answers a call at most once; a number no longer in pending_ is ignored. Must run on the GUI
// thread.
void IpcBridge::finish(std::uint64_t id, bool ok, const std::string& value_json) {
    auto it = pending_.find(id);
    if (it == pending_.end()) return;  // already answered (the window closed first)
    // The entry is copied and erased before the reply goes out, so a second answer finds nothing.
    Pending p = it->second;
    pending_.erase(it);
    // [ok, value text]: the page parses the text itself, so the value is never copied into a wrapper.
    JSCValue* result = jsc_value_new_array(p.context, G_TYPE_BOOLEAN, ok ? TRUE : FALSE, G_TYPE_STRING,
                                           value_json.c_str(), G_TYPE_NONE);
    webkit_script_message_reply_return_value(p.reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(p.reply);
    g_object_unref(p.context);
}

// The flag is set first, so that a later message is refused at once. finish erases the entry it
// answers, which is what ends the loop.
void IpcBridge::close() {
    closed_ = true;
    while (!pending_.empty()) finish(pending_.begin()->first, false, json_string(kClosedText));
}

}  // namespace quorvane::shell::gtk
