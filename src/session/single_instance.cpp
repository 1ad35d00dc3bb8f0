/*
 * Claims a well-known name on the session bus, or hands this launch to the process that already
 * owns it. start_single_instance first tries own_name, which connects, exports the object and then
 * requests the name; if the name is taken, forward_launch sends the launch over a new connection.
 * An owner answers calls on a thread of its own, so both handlers run there and not on the
 * caller's thread. NameOwner::Impl holds the connection, loop and thread, and shut_down takes them
 * apart in a fixed order.
 */
#include "session/single_instance.h"

#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <utility>

#include "shell/glib_ptr.h"

namespace quinar::session {
namespace {

// The connection is opened as a client of a message bus, not as a plain peer link. It is private
// to its NameOwner or forward_launch call, so closing it disturbs no other user of the bus in this
// process.
constexpr GDBusConnectionFlags kBusFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// The order of the interfaces counts: export_object registers interfaces[0] for ExecuteCallback
// and interfaces[1] for Activate. The names here must also stay equal to the constants that the
// handlers and forward_launch use.
constexpr const char* kIntrospection =
    "<node>"
    "  <interface name='org.SingleInstance.DBus'>"
    "    <method name='ExecuteCallback'>"
    "      <arg name='argv' type='as' direction='in'/>"
    "      <arg name='cwd' type='s' direction='in'/>"
    "    </method>"
    "  </interface>"
    "  <interface name='org.freedesktop.Application'>"
    "    <method name='Activate'>"
    "      <arg name='platform_data' type='a{sv}' direction='in'/>"
    "    </method>"
    "  </interface>"
    "</node>";

// RequestName's answers (D-Bus Specification).
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kExists = 3;
constexpr guint32 kAlreadyOwner = 4;

// The parser gives every element an empty annotation list, for which GDBus's
// introspection writes "<arg ...>" and "</arg>" on two lines; without a list
// it writes one self-closing "<arg .../>".
void drop_empty_annotations(GDBusAnnotationInfo**& annotations) {
  // An empty list holds only its terminating null, so g_free is enough. The pointer must become
  // null, or releasing the node would free the list again.
  if (annotations && !annotations[0]) {
    g_free(annotations);
    annotations = nullptr;
  }
}

void drop_empty_annotations(GDBusInterfaceInfo* interface) {
  drop_empty_annotations(interface->annotations);
  for (GDBusMethodInfo** m = interface->methods; m && *m; ++m) {
    drop_empty_annotations((*m)->annotations);
    for (GDBusArgInfo** a = (*m)->in_args; a && *a; ++a) drop_empty_annotations((*a)->annotations);
    for (GDBusArgInfo** a = (*m)->out_args; a && *a; ++a) drop_empty_annotations((*a)->annotations);
  }
}

// The call takes over a floating body, so callers pass g_variant_new straight in. -1 means GDBus's
// default timeout. A null result means the call failed, with the reason in error.
glib::Ref<GVariant> call_bus(GDBusConnection* connection, const char* method, GVariant* body,
                             const GVariantType* reply_type, glib::Error& error) {
  return glib::adopt(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", method, body, reply_type,
                                                 G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error.out()));
}

// The launcher's token from Activate's platform data; a Wayland token first.
std::optional<LaunchFeedback> feedback_from(GVariant* platform_data) {
  for (auto kind : {LaunchFeedback::Kind::ActivationToken, LaunchFeedback::Kind::StartupId}) {
    const char* id = nullptr;
    // A missing, empty or wrongly typed value moves on to the next key: an empty activation token
    // beside the startup id "a_TIME5" yields the startup id. "&s" only borrows the text from
    // platform_data, and LaunchFeedback copies it.
    if (g_variant_lookup(platform_data, platform_data_key(kind), "&s", &id) && id && *id) {
      return LaunchFeedback{kind, id};
    }
  }
  return std::nullopt;
}

std::string child_string(GVariant* container, gsize index) {
  auto child = glib::adopt(g_variant_get_child_value(container, index));
  gsize length = 0;
  const char* text = g_variant_get_string(child.get(), &length);
  return std::string(text, length);
}

}  // namespace

