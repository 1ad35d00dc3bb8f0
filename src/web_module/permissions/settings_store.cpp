/*
 * Holds the settings in memory and mirrors them to one file. The constructor takes what the file
 * holds or keeps the defaults; a setter changes one field, and save() then writes the whole set.
 */
#include "web_module/permissions/settings_store.h"

#include <utility>

#include "session/text_file.h"

namespace quinar::web::permissions {

SettingsStore::SettingsStore(std::optional<std::string> dir, std::string site_origin)
    : dir_(std::move(dir)), site_origin_(std::move(site_origin)) {
  if (!dir_) return;
  const auto text = session::read_whole_file(*dir_ + "/" + kSettingsFileName);
  if (!text) return;
  if (auto read = parse_site_settings(*text, site_origin_)) settings_ = *read;
}

void SettingsStore::set_notifications(NotificationDecision decision) {
  if (settings_.notifications == decision) return;
  settings_.notifications = decision;
  save();
}

void SettingsStore::set_zoom(double zoom) {
  if (settings_.zoom == zoom) return;
  settings_.zoom = zoom;
  save();
}

// A decision recorded for another origin was read as none, so even a zoom change drops it from the
// file.
void SettingsStore::save() const {
  if (!dir_) return;
  // Nobody is told of a failed write: the setting still holds for this run.
  (void)session::replace_file(*dir_, kSettingsFileName, write_site_settings(settings_, site_origin_));
}

}  // namespace quinar::web::permissions
