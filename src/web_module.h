// The boundary between the program and its web module. Everything that
// needs the web engine lives in the module, which the program loads only
// once it knows it is the first instance: a second launch hands over and
// exits without ever mapping WebKit's libraries.
#pragma once

#include <gtk/gtk.h>

#include "status.h"

namespace quinar {

// What the module tells the program about the window's content.
struct WindowHooks {
  // A page asked for full screen (true; the window is not full screen yet)
  // or left it (false).
  void (*page_fullscreen)(void* data, bool entered) = nullptr;
  void* data = nullptr;
};

// Called on the loading thread as soon as the module is loaded, while the
// window is still being made: starts the work that needs no web engine
// object (the sandbox check), so that it is done when the window is filled.
using PrepareWebFn = void (*)();
inline constexpr char kPrepareWebSymbol[] = "quinar_prepare_web";

// The module's entry point: puts the web view into the main window and
// starts loading, or says why it could not.
using FillMainWindowFn = MaybeError (*)(GtkWindow* window, WindowHooks hooks);
inline constexpr char kFillMainWindowSymbol[] = "quinar_fill_main_window";

inline constexpr char kWebModuleName[] = "quinar-web.so";
// Where an installed program finds the module: this folder of the prefix the
// program is in (bin/'s parent). A folder of the package's own that the
// dynamic linker never searches, one level below lib/quinar/ so that package
// tools take it for no library folder (such as lib/<multiarch triplet>/) and
// run no ldconfig for it. packaging/CMakeLists.txt installs the module here.
inline constexpr char kWebModuleInstallDir[] = "lib/quinar/modules";

}  // namespace quinar
