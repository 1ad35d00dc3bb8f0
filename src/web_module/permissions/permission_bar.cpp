#include "web_module/permissions/permission_bar.h"

#include <utility>

#include "web_module/view/accessible_name.h"

namespace quinar::web::permissions {

namespace {

constexpr char kQuestion[] = "Quinar quiere mostrarte avisos de precios y notificaciones.";
// With mnemonics: Alt+P and Alt+B answer from the keyboard.
constexpr char kAllow[] = "_Permitir";
constexpr char kBlock[] = "_Bloquear";

}  // namespace

PermissionBar::PermissionBar(OnAnswer on_answer) : on_answer_(std::move(on_answer)) {}

PermissionBar* PermissionBar::create(OnAnswer on_answer) {
  auto* self = new PermissionBar(std::move(on_answer));
  self->bar_ = gtk_info_bar_new_with_buttons(kAllow, GTK_RESPONSE_ACCEPT, kBlock, GTK_RESPONSE_REJECT, nullptr);
  GtkInfoBar* bar = GTK_INFO_BAR(self->bar_);
  gtk_info_bar_set_message_type(bar, GTK_MESSAGE_QUESTION);
  gtk_info_bar_set_show_close_button(bar, TRUE);
  view::name_close_button(bar);
  // A screen reader tells the question when the bar shows.
  view::set_accessible_name(self->bar_, kQuestion, ATK_ROLE_ALERT);
  GtkWidget* label = gtk_label_new(kQuestion);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_show(label);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(bar)), label);
  gtk_widget_set_no_show_all(self->bar_, TRUE);
  g_object_set_data_full(G_OBJECT(self->bar_), "quinar-permission-bar", self,
                         [](gpointer p) { delete static_cast<PermissionBar*>(p); });
  // The widget owns this object, so the handler cannot outlive it.
  g_signal_connect(self->bar_, "response", G_CALLBACK(on_response), self);
  return self;
}

void PermissionBar::ask(WebKitPermissionRequest* request) {
  pending_.push_back(glib::Ref<WebKitPermissionRequest>::ref(request));
  gtk_widget_show(bar_);
}

void PermissionBar::on_response(GtkInfoBar*, gint response, gpointer self) {
  static_cast<PermissionBar*>(self)->answer(response);
}

void PermissionBar::answer(gint response) {
  gtk_widget_hide(bar_);
  auto pending = std::exchange(pending_, {});
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
    for (auto& request : pending) {
      if (response == GTK_RESPONSE_ACCEPT) {
        webkit_permission_request_allow(request.get());
      } else {
        webkit_permission_request_deny(request.get());
      }
    }
    on_answer_(response == GTK_RESPONSE_ACCEPT ? NotificationDecision::kAllowed : NotificationDecision::kBlocked);
  }
  // Closed without an answer: dropping the requests refuses them for now
  // (WebKit's only other answer), and nothing is remembered, so the next
  // request asks again.
}

}  // namespace quinar::web::permissions
