#include "web_module/view/accessible_name.h"

namespace quinar::web::view {

void set_accessible_name(GtkWidget* widget, const char* name, AtkRole role) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  atk_object_set_name(accessible, name);
  atk_object_set_role(accessible, role);
}

namespace {

// The bar's own buttons all have labels; the close button is GTK's, inside
// the bar's internal children, with an icon and no label.
void name_unlabelled_buttons(GtkWidget* widget, gpointer) {
  if (GTK_IS_BUTTON(widget) && !gtk_button_get_label(GTK_BUTTON(widget))) {
    gtk_widget_set_tooltip_text(widget, "Cerrar");
    atk_object_set_name(gtk_widget_get_accessible(widget), "Cerrar");
  } else if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), name_unlabelled_buttons, nullptr);
  }
}

}  // namespace

void name_close_button(GtkInfoBar* bar) { gtk_container_forall(GTK_CONTAINER(bar), name_unlabelled_buttons, nullptr); }

}  // namespace quinar::web::view
