// The single-instance service against a private dbus-daemon: what the owner
// serves, how a second instance hands over, and the start-up decision.
#include "session/single_instance.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/glib_ptr.h"
#include "support/private_bus.h"

namespace quinar::session {
namespace {

using namespace std::chrono_literals;

// Upper limits that keep a broken service from hanging the run. A passing test does not wait for
// them to run out.
constexpr int kCallTimeoutMs = 10000;
constexpr auto kWaitLimit = 10s;
// U+FFFD, the replacement character, in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

using testing::PrivateBus;

// Registered during static initialisation so that the bus is started before the first test.
// googletest takes ownership of the environment and deletes it, so it must not be freed here. All
// tests below share this one bus.
const auto* const private_bus = ::testing::AddGlobalTestEnvironment(new PrivateBus);

struct Launch {
  std::vector<std::string> argv;
  std::string cwd;
  // The thread that ran the handler, not the one that made the call.
  std::thread::id thread;
};

// Collects the owner's callbacks from whichever thread runs them.
class Recorder {
 public:
  // The handler keeps a bare pointer to this recorder, so the recorder must outlive any owner it
  // is given to.
  LaunchHandler handler() {
    return [this](std::vector<std::string> argv, std::string cwd) {
      std::lock_guard lock(mutex_);
      launches_.push_back({std::move(argv), std::move(cwd), std::this_thread::get_id()});
      changed_.notify_all();
    };
  }
  // Returns a copy of everything recorded so far, which may be more than count. On a timeout it
  // records a failure but still returns, possibly with fewer, so callers assert the size before
  // they index.
  std::vector<Launch> wait_for(size_t count) {
    std::unique_lock lock(mutex_);
    const bool arrived = changed_.wait_for(lock, kWaitLimit, [&] { return launches_.size() >= count; });
    EXPECT_TRUE(arrived) << "expected " << count << " launch(es), saw " << launches_.size();
    return launches_;
  }
  // Does not wait. That is enough after an answered call, because the owner replies only once its
  // handler has run.
  std::vector<Launch> seen() {
    std::lock_guard lock(mutex_);
    return launches_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Launch> launches_;
};

// Either reply is set, or message describes the failure. error_name stays empty if the failure did
// not come from an error reply, as with a local timeout.
struct CallResult {
  glib::Ref<GVariant> reply;
  std::string error_name;  // the D-Bus error name of an error reply
  std::string message;
};

// Each test has its own client connection and recorder but uses the same bus and, mostly, the same
// names. A test must therefore give the name back before the next one starts; destroying the owner
// does that.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so tests may use client_
    // unchecked.
    ASSERT_FALSE(PrivateBus::address().empty()) << "no private bus";
    client_ = connect();
    ASSERT_TRUE(client_);
  }

  // Opens a new connection on each call instead of GLib's shared one, so that every caller is a
  // separate client to the bus. The message-bus flag makes GDBus do the initial Hello exchange,
  // without which the daemon accepts no other calls.
  static glib::Ref<GDBusConnection> connect() {
    glib::Error error;
    auto connection = glib::adopt(g_dbus_connection_new_for_address_sync(
        PrivateBus::address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, error.out()));
    EXPECT_TRUE(connection) << "cannot connect to the private bus: " << error.message();
    return connection;
  }

  // Registers an owner that serves ExecuteCallback without an Activate handler. The result is null
  // if the name could not be taken, so callers assert it.
  std::unique_ptr<NameOwner> own() {
    OwnResult result = own_name(PrivateBus::address(), names_, recorder_.handler());
    EXPECT_EQ(result.kind, OwnResult::Kind::Owner) << result.detail;
    return std::move(result.owner);
  }

