/*
 * Builds the empty top-level window that the rest of the program fills: theme preference, title,
 * icon, background, sizes and the full-screen key. The window is returned without being shown.
 */
#include "program/main_window_frame.h"

#include <cmath>
#include <string>

#include "config.h"
#include "program/fullscreen_key.h"
#include "shell/glib_ptr.h"

namespace quinar {

namespace {

constexpr double kWidth = 1280.0, kHeight = 800.0;
constexpr double kMinWidth = 360.0, kMinHeight = 480.0;
constexpr char kBackgroundRule[] = "window { background-color: #0d1117; }";

glib::Ref<GdkPixbuf> window_icon() {
  // The pixel data must hold width * height * 4 bytes, one byte each for red, green, blue and
  // alpha. Rows have no padding, so a 32-pixel row spans 128 bytes.
  const auto rgba = kConfig.window_icon_rgba();
  const int width = kConfig.window_icon_width();
  // The bytes are static: the pixbuf only borrows them.
  return glib::adopt(gdk_pixbuf_new_from_data(rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, width,
                                              kConfig.window_icon_height(), width * 4, nullptr, nullptr));
}

void set_background(GtkWindow* window) {
  auto css = glib::adopt(gtk_css_provider_new());
  // The length -1 means that the rule ends at its NUL. With no error pointer, a rule that fails to
  // parse is not reported to the caller.
  gtk_css_provider_load_from_data(css.get(), kBackgroundRule, -1, nullptr);
  // The style context keeps its own reference, so css may be released on return. The provider
  // applies to this window's context alone, not to its children.
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window)), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

GtkWindow* create_main_window_frame() {
  // Before the first window: GTK then loads only the dark variant of the
  // theme, not the light one first.
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
  auto* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window, std::string(kConfig.product_name()).c_str());
  gtk_window_set_icon(window, window_icon().get());
  set_background(window);
  gtk_window_set_default_size(window, int(std::lround(kWidth)), int(std::lround(kHeight)));
  GdkGeometry geometry{};
  geometry.min_width = int(std::lround(kMinWidth));
  geometry.min_height = int(std::lround(kMinHeight));
  // Only the fields named by the flag are read, so the zeros elsewhere in geometry set no limits.
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  follow_fullscreen_key(window);
  return window;
}

}  // namespace quinar
