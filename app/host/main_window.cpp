/*
 * Builds the main window and its web view. The window gets its name, title, sizes and the embedded
 * icon, and destroying it quits the GTK main loop. The view uses the caller's context and content
 * manager, with settings that turn off developer tools and file URL access. Its policy, create and
 * close handlers keep it on the program's own page.
 */
#include "main_window.h"

#include "embedded_files.h"
#include "page_scheme.h"
#include "primary_selection.h"
#include "window_settings.h"

namespace pelmora::host {
namespace {

void set_window_icon(GtkWindow* window) {
  const auto pixels = window_icon_rgba();
  // The icon bytes are static in the executable, so GBytes wraps them without copying. The pixbuf
  // keeps its own reference to the bytes and the window keeps one to the pixbuf, so both can be
  // released here.
  GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
  // A rowstride of kWindowIconSize * 4 = 128 bytes: 32 pixels of four bytes each, the fourth being
  // alpha.
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize, kWindowIconSize,
                                              kWindowIconSize * 4);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

// The view stays on our own page: any other navigation and every new window is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer) noexcept {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A navigation with no URI, or to anything is_page_uri refuses, is ignored. Returning TRUE
    // means the decision was made here.
    if (uri == nullptr || !is_page_uri(uri)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;  // WebKit's default for everything else
}

// Returning null opens no new view, which backs up the refusal of new-window actions in the policy
// handler.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) noexcept { return nullptr; }

void on_view_close(WebKitWebView*, gpointer window) noexcept { gtk_widget_destroy(GTK_WIDGET(window)); }

WebKitSettings* locked_down_settings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  return settings;
}

}  // namespace

WindowHandles create_main_window(WebKitWebContext* context, WebKitUserContentManager* content, Automation automation) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, kWindowLabel);
  gtk_window_set_role(GTK_WINDOW(window), kWindowLabel);
  gtk_window_set_title(GTK_WINDOW(window), kWindowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), kDefaultWidth, kDefaultHeight);
  GdkGeometry hints{};
  hints.min_width = kMinimumWidth;
  hints.min_height = kMinimumHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  set_window_icon(GTK_WINDOW(window));
  // Destroying the window, by closing it or through on_view_close, ends gtk_main.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitSettings* settings = locked_down_settings();
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, "is-controlled-by-automation",
                                            automation == Automation::on, nullptr));
  // The view holds its own reference to the settings, so this one can be released.
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  // WebDriver's "close window" ends the program as closing the window does.
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
  answer_primary_selection_from_page(view);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  return {GTK_WINDOW(window), view};
}

}  // namespace pelmora::host
