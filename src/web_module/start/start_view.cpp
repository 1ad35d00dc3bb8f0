#include "web_module/start/start_view.h"

#include <utility>

#include "shell/glib_ptr.h"

namespace quinar::web::start {

namespace {

constexpr char kDataKey[] = "quinar-start-in-front";

struct Front {
  WebKitWebView* view = nullptr;         // the window's view, which owns this
  glib::Ref<WebKitWebView> start_view;   // until the site's page commits
  std::string local_prefix;              // "<scheme>://"
  glib::Ref<WebKitPolicyDecision> held;  // the view's navigation, waiting
  bool released = false;

  ~Front() {
    // A decision dropped undecided would go ahead: the window is closing.
    if (held) webkit_policy_decision_ignore(held.get());
    if (start_view) g_signal_handlers_disconnect_by_data(start_view.get(), this);
  }

  void release() {
    if (released) return;
    released = true;
    if (auto decision = std::move(held)) webkit_policy_decision_use(decision.get());
  }

  void remove_start_view() {
    auto front_view = std::move(start_view);
    if (!front_view) return;
    g_signal_handlers_disconnect_by_data(front_view.get(), this);
    g_signal_handlers_disconnect_by_data(view, this);
    const bool had_focus = gtk_widget_is_focus(GTK_WIDGET(front_view.get()));
    gtk_widget_destroy(GTK_WIDGET(front_view.get()));
    if (had_focus) gtk_widget_grab_focus(GTK_WIDGET(view));
  }
};

gboolean hold_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* front = static_cast<Front*>(data);
  if (front->released || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  // A newer navigation (a load again after the web process ended) replaces
  // the one that waited.
  if (front->held) webkit_policy_decision_ignore(front->held.get());
  front->held = glib::Ref<WebKitPolicyDecision>::ref(decision);
  return TRUE;
}

void on_view_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* front = static_cast<Front*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && front->released) front->remove_start_view();
}

// The start page's own navigations (a reload, the retry) stay in its view;
// any other address is where it leaves for the site.
gboolean on_start_page_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                              gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* front = static_cast<Front*>(data);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  if (uri && g_str_has_prefix(uri, front->local_prefix.c_str())) return FALSE;
  webkit_policy_decision_ignore(decision);
  front->release();
  return TRUE;
}

// Without its page nothing would ever check the site: go to it unchecked,
// where a failure shows the error view with its retry.
void on_start_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
  static_cast<Front*>(data)->release();
}

}  // namespace

StartInFront put_start_page_in_front(WebKitWebView* view, std::string local_scheme) {
  auto* front_view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_view_get_context(view),
                                   "user-content-manager", webkit_web_view_get_user_content_manager(view), nullptr));
  auto* front = new Front;
  front->view = view;
  front->start_view = glib::Ref<WebKitWebView>::ref(front_view);
  front->local_prefix = std::move(local_scheme) + "://";
  g_object_set_data_full(G_OBJECT(view), kDataKey, front, [](gpointer p) { delete static_cast<Front*>(p); });
  // Connected first: the navigation policy never sees a navigation that waits.
  g_signal_connect(view, "decide-policy", G_CALLBACK(hold_navigation), front);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_view_load_changed), front);
  g_signal_connect(front_view, "decide-policy", G_CALLBACK(on_start_page_policy), front);
  g_signal_connect(front_view, "web-process-terminated", G_CALLBACK(on_start_page_ended), front);

  GtkWidget* area = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(area), GTK_WIDGET(view));
  gtk_overlay_add_overlay(GTK_OVERLAY(area), GTK_WIDGET(front_view));
  gtk_widget_show(GTK_WIDGET(front_view));
  gtk_widget_show(area);
  return {area, front_view};
}

}  // namespace quinar::web::start
