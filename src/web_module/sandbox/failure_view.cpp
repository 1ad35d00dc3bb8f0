#include "web_module/sandbox/failure_view.h"

#include "shell/glib_ptr.h"
#include "web_module/view/accessible_name.h"

namespace quinar::web::sandbox {

namespace {

// The start page's colours and type.
constexpr char kStyle[] =
    "label { font-family: system-ui, sans-serif; font-size: 14px; color: #7d8796; }"
    "label.heading { font-size: 18px; font-weight: 600; color: #c9d1dc; }";

GtkWidget* label(const std::string& text, GtkStyleProvider* style, const char* css_class) {
  GtkWidget* widget = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(widget), TRUE);
  gtk_label_set_justify(GTK_LABEL(widget), GTK_JUSTIFY_CENTER);
  gtk_label_set_max_width_chars(GTK_LABEL(widget), 60);
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  gtk_style_context_add_provider(context, style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (css_class) gtk_style_context_add_class(context, css_class);
  return widget;
}

// The window's former content, out of the window, until the window goes.
struct Kept {
  glib::Ref<GtkWidget> content;
  ~Kept() { gtk_widget_destroy(content.get()); }
};

}  // namespace

void show_failure(GtkWindow* window, const Message& message) {
  if (GtkWidget* content = gtk_bin_get_child(GTK_BIN(window))) {
    // Taken out, not destroyed: the accessibility bridge queues widgets
    // just added to the window and reads them when the loop is next idle,
    // and this can run before that, in the same turn as the page was added.
    // Destroyed now, they would be read gone (critical warnings, and a tree
    // that still shows the page). They go with the window.
    g_object_set_data_full(G_OBJECT(window), "quinar-replaced-content", new Kept{glib::Ref<GtkWidget>::ref(content)},
                           [](gpointer p) { delete static_cast<Kept*>(p); });
    gtk_container_remove(GTK_CONTAINER(window), content);
  }

  auto style = glib::adopt(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), kStyle, -1, nullptr);
  auto* provider = GTK_STYLE_PROVIDER(style.get());

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
  gtk_widget_set_halign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(box, GTK_ALIGN_CENTER);
  gtk_widget_set_margin_start(box, 24);
  gtk_widget_set_margin_end(box, 24);
  gtk_container_add(GTK_CONTAINER(box), label(message.heading, provider, "heading"));
  gtk_container_add(GTK_CONTAINER(box), label(message.body, provider, nullptr));
  view::set_accessible_name(box, message.heading.c_str(), ATK_ROLE_ALERT);
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_widget_show_all(box);
}

}  // namespace quinar::web::sandbox
