// Owners for GLib resources, so that no path leaks or double-frees them.
#pragma once

#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

namespace quinar::glib {

// A strong reference to a GObject. adopt() takes over a reference that the
// caller already owns (a "new" or "full transfer" result); ref() adds one.
template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() { reset(); }
  Ref(const Ref& other) : ptr_(other.ptr_) {
    if (ptr_) g_object_ref(ptr_);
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
    if (ptr) g_object_ref(ptr);
    return adopt(ptr);
  }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  T* release() { return std::exchange(ptr_, nullptr); }
  void reset() {
    if (auto* p = std::exchange(ptr_, nullptr)) g_object_unref(p);
  }

 private:
  T* ptr_ = nullptr;
};

template <typename T>
Ref<T> adopt(T* ptr) {
  return Ref<T>::adopt(ptr);
}

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
// A string that g_free releases.
using CharPtr = std::unique_ptr<char, GFreeDeleter>;

struct ErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};

// Owns the GError that a call may set: pass out() as the GError** argument.
class Error {
 public:
  GError** out() {
    ptr_.reset();
    raw_ = nullptr;
    return &raw_;
  }
  explicit operator bool() { return get() != nullptr; }
  GError* get() {
    if (raw_) ptr_.reset(std::exchange(raw_, nullptr));
    return ptr_.get();
  }
  std::string message() {
    GError* e = get();
    return e ? e->message : std::string();
  }
  ~Error() {
    if (raw_) g_error_free(raw_);
  }

 private:
  GError* raw_ = nullptr;
  std::unique_ptr<GError, ErrorDeleter> ptr_;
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
