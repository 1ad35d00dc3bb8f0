// The program's own error view, in the start page's look: which failed loads
// show it, what it says, and the page it becomes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quinar::web::recovery {

// What went wrong, in the terms the view tells the user.
enum class Trouble {
  NoConnection,  // no network: the site's name or route cannot be reached
  NotAnswering,  // the network works but the site does not answer
  Certificate,   // the site's certificate is not trusted
  Crashed,       // the web process died twice in a short time
};

// A failed load as the web view reports it: the error's domain (the name of
// its GQuark) and code.
struct LoadError {
  std::string_view domain;
  int code = 0;
};

// The trouble that a failed load of the top frame shows, or nothing when the
// failure is no trouble of the user's: a cancelled or replaced navigation, a
// navigation that the navigation policy refused, one turned into a download.
std::optional<Trouble> trouble_of_failed_load(const LoadError& error);

// What a failed load of the top frame leaves in the window.
struct AfterFailedLoad {
  enum class Step {
    kEngineDefault,  // no trouble of the user's: the engine's own handling
    kKeepPage,       // the page on show stays, and the engine shows nothing
    kShowErrorView,  // the error view, standing in for `address`
  };
  Step step = Step::kEngineDefault;
  Trouble trouble = Trouble::NotAnswering;
  std::string address;
};

// `failed`: the address the engine reports as failed, which a redirect
// makes the redirect's target; `started`: the address the load was started
// for; `page_on_show`: a page the user can reload is still on show (the
// load failed before it replaced that page). A redirect to an address the
// window never shows (data:, file:, javascript:, about:, the program's own
// scheme, one the navigation policy refused) leaves the page on show, or,
// with none, the error view in place of the address that redirected; so
// does any other failure whose own address the view could not stand in for.
// `site` stands in when neither address is a web address.
AfterFailedLoad after_failed_load(const LoadError& error, std::string_view failed, std::string_view started,
                                  bool page_on_show, std::string_view site);

// What the view's button does: go back to the site, or ask again for the
// address that the view stands in for.
enum class ButtonAction { Site, Retry };

struct Wording {
  std::string_view message;
  std::string_view button;
  ButtonAction action;
};

Wording wording_of(Trouble trouble);

// The view's page with the wording put in: the message heading "msg", the
// button "again" and the body's action attribute. Nothing when the page lacks
// one of them.
std::optional<std::string> fill_error_view(std::string_view page, const Wording& wording);

// When the desktop reports the network's state: true when the view should ask
// again by itself, once, because the network came back while it shows.
bool retry_when_network_changes(bool was_available, bool available, bool view_shows);

// The view's path on the program's own scheme.
inline constexpr std::string_view kErrorViewPath = "/error.html";

}  // namespace quinar::web::recovery
