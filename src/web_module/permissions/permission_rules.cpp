/*
 * Reduces a request to three facts (its kind, whether the site itself asks, the stored decision)
 * and picks the answer. permission_state() only translates decide_permission()'s answer, so a
 * query and a request with the same facts agree.
 */
#include "web_module/permissions/permission_rules.h"

namespace quinar::web::permissions {

PermissionAnswer decide_permission(PermissionKind kind, bool from_site, NotificationDecision stored) {
  // Tested before the stored decision is looked at: a stored kAllowed helps neither a camera
  // request nor another origin.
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

}  // namespace quinar::web::permissions