  // Calls a method on the service's object and waits for the answer. A null body means no
  // arguments. A floating body is consumed by the call, so the caller must not use it afterwards.
  // No reply type is demanded, which leaves the signature for the tests to check.
  CallResult call(const char* interface, const char* method, GVariant* body) {
    CallResult result;
    glib::Error error;
    result.reply = glib::adopt(g_dbus_connection_call_sync(
        client_.get(), names_.bus_name.c_str(), names_.object_path.c_str(), interface, method, body, nullptr,
        G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out()));
    if (!result.reply) {
      result.message = error.message();
      // Null unless the error came over the bus. The string is newly allocated, hence the owning
      // pointer.
      glib::CharPtr name(g_dbus_error_get_remote_error(error.get()));
      if (name) result.error_name = name.get();
    }
    return result;
  }

  CallResult execute(const std::vector<std::string>& argv, const std::string& cwd) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& arg : argv) g_variant_builder_add(&list, "s", arg.c_str());
    // In "(ass)" the "as" takes the builder and finishes it, so no separate clean-up is needed.
    // GVariant strings must be valid UTF-8; tests of invalid bytes go through forward_launch
    // instead.
    return call(kInterfaceName, kMethodName, g_variant_new("(ass)", &list, cwd.c_str()));
  }

  // A client that holds the name without serving anything.
  static void hold_name(GDBusConnection* connection, const std::string& name) {
    glib::Error error;
    auto reply = glib::adopt(g_dbus_connection_call_sync(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                         "org.freedesktop.DBus", "RequestName",
                                                         g_variant_new("(su)", name.c_str(), 4u), G_VARIANT_TYPE("(u)"),
                                                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, error.out()));
    // An ASSERT in a helper leaves only the helper. The calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(reply) << error.message();
    guint32 code = 0;
    g_variant_get(reply.get(), "(u)", &code);
    ASSERT_EQ(code, 1u) << "the name was not free";
  }

  const BusNames names_ = bus_names_for("com.tesbra.quinar");
  Recorder recorder_;  // outlives every owner below
  glib::Ref<GDBusConnection> client_;
};

// The client blocks in a synchronous call while the owner must run its handler, so an owner that
// needed this same thread could never answer. The recorded thread id confirms that another one was
// used.
TEST_F(SingleInstanceTest, OwnerRunsTheCallbackOffTheCallingThreadAndReplies) {
  auto owner = own();
  ASSERT_TRUE(owner);
  const CallResult result = execute({"/usr/bin/quinar", "--flag", "x y"}, "/home/u");
  ASSERT_TRUE(result.reply) << result.message;
  EXPECT_STREQ(g_variant_get_type_string(result.reply.get()), "()");

  const auto launches = recorder_.seen();  // the reply follows the callback
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"/usr/bin/quinar", "--flag", "x y"}));
  EXPECT_EQ(launches[0].cwd, "/home/u");
  EXPECT_NE(launches[0].thread, std::this_thread::get_id());
}

TEST_F(SingleInstanceTest, NoReplyWhenNoneIsExpected) {
  auto owner = own();
  ASSERT_TRUE(owner);

  // Every reply that reaches the client, by the serial it answers.
  // Shared, since the filter runs on GDBus's thread and may still be
  // running while it is removed.
  struct Replies {
    std::mutex mutex;
    std::set<guint32> serials;
  };
  auto replies = std::make_shared<Replies>();
  // The filter gets its own heap-allocated shared_ptr, which the last argument deletes once GDBus
  // has finished with the filter. The set therefore stays alive even if the filter is still
  // running after the test has dropped its own reference.
  const guint filter = g_dbus_connection_add_filter(
      client_.get(),
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
        auto& r = **static_cast<std::shared_ptr<Replies>*>(data);
        std::lock_guard lock(r.mutex);
        // Messages that are not replies have reply serial 0, so 0 may end up in the set. It cannot
        // be mistaken for an answer, because a sent message never has serial 0.
        if (incoming) r.serials.insert(g_dbus_message_get_reply_serial(message));
        // A filter has to hand the message back. Returning null would drop it, and the second call
        // below would never see its reply.
        return message;
      },
      new std::shared_ptr<Replies>(replies),
      [](gpointer data) { delete static_cast<std::shared_ptr<Replies>*>(data); });

  auto message = glib::adopt(
      g_dbus_message_new_method_call(names_.bus_name.c_str(), names_.object_path.c_str(), kInterfaceName, kMethodName));
  const char* const argv[] = {"q", nullptr};
  g_dbus_message_set_body(message.get(), g_variant_new("(^ass)", argv, "/"));
  g_dbus_message_set_flags(message.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
  guint32 serial = 0;
  glib::Error error;
  // Sending only queues the message and fills in its serial, which is the number a reply would
  // have to name. It does not show that the owner has served the call.
  ASSERT_TRUE(g_dbus_connection_send_message(client_.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, &serial,
                                             error.out()))
      << error.message();

  // Calls are served in order: once the second is answered, a reply to the
  // first would already have come in.
  const CallResult second = execute({"r"}, "/");
  g_dbus_connection_remove_filter(client_.get(), filter);
  ASSERT_TRUE(second.reply) << second.message;
  EXPECT_EQ(recorder_.seen().size(), 2u) << "the call without reply expected was not served";
  // Removing the filter does not wait for a run already in progress, so the lock is still needed.
  std::lock_guard lock(replies->mutex);
  EXPECT_EQ(replies->serials.count(serial), 0u) << "a call without reply expected was answered";
}

