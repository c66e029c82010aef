#include "primary_selection.h"

#include <optional>
#include <string>
#include <string_view>

#include "callback_guard.h"
#include "report/report_writer.h"

namespace pelmora::host {
namespace {

// Selecting with the mouse renews WebKit's PRIMARY contents at every move; the
// page is asked once the selection has rested this long.
constexpr guint kSettleMs = 100;

// The page's own answer: the text a copy of its selection carries, or null
// where the web view's own copy serves.
constexpr const char* kPageText = "copiedSelectionText()";

// "<pre>" keeps the text's spaces and line feeds as they are.
std::string preformatted_markup(std::string_view text) {
  std::string markup = "<meta charset=\"utf-8\"><pre>";
  markup.reserve(markup.size() + text.size() + text.size() / 8 + 6);
  html_escape(text, markup);
  markup += "</pre>";
  return markup;
}

// WebKit stays the owner of PRIMARY, and its answers are amended as they go
// out: a new owner would make WebKit collapse the page's selection (as X
// programs deselect when another takes PRIMARY), and the highlight, and with
// it what Ctrl+C copies, would vanish a moment after the user selected.
class PrimarySelection {
 public:
  explicit PrimarySelection(WebKitWebView* view);
  ~PrimarySelection();
  PrimarySelection(const PrimarySelection&) = delete;
  PrimarySelection& operator=(const PrimarySelection&) = delete;

 private:
  struct PageRequest {
    PrimarySelection* asker;
    GCancellable* cancellable;  // cancelled once `asker` waits no more, or is gone
  };

  static void on_owner_change(GtkClipboard*, GdkEvent*, gpointer self) noexcept;
  static gboolean on_settled(gpointer self) noexcept;
  static void on_page_answered(GObject* view, GAsyncResult* result, gpointer request) noexcept;
  static void on_selection_get(GtkWidget*, GtkSelectionData* data, guint, guint, gpointer self) noexcept;

  // Drops the page's text and any question still open: PRIMARY holds new contents.
  void forget() noexcept;
  void ask_page();
  void amend_answers_of(GtkWidget* clipboard_widget);
  void amend(GtkSelectionData* data) const;

