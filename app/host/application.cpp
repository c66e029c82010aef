/*
 * Starts the GTK window that shows the WebKit page and passes the page's commands to one handler.
 * Services are registered and the handler set before run, which initialises GTK from the command
 * line. It then registers the page scheme, installs a script bridge on a fresh content manager,
 * creates the main window and attaches each service to it. Finally it loads the start page and
 * blocks in gtk_main. With --automation, WebDriver sessions are allowed, are given the
 * application's name and version, and get the single view.
 */
#include "application.h"

#include <string>

#include "main_window.h"
#include "page_scheme.h"
#include "util/internal_error.h"
#include "util/version.h"
#include "window_settings.h"

namespace pelmora::host {
namespace {

// GTK reports a display it cannot open without naming it.
std::string display_failure() {
  const char* name = gdk_get_display_arg_name();
  // An empty name counts as none, so the DISPLAY variable is tried next.
  if (name == nullptr || *name == '\0') name = g_getenv("DISPLAY");
  if (name == nullptr || *name == '\0') return "cannot open display (DISPLAY is not set)";
  return std::string("cannot open display ") + name;
}

// A WebDriver session drives the one window there is.
GtkWidget* on_create_web_view(WebKitAutomationSession*, gpointer view) noexcept { return GTK_WIDGET(view); }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) noexcept {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, kApplicationName);
  webkit_application_info_set_version(info, kVersionMajor, kVersionMinor, kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

void Application::register_service(std::unique_ptr<Service> service) { services_.push_back(std::move(service)); }

void Application::set_command_handler(CommandHandler handler) { handler_ = handler; }

Result<void> Application::run(int argc, char** argv) {
  // Checked before GTK starts, so a missing handler stops the program before any window exists.
  if (handler_ == nullptr) internal_error("the window was started without a command handler");
  gboolean automation = FALSE;
  GOptionEntry options[] = {
      {"automation", 0, 0, G_OPTION_ARG_NONE, &automation, "Let a WebDriver session control the window", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr},
  };
  g_set_prgname(kProgramName);
  g_set_application_name(kApplicationName);
  GError* error = nullptr;
  if (!gtk_init_with_args(&argc, &argv, nullptr, options, nullptr, &error)) {
    // A bad command line comes with GTK's own message; a display that cannot
    // be opened with a generic one, or none.
    const bool display_failed = error == nullptr || g_error_matches(error, G_OPTION_ERROR, G_OPTION_ERROR_FAILED);
    // display_failed is true whenever error is null, so error->message is only read from a real
    // error.
    Error failure = make_error(display_failed ? display_failure() : error->message);
    if (error != nullptr) g_error_free(error);
    return failure;
  }

  WebKitWebContext* context = webkit_web_context_get_default();
  // Automation has to be allowed before the first view exists.
  if (automation) webkit_web_context_set_automation_allowed(context, TRUE);
  register_page_scheme(context);

  std::vector<Service*> services;
  for (const auto& service : services_) services.push_back(service.get());
  // The bridge lives on this call's stack; it stays valid because gtk_main below runs the whole
  // session inside this call.
  ScriptBridge bridge(handler_, services);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  bridge.install(content);

  const WindowHandles main = create_main_window(context, content, automation ? Automation::on : Automation::off);
  // Drops this function's reference once the window has been built with the content manager.
  g_object_unref(content);
  if (automation) g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), main.view);
  for (Service* service : services) service->attach(main);

  webkit_web_view_load_uri(main.view, kStartPage);
  gtk_widget_show_all(GTK_WIDGET(main.window));
  gtk_window_present(main.window);
  gtk_main();
  // Reached only after gtk_main returns, when the main loop has been quit.
  return {};
}

}  // namespace pelmora::host