// GDBus holds this object's address as user data, so it must stay put while registered. It lives
// behind a unique_ptr, whose moves leave the address unchanged.
struct NameOwner::Impl {
  BusNames names;
  LaunchHandler handler;
  ActivateHandler on_activate;
  glib::Ref<GDBusConnection> connection;
  glib::Ref<GDBusNodeInfo> node;
  glib::Ref<GMainContext> context;
  glib::Ref<GMainLoop> loop;
  std::thread server;
  guint registration = 0;
  guint activate_registration = 0;
  // Stays false until RequestName succeeds, so that shut_down does not release a name this
  // connection never got.
  bool owns_name = false;

  // The body runs before the members are destroyed, so the thread is joined while its context and
  // loop still exist. Destroying a joinable std::thread would end the process.
  ~Impl() { shut_down(); }

  static void on_activate_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                               GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    if (g_strcmp0(method, kActivateMethod) != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a{sv})"))) {
      // Returning an error or a value gives up the invocation, so each call must be answered
      // exactly once.
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "expected Activate(a{sv} platform_data)");
      return;
    }
    auto platform_data = glib::adopt(g_variant_get_child_value(parameters, 0));
    auto& on_activate = static_cast<Impl*>(self)->on_activate;
    // An exception must not unwind into the GLib C code that called this function. It is dropped,
    // and the sender still gets its reply.
    try {
      if (on_activate) on_activate(feedback_from(platform_data.get()));
    } catch (...) {
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  static void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    // GDBus has already matched the method and the "(ass)" signature against
    // the introspection data; this only guards against a change there.
    if (g_strcmp0(method, kMethodName) != 0 || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ass)"))) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                            "expected ExecuteCallback(as argv, s cwd)");
      return;
    }
    // "(ass)" is an array of strings followed by one string: child 0 is argv and child 1 is cwd.
    // An empty array is accepted and gives an empty argv.
    std::vector<std::string> argv;
    auto list = glib::adopt(g_variant_get_child_value(parameters, 0));
    const gsize count = g_variant_n_children(list.get());
    argv.reserve(count);
    for (gsize i = 0; i < count; ++i) argv.push_back(child_string(list.get(), i));
    std::string cwd = child_string(parameters, 1);

    // The reply goes out only after the handler returns, so a slow handler keeps the second launch
    // waiting and holds up later calls on this thread.
    auto& handler = static_cast<Impl*>(self)->handler;
    // The caller's launch must be answered whatever the handler does.
    try {
      if (handler) handler(std::move(argv), std::move(cwd));
    } catch (...) {
    }
    // GDBus sends nothing when the call carries NO_REPLY_EXPECTED.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  // Exports the object with calls dispatched to our own context: GDBus
  // delivers method calls to the thread-default context of the thread that
  // registers the object.
  bool export_object(glib::Error& error) {
    node = glib::adopt(g_dbus_node_info_new_for_xml(kIntrospection, error.out()));
    if (!node) return false;
    drop_empty_annotations(node->interfaces[0]);
    drop_empty_annotations(node->interfaces[1]);
    static const GDBusInterfaceVTable vtable = {&Impl::on_method_call, nullptr, nullptr, {}};
    static const GDBusInterfaceVTable activate_vtable = {&Impl::on_activate_call, nullptr, nullptr, {}};
    context = glib::adopt(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    registration = g_dbus_connection_register_object(connection.get(), names.object_path.c_str(), node->interfaces[0],
                                                     &vtable, this, nullptr, error.out());
    // The second registration runs only if the first succeeded, so error is filled at most once.
    // Without an on_activate handler the interface is not offered, and senders have to use
    // ExecuteCallback.
    if (registration != 0 && on_activate) {
      activate_registration =
          g_dbus_connection_register_object(connection.get(), names.object_path.c_str(), node->interfaces[1],
                                            &activate_vtable, this, nullptr, error.out());
    }
    // Popped before the results are checked, so that a failure too leaves the calling thread's
    // default context as it was.
    g_main_context_pop_thread_default(context.get());
    // There is no thread yet at this point. shut_down unregisters whichever object did get
    // registered and skips the join.
    if (registration == 0 || (on_activate && activate_registration == 0)) return false;
    loop = glib::adopt(g_main_loop_new(context.get(), FALSE));
    // The thread gets bare pointers because Impl's references outlive it: shut_down joins it
    // before they go. Calls that arrive before the loop runs wait in the context.
    server = std::thread([ctx = context.get(), loop = loop.get()] {
      g_main_context_push_thread_default(ctx);
      g_main_loop_run(loop);
      // Calls queued after the object went away only get their error reply.
      while (g_main_context_pending(ctx)) g_main_context_iteration(ctx, FALSE);
      g_main_context_pop_thread_default(ctx);
    });
    return true;
  }

  // Runs for release and again for the destructor; the second run finds no connection and returns.
  // The name goes first, so that new launches stop finding this owner, then the objects, the
  // thread and the connection.
  void shut_down() {
    if (!connection) return;
    if (owns_name) {
      glib::Error ignored;
      // A failure here does no lasting harm, since the bus drops a connection's names when it
      // closes.
      call_bus(connection.get(), "ReleaseName", g_variant_new("(s)", names.bus_name.c_str()), nullptr, ignored);
      owns_name = false;
    }
    for (guint* id : {&registration, &activate_registration}) {
      if (*id != 0) g_dbus_connection_unregister_object(connection.get(), *id);
      *id = 0;
    }
    if (server.joinable()) {
      // Quit from inside the loop: a quit that came before g_main_loop_run
      // started would be forgotten by it.
      auto quit = glib::adopt(g_idle_source_new());
      g_source_set_callback(
          quit.get(),
          [](gpointer l) {
            g_main_loop_quit(static_cast<GMainLoop*>(l));
            return G_SOURCE_REMOVE;
          },
          loop.get(), nullptr);
      // Attaching wakes the loop if it is asleep. The join then waits for a handler that is still
      // running, for the quit and for the leftover calls.
      g_source_attach(quit.get(), context.get());
      server.join();
    }
    glib::Error ignored;
    // Closed after the join, because the thread answers over this connection until it ends.
    g_dbus_connection_close_sync(connection.get(), nullptr, ignored.out());
    connection.reset();
  }
};

