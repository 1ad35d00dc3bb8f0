// Owners for GLib and WebKit resources, so that no path leaks or
// double-frees them. One owner per kind of resource:
//   Ref<T>     a reference-counted object or boxed type (GObjects, GVariant,
//              GBytes, GSource, GMainLoop, GMainContext, GDBusNodeInfo,
//              WebKitUserScript, WebKitSecurityOrigin, WebKitScriptDialog);
//              adopt() takes over a reference the caller owns, ref() adds one.
//   Unique<T>  memory with one owner and one deleter (strings, string
//              arrays, GError, a GList's cells).
//   Out<T>     the owner behind a T** out-parameter, strings and GError
//              included: pass out(), then read get().
// A signal connection's owner, Connection, is here too.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

// The WebKit types owned here, declared rather than included so that the
// program, which never links the web engine, can use this header.
extern "C" {
typedef struct _WebKitUserScript WebKitUserScript;
WebKitUserScript* webkit_user_script_ref(WebKitUserScript* script);
void webkit_user_script_unref(WebKitUserScript* script);
typedef struct _WebKitSecurityOrigin WebKitSecurityOrigin;
WebKitSecurityOrigin* webkit_security_origin_ref(WebKitSecurityOrigin* origin);
void webkit_security_origin_unref(WebKitSecurityOrigin* origin);
typedef struct _WebKitScriptDialog WebKitScriptDialog;
WebKitScriptDialog* webkit_script_dialog_ref(WebKitScriptDialog* dialog);
void webkit_script_dialog_unref(WebKitScriptDialog* dialog);
}

namespace quinar::glib {

// How each reference-counted type is referenced and released. GObjects use
// the primary template; every other type has its own specialisation.
template <typename T>
struct RefTraits {
  static void ref(T* p) { g_object_ref(p); }
  static void unref(T* p) { g_object_unref(p); }
};

#define QUINAR_REF_TRAITS(Type, ref_fn, unref_fn) \
  template <>                                     \
  struct RefTraits<Type> {                        \
    static void ref(Type* p) { ref_fn(p); }       \
    static void unref(Type* p) { unref_fn(p); }   \
  }

// A GVariant's floating reference is sunk when it is taken with ref().
QUINAR_REF_TRAITS(GVariant, g_variant_ref_sink, g_variant_unref);
QUINAR_REF_TRAITS(GBytes, g_bytes_ref, g_bytes_unref);
QUINAR_REF_TRAITS(GSource, g_source_ref, g_source_unref);
QUINAR_REF_TRAITS(GMainLoop, g_main_loop_ref, g_main_loop_unref);
QUINAR_REF_TRAITS(GMainContext, g_main_context_ref, g_main_context_unref);
QUINAR_REF_TRAITS(GDBusNodeInfo, g_dbus_node_info_ref, g_dbus_node_info_unref);
QUINAR_REF_TRAITS(WebKitUserScript, webkit_user_script_ref, webkit_user_script_unref);
QUINAR_REF_TRAITS(WebKitSecurityOrigin, webkit_security_origin_ref, webkit_security_origin_unref);
QUINAR_REF_TRAITS(WebKitScriptDialog, webkit_script_dialog_ref, webkit_script_dialog_unref);
#undef QUINAR_REF_TRAITS

template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { reset(); }
  Ref(const Ref& other) : ptr_(other.ptr_) {
    if (ptr_) RefTraits<T>::ref(ptr_);
  }
  Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }

  static Ref adopt(T* ptr) {
    Ref r;
    r.ptr_ = ptr;
    return r;
  }
  static Ref ref(T* ptr) {
    if (ptr) RefTraits<T>::ref(ptr);
    return adopt(ptr);
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  // Hands the reference to the caller, for a call that takes it over.
  T* release() { return std::exchange(ptr_, nullptr); }
  void reset() {
    if (auto* p = std::exchange(ptr_, nullptr)) RefTraits<T>::unref(p);
  }

 private:
  T* ptr_ = nullptr;
};

template <typename T>
Ref<T> adopt(T* ptr) {
  return Ref<T>::adopt(ptr);
}

// The deleter of each kind of singly owned memory.
template <typename T>
struct Deleter {
  void operator()(T* p) const { g_free(p); }
};
template <>
struct Deleter<GError> {
  void operator()(GError* p) const { g_error_free(p); }
};
template <>
struct Deleter<char*> {
  void operator()(char** p) const { g_strfreev(p); }
};
// Frees the list's cells, not what they point to.
template <>
struct Deleter<GList> {
  void operator()(GList* p) const { g_list_free(p); }
};

template <typename T>
using Unique = std::unique_ptr<T, Deleter<T>>;
// A string that g_free releases.
using CharPtr = Unique<char>;

// Owns what a call stores through a T** out-parameter.
template <typename T>
class Out {
 public:
  Out() = default;
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;
  ~Out() { reset(); }

  // For the call: drops what was held before.
  T** out() {
    reset();
    return &raw_;
  }
  T* get() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  Unique<T> release() { return Unique<T>(std::exchange(raw_, nullptr)); }
  void reset() {
    if (raw_) Deleter<T>()(std::exchange(raw_, nullptr));
  }

 private:
  T* raw_ = nullptr;
};

// The GError a call may set: pass out() as the GError** argument.
class Error : public Out<GError> {
 public:
  std::string message() const { return get() ? get()->message : std::string(); }
};

// A signal connection that is disconnected when this owner goes away, so a
// handler never outlives the object whose pointer it carries. It watches the
// instance weakly: an instance already finalised needs no disconnecting.
class Connection {
 public:
  Connection() = default;
  Connection(gpointer instance, gulong id) : ref_(std::make_unique<GWeakRef>()), id_(id) {
    g_weak_ref_init(ref_.get(), instance);
  }
  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&& other) noexcept {
    if (this != &other) {
      disconnect();
      ref_ = std::move(other.ref_);
      id_ = other.id_;
    }
    return *this;
  }
  ~Connection() { disconnect(); }
  void disconnect() {
    if (!ref_) return;
    if (gpointer instance = g_weak_ref_get(ref_.get())) {
      g_signal_handler_disconnect(instance, id_);
      g_object_unref(instance);
    }
    g_weak_ref_clear(ref_.get());
    ref_.reset();
  }

 private:
  std::unique_ptr<GWeakRef> ref_;
  gulong id_ = 0;
};

}  // namespace quinar::glib