TEST_F(SingleInstanceTest, OtherSignaturesGetAnErrorAndNeverReachTheCallback) {
  auto owner = own();
  ASSERT_TRUE(owner);
  const char* const strv[] = {"a", nullptr};
  // No arguments, one missing, the two swapped, one too many, and byte strings in place of text.
  // The swapped body has the right types in the wrong order, so comparing the set of types would
  // not be enough.
  GVariant* const bodies[] = {
      nullptr,
      g_variant_new("(s)", "x"),
      g_variant_new("(^as)", strv),
      g_variant_new("(s^as)", "/", strv),
      g_variant_new("(^assi)", strv, "/", 1),
      g_variant_new("(^aays)", strv, "/"),
  };
  for (GVariant* body : bodies) {
    // Read before the call, which consumes the floating body and may free it.
    const std::string signature = body ? g_variant_get_type_string(body) : "()";
    const CallResult result = call(kInterfaceName, kMethodName, body);
    EXPECT_FALSE(result.reply) << signature;
    EXPECT_EQ(result.error_name, "org.freedesktop.DBus.Error.InvalidArgs") << signature;
  }
  // Calls are served in order, so a wrong call that reached the callback
  // would show up before this one.
  ASSERT_TRUE(execute({"ok"}, "/").reply);
  const auto launches = recorder_.seen();
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argv, std::vector<std::string>{"ok"});
}

