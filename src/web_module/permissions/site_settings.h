// The program's own small settings file in its data folder: the user's
// answer to the site's notification request, and the page zoom.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quinar::web::permissions {

inline constexpr char kSettingsFileName[] = "ajustes.json";

enum class NotificationDecision { kNone, kAllowed, kBlocked };

struct SiteSettings {
  NotificationDecision notifications = NotificationDecision::kNone;
  double zoom = 1.0;
  friend bool operator==(const SiteSettings&, const SiteSettings&) = default;
};

// The file's text read strictly: nothing when it is not exactly the written
// form's shape (any other member, type, range or a repeated member), so a
// damaged file counts as no settings at all. A decision recorded for another
// origin than `site_origin` counts as none.
std::optional<SiteSettings> parse_site_settings(std::string_view text, std::string_view site_origin);

// The written form; the decision is recorded with `site_origin`.
std::string write_site_settings(const SiteSettings& settings, std::string_view site_origin);

}  // namespace quinar::web::permissions
