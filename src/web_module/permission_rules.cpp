/*
 * Turns a permission's kind, its origin and the stored choice into an answer, and words that same
 * answer as a state, so a request and a query agree. A separate script makes frames of other
 * origins refuse notification requests within the page.
 */
#include "web_module/permission_rules.h"

namespace quinar::web {

PermissionAnswer decide_permission(PermissionKind kind, bool from_site, NotificationDecision stored) {
  // Checked before the stored choice, so kAllowed with from_site false still gives kDeny.
  if (kind != PermissionKind::kNotifications || !from_site) return PermissionAnswer::kDeny;
  switch (stored) {
    case NotificationDecision::kAllowed:
      return PermissionAnswer::kAllow;
    case NotificationDecision::kBlocked:
      return PermissionAnswer::kDeny;
    case NotificationDecision::kNone:
      break;
  }
  return PermissionAnswer::kAsk;
}

PermissionState permission_state(PermissionKind kind, bool from_site, NotificationDecision stored) {
  switch (decide_permission(kind, from_site, stored)) {
    case PermissionAnswer::kAsk:
      return PermissionState::kPrompt;
    case PermissionAnswer::kAllow:
      return PermissionState::kGranted;
    case PermissionAnswer::kDeny:
      break;
  }
  return PermissionState::kDenied;
}

std::string frame_permission_script(std::string_view site_origin) {
  // The origin is the site address's scheme, host and port: it holds no
  // quote, backslash or line break (the build refuses them).
  std::string script =
      "(() => { if (window === window.top || self.origin === \"";
  script += site_origin;
  // The early return leaves the top window and same-origin frames untouched. The callback runs as
  // a microtask, after requestPermission has returned its promise.
  script +=
      "\" || typeof Notification !== \"function\") return;"
      " const refuse = (callback) => { if (typeof callback === \"function\") queueMicrotask(() => callback(\"denied\"));"
      " return Promise.resolve(\"denied\"); };"
      " Object.defineProperty(Notification, \"requestPermission\", { value: refuse, writable: false,"
      " configurable: false }); })();";
  return script;
}

}  // namespace quinar::web