TEST_F(SingleInstanceTest, StandardInterfacesAnswer) {
  auto owner = own();
  ASSERT_TRUE(owner);

  const CallResult ping = call("org.freedesktop.DBus.Peer", "Ping", nullptr);
  ASSERT_TRUE(ping.reply) << ping.message;

  const CallResult all = call("org.freedesktop.DBus.Properties", "GetAll", g_variant_new("(s)", kInterfaceName));
  ASSERT_TRUE(all.reply) << all.message;
  EXPECT_STREQ(g_variant_get_type_string(all.reply.get()), "(a{sv})");
  // g_variant_get_child_value returns a new reference, so it is adopted to be released again.
  auto dict = glib::adopt(g_variant_get_child_value(all.reply.get(), 0));
  EXPECT_EQ(g_variant_n_children(dict.get()), 0u);

  const CallResult get = call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", kInterfaceName, "argv"));
  EXPECT_FALSE(get.reply) << "the interface has no properties";

  const CallResult introspect = call("org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
  ASSERT_TRUE(introspect.reply) << introspect.message;
  const char* xml = nullptr;
  // "&s" lends a pointer into the reply without copying, so xml is valid only as long as
  // introspect is.
  g_variant_get(introspect.reply.get(), "(&s)", &xml);

  // The interface's block, line by line: each nested element two spaces in.
  std::vector<std::string> lines;
  std::istringstream in(xml);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const auto indent = [](const std::string& line) { return line.find_first_not_of(' '); };
  // Looks for each part anywhere in the line, so the order of the XML attributes does not matter.
  const auto has = [](const std::string& line, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
      if (line.find(part) == std::string::npos) return false;
    return true;
  };
  auto start = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return has(l, {"<interface ", "name=\"org.SingleInstance.DBus\""});
  });
  ASSERT_NE(start, lines.end()) << xml;
  // The interface line and the five after it must exist, because the loop below reads up to
  // start[5].
  ASSERT_GE(lines.end() - start, 6) << xml;
  const size_t base = indent(*start);
  struct Expected {
    size_t depth;
    std::initializer_list<const char*> parts;
  };
  // Depth counts nesting levels below the interface line. With two spaces a level, the method is
  // at base + 2 and its arguments at base + 4.
  const Expected expected[] = {
      {1, {"<method ", "name=\"ExecuteCallback\""}},
      {2, {"<arg ", "name=\"argv\"", "type=\"as\"", "direction=\"in\"", "/>"}},
      {2, {"<arg ", "name=\"cwd\"", "type=\"s\"", "direction=\"in\"", "/>"}},
      {1, {"</method>"}},
      {0, {"</interface>"}},
  };
  for (size_t i = 0; i < std::size(expected); ++i) {
    // expected[0] describes the line after the interface line, hence the + 1.
    const std::string& line = start[static_cast<long>(i) + 1];
    EXPECT_TRUE(has(line, expected[i].parts)) << "line " << i + 1 << ": " << line << "\n" << xml;
    EXPECT_EQ(indent(line), base + 2 * expected[i].depth) << line << "\n" << xml;
  }
}

TEST_F(SingleInstanceTest, SecondOwnerFindsTheNameTakenAndHandsOver) {
  auto owner = own();
  ASSERT_TRUE(owner);
  Recorder second_recorder;
  const OwnResult second = own_name(PrivateBus::address(), names_, second_recorder.handler());
  // A taken name is an ordinary outcome with its own kind, apart from Unavailable, since it is
  // what tells a second instance to hand over.
  EXPECT_EQ(second.kind, OwnResult::Kind::NameTaken) << second.detail;
  EXPECT_FALSE(second.owner);

  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::string cwd;
    std::vector<std::string> argv_received;
    std::string cwd_received;
  };
  // An empty argument must arrive as an argument of its own, and an empty working directory is
  // passed on as it is. Invalid bytes are replaced on the way, since D-Bus strings must be UTF-8.
  const std::vector<Case> cases = {
      {"plain", {"/usr/bin/quinar"}, "/home/u", {"/usr/bin/quinar"}, "/home/u"},
      {"arguments", {"quinar", "--x", ""}, "/", {"quinar", "--x", ""}, "/"},
      {"working directory gone", {"quinar"}, "", {"quinar"}, ""},
      {"invalid UTF-8",
       {"quinar",
        "a\xFF"
        "b"},
       "/tmp/\xC3",
       {"quinar", "a" + kFffd + "b"},
       "/tmp/" + kFffd},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto failure = forward_launch(PrivateBus::address(), names_, c.argv, c.cwd, kCallTimeoutMs);
    ASSERT_EQ(failure, std::nullopt);
    const auto launches = recorder_.seen();
    // The recorder is never cleared, so case i must be entry i of exactly i + 1. A launch
    // delivered twice would fail here.
    ASSERT_EQ(launches.size(), i + 1);
    EXPECT_EQ(launches[i].argv, c.argv_received);
    EXPECT_EQ(launches[i].cwd, c.cwd_received);
  }
  // The instance that failed to get the name must not receive launches, not even its own.
  EXPECT_TRUE(second_recorder.seen().empty());
}

// Collects Activate's feedback from whichever thread runs the handler.
class ActivationRecorder {
 public:
  // Like Recorder's handler, it points back to this object, which must therefore outlive the
  // owner. An Activate without usable feedback is recorded as nullopt, so the number of calls can
  // still be checked.
  ActivateHandler handler() {
    return [this](std::optional<LaunchFeedback> feedback) {
      std::lock_guard lock(mutex_);
      seen_.push_back(std::move(feedback));
    };
  }
  std::vector<std::optional<LaunchFeedback>> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::optional<LaunchFeedback>> seen_;
};

