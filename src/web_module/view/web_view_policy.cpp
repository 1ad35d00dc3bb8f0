#include "web_module/view/web_view_policy.h"

#include "web_module/downloads/page_files.h"

namespace quinar::web::view {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // New-window actions and responses keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (!uri) return FALSE;

  // A click on a link to a file the page made (its export, a blob: or data:
  // address) saves the file; the page stays. Read before parsing: such an
  // address may be huge.
  if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      downloads::is_page_made(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }

  const auto target = url::parse(uri);
  // An address that does not parse is left to the web view.
  if (!target || static_cast<const NavigationPolicy*>(data)->decide_navigation(*target) == Verdict::Allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri) {
    const auto target = url::parse(*uri ? uri : "about:blank");
    if (target) static_cast<const NavigationPolicy*>(data)->decide_new_window(*target);
  }
  return nullptr;  // no new view, no new window
}

}  // namespace

void install_navigation_policy(WebKitWebView* view, std::unique_ptr<NavigationPolicy> policy) {
  NavigationPolicy* raw = policy.release();
  g_object_set_data_full(G_OBJECT(view), "quinar-navigation-policy", raw,
                         [](gpointer p) { delete static_cast<NavigationPolicy*>(p); });
  // Both handlers live exactly as long as the view that owns the policy.
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), raw);
  g_signal_connect(view, "create", G_CALLBACK(on_create), raw);
}

}  // namespace quinar::web::view
