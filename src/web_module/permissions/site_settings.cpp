/*
 * Translates between the settings and their JSON text. Reading works inwards: the text must parse
 * without repeated keys, then names, types and values are checked, and the first mismatch gives
 * nothing rather than half-filled settings. Either member may be absent and then keeps its
 * default. Writing uses the same key and word constants, so both directions change together.
 */
#include "web_module/permissions/site_settings.h"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "web_module/controls/zoom.h"

namespace quinar::web::permissions {

namespace {

using Json = nlohmann::json;

constexpr char kNotifications[] = "notificaciones";
constexpr char kOrigin[] = "origen";
constexpr char kDecision[] = "decision";
constexpr char kZoom[] = "zoom";
constexpr char kAllow[] = "permitir";
constexpr char kBlock[] = "bloquear";

// nlohmann's DOM keeps the last of repeated keys; a file with any is refused.
std::optional<Json> parse_without_repeats(std::string_view text) {
  // One set of keys for each object still open, innermost last, so the same key in an outer and an
  // inner object is no repeat. In {"zoom": 1, "zoom": 2} the second insert fails and sets
  // `repeated`.
  std::vector<std::set<std::string>> keys;
  bool repeated = false;
  auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) keys.emplace_back();
    if (event == Json::parse_event_t::object_end) keys.pop_back();
    if (event == Json::parse_event_t::key && !keys.empty() && !keys.back().insert(parsed.get<std::string>()).second) {
      repeated = true;
    }
    return true;
  };
  Json json = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (json.is_discarded() || repeated) return std::nullopt;
  return json;
}

bool only_members(const Json& object, std::initializer_list<std::string_view> names) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (auto name : names) known = known || key == name;
    if (!known) return false;
  }
  return true;
}

}  // namespace

std::optional<SiteSettings> parse_site_settings(std::string_view text, std::string_view site_origin) {
  const auto json = parse_without_repeats(text);
  if (!json || !json->is_object() || !only_members(*json, {kNotifications, kZoom})) return std::nullopt;
  SiteSettings settings;

  if (auto it = json->find(kNotifications); it != json->end()) {
    const Json& entry = *it;
    // Two members, both of known names and with no repeats, means that each name is there exactly
    // once. The lookups below need this: operator[] on a const object must not be given a missing
    // key.
    if (!entry.is_object() || entry.size() != 2 || !only_members(entry, {kOrigin, kDecision})) return std::nullopt;
    const Json& origin = entry[kOrigin];
    const Json& decision = entry[kDecision];
    if (!origin.is_string() || !decision.is_string()) return std::nullopt;
    // The word is checked before the origin, so an unknown word refuses the whole file even when
    // it stands beside another site's origin.
    NotificationDecision value;
    if (decision == kAllow) {
      value = NotificationDecision::kAllowed;
    } else if (decision == kBlock) {
      value = NotificationDecision::kBlocked;
    } else {
      return std::nullopt;
    }
    // A build for another site address does not inherit the answer.
    if (origin.get<std::string>() == site_origin) settings.notifications = value;
  }

  if (auto it = json->find(kZoom); it != json->end()) {
    if (!it->is_number()) return std::nullopt;
    const double zoom = it->get<double>();
    // Refused before the rounding, so a value outside the range is not pulled to the nearest end.
    // The negated form would refuse a NaN too.
    if (!(zoom >= controls::kZoomSteps.front() && zoom <= controls::kZoomSteps.back())) return std::nullopt;
    settings.zoom = controls::nearest_zoom_step(zoom);
  }
  return settings;
}

std::string write_site_settings(const SiteSettings& settings, std::string_view site_origin) {
  Json json = Json::object();
  // No answer is written as no member, which reads back as kNone; there is no word for it.
  if (settings.notifications != NotificationDecision::kNone) {
    json[kNotifications] = {
        {kOrigin, std::string(site_origin)},
        {kDecision, settings.notifications == NotificationDecision::kAllowed ? kAllow : kBlock},
    };
  }
  json[kZoom] = settings.zoom;
  return json.dump(2) + "\n";
}

}  // namespace quinar::web::permissions