TEST_F(SingleInstanceTest, ActivateCarriesTheLaunchersTokenBesideExecuteCallback) {
  ActivationRecorder activations;
  OwnResult owned = own_name(PrivateBus::address(), names_, recorder_.handler(), activations.handler());
  ASSERT_EQ(owned.kind, OwnResult::Kind::Owner) << owned.detail;

  struct Case {
    const char* name;
    const char* platform_data;  // GVariant text
    std::optional<LaunchFeedback> received;
  };
  // The trailing comma makes the text a tuple of one element, the form in which a method's
  // arguments are sent. In "token first" the startup id is listed first and the token is still
  // chosen, so the order in the dictionary does not decide.
  const Case cases[] = {
      {"X11 startup id", "({'desktop-startup-id': <'id_TIME7'>},)",
       LaunchFeedback{LaunchFeedback::Kind::StartupId, "id_TIME7"}},
      {"Wayland token", "({'activation-token': <'tok'>},)",
       LaunchFeedback{LaunchFeedback::Kind::ActivationToken, "tok"}},
      {"token first", "({'desktop-startup-id': <'id'>, 'activation-token': <'tok'>},)",
       LaunchFeedback{LaunchFeedback::Kind::ActivationToken, "tok"}},
      {"neither", "({'other': <1>},)", std::nullopt},
      {"not a string", "({'activation-token': <5>},)", std::nullopt},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    glib::Error error;
    GVariant* body = g_variant_parse(G_VARIANT_TYPE("(a{sv})"), cases[i].platform_data, nullptr, nullptr, error.out());
    ASSERT_TRUE(body) << error.message();
    const CallResult r = call(kActivateInterface, kActivateMethod, body);
    ASSERT_TRUE(r.reply) << r.message;
    const auto seen = activations.seen();
    // The handler must run once for every call. Missing or mistyped data gives it nullopt but does
    // not stop the activation.
    ASSERT_EQ(seen.size(), i + 1);
    EXPECT_EQ(seen[i], cases[i].received);
  }
  EXPECT_TRUE(recorder_.seen().empty()) << "Activate must not run the ExecuteCallback handler";

  // ExecuteCallback is served as before, beside Activate.
  ASSERT_TRUE(execute({"quinar"}, "/").reply);
  EXPECT_EQ(recorder_.wait_for(1).size(), 1u);
  // Both interfaces are served on the same object path, so a single introspection has to list them
  // both.
  const CallResult introspect = call("org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
  ASSERT_TRUE(introspect.reply) << introspect.message;
  const char* xml = nullptr;
  g_variant_get(introspect.reply.get(), "(&s)", &xml);
  EXPECT_NE(std::string(xml).find("<interface name=\"org.freedesktop.Application\">"), std::string::npos) << xml;
  EXPECT_NE(std::string(xml).find("<interface name=\"org.SingleInstance.DBus\">"), std::string::npos) << xml;
}

TEST_F(SingleInstanceTest, ALaunchWithATokenHandsOverToNewAndOldOwners) {
  // The stray byte shows that a token is converted to UTF-8 before it is sent, just as the
  // arguments are.
  const LaunchFeedback token{LaunchFeedback::Kind::ActivationToken, "tok\xFF"};
  const LaunchFeedback as_utf8{LaunchFeedback::Kind::ActivationToken, "tok" + kFffd};
  {
    // A new owner gets the token through Activate, and no ExecuteCallback.
    ActivationRecorder activations;
    OwnResult owned = own_name(PrivateBus::address(), names_, recorder_.handler(), activations.handler());
    ASSERT_EQ(owned.kind, OwnResult::Kind::Owner) << owned.detail;
    // When Activate is served, the owner gets only the feedback: its handler has no parameter for
    // argv or the working directory, and ExecuteCallback is not called as well.
    ASSERT_EQ(forward_launch(PrivateBus::address(), names_, {"quinar"}, "/w", kCallTimeoutMs, token), std::nullopt);
    EXPECT_EQ(activations.seen(), (std::vector<std::optional<LaunchFeedback>>{as_utf8}));
    EXPECT_TRUE(recorder_.seen().empty());
    // The name must be free before own() below asks for it, or the older owner would find it
    // taken.
    owned.owner->release();
  }
  // An older owner, which serves only ExecuteCallback, gets the launch there.
  auto old_owner = own();
  ASSERT_TRUE(old_owner);
  // The same token is given, but this owner has no Activate, so the launch must still arrive with
  // its arguments and directory. The token is not part of what ExecuteCallback carries.
  ASSERT_EQ(forward_launch(PrivateBus::address(), names_, {"quinar", "x"}, "/w", kCallTimeoutMs, token), std::nullopt);
  const auto launches = recorder_.wait_for(1);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"quinar", "x"}));
  EXPECT_EQ(launches[0].cwd, "/w");
}

