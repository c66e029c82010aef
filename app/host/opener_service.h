// The opener service: web, mail and phone links, a file shown in its folder,
// and a comparison's report or CSV opened with the system's default application.
#pragma once

#include "service.h"

namespace pelmora::host {

class OpenerService final : public Service {
 public:
  std::string_view name() const override { return "opener"; }
  std::string_view page_script() const override;
  void attach(const WindowHandles& handles) override;
  void call(std::string_view operation, const nlohmann::json& args, Respond respond) override;

 private:
  GtkWindow* window_ = nullptr;
};

}  // namespace pelmora::host
