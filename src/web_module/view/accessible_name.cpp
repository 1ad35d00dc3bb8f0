#include "web_module/view/accessible_name.h"

namespace quinar::web::view {

void set_accessible_name(GtkWidget* widget, const char* name, AtkRole role) {
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  atk_object_set_name(accessible, name);
  atk_object_set_role(accessible, role);
}

}  // namespace quinar::web::view
