// Bringing the window forward for a launch that carried a launcher's startup
// id (X11) or activation token (Wayland): with GTK's startup id on the window
// before it is presented, the desktop ends that launch's feedback and accepts
// the focus request as the user's.
#pragma once

#include <gtk/gtk.h>

namespace quinar::shell {

// Only when the window is visible. Unlike a focus request without an id it
// also presents a window still reported minimised: the un-minimise posted
// just before has not been answered yet, and presenting un-minimises too.
// time: the X server time the id carries, or 0 (now).
void present_for_launch(GtkWindow* window, const char* startup_id, guint32 time);

// The X server's time now, or 0 (GDK's "now") off X11. For a focus request
// that answers the user's latest action: GTK's own time for a window is that
// of its last input, which window managers that prevent focus stealing
// (mutter) refuse once the user has done anything anywhere since.
guint32 x11_time_now(GdkDisplay* display);

}  // namespace quinar::shell