TEST_F(SingleInstanceTest, HandOverFailuresAreDescribed) {
  // Declared outside the loop because the bus takes a name back when its connection closes.
  auto name_holder = connect();  // owns a name but serves nothing
  // A separate identifier lets one case hold its name while names_ stays without an owner for the
  // others.
  const BusNames unserved = bus_names_for("com.tesbra.quinar-unserved");
  struct Case {
    const char* name;
    std::string address;
    bool hold_name;
    bool forward_prefix;  // a failed call, not a failed connection
    const char* mentions;
  };
  const Case cases[] = {
      {"nobody owns the name", PrivateBus::address(), false, true, "ServiceUnknown"},
      {"owner without the object", PrivateBus::address(), true, true, "org.freedesktop.DBus.Error"},
      {"no bus at the address", "unix:path=/nonexistent/quinar-test/bus", false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.hold_name) hold_name(name_holder.get(), unserved.bus_name);
    const auto failure = forward_launch(c.address, c.hold_name ? unserved : names_, {"quinar"}, "/", kCallTimeoutMs);
    ASSERT_TRUE(failure.has_value());
    // rfind with position 0 can match only at the start, so this tests for a prefix. The prefix
    // marks a call that failed; if no connection could be made, the text must not carry it.
    EXPECT_EQ(failure->rfind(kForwardFailure, 0) == 0, c.forward_prefix) << *failure;
    EXPECT_NE(failure->find(c.mentions), std::string::npos) << *failure;
    const size_t prefix = c.forward_prefix ? std::string(kForwardFailure).size() : 0;
    // The prefix alone would not tell the user anything, so some text has to follow it.
    EXPECT_GT(failure->size(), prefix) << "no description of the error";
  }
}

// The name must come back both by release() and by destroying the owner. In the first pass both
// happen, so the destructor must also cope with an owner that is already released. next ends with
// each pass, which frees the name for the following one.
TEST_F(SingleInstanceTest, ReleasedNameGoesToTheNextOwner) {
  for (const bool explicit_release : {true, false}) {
    SCOPED_TRACE(explicit_release ? "release()" : "destructor");
    auto owner = own();
    ASSERT_TRUE(owner);
    if (explicit_release) {
      owner->release();
      owner->release();  // a second release does nothing
    } else {
      owner.reset();
    }
    auto next = own();
    ASSERT_TRUE(next) << "the name was not given back";
    // Owning the name is not enough: the new owner must also serve calls at the same object path
    // as the one before it.
    ASSERT_TRUE(execute({"after"}, "/").reply);
  }
}

TEST_F(SingleInstanceTest, NoBusOrInvalidNamesMeanUnavailable) {
  const BusNames invalid = {"com..x.SingleInstance", "/com/x/SingleInstance"};
  struct Case {
    const char* name;
    std::string address;
    BusNames names;
  };
  const Case cases[] = {
      {"no bus at the address", "unix:path=/nonexistent/quinar-test/bus", names_},
      {"invalid names", PrivateBus::address(), invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OwnResult result = own_name(c.address, c.names, recorder_.handler());
    // Both causes give the same kind and no owner; only detail tells them apart. Invalid names are
    // refused although the bus itself is reachable.
    EXPECT_EQ(result.kind, OwnResult::Kind::Unavailable);
    EXPECT_FALSE(result.owner);
    EXPECT_FALSE(result.detail.empty());
  }
  // Handing over checks the names as well, so the failure speaks of the invalid name and not of a
  // missing owner.
  const auto failure = forward_launch(PrivateBus::address(), invalid, {"quinar"}, "/", kCallTimeoutMs);
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("well-known"), std::string::npos) << *failure;
}

