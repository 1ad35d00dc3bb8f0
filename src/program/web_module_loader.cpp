#include "program/web_module_loader.h"

#include <gmodule.h>
#include <unistd.h>

#include <climits>
#include <memory>
#include <thread>

#include "shell/main_thread.h"

namespace quinar {

namespace {

std::string program_dir() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string exe(path, std::size_t(n));
  return exe.substr(0, exe.rfind('/'));
}

bool file_exists(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The module's entry point, and what it prepares on the loading thread.
struct Loaded {
  FillMainWindowFn fill = nullptr;
  PrepareWebFn prepare = nullptr;
};

Result<Loaded> load() {
  const std::string path = web_module_path(program_dir(), file_exists);
  // Through GModule, not dlopen: GModule holds its lock, which is
  // recursive, for the whole load. The UI thread may load GIO and GTK
  // modules meanwhile; with a bare dlopen here, a constructor of the web
  // engine's libraries that loads a module (libsoup's does) would wait for
  // that lock while the UI thread holds it and waits for the dynamic
  // loader's.
  // Lazy binding: binding every symbol of the web engine's libraries up
  // front costs time for symbols the program never calls (the module is
  // linked with --no-undefined, so nothing is left to fail later). The
  // module's own references, linked with -z now, are bound as it loads.
  GModule* module = g_module_open(path.c_str(), GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
  if (!module) return Result<Loaded>::failure(std::string("cannot load the web module: ") + g_module_error());
  // The module stays loaded until the process ends.
  g_module_make_resident(module);
  gpointer entry = nullptr;
  gpointer prepare = nullptr;
  if (!g_module_symbol(module, kFillMainWindowSymbol, &entry) || !entry ||
      !g_module_symbol(module, kPrepareWebSymbol, &prepare) || !prepare) {
    return Result<Loaded>::failure("the web module has no entry point: " + path);
  }
  return Loaded{reinterpret_cast<FillMainWindowFn>(entry), reinterpret_cast<PrepareWebFn>(prepare)};
}

}  // namespace

std::string web_module_path(const std::string& program_dir, bool (*exists)(const std::string&)) {
  const std::string beside = program_dir + "/" + kWebModuleName;
  if (exists(beside)) return beside;
  return program_dir + "/../" + kWebModuleInstallDir + "/" + kWebModuleName;
}

void load_web_module(WebModuleLoaded loaded) {
  // Nothing waits for the thread: it ends once it has posted the result, and
  // a program that ends first takes it along.
  std::thread([loaded = std::move(loaded)]() mutable {
    const auto module = load();
    auto entry =
        std::make_shared<Result<FillMainWindowFn>>(module.ok() ? Result<FillMainWindowFn>(module.value().fill)
                                                               : Result<FillMainWindowFn>::failure(module.error()));
    shell::post_to_ui([loaded = std::move(loaded), entry] { loaded(std::move(*entry)); });
    // The UI thread starts on the web context meanwhile: what the module
    // prepares here is done long before the window needs it.
    if (module.ok()) module.value().prepare();
  }).detach();
}

}  // namespace quinar