  WebKitWebView* view_;
  GtkClipboard* primary_;
  GtkTargetList* text_targets_;
  gulong owner_change_handler_ = 0;
  GtkWidget* clipboard_widget_ = nullptr;  // GTK's, which answers for WebKit
  gulong selection_get_handler_ = 0;
  guint settle_source_ = 0;
  GCancellable* page_request_ = nullptr;
  // The page's text for what PRIMARY holds now; none while it is unknown or
  // WebKit's own text serves.
  std::optional<std::string> page_text_;
};

PrimarySelection::PrimarySelection(WebKitWebView* view)
    : view_(view),
      primary_(gtk_clipboard_get_for_display(gtk_widget_get_display(GTK_WIDGET(view)), GDK_SELECTION_PRIMARY)),
      text_targets_(gtk_target_list_new(nullptr, 0)) {
  gtk_target_list_add_text_targets(text_targets_, 0);
  owner_change_handler_ = g_signal_connect(primary_, "owner-change", G_CALLBACK(on_owner_change), this);
}

PrimarySelection::~PrimarySelection() {
  g_signal_handler_disconnect(primary_, owner_change_handler_);
  if (clipboard_widget_ != nullptr) {
    g_signal_handler_disconnect(clipboard_widget_, selection_get_handler_);
    g_object_remove_weak_pointer(G_OBJECT(clipboard_widget_), reinterpret_cast<gpointer*>(&clipboard_widget_));
  }
  forget();
  gtk_target_list_unref(text_targets_);
}

void PrimarySelection::forget() noexcept {
  page_text_.reset();
  if (settle_source_ != 0) {
    g_source_remove(settle_source_);
    settle_source_ = 0;
  }
  if (page_request_ != nullptr) {
    g_cancellable_cancel(page_request_);
    g_object_unref(page_request_);
    page_request_ = nullptr;
  }
}

void PrimarySelection::on_owner_change(GtkClipboard*, GdkEvent*, gpointer self) noexcept {
  auto* selection = static_cast<PrimarySelection*>(self);
  selection->forget();
  selection->settle_source_ = g_timeout_add(kSettleMs, on_settled, selection);
}

gboolean PrimarySelection::on_settled(gpointer self) noexcept {
  auto* selection = static_cast<PrimarySelection*>(self);
  selection->settle_source_ = 0;  // the source ends with this call
  run_guarded([&] { selection->ask_page(); });
  return G_SOURCE_REMOVE;
}

void PrimarySelection::ask_page() {
  // Only contents that WebKit set are the page's: another program's PRIMARY
  // has no window here, and GTK's own widgets (the dialogs' fields and
  // labels) set theirs with an owner object, which WebKit does not.
  GdkWindow* owner =
      gdk_selection_owner_get_for_display(gtk_widget_get_display(GTK_WIDGET(view_)), GDK_SELECTION_PRIMARY);
  if (owner == nullptr || gtk_clipboard_get_owner(primary_) != nullptr) return;
  gpointer clipboard_widget = nullptr;
  gdk_window_get_user_data(owner, &clipboard_widget);
  if (clipboard_widget == nullptr) return;
  amend_answers_of(GTK_WIDGET(clipboard_widget));

  page_request_ = g_cancellable_new();
  auto* request = new PageRequest{this, G_CANCELLABLE(g_object_ref(page_request_))};
  webkit_web_view_evaluate_javascript(view_, kPageText, -1, nullptr, nullptr, page_request_, on_page_answered, request);
}

void PrimarySelection::on_page_answered(GObject* view, GAsyncResult* result, gpointer request) noexcept {
  auto* asked = static_cast<PageRequest*>(request);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!g_cancellable_is_cancelled(asked->cancellable)) {
    PrimarySelection* asker = asked->asker;
    g_clear_object(&asker->page_request_);
    // A page that cannot answer leaves WebKit's own text.
    if (value != nullptr && jsc_value_is_string(value)) {
      GBytes* bytes = jsc_value_to_string_as_bytes(value);
      gsize size = 0;
      const auto* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
      run_guarded([&] { asker->page_text_.emplace(text != nullptr ? text : "", size); });
      g_bytes_unref(bytes);
    }
  }
  if (value != nullptr) g_object_unref(value);
  if (error != nullptr) g_error_free(error);
  g_object_unref(asked->cancellable);
  delete asked;
}

void PrimarySelection::amend_answers_of(GtkWidget* clipboard_widget) {
  if (clipboard_widget == clipboard_widget_) return;
  if (clipboard_widget_ != nullptr) {
    g_signal_handler_disconnect(clipboard_widget_, selection_get_handler_);
    g_object_remove_weak_pointer(G_OBJECT(clipboard_widget_), reinterpret_cast<gpointer*>(&clipboard_widget_));
  }
  clipboard_widget_ = clipboard_widget;
  g_object_add_weak_pointer(G_OBJECT(clipboard_widget_), reinterpret_cast<gpointer*>(&clipboard_widget_));
  // After GTK's own handler, which has put WebKit's answer into the data.
  selection_get_handler_ =
      g_signal_connect_after(clipboard_widget_, "selection-get", G_CALLBACK(on_selection_get), this);
}

void PrimarySelection::on_selection_get(GtkWidget*, GtkSelectionData* data, guint, guint, gpointer self) noexcept {
  run_guarded([&] { static_cast<const PrimarySelection*>(self)->amend(data); });
}

// Every form of the contents carries the page's text: the text forms as it
// is, markup as preformatted text; any other form (WebKit's own data for
// pasting into a web page) is refused, so that the one pasting falls back on
// the text rather than paste WebKit's rows cut short.
void PrimarySelection::amend(GtkSelectionData* data) const {
  if (!page_text_ || gtk_selection_data_get_selection(data) != GDK_SELECTION_PRIMARY ||
      gtk_clipboard_get_owner(primary_) != nullptr) {
    return;
  }
  const GdkAtom target = gtk_selection_data_get_target(data);
  if (gtk_target_list_find(text_targets_, target, nullptr)) {
    if (gtk_selection_data_set_text(data, page_text_->data(), static_cast<gint>(page_text_->size()))) return;
  } else if (target == gdk_atom_intern_static_string("text/html")) {
    const std::string markup = preformatted_markup(*page_text_);
    gtk_selection_data_set(data, target, 8, reinterpret_cast<const guchar*>(markup.data()),
                           static_cast<gint>(markup.size()));
    return;
  }
  gtk_selection_data_set(data, target, 8, nullptr, -1);  // refused
}

}  // namespace

void answer_primary_selection_from_page(WebKitWebView* view) {
  g_object_set_data_full(G_OBJECT(view), "pelmora-primary-selection", new PrimarySelection(view),
                         [](gpointer selection) { delete static_cast<PrimarySelection*>(selection); });
}

}  // namespace pelmora::host
