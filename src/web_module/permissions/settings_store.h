// The settings file on disk: read once at start, rewritten whole (temporary
// file and rename) on every change. A missing, damaged or unreadable file
// reads as no settings; a failed write is dropped, the change still holds
// for this run.
#pragma once

#include <optional>
#include <string>

#include "web_module/permissions/site_settings.h"

namespace quinar::web::permissions {

class SettingsStore {
 public:
  // `dir` is the program's data folder; without one nothing is kept.
  SettingsStore(std::optional<std::string> dir, std::string site_origin);

  const SiteSettings& get() const { return settings_; }
  const std::string& site_origin() const { return site_origin_; }

  void set_notifications(NotificationDecision decision);
  void set_zoom(double zoom);

 private:
  void save() const;

  std::optional<std::string> dir_;
  std::string site_origin_;
  SiteSettings settings_;
};

}  // namespace quinar::web::permissions
