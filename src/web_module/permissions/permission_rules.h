// Which permission requests the user is asked about: only the site's own
// request to show notifications. Everything else is refused without asking.
#pragma once

#include "web_module/permissions/site_settings.h"

namespace quinar::web::permissions {

enum class PermissionKind {
  kNotifications,
  kOther,  // geolocation, camera, microphone, screen, MIDI, clipboard, ... and kinds not known yet
};

enum class PermissionAnswer { kAsk, kAllow, kDeny };

// `from_site` is whether the asking document's origin is the site's own
// (scheme, host and port).
PermissionAnswer decide_permission(PermissionKind kind, bool from_site, NotificationDecision stored);

// What navigator.permissions.query reports, with the same rules.
enum class PermissionState { kPrompt, kGranted, kDenied };
PermissionState permission_state(PermissionKind kind, bool from_site, NotificationDecision stored);

}  // namespace quinar::web::permissions
