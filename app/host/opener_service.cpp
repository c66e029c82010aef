/*
 * Implements the opener service. Its page script adds pelmora.opener and sends some link clicks to
 * openUrl. call checks each operation's single string argument against opener_grants, then
 * launches the system's default handler for a URI. openUrl launches the URL itself, openPath the
 * granted report file as a file URI, and revealItemInDir the folder of an existing item. Each
 * branch answers respond, with null on success or with an error.
 */
#include "opener_service.h"

#include <string>
#include <utility>

#include "library/data_folder.h"
#include "opener_grants.h"
#include "util/file_ops.h"

namespace pelmora::host {
namespace {

// Besides the interface, links to the web, mail or phone that would open a new
// window (target _blank, or Ctrl or Shift held) open in the system's
// applications instead, unless the page handled the click itself.
constexpr std::string_view kPageScript = R"JS((pelmora, call) => {
    const opener = {
      openUrl: (url) => call('openUrl', { url: String(url) }),
      revealItemInDir: (path) => call('revealItemInDir', { path: String(path) }),
      openPath: (path) => call('openPath', { path: String(path) }),
    };
    Object.defineProperty(pelmora, 'opener', { value: Object.freeze(opener), enumerable: true });
    window.addEventListener('click', (event) => {
      if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
      const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
      if (link === null) return;
      const url = new URL(link.href, document.baseURI);
      if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
      if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
      event.preventDefault();
      opener.openUrl(url.href).catch(() => {});
    });
  })JS";

CommandAnswer launch_default(GtkWindow* window, const std::string& uri, std::string_view what) {
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(gtk_widget_get_display(GTK_WIDGET(window)));
  GError* error = nullptr;
  // The launch context ties the launch to the window's display, and its reference is dropped
  // whether or not the launch worked.
  const gboolean launched = g_app_info_launch_default_for_uri(uri.c_str(), G_APP_LAUNCH_CONTEXT(context), &error);
  g_object_unref(context);
  if (launched) return CommandAnswer::success("null");
  // The error names what the page asked for, such as the path it passed, rather than the resolved
  // file URI.
  CommandAnswer failure = CommandAnswer::failure("cannot open " + std::string(what) + ": " + error->message);
  g_error_free(error);
  return failure;
}

std::string file_uri(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // g_filename_to_uri gives null for a relative path, and the text is then empty. The paths passed
  // here come from realpath, or from the folder of one, so they are absolute.
  std::string text = uri != nullptr ? uri : "";
  g_free(uri);
  return text;
}

// The one argument each operation reads, or nullptr for an operation the
// service does not have.
const char* argument_of(std::string_view operation) {
  // An unknown operation fails here, before any argument is read.
  if (operation == "openUrl") return "url";
  if (operation == "openPath" || operation == "revealItemInDir") return "path";
  return nullptr;
}

}  // namespace

std::string_view OpenerService::page_script() const { return kPageScript; }

void OpenerService::attach(const WindowHandles& handles) { window_ = handles.window; }

void OpenerService::call(std::string_view operation, const nlohmann::json& args, Respond respond) {
  const char* key = argument_of(operation);
  if (key == nullptr) {
    return respond(CommandAnswer::failure("opener." + std::string(operation) + " is not allowed in the main window"));
  }
  const auto value = args.find(key);
  if (value == args.end() || !value->is_string()) {
    return respond(CommandAnswer::failure("opener." + std::string(operation) + ": " + key + " must be a string"));
  }
  // get_ref refers to the string inside args without copying; it is used only while this call
  // runs.
  const std::string& text = value->get_ref<const std::string&>();

  if (operation == "openUrl") {
    if (Result<void> granted = check_url_grant(text); !granted) return respond(std::move(granted).error());
    return respond(launch_default(window_, text, text));
  }
  if (operation == "openPath") {
    // The reports folder can fail to resolve, and that error is sent to the page as the answer.
    Result<std::string> reports = reports_dir();
    if (!reports) return respond(std::move(reports).error());
    Result<std::string> granted = granted_report_path(text, *reports);
    if (!granted) return respond(std::move(granted).error());
    return respond(launch_default(window_, file_uri(*granted), text));
  }
  // revealItemInDir: the folder that holds the item, opened in the file manager.
  Result<std::string> real = existing_real_path(text);
  if (!real) return respond(std::move(real).error());
  // For "/r/a/report.html" the folder "/r/a" is opened; for a folder such as "/r/a", its parent
  // "/r" is opened.
  gchar* folder = g_path_get_dirname(real->c_str());
  const std::string folder_uri = file_uri(folder);
  g_free(folder);
  respond(launch_default(window_, folder_uri, text));
}

}  // namespace pelmora::host
