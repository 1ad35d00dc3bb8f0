// One instance per session bus, on GIO's GDBus: the first instance owns the
// well-known name and serves ExecuteCallback on a thread of its own; a later
// launch finds the name taken and forwards its command line and working
// directory to the owner. Nothing here knows about windows or GTK.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/bus_names.h"
#include "session/launch_feedback.h"

namespace quinar::session {

// Runs for each ExecuteCallback call, on the owner's serving thread (never
// the thread that created the owner); the reply follows once it returns.
using LaunchHandler = std::function<void(std::vector<std::string> argv, std::string cwd)>;

// A second launch that carries a launcher's startup id or activation token
// hands over with org.freedesktop.Application.Activate on the same object,
// the token in its platform data: ExecuteCallback's "ass" has no room for it,
// and must stay as it is for older copies. Older owners do not serve
// Activate; the launch then falls back to ExecuteCallback. Runs like a
// LaunchHandler; nothing when the platform data holds neither key.
inline constexpr char kActivateInterface[] = "org.freedesktop.Application";
inline constexpr char kActivateMethod[] = "Activate";
using ActivateHandler = std::function<void(std::optional<LaunchFeedback> feedback)>;

// The first instance's hold on the name: its connection, the exported object
// and the thread that serves incoming calls.
class NameOwner {
 public:
  struct Impl;
  explicit NameOwner(std::unique_ptr<Impl> impl);
  ~NameOwner();  // releases the name if release() was not called
  NameOwner(const NameOwner&) = delete;
  NameOwner& operator=(const NameOwner&) = delete;

  const BusNames& names() const;
  // Sends ReleaseName and waits for the answer (ignored, as is any error),
  // stops serving, then closes the connection. Later calls do nothing.
  void release();

 private:
  std::unique_ptr<Impl> impl_;
};

struct OwnResult {
  enum class Kind {
    Owner,        // the bus answered PRIMARY_OWNER or ALREADY_OWNER
    NameTaken,    // the bus answered EXISTS: another process serves the name
    Unavailable,  // no usable bus, or any other answer or error
  };
  Kind kind = Kind::Unavailable;
  std::unique_ptr<NameOwner> owner;  // set for Owner only
  std::string detail;                // why, for Unavailable; never shown
};

// Connects to the bus at address, exports the object (so that it is
// reachable the moment the name is visible), then requests the name. Without
// on_activate, Activate is not served (as by older copies).
OwnResult own_name(const std::string& address, const BusNames& names, LaunchHandler handler,
                   ActivateHandler on_activate = {});

inline constexpr const char* kForwardFailure = "failed to forward arguments to the running instance: ";

// Calls ExecuteCallback on the name's owner and blocks for the answer. argv
// and cwd are raw bytes, sent as UTF-8. Nothing once a method return came;
// otherwise the failure text. timeout_ms -1 is GDBus's default (25 s). With
// feedback it calls Activate instead, and ExecuteCallback only when the owner
// does not know Activate.
MaybeError forward_launch(const std::string& address, const BusNames& names, const std::vector<std::string>& argv,
                          std::string_view cwd, int timeout_ms = -1,
                          const std::optional<LaunchFeedback>& feedback = std::nullopt);

// The working directory's raw bytes, or "" when it cannot be determined (for
// example, it has been removed).
std::string current_directory();

// The start-up decision as a whole.
struct StartResult {
  enum class Kind {
    Owner,           // first instance: keep `owner` until the exit clean-up
    WithoutService,  // no usable bus: run as an independent instance
    HandedOver,      // a running instance has the launch: exit with status 0
    Failed,          // `error` makes the initialisation fail
  };
  Kind kind = Kind::WithoutService;
  std::unique_ptr<NameOwner> owner;
  std::string error;
};

StartResult start_single_instance(std::string_view identifier, const BusEnvironment& env,
                                  const std::vector<std::string>& argv, std::string_view cwd, LaunchHandler handler,
                                  ActivateHandler on_activate = {},
                                  const std::optional<LaunchFeedback>& feedback = std::nullopt);

}  // namespace quinar::session
