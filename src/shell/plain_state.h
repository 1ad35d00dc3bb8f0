// Which window states GDK reports are the plain one: what a window leaves
// the maximised state for when it is given back its normal size (pure).
#pragma once

#include <gdk/gdk.h>

namespace quinar::shell {

// Not maximised, full screen, minimised or tiled. Tiled on all four edges is
// the shape of a maximised window, not a tiling: mutter 48 on X11 keeps those
// edge constraints on a window it un-maximises, and the window is plain.
bool is_plain_state(GdkWindowState state);

}  // namespace quinar::shell
