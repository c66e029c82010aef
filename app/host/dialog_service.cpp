/*
 * Implements the dialog service. Calls to dialog.open and dialog.save are checked into
 * FileDialogOptions and shown as a native file chooser, dialog.message becomes a modal message
 * box, and the page's alert becomes one reused modeless box. Each pending Respond is moved to the
 * heap and held by the dialog's "response" signal connection, and GLib frees it through
 * free_respond when that connection goes. The chooser handler answers with null, one path or a
 * list of paths, then drops the reference taken when the chooser was created.
 */
#include "dialog_service.h"

#include <memory>
#include <string>
#include <vector>

#include "callback_guard.h"

namespace pelmora::host {
namespace {

// The script receives the pelmora object and a call function bound to this service, and adds a
// frozen pelmora.dialog. Its open and save default missing options to {}, and its message takes a
// string second argument as the title. The text is converted with String and assigned last, so it
// overrides any message key in the options.
constexpr std::string_view kPageScript = R"JS((pelmora, call) => {
    const dialog = {
      open: (options) => call('open', options === undefined ? {} : options),
      save: (options) => call('save', options === undefined ? {} : options),
      message: (text, options) =>
        call('message', Object.assign({}, typeof options === 'string' ? { title: options } : options,
                                      { message: String(text) })),
    };
    Object.defineProperty(pelmora, 'dialog', { value: Object.freeze(dialog), enumerable: true });
  })JS";

// Used when the page gives no title, and for every alert box.
constexpr const char* kMessageBoxTitle = "Pelmora";

// One named filter: each extension becomes the glob "*.ext", while "*" stands for all files.
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

enum class Selection { one, many };

// Only open reads selection. default_path is a folder to start in, or, for save, a full path whose
// file name is prefilled.
struct FileDialogOptions {
  std::string title;
  std::vector<FileFilter> filters;
  Selection selection = Selection::one;
  std::string default_path;
};

// Reads the options the page passed; a mistyped option is an error naming it.
Result<FileDialogOptions> read_file_dialog_options(std::string_view operation, const nlohmann::json& args) {
  // fail prefixes the operation, e.g. "dialog.save: title must be a string".
  const auto fail = [&](const char* what) { return make_error("dialog." + std::string(operation) + ": " + what); };
  FileDialogOptions options;
  // Here and below, a missing key or a JSON null keeps the default, and any other wrong type is
  // refused.
  if (const auto title = args.find("title"); title != args.end() && !title->is_null()) {
    if (!title->is_string()) return fail("title must be a string");
    options.title = title->get<std::string>();
  }
  if (const auto path = args.find("defaultPath"); path != args.end() && !path->is_null()) {
    if (!path->is_string()) return fail("defaultPath must be a string");
    options.default_path = path->get<std::string>();
  }
  if (const auto multiple = args.find("multiple"); multiple != args.end() && !multiple->is_null()) {
    if (!multiple->is_boolean()) return fail("multiple must be true or false");
    if (multiple->get<bool>()) options.selection = Selection::many;
  }
  if (const auto filters = args.find("filters"); filters != args.end() && !filters->is_null()) {
    if (!filters->is_array()) return fail("filters must be a list of { name, extensions }");
    for (const nlohmann::json& entry : *filters) {
      // For a non-object entry both iterators are set to end() without calling find, and the check
      // below then refuses the entry.
      const auto name = entry.is_object() ? entry.find("name") : entry.end();
      const auto extensions = entry.is_object() ? entry.find("extensions") : entry.end();
      if (!entry.is_object() || name == entry.end() || !name->is_string() || extensions == entry.end() ||
          !extensions->is_array()) {
        return fail("filters must be a list of { name, extensions }");
      }
      FileFilter filter{name->get<std::string>(), {}};
      for (const nlohmann::json& extension : *extensions) {
        if (!extension.is_string()) return fail("extensions must be strings");
        filter.extensions.push_back(extension.get<std::string>());
      }
      options.filters.push_back(std::move(filter));
    }
  }
  return options;
}

// A JSON string of a file name, which the file system does not promise to be UTF-8.
nlohmann::json path_value(const char* path) { return nlohmann::json(std::string(path)); }