NameOwner::NameOwner(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NameOwner::~NameOwner() = default;
const BusNames& NameOwner::names() const { return impl_->names; }
// Must not be called from a handler: it would join the thread it is running on. names() stays
// usable afterwards, because impl_ is kept.
void NameOwner::release() { impl_->shut_down(); }

// Blocks on the connection and on the bus's answer. The early returns leave result.kind at its
// default and put the reason in detail.
OwnResult own_name(const std::string& address, const BusNames& names, LaunchHandler handler,
                   ActivateHandler on_activate) {
  OwnResult result;
  // GDBus only warns about invalid names; refuse them here instead.
  if (auto invalid = check_bus_names(names)) {
    result.detail = std::move(*invalid);
    return result;
  }
  auto impl = std::make_unique<NameOwner::Impl>();
  impl->names = names;
  impl->handler = std::move(handler);
  impl->on_activate = std::move(on_activate);

  glib::Error error;
  impl->connection =
      glib::adopt(g_dbus_connection_new_for_address_sync(address.c_str(), kBusFlags, nullptr, nullptr, error.out()));
  if (!impl->connection) {
    result.detail = error.message();
    return result;
  }
  if (!impl->export_object(error)) {
    result.detail = error.message();
    return result;  // impl's destructor closes the connection
  }
  // The name is requested only once the object is exported and served, so a launch that finds the
  // name taken also finds something to call.
  auto reply =
      call_bus(impl->connection.get(), "RequestName",
               g_variant_new("(su)", names.bus_name.c_str(), guint32{kRequestNameFlags}), G_VARIANT_TYPE("(u)"), error);
  if (!reply) {
    result.detail = error.message();
    return result;
  }
  guint32 code = 0;
  g_variant_get(reply.get(), "(u)", &code);
  if (code == kPrimaryOwner || code == kAlreadyOwner) {
    impl->owns_name = true;
    result.kind = OwnResult::Kind::Owner;
    result.owner = std::make_unique<NameOwner>(std::move(impl));
  } else if (code == kExists) {
    // impl is destroyed on return, which stops its thread and closes its connection;
    // forward_launch therefore opens another.
    result.kind = OwnResult::Kind::NameTaken;
  } else {
    result.detail = "RequestName answered " + std::to_string(code);
  }
  return result;
}

// Sends one launch and waits for the owner's answer. With feedback it tries Activate first, and if
// that succeeds argv and cwd are not sent; ExecuteCallback is used without feedback or when the
// owner does not know Activate.
MaybeError forward_launch(const std::string& address, const BusNames& names, const std::vector<std::string>& argv,
                          std::string_view cwd, int timeout_ms, const std::optional<LaunchFeedback>& feedback) {
  if (auto invalid = check_bus_names(names)) return invalid;
  glib::Error error;
  auto connection =
      glib::adopt(g_dbus_connection_new_for_address_sync(address.c_str(), kBusFlags, nullptr, nullptr, error.out()));
  if (!connection) return error.message();

  if (feedback) {
    GVariantBuilder data;
    g_variant_builder_init(&data, G_VARIANT_TYPE_VARDICT);
    // A GVariant string must be valid UTF-8, while the id comes from outside and may hold other
    // bytes.
    g_variant_builder_add(&data, "{sv}", platform_data_key(feedback->kind),
                          g_variant_new_string(to_utf8(feedback->id).c_str()));
    auto activated = glib::adopt(g_dbus_connection_call_sync(
        connection.get(), names.bus_name.c_str(), names.object_path.c_str(), kActivateInterface, kActivateMethod,
        g_variant_new("(a{sv})", &data), nullptr, G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, error.out()));
    // An older owner that knows only ExecuteCallback answers "unknown".
    const bool unknown = !activated && (g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD) ||
                                        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
                                        g_error_matches(error.get(), G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT));
    // Other failures, such as a timeout, end here without trying ExecuteCallback: the owner may
    // already have acted on the call, and a second one could repeat the launch.
    if (!unknown) {
      glib::Error ignored;
      g_dbus_connection_close_sync(connection.get(), nullptr, ignored.out());
      if (!activated) return kForwardFailure + error.message();
      return std::nullopt;
    }
  }

  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
  // The builder copies the text, so the temporary string may go at once. The same holds for cwd
  // below.
  for (const auto& arg : argv) g_variant_builder_add(&list, "s", to_utf8(arg).c_str());
  GVariant* body = g_variant_new("(ass)", &list, to_utf8(cwd).c_str());

  auto reply = glib::adopt(g_dbus_connection_call_sync(
      connection.get(), names.bus_name.c_str(), names.object_path.c_str(), kInterfaceName, kMethodName, body, nullptr,
      G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, error.out()));
  // A separate error for closing, so that the reason the call failed is still there for the return
  // below.
  glib::Error ignored;
  g_dbus_connection_close_sync(connection.get(), nullptr, ignored.out());
  if (!reply) return kForwardFailure + error.message();
  return std::nullopt;
}

