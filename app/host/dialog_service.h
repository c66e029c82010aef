// The dialog service: native open and save file dialogs, a message box, and
// the page's alert shown as a message box that does not block the page.
#pragma once

#include "service.h"

namespace pelmora::host {

class DialogService final : public Service {
 public:
  DialogService() = default;
  DialogService(const DialogService&) = delete;
  DialogService& operator=(const DialogService&) = delete;
  ~DialogService() override;

  std::string_view name() const override { return "dialog"; }
  std::string_view page_script() const override;
  void attach(const WindowHandles& handles) override;
  void call(std::string_view operation, const nlohmann::json& args, Respond respond) override;

 private:
  static gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self) noexcept;

  GtkWindow* window_ = nullptr;
  // The open alert box, or null.
  GtkWidget* alert_box_ = nullptr;
};

}  // namespace pelmora::host
