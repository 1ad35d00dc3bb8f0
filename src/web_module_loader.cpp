#include "web_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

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

std::variant<CreateMainWindowFn, std::string> load() {
  const std::string path = web_module_path(program_dir(), file_exists);
  // The module stays loaded until the process ends. Lazy binding: with
  // RTLD_NOW the loader binds every symbol of the web engine's libraries
  // up front, most of which the program never calls (the module is linked
  // with --no-undefined, so nothing is left to fail later).
  void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return std::string("cannot load the web module: ") + dlerror();
  void* entry = dlsym(handle, kCreateMainWindowSymbol);
  if (!entry) return std::string("the web module has no entry point: ") + path;
  return reinterpret_cast<CreateMainWindowFn>(entry);
}

}  // namespace

std::string web_module_path(const std::string& program_dir, bool (*exists)(const std::string&)) {
  const std::string beside = program_dir + "/" + kWebModuleName;
  if (exists(beside)) return beside;
  return program_dir + "/../lib/quinar/" + kWebModuleName;
}

WebModuleLoader::WebModuleLoader() : loading_(std::async(std::launch::async, load)) {}

std::variant<CreateMainWindowFn, std::string> WebModuleLoader::entry() { return loading_.get(); }

}  // namespace quinar
