// The single-instance names, address rules and UTF-8 conversion, which need
// no bus.
#include "session/bus_names.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "session/single_instance.h"

namespace quinar::session {
namespace {

// The bus name is the identifier plus ".SingleInstance", and the object path is made from that bus
// name. Nothing is validated at this stage, so a name that D-Bus would refuse still comes out and
// has to be caught by check_bus_names.
TEST(BusNames, DerivedFromIdentifier) {
  struct Case {
    const char* identifier;
    const char* bus_name;
    const char* object_path;
  };
  const Case cases[] = {
      {"com.tesbra.quinar", "com.tesbra.quinar.SingleInstance", "/com/tesbra/quinar/SingleInstance"},
      // Only the object path trades "-" for "_".
      {"com.example.my-app", "com.example.my-app.SingleInstance", "/com/example/my_app/SingleInstance"},
      {"org.a-b.c-d-e", "org.a-b.c-d-e.SingleInstance", "/org/a_b/c_d_e/SingleInstance"},
      {"quinar", "quinar.SingleInstance", "/quinar/SingleInstance"},
      {"", ".SingleInstance", "/SingleInstance"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.identifier);
    const BusNames names = bus_names_for(c.identifier);
    EXPECT_EQ(names.bus_name, c.bus_name);
    EXPECT_EQ(names.object_path, c.object_path);
  }
}

// Dots become slashes and dashes become underscores, and a slash is put in front only if the
// result lacks one. ".a" becomes "/a" because its dot already supplies the slash, while "-a"
// becomes "/_a".
TEST(BusNames, ObjectPathGetsOneLeadingSlash) {
  const std::map<std::string, std::string> cases = {
      {"", "/"}, {"/already/rooted", "/already/rooted"}, {"a.b", "/a/b"}, {".a", "/a"}, {"-a", "/_a"},
  };
  for (const auto& [bus_name, path] : cases) EXPECT_EQ(object_path_for(bus_name), path) << bus_name;
}

TEST(BusNames, WellKnownNameRules) {
  // D-Bus allows names of at most 255 characters, so 2 + 254 = 256 is the shortest length that
  // must fail.
  const std::string long_name = "a." + std::string(254, 'b');  // 256 characters
  // The row with a NUL passes its length, 7, explicitly. Built from the bare literal the string
  // would end at "com.x", which is a valid name. Keys must differ, since a map silently drops a
  // repeated one.
  const std::map<std::string, bool> cases = {
      {"com.tesbra.quinar.SingleInstance", true},
      {"com.example.my-app.SingleInstance", true},
      {"_a.b_c", true},
      {":1.42", false},  // a unique name, not a well-known one
      {"com", false},    // needs two elements
      {"com..x", false},
      {"com.x.", false},
      {".SingleInstance", false},
      {"1com.x", false},  // an element may not start with a digit
      {"com.1x", false},
      {"com.x y", false},
      {"com.é", false},
      {"", false},
      {long_name, false},
      {std::string("com.x\0y", 7), false},
  };
  for (const auto& [name, valid] : cases) EXPECT_EQ(is_valid_well_known_name(name), valid) << name;
}

TEST(BusNames, ObjectPathRules) {
  // Unlike an element of a bus name, a path element may start with a digit, and one element or
  // none is enough. Dashes and dots are not allowed, which is why the path is derived by replacing
  // them.
  const std::map<std::string, bool> cases = {
      {"/", true},
      {"/com/tesbra/quinar/SingleInstance", true},
      {"/a_b/c1", true},
      {"/1/2", true},
      {"", false},
      {"a/b", false},
      {"/a/", false},
      {"//a", false},
      {"/a-b", false},
      {"/a.b", false},
      {std::string("/a\0b", 4), false},
  };
  for (const auto& [path, valid] : cases) EXPECT_EQ(is_valid_object_path(path), valid) << path;
}

TEST(BusNames, CheckNamesReportsWhichOneIsInvalid) {
  // nullopt means that both names are valid; otherwise the text says which of them is not.
  EXPECT_EQ(check_bus_names(bus_names_for("com.tesbra.quinar")), std::nullopt);

  const auto bad_name = check_bus_names({"com..x.SingleInstance", "/com/x/SingleInstance"});
  ASSERT_TRUE(bad_name.has_value());
  EXPECT_NE(bad_name->find("well-known"), std::string::npos) << *bad_name;

  // The bus name is valid here, so the dash in the path is the only thing left to report.
  const auto bad_path = check_bus_names({"com.x.SingleInstance", "/com/x/Single-Instance"});
  ASSERT_TRUE(bad_path.has_value());
  EXPECT_NE(bad_path->find("object path"), std::string::npos) << *bad_path;

  // An identifier that breaks the rules reaches the check as an invalid name.
  const auto from_identifier = check_bus_names(bus_names_for("1com.tesbra"));
  ASSERT_TRUE(from_identifier.has_value());
  EXPECT_NE(from_identifier->find("well-known"), std::string::npos);
}

// The bus variable comes first, then XDG_RUNTIME_DIR with "/bus" added, then /run/user/ with the
// effective user id. A variable that is set but empty is used as it stands and does not fall
// through to the next source.
TEST(SessionBusAddress, FollowsTheEnvironment) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    unsigned euid;
    const char* address;
  };
  const Case cases[] = {
      {"variable wins",
       {{"DBUS_SESSION_BUS_ADDRESS", "unix:abstract=x"}, {"XDG_RUNTIME_DIR", "/r"}},
       1000,
       "unix:abstract=x"},
      {"set but empty is still set", {{"DBUS_SESSION_BUS_ADDRESS", ""}}, 1000, ""},
      {"runtime dir", {{"XDG_RUNTIME_DIR", "/run/user/77"}}, 1000, "unix:path=/run/user/77/bus"},
      {"empty runtime dir", {{"XDG_RUNTIME_DIR", ""}}, 1000, "unix:path=/bus"},
      {"effective uid", {}, 1000, "unix:path=/run/user/1000/bus"},
      {"root", {}, 0, "unix:path=/run/user/0/bus"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BusEnvironment env;
    // The lookup is injected so that the environment of the test run has no influence. It returns
    // nullopt for an unset variable, which keeps that case apart from an empty one. Capturing c by
    // reference is fine because env lives only for this pass of the loop.
    env.variable = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.variables.find(name);
      if (it == c.variables.end()) return std::nullopt;
      return it->second;
    };
    env.effective_uid = c.euid;
    EXPECT_EQ(session_bus_address(env), c.address);
  }
}