std::string current_directory() {
  // getcwd's buffer comes from malloc, which g_free releases.
  glib::CharPtr path(getcwd(nullptr, 0));
  // Empty when getcwd fails, for example because the directory has been deleted.
  return path ? std::string(path.get()) : std::string();
}

StartResult start_single_instance(std::string_view identifier, const BusEnvironment& env,
                                  const std::vector<std::string>& argv, std::string_view cwd, LaunchHandler handler,
                                  ActivateHandler on_activate, const std::optional<LaunchFeedback>& feedback) {
  StartResult result;
  const BusNames names = bus_names_for(identifier);
  const std::string address = session_bus_address(env);
  if (!is_usable_address(address)) return result;  // runs without the service
  // own_name checks the names too, but its refusal would look like a bus that cannot be reached.
  // Checking here makes bad names a reported failure.
  if (auto invalid = check_bus_names(names)) {
    result.kind = StartResult::Kind::Failed;
    result.error = std::move(*invalid);
    return result;
  }

  OwnResult owned = own_name(address, names, std::move(handler), std::move(on_activate));
  switch (owned.kind) {
    case OwnResult::Kind::Owner:
      result.kind = StartResult::Kind::Owner;
      result.owner = std::move(owned.owner);
      return result;
    case OwnResult::Kind::Unavailable:
      // The reason in owned.detail is dropped here.
      return result;  // silently without the service
    case OwnResult::Kind::NameTaken:
      break;
  }
  // The name is not tried again: if the owner has left since own_name was answered, a failed call
  // ends as Failed.
  if (auto failure = forward_launch(address, names, argv, cwd, -1, feedback)) {
    result.kind = StartResult::Kind::Failed;
    result.error = std::move(*failure);
  } else {
    result.kind = StartResult::Kind::HandedOver;
  }
  return result;
}

}  // namespace quinar::session
