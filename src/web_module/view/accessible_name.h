// What a screen reader says of the app's own bars and views: a role and a
// Spanish name, set on the widget's accessible object.
#pragma once

#include <gtk/gtk.h>

namespace quinar::web::view {

void set_accessible_name(GtkWidget* widget, const char* name, AtkRole role);

// GTK's close button of an info bar is an icon alone: it gets the name
// "Cerrar", for screen readers and as its tooltip.
void name_close_button(GtkInfoBar* bar);

}  // namespace quinar::web::view