// An address is a transport, a colon and key=value pairs joined by commas; semicolons separate
// alternatives. The transport must also be a known one, so "nosuchtransport:x=y" is refused
// although its form is right.
TEST(SessionBusAddress, UsableOnlyWhenParseable) {
  const std::map<std::string, bool> cases = {
      {"unix:path=/run/user/1000/bus", true},
      {"unix:abstract=/tmp/dbus-x", true},
      {"unix:path=/a;unix:path=/b", true},
      {"unix:path=/run/user/1000/bus,guid=0123456789abcdef0123456789abcdef", true},
      {"", false},
      {"not an address", false},
      {"unix:", false},
      {"unix:path", false},
      {"nosuchtransport:x=y", false},
      {std::string("unix:path=/a\0b", 14), false},
  };
  for (const auto& [address, usable] : cases) EXPECT_EQ(is_usable_address(address), usable) << '"' << address << '"';
}

TEST(Utf8, InvalidBytesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  // The literal "a\xFF" "b" is split because a hex escape takes in every hex digit that follows,
  // and b is one.
  const std::map<std::string, std::string> cases = {
      {"", ""},
      {"/usr/bin/quinar", "/usr/bin/quinar"},
      {"ñandú 😀", "ñandú 😀"},
      {"a\xFF"
       "b",
       "a" + fffd + "b"},
      {"end\xC3", "end" + fffd},                   // cut-off sequence
      {"\x80", fffd},                              // lone continuation byte
      {std::string("a\0b", 3), "a" + fffd + "b"},  // D-Bus strings cannot hold NUL
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(to_utf8(bytes), text) << bytes;

  // Whatever comes in, what goes out is valid UTF-8 and loses no valid text.
  for (const std::string bytes : {"\xC0\xAF", "\xED\xA0\x80", "x\xF4\x90\x80\x80y", "\xFE\xFF"}) {
    // The inputs are an overlong form, a surrogate, a code point above U+10FFFF and two bytes that
    // never occur in UTF-8. How many replacement characters each yields is left open; at least one
    // is required.
    const std::string text = to_utf8(bytes);
    EXPECT_TRUE(g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) << bytes;
    EXPECT_NE(text.find(fffd), std::string::npos) << bytes;
  }
  // The overload for lists converts each element by itself, so a bad argument does not affect its
  // neighbours.
  EXPECT_EQ(to_utf8(std::vector<std::string>{"ok", "\xFF"}), (std::vector<std::string>{"ok", fffd}));
}

TEST(CurrentDirectory, EmptyWhenRemoved) {
  namespace fs = std::filesystem;
  const fs::path before = fs::current_path();
  EXPECT_EQ(current_directory(), before.string());

  // A writable array, because mkdtemp replaces the X's in place.
  char tmpl[] = "/tmp/quinar-cwd-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  ASSERT_EQ(chdir(tmpl), 0);
  ASSERT_EQ(rmdir(tmpl), 0);
  // The result is kept and checked only after the process is back in its old directory. The
  // working directory is shared by the whole process, so staying in the removed one would disturb
  // later tests.
  const std::string gone = current_directory();
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(gone, "");
}

}  // namespace
}  // namespace quinar::session
