// The bar above the page that asks the user whether the site may show
// notifications. Requests that arrive while it shows wait for the same
// answer.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <vector>

#include "shell/glib_ptr.h"
#include "web_module/permissions/site_settings.h"

namespace quinar::web::permissions {

class PermissionBar {
 public:
  // Called with kAllowed or kBlocked when the user chooses; closing the bar
  // is no answer and does not call it.
  using OnAnswer = std::function<void(NotificationDecision)>;

  // Makes the bar's widget, hidden; it lives as long as that widget, which
  // owns this object.
  static PermissionBar* create(OnAnswer on_answer);
  GtkWidget* widget() const { return bar_; }

  void ask(WebKitPermissionRequest* request);

 private:
  explicit PermissionBar(OnAnswer on_answer);
  static void on_response(GtkInfoBar*, gint response, gpointer self);
  void answer(gint response);

  GtkWidget* bar_ = nullptr;  // owned by its parent container
  OnAnswer on_answer_;
  std::vector<glib::Ref<WebKitPermissionRequest>> pending_;
};

}  // namespace quinar::web::permissions
