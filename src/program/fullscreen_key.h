// F11 toggles the window's own full screen, as in every browser. The window
// sees the key before the page does, so no page and no remembered state can
// leave the user without a way out of full screen.
#pragma once

#include <gtk/gtk.h>

namespace quinar {

enum class FullscreenKey { None, Enter, Leave };

// What a key press asks of a window that is (or is not) full screen: F11
// without Ctrl, Shift, Alt, Super, Hyper or Meta toggles; locks are ignored.
FullscreenKey fullscreen_key(guint keyval, GdkModifierType state, bool fullscreen);

// Installs the F11 handler on the window, for the window's life.
void follow_fullscreen_key(GtkWindow* window);

}  // namespace quinar