// The replace handler writes bytes that are not UTF-8, as a file name may hold, as U+FFFD instead
// of throwing while dumping.
std::string dump(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The Respond held by a dialog's signal handler, freed with the handler. A
// dialog destroyed without an answer (its parent closed) rejects the call.
void free_respond(gpointer respond, GClosure*) noexcept {
  // run_guarded keeps anything the Respond's destructor throws out of the C frame that calls this.
  run_guarded([&] { delete static_cast<Respond*>(respond); });
}

void on_file_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) noexcept {
  // data is the heap Respond held by the signal connection, so it stays alive for the whole of
  // this handler.
  const Respond& respond = *static_cast<Respond*>(data);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  answer_guarded(respond, [&] {
    // Cancel, closing the chooser or any other response answers null rather than an error.
    if (response != GTK_RESPONSE_ACCEPT) return respond(CommandAnswer::success("null"));
    if (gtk_file_chooser_get_select_multiple(chooser)) {
      GSList* names = gtk_file_chooser_get_filenames(chooser);
      std::vector<std::string> paths;
      // The try frees GTK's list of names before a throw from copying leaves the guard;
      // answer_guarded then answers that error.
      try {
        for (GSList* item = names; item != nullptr; item = item->next)
          paths.emplace_back(static_cast<char*>(item->data));
      } catch (...) {
        g_slist_free_full(names, g_free);
        throw;
      }
      g_slist_free_full(names, g_free);
      return respond(CommandAnswer::success(dump(nlohmann::json(paths))));
    }
    // In single mode, no chosen file answers null. The name is copied into path before g_free, so
    // the answer never reads freed memory.
    gchar* name = gtk_file_chooser_get_filename(chooser);
    const std::string path = name != nullptr ? name : "";
    const bool chosen = name != nullptr;
    g_free(name);
    respond(CommandAnswer::success(chosen ? dump(path_value(path.c_str())) : "null"));
  });
  // Runs after the answer and outside the guard. Dropping this reference lets GLib destroy the
  // dialog and, with its signal connection, free the Respond.
  g_object_unref(dialog);
}

