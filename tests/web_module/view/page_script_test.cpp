// The texts the web module runs in pages: the page script placed into every
// page, and the mouse events of the back and forward buttons.
#include "web_module/view/page_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_module/view/history_buttons.h"

namespace quinar::web::view {
namespace {

// The script is checked as text and never run here, so the literals below must change together
// with page_script's spelling, spaces included.
TEST(PageScript, IsOneArrowFunctionWithTheMarker) {
  const std::string script = page_script("https://sitio.example/app/");
  // The arrow function is called where it stands, so its own declarations do not become globals of
  // the page.
  EXPECT_TRUE(script.starts_with("(() => {"));
  EXPECT_TRUE(script.ends_with("})();\n"));
  // The address given to page_script must come back quoted in the marker. The version is part of
  // the match: a script with another version fails here.
  EXPECT_NE(script.find(R"(window.quinarEscritorio = { version: "1.0.1", sitio: "https://sitio.example/app/" };)"),
            std::string::npos)
      << script;
  // The marker first, then the two capturing listeners, in that order.
  const auto marker = script.find("quinarEscritorio");
  const auto keydown = script.find(R"(addEventListener("keydown")");
  const auto click = script.find(R"(addEventListener("click")");
  // A marker that is not found gives npos, the largest size_t, so this comparison fails for a
  // missing marker as well as a late one.
  EXPECT_LT(marker, keydown);
  EXPECT_LT(keydown, click);
  // The search starts at the keydown listener, so an earlier match does not count. The `true` asks
  // for the capture phase, which comes before the handlers on the event's target.
  EXPECT_NE(script.find("}, true);", keydown), std::string::npos);
  // Pages reach no native function of the window.
  EXPECT_EQ(script.find("messageHandlers"), std::string::npos);
}

// The two string_views own no text: what they point to must outlive the registration, because the
// tests run later.
struct WindowWorldCase {
  const char* name;
  std::string_view script;
  std::string_view handler;
  // The events between the page script and this one.
  std::vector<std::string> events;
};

class WindowWorldScript : public ::testing::TestWithParam<WindowWorldCase> {};

// The two scripts meet only if both spell an event's name alike, so each name is looked for in
// both texts; a rename on one side fails here.
TEST_P(WindowWorldScript, MeetsThePageScriptOnItsEvents) {
  const std::string page = page_script("https://sitio.example/app/");
  const std::string_view script = GetParam().script;
  // The closing semicolon ends the name: a longer handler name that merely begins with this one
  // does not match.
  EXPECT_NE(script.find("messageHandlers." + std::string(GetParam().handler) + ";"), std::string::npos) << script;
  for (const auto& event : GetParam().events) {
    // The quotes make the match whole: "quinar-aviso" would otherwise be found inside
    // "quinar-aviso-mostrable".
    const std::string quoted = '"' + event + '"';
    EXPECT_NE(page.find(quoted), std::string::npos) << event;
    EXPECT_NE(script.find(quoted), std::string::npos) << event;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowWorldScript,
    ::testing::Values(WindowWorldCase{"TitleTeller", title_teller_script(), kTitleHandler, {"quinar-titulo"}},
                      WindowWorldCase{"NotificationAsker",
                                      notification_asker_script(),
                                      kNotificationHandler,
                                      {"quinar-aviso", "quinar-aviso-mostrable", "quinar-aviso-fallido"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ButtonCase {
  const char* name;
  // Fields a case leaves out keep the struct's defaults: BackPressAtNormalZoom sets no detail and
  // expects 1.
  HistoryButtonEvent event;
  // Substrings the script must hold, in this order.
  std::vector<std::string> holds;
  // Substrings it must not hold.
  std::vector<std::string> lacks;
};

class HistoryButtonScript : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(HistoryButtonScript, DispatchesTheEventThenStepsOnRelease) {
  const std::string script = history_button_script(GetParam().event);
  std::size_t at = 0;
  for (const auto& part : GetParam().holds) {
    const auto found = script.find(part, at);
    // Stops the test at the first missing part: npos plus the part's size would wrap round to a
    // small offset.
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << part << "\nin: " << script;
    // The next search begins after this match, so parts can neither overlap nor swap places.
    at = found + part.size();
  }
  // Looks through the whole script, wherever the held parts were found.
  for (const auto& part : GetParam().lacks) EXPECT_EQ(script.find(part), std::string::npos) << part;
}

// GDK's button 8 becomes the page's 3 and goes back; 9 becomes 4 and goes forward. A press ends in
// `&& false`: the event is still dispatched, but no step follows. A release ends in `&& true`, so
// it steps unless the page cancels the event, which makes dispatchEvent return false. At zoom 1.5,
// 300 and 150 become 200 and 100.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryButtonScript,
    ::testing::Values(ButtonCase{"BackPressAtNormalZoom",
                                 {.press = true, .gdk_button = 8, .x = 10, .y = 20},
                                 {"const x = 10, y = 20;", "new MouseEvent(\"mousedown\"", "button: 3,", "detail: 1,",
                                  "ctrlKey: false, metaKey: false, shiftKey: false, altKey: false",
                                  "if (target.dispatchEvent(event) && false) history.back();"},
                                 {"history.forward()"}},
                      ButtonCase{"ForwardReleaseSteps",
                                 {.press = false, .gdk_button = 9, .x = 5, .y = 6, .detail = 2},
                                 {"new MouseEvent(\"mouseup\"", "button: 4,", "detail: 2,",
                                  "if (target.dispatchEvent(event) && true) history.forward();"},
                                 {"history.back()"}},
                      // The page's coordinates are CSS pixels: widget pixels over the zoom.
                      ButtonCase{"ZoomDividesThePosition",
                                 {.press = true, .gdk_button = 8, .x = 300, .y = 150, .zoom = 1.5},
                                 {"const x = 200, y = 100;"},
                                 {}},
                      ButtonCase{"NoZoomCountsAsOne",
                                 {.press = true, .gdk_button = 8, .x = 7, .y = 8, .zoom = 0},
                                 {"const x = 7, y = 8;"},
                                 {"inf", "nan"}},
                      ButtonCase{
                          "ModifiersReachTheEvent",
                          {.press = false, .gdk_button = 8, .ctrl = true, .meta = true, .shift = true, .alt = true},
                          {"ctrlKey: true, metaKey: true, shiftKey: true, altKey: true"},
                          {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::view