TEST_F(SingleInstanceTest, StartUpDecision) {
  using Kind = StartResult::Kind;
  auto name_holder = connect();
  struct Case {
    const char* name;
    std::optional<std::string> address_variable;  // DBUS_SESSION_BUS_ADDRESS
    const char* identifier;
    // What is already on the bus when the program starts: nothing, a working instance, or a client
    // that holds the name without serving the object.
    enum class Before { Nothing, Owner, BareHolder } before;
    Kind kind;
    const char* error_mentions;
  };
  const std::string bus = PrivateBus::address();
  const std::string nowhere = "unix:path=/nonexistent/quinar-test/bus";
  using B = Case::Before;
  // Without a usable bus the program goes on without the service, but invalid names or a failed
  // hand-over make the start fail. The address is looked at first: with both "not an address" and
  // "1bad" the outcome is WithoutService, not Failed.
  const Case cases[] = {
      {"unparseable address", "not an address", "com.tesbra.quinar", B::Nothing, Kind::WithoutService, ""},
      {"address checked before the names", "not an address", "1bad", B::Nothing, Kind::WithoutService, ""},
      {"no bus listening", nowhere, "com.tesbra.quinar", B::Nothing, Kind::WithoutService, ""},
      {"invalid name", bus, "1bad", B::Nothing, Kind::Failed, "well-known"},
      {"first instance", bus, "com.tesbra.quinar", B::Nothing, Kind::Owner, ""},
      {"second instance", bus, "com.tesbra.quinar", B::Owner, Kind::HandedOver, ""},
      {"owner does not serve", bus, "com.tesbra.quinar-held", B::BareHolder, Kind::Failed, kForwardFailure},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BusNames names = bus_names_for(c.identifier);
    // Declared before running, so that it is destroyed after the owner whose handler points to it.
    Recorder first;
    std::unique_ptr<NameOwner> running;
    if (c.before == B::Owner) {
      running = own_name(bus, names, first.handler()).owner;
      ASSERT_TRUE(running);
    } else if (c.before == B::BareHolder) {
      hold_name(name_holder.get(), names.bus_name);
    }

    BusEnvironment env;
    // All other variables read as unset, so the environment of the test run cannot change the
    // outcome.
    env.variable = [&c](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "DBUS_SESSION_BUS_ADDRESS") return c.address_variable;
      return std::nullopt;
    };
    Recorder second;
    // A returned owner lives until the end of the pass. Its destruction frees the name, which the
    // "second instance" row needs for its own first owner.
    StartResult result = start_single_instance(c.identifier, env, {"quinar", "--again"}, "/srv", second.handler());
    EXPECT_EQ(result.kind, c.kind) << result.error;
    // An owner is returned exactly when this instance became the owner, so callers can rely on
    // either sign.
    EXPECT_EQ(static_cast<bool>(result.owner), c.kind == Kind::Owner);
    EXPECT_NE(result.error.find(c.error_mentions), std::string::npos) << result.error;
    if (c.kind == Kind::HandedOver) {
      const auto launches = first.seen();
      ASSERT_EQ(launches.size(), 1u);
      EXPECT_EQ(launches[0].argv, (std::vector<std::string>{"quinar", "--again"}));
      EXPECT_EQ(launches[0].cwd, "/srv");
    }
    // Starting up must not run the program's own handler. It is for launches by later instances,
    // and a launch handed over goes to the first one.
    EXPECT_TRUE(second.seen().empty());
  }
}

}  // namespace
}  // namespace quinar::session