void show_file_chooser(GtkWindow* parent, GtkFileChooserAction action, const FileDialogOptions& options,
                       Respond respond) {
  // An empty title passes null, so the chooser uses its own default title.
  GtkFileChooserNative* native = gtk_file_chooser_native_new(options.title.empty() ? nullptr : options.title.c_str(),
                                                             parent, action, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  for (const FileFilter& filter : options.filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const std::string& extension : filter.extensions) {
      // For "png" the pattern is "*.png". The temporary string lives until the end of the full
      // expression, so its pointer stays valid during the call.
      gtk_file_filter_add_pattern(gtk_filter, extension == "*" ? "*" : ("*." + extension).c_str());
    }
    gtk_file_chooser_add_filter(chooser, gtk_filter);
  }
  // Multiple selection is set only for open; save instead asks before replacing an existing file.
  if (action == GTK_FILE_CHOOSER_ACTION_OPEN) {
    gtk_file_chooser_set_select_multiple(chooser, options.selection == Selection::many);
  } else {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  }
  if (!options.default_path.empty()) {
    // A default path that is a folder starts either chooser there. For save, a file path is split:
    // "/home/a/out.csv" opens "/home/a", if that folder exists, with "out.csv" prefilled. For
    // open, a path that is not a folder is ignored.
    if (g_file_test(options.default_path.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, options.default_path.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
      gchar* folder = g_path_get_dirname(options.default_path.c_str());
      gchar* base = g_path_get_basename(options.default_path.c_str());
      if (g_file_test(folder, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder);
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(folder);
      g_free(base);
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // The Respond moves to the heap because the answer comes later, from the response signal;
  // free_respond deletes it when the connection is destroyed.
  g_signal_connect_data(native, "response", G_CALLBACK(on_file_chooser_response), new Respond(std::move(respond)),
                        free_respond, GConnectFlags{});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

void on_message_box_response(GtkDialog* box, gint, gpointer data) noexcept {
  // Alert boxes are connected with a null Respond, so for them only the box is destroyed.
  if (data != nullptr) {
    const Respond& respond = *static_cast<Respond*>(data);
    answer_guarded(respond, [&] { respond(CommandAnswer::success("null")); });
  }
  // Destroying the box drops its signal connection, which frees any Respond through free_respond.
  // For the alert box, it also resets the service's weak pointer to it.
  gtk_widget_destroy(GTK_WIDGET(box));
}

enum class Modality { modal, modeless };

// Shows `text` in a message box and returns at once; `respond`, when given,
// is answered when the box is closed.
GtkWidget* show_message_box(GtkWindow* parent, const std::string& title, const std::string& text, Modality modality,
                            Respond respond) {
  // Both kinds are destroyed with the main window; only message calls block input to it.
  const GtkDialogFlags flags = modality == Modality::modal
                                   ? GtkDialogFlags(GTK_DIALOG_DESTROY_WITH_PARENT | GTK_DIALOG_MODAL)
                                   : GTK_DIALOG_DESTROY_WITH_PARENT;
  // The text goes through "%s", so a percent sign in it is shown as written and not read as a
  // format.
  GtkWidget* box = gtk_message_dialog_new(parent, flags, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), title.empty() ? kMessageBoxTitle : title.c_str());
  g_signal_connect_data(box, "response", G_CALLBACK(on_message_box_response),
                        respond ? new Respond(std::move(respond)) : nullptr, free_respond, GConnectFlags{});
  gtk_widget_show(box);
  return box;
}

}  // namespace

// The page's alert shows its text in a message box and returns at once. One
// box at a time: an alert that arrives while the box is open replaces its
// text and raises it, so repeated messages do not pile up. The other script
// dialogs are not granted: confirm answers false, prompt null.
gboolean DialogService::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) noexcept {
  // Returning TRUE tells WebKit the dialog was handled here, so WebKit shows nothing of its own
  // for any dialog type.
  if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_ALERT) return TRUE;
  auto* service = static_cast<DialogService*>(self);
  const char* text = webkit_script_dialog_get_message(dialog);
  // An alert that comes while the box is open updates the "text" property of that same message
  // dialog and brings it to the front.
  if (service->alert_box_ != nullptr) {
    g_object_set(service->alert_box_, "text", text, nullptr);
    gtk_window_present(GTK_WINDOW(service->alert_box_));
    return TRUE;
  }
  run_guarded([&] {
    // A throw while building the box is dropped; the alert has still been reported as handled.
    service->alert_box_ = show_message_box(service->window_, kMessageBoxTitle, text, Modality::modeless, nullptr);
    // Cleared by GTK when the box is closed and destroyed.
    g_object_add_weak_pointer(G_OBJECT(service->alert_box_), reinterpret_cast<gpointer*>(&service->alert_box_));
  });
  return TRUE;
}

DialogService::~DialogService() {
  // The weak pointer is removed while the box still lives; otherwise GLib would later write null
  // into the freed service.
  if (alert_box_ != nullptr)
    g_object_remove_weak_pointer(G_OBJECT(alert_box_), reinterpret_cast<gpointer*>(&alert_box_));
}

std::string_view DialogService::page_script() const { return kPageScript; }

// window_ becomes the parent of the dialogs this service opens. The script-dialog handler gets
// this service as its data.
void DialogService::attach(const WindowHandles& handles) {
  window_ = handles.window;
  g_signal_connect(handles.view, "script-dialog", G_CALLBACK(on_script_dialog), this);
}

void DialogService::call(std::string_view operation, const nlohmann::json& args, Respond respond) {
  // Both operations read the same options, and a mistyped option is answered with its error before
  // anything opens.
  if (operation == "open" || operation == "save") {
    Result<FileDialogOptions> options = read_file_dialog_options(operation, args);
    if (!options) return respond(CommandAnswer::failure(options.error().message));
    const GtkFileChooserAction action =
        operation == "open" ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE;
    // The chooser returns at once; respond is answered later from on_file_chooser_response.
    return show_file_chooser(window_, action, *options, std::move(respond));
  }
  if (operation == "message") {
    const auto message = args.find("message");
    const auto title = args.find("title");
    // The text is required, while a missing or null title falls back to the default title.
    if (message == args.end() || !message->is_string())
      return respond(CommandAnswer::failure("dialog.message: the text must be a string"));
    if (title != args.end() && !title->is_null() && !title->is_string()) {
      return respond(CommandAnswer::failure("dialog.message: title must be a string"));
    }
    const std::string title_text = title != args.end() && title->is_string() ? title->get<std::string>() : "";
    // A modal box whose response handler answers null when the user closes it.
    show_message_box(window_, title_text, message->get<std::string>(), Modality::modal, std::move(respond));
    return;
  }
  // Any other operation, e.g. "dialog.confirm", is refused with this message.
  respond(CommandAnswer::failure("dialog." + std::string(operation) + " is not allowed in the main window"));
}

}  // namespace pelmora::host
