// The window-state rules against a fake window: what a new window gets, how
// moves and resizes are followed, and what a close request takes in.
#include "session/window_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/fake_window.h"

namespace quinar::session {
namespace {

using shell::MonitorArea;
using shell::Position;
using shell::Size;
using testing::FakeWindow;
using Requests = std::vector<std::string>;

// Each number differs from the others, so a swapped pair of fields shows up in a comparison. Most
// tests below start from this record. Its position and its prev position differ, which tells a
// restore from x and y apart from one that goes through prev_x and prev_y. The record is full
// screen and undecorated, so a test that expects a plain window has to clear or refresh those
// flags first.
const WindowRecord kRemembered{.width = 800,
                               .height = 600,
                               .x = 100,
                               .y = 200,
                               .prev_x = 7,
                               .prev_y = 8,
                               .maximized = false,
                               .visible = true,
                               .decorated = false,
                               .fullscreen = true};

// Takes the record by value, so a shared constant passed in stays as it was and the caller gets a
// changed copy.
WindowRecord with_maximized(WindowRecord r) {
  r.maximized = true;
  return r;
}

WindowRecord with_fullscreen(WindowRecord r) {
  r.fullscreen = true;
  return r;
}

// ---- Restore -------------------------------------------------------------

TEST(Restore, AppliesTheRecordInOrder) {
  // An empty optional from restore means that every step went through; a failure comes back as
  // text instead. The order matters: decorations, position and size are set before show, so the
  // window appears in its final shape. The last check holds that a restore only reads the table.
  WindowStates states({{"main", kRemembered}});
  FakeWindow window;
  EXPECT_EQ(states.restore("main", window), std::nullopt);
  EXPECT_EQ(window.requests, (Requests{"set_decorations(false)", "set_position(100,200)", "set_size(800,600)",
                                       "set_fullscreen(true)", "show()", "focus()"}));
  EXPECT_EQ(states.table().at("main"), kRemembered);
}

// Once a window is maximised, x and y hold where the maximised window sits, and the position from
// before is in prev_x and prev_y. So the restore goes to (7,8) here and not to (100,200). Position
// and size come before maximize(), which gives the window a normal geometry to return to.
TEST(Restore, MaximisedRecordIsPlacedAtItsEarlierPositionThenMaximised) {
  WindowStates states({{"main", with_maximized(kRemembered)}});
  FakeWindow window;
  states.restore("main", window);
  EXPECT_EQ(window.requests, (Requests{"set_decorations(false)", "set_position(7,8)", "set_size(800,600)", "maximize()",
                                       "set_fullscreen(true)", "show()", "focus()"}));
}

// Hidden means that show() and focus() are left out; the restore sends no request to hide the
// window. The other steps still run, and full screen is sent explicitly even when it is false.
TEST(Restore, HiddenRecordSkipsShowAndFocusWithoutHiding) {
  WindowRecord hidden = kRemembered;
  hidden.visible = false;
  hidden.fullscreen = false;
  WindowStates states({{"main", hidden}});
  FakeWindow window;
  states.restore("main", window);
  EXPECT_EQ(window.requests, (Requests{"set_decorations(false)", "set_position(100,200)", "set_size(800,600)",
                                       "set_fullscreen(false)"}));
}

// No record and a default record both mean: take the window as it is.
struct NoRecord {
  const char* name;
  // What the WindowStates starts with; in each case it has nothing usable under the label "main".
  StateTable table;
  friend void PrintTo(const NoRecord& c, std::ostream* os) { *os << c.name; }
};

class RestoreWithoutRecord : public ::testing::TestWithParam<NoRecord> {};

// With nothing to apply, the data flows the other way: the window's readings fill the record, and
// no geometry is requested. The unusual size and negative position show that the values come from
// the window. The prev fields stay at 0, since no earlier position is known.
TEST_P(RestoreWithoutRecord, RecordsTheWindowThenShowsAndFocusesIt) {
  WindowStates states(GetParam().table);
  FakeWindow window;
  window.size = {2560, 1600};
  window.position = {-5, 9};
  window.maximized = true;
  window.decorated = false;
  window.visible = true;
  EXPECT_EQ(states.restore("main", window), std::nullopt);
  EXPECT_EQ(window.requests, (Requests{"show()", "focus()"}));
  EXPECT_EQ(
      states.table().at("main"),
      (WindowRecord{
          .width = 2560, .height = 1600, .x = -5, .y = 9, .maximized = true, .visible = true, .decorated = false}));
}

// A default record must count as none. If it were applied, the window would be given the record's
// default values in place of its own. The third case holds that a record under another label is
// not borrowed.
INSTANTIATE_TEST_SUITE_P(Restore, RestoreWithoutRecord,
                         ::testing::Values(NoRecord{"EmptyTable", {}},
                                           NoRecord{"DefaultRecord", {{"main", WindowRecord{}}}},
                                           NoRecord{"OtherLabelOnly", {{"other", kRemembered}}}),
                         [](const auto& info) { return info.param.name; });

// Restoring without a record needs all six readings. If one of them fails, the error names it and
// the table stays empty, so no half-filled record is left for the next start to apply.
TEST(Restore, FailedReadingStoresNothingAndShowsNothing) {
  for (const char* failing :
       {"inner_size", "outer_position", "is_maximized", "is_visible", "is_decorated", "is_fullscreen"}) {
    SCOPED_TRACE(failing);
    WindowStates states({});
    FakeWindow window;
    window.failing = {failing};
    EXPECT_EQ(states.restore("main", window), std::string(failing) + " failed");
    EXPECT_TRUE(window.requests.empty());
    EXPECT_TRUE(states.table().empty());
  }
}

struct FailingStep {
  const char* failing;
  // The fake logs a request even when it makes it fail, so the failing request is the last entry
  // here. A failing "monitors" query adds nothing, as it is a reading and not a request.
  Requests made;  // the requests up to and including the failing one
  friend void PrintTo(const FailingStep& c, std::ostream* os) { *os << c.failing; }
};

class RestoreStopsAtFailure : public ::testing::TestWithParam<FailingStep> {};

// The steps stop at the first failure, so nothing after it is requested. The record was read from
// an earlier run and is still good, so neither a failed restore nor a failed window_created may
// change it.
TEST_P(RestoreStopsAtFailure, AndTheHookStillKeepsTheRecord) {
  const WindowRecord record = with_maximized(kRemembered);
  WindowStates states({{"main", record}});
  FakeWindow window;
  window.failing = {GetParam().failing};
  EXPECT_EQ(states.restore("main", window), std::string(GetParam().failing) + " failed");
  EXPECT_EQ(window.requests, GetParam().made);

  // A second fake with the same failure, so that window_created runs against a window that the
  // first restore has not touched.
  FakeWindow again;
  again.failing = {GetParam().failing};
  states.window_created("main", again);
  EXPECT_EQ(states.table().at("main"), record);
}

INSTANTIATE_TEST_SUITE_P(
    Restore, RestoreStopsAtFailure,
    ::testing::Values(
        FailingStep{"set_decorations", {"set_decorations(false)"}}, FailingStep{"monitors", {"set_decorations(false)"}},
        FailingStep{"set_position", {"set_decorations(false)", "set_position(7,8)"}},
        FailingStep{"set_size", {"set_decorations(false)", "set_position(7,8)", "set_size(800,600)"}},
        FailingStep{"maximize", {"set_decorations(false)", "set_position(7,8)", "set_size(800,600)", "maximize()"}},
        FailingStep{
            "set_fullscreen",
            {"set_decorations(false)", "set_position(7,8)", "set_size(800,600)", "maximize()", "set_fullscreen(true)"}},
        FailingStep{"show",
                    {"set_decorations(false)", "set_position(7,8)", "set_size(800,600)", "maximize()",
                     "set_fullscreen(true)", "show()"}}),
    [](const auto& info) { return std::string(info.param.failing); });

// Here window_created differs from a bare restore, which stores nothing after a failed reading.
// Events change only labels that already have a record, so without this default one the window
// would go unfollowed for its whole life.
TEST(WindowCreated, FailedReadingStillLeavesADefaultRecordToFollow) {
  WindowStates states({});
  FakeWindow window;
  window.failing = {"is_visible"};
  states.window_created("main", window);
  // An ASSERT, because at() on the next line would throw if the label were absent.
  ASSERT_EQ(states.table().count("main"), 1u);
  EXPECT_TRUE(states.table().at("main").is_default());

  states.moved("main", window, {50, 60});
  EXPECT_EQ(states.table().at("main").x, 50);
}

// ---- Which monitor takes the remembered position ----------------------------

struct Placement {
  const char* name;
  Position at;
  Size size;
  std::vector<MonitorArea> monitors;
  // Whether set_position is expected; the other requests are the same either way.
  bool placed;
  friend void PrintTo(const Placement& c, std::ostream* os) { *os << c.name; }
};

class RestorePlacement : public ::testing::TestWithParam<Placement> {};

// The record is not maximised, so x and y are the position that is tested against the monitors.
// The window counts as placeable when one of its corners lies on a monitor. Otherwise set_position
// is left out, so that the window does not open where nobody can see it.
TEST_P(RestorePlacement, OnlyWhenACornerLiesOnAMonitor) {
  const Placement& p = GetParam();
  WindowRecord record{.width = p.size.width, .height = p.size.height, .x = p.at.x, .y = p.at.y};
  WindowStates states({{"main", record}});
  FakeWindow window;
  window.monitor_list = p.monitors;
  states.restore("main", window);
  const std::string move = "set_position(" + std::to_string(p.at.x) + "," + std::to_string(p.at.y) + ")";
  const std::string resize = "set_size(" + std::to_string(p.size.width) + "," + std::to_string(p.size.height) + ")";
  if (p.placed) {
    EXPECT_EQ(window.requests,
              (Requests{"set_decorations(true)", move, resize, "set_fullscreen(false)", "show()", "focus()"}));
  } else {
    // The window manager places it, but the size and the rest still apply.
    EXPECT_EQ(window.requests,
              (Requests{"set_decorations(true)", resize, "set_fullscreen(false)", "show()", "focus()"}));
  }
}

// The fields are x, y, width and height. This one covers x 0 to 1919 and y 0 to 1079; the right
// and bottom edges are already outside.
const MonitorArea kLeft{0, 0, 1920, 1080};
const MonitorArea kRight{1920, 0, 1280, 1024};
const MonitorArea kNegative{-1280, -200, 1280, 1024};

// The far corner is the position plus the size, and a monitor includes its left and top edges but
// not its right and bottom ones. At x -800 and width 800 the right corners fall on 0, which is
// inside; at -801 they fall on -1, which is not. In the last case INT32_MIN plus UINT32_MAX gives
// INT32_MAX, the monitor's last column, while the monitor's own end is one past INT32_MAX. Both
// sums therefore need more than 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Restore, RestorePlacement,
    ::testing::Values(Placement{"TopLeftAtMonitorOrigin", {0, 0}, {800, 600}, {kLeft}, true},
                      Placement{"InsideSecondMonitor", {2000, 100}, {800, 600}, {kLeft, kRight}, true},
                      Placement{"OnUnpluggedMonitor", {2000, 100}, {800, 600}, {kLeft}, false},
                      Placement{"NoMonitorAtAll", {0, 0}, {800, 600}, {}, false},
                      Placement{"OnlyRightCornersInside", {-700, 100}, {800, 600}, {kLeft}, true},
                      Placement{"OnlyBottomCornersInside", {100, -500}, {800, 600}, {kLeft}, true},
                      Placement{"RightCornersOnLeftEdgeAreInside", {-800, 0}, {800, 600}, {kLeft}, true},
                      Placement{"TopLeftOnRightEdgeIsOutside", {1920, 0}, {800, 600}, {kLeft}, false},
                      Placement{"TopLeftOnBottomEdgeIsOutside", {0, 1080}, {800, 600}, {kLeft}, false},
                      Placement{"JustLeftOfMonitorIsOutside", {-801, 0}, {800, 600}, {kLeft}, false},
                      Placement{"NegativeMonitorOrigin", {-1000, -100}, {800, 600}, {kNegative}, true},
                      // In 32 bits the right corners would wrap around to x = 50.
                      Placement{"FarCornerDoesNotWrapAround", {2000, 100}, {4294965346u, 10}, {kLeft}, false},
                      Placement{"MonitorEndingPastInt32",
                                {INT32_MIN, INT32_MIN},
                                {UINT32_MAX, UINT32_MAX},
                                {{INT32_MAX - 10, INT32_MAX - 10, 11, 11}},
                                true}),
    [](const auto& info) { return info.param.name; });

// ---- Moves and resizes ------------------------------------------------------

TEST(Moved, ShiftsThePositionIntoPrev) {
  // Only one earlier position is kept. The first move puts (100,200) into prev, the second
  // replaces that with (300,400), and the oldest position is gone.
  WindowStates states({{"main", kRemembered}});
  FakeWindow window;
  states.moved("main", window, {300, 400});
  states.moved("main", window, {-1, -2});
  const WindowRecord r = states.table().at("main");
  EXPECT_EQ((Position{r.x, r.y}), (Position{-1, -2}));
  EXPECT_EQ((Position{r.prev_x, r.prev_y}), (Position{300, 400}));
}

TEST(Moved, MaximisingKeepsTheEarlierGeometryForTheNextStart) {
  // The window sits at (100,200) 800x600; the user maximises it: the window
  // manager moves it to (0,0) and makes it 1920x1080, then the user closes it.
  WindowStates states({{"main", WindowRecord{.width = 800, .height = 600, .x = 100, .y = 200}}});
  FakeWindow window;
  // The flags are set before the events are sent, because moved and resized ask the window for its
  // state when they are called.
  window.maximized = true;
  window.visible = true;
  window.position = {0, 0};
  window.size = {1920, 1080};
  // A move is recorded even while maximised, which shifts (100,200) into prev. The resize is not,
  // so 800x600 survives. The close then takes in the maximized flag but no geometry. Had the close
  // shifted the position again, prev would be (0,0) and the earlier place would be lost.
  states.moved("main", window, {0, 0});
  states.resized("main", window, {1920, 1080});
  states.close_requested("main", window);
  EXPECT_EQ(
      states.table().at("main"),
      (WindowRecord{.width = 800, .height = 600, .x = 0, .y = 0, .prev_x = 100, .prev_y = 200, .maximized = true}));

  // A fresh window restored from the same table plays the next start: it goes to the prev position
  // with the normal size and is then maximised.
  FakeWindow next_run;
  states.restore("main", next_run);
  EXPECT_EQ(next_run.requests, (Requests{"set_decorations(true)", "set_position(100,200)", "set_size(800,600)",
                                         "maximize()", "set_fullscreen(false)", "show()", "focus()"}));
}

struct Skip {
  const char* name;
  bool minimized, maximized, fullscreen;
  std::set<std::string> failing;
  // Whether moved and resized are expected to change the record, given the states and failing
  // queries above.
  bool move_recorded, resize_recorded;
  friend void PrintTo(const Skip& c, std::ostream* os) { *os << c.name; }
};

class EventFollowing : public ::testing::TestWithParam<Skip> {};

// Both events go to the same window, and each is judged on its own. A recorded move must both set
// the new position and shift (100,200) into prev.
TEST_P(EventFollowing, SkipsMinimisedFullScreenAndForResizesMaximised) {
  WindowStates states({{"main", kRemembered}});
  FakeWindow window;
  window.minimized = GetParam().minimized;
  window.maximized = GetParam().maximized;
  window.fullscreen = GetParam().fullscreen;
  window.failing = GetParam().failing;
  states.moved("main", window, {1, 2});
  states.resized("main", window, {3, 4});
  const WindowRecord r = states.table().at("main");
  EXPECT_EQ(r.x == 1 && r.y == 2 && r.prev_x == 100 && r.prev_y == 200, GetParam().move_recorded);
  EXPECT_EQ(r.width == 3 && r.height == 4, GetParam().resize_recorded);
  // The combined check above is also false for a half-recorded move, so this one makes sure that
  // the old position is intact.
  if (!GetParam().move_recorded) {
    EXPECT_EQ((Position{r.x, r.y}), (Position{100, 200}));
  }
  if (!GetParam().resize_recorded) {
    EXPECT_EQ((Size{r.width, r.height}), (Size{800, 600}));
  }
}

// Maximised is the one state that splits the two events: the move is kept because prev then holds
// the normal position, while the size would overwrite the normal one. In the last case all three
// states are true but cannot be read, and a failed query counts as "no", so both events are
// recorded.
INSTANTIATE_TEST_SUITE_P(
    Events, EventFollowing,
    ::testing::Values(
        Skip{"Normal", false, false, false, {}, true, true}, Skip{"Minimised", true, false, false, {}, false, false},
        Skip{"Maximised", false, true, false, {}, true, false},
        // Full screen's own moves and size are not the window's.
        Skip{"FullScreen", false, false, true, {}, false, false},
        Skip{
            "FailedQueriesCountAsNo", true, true, true, {"is_minimized", "is_maximized", "is_fullscreen"}, true, true}),
    [](const auto& info) { return info.param.name; });

// Events update records but do not create them; a record has to come from restore or
// window_created first.
TEST(Events, LabelWithoutRecordStaysWithout) {
  WindowStates states({});
  FakeWindow window;
  states.moved("main", window, {1, 2});
  states.resized("main", window, {3, 4});
  states.close_requested("main", window);
  EXPECT_TRUE(states.table().empty());
}

// A part left out of the flags is ignored both ways: events do not write it, and a restore does
// not request it, although the record holds values for it. Decorations, full screen, show and
// focus are unaffected.
TEST(Events, FlagsLeaveOutWhatTheyDoNotCover) {
  WindowStates states({{"main", kRemembered}}, kAllStateFlags & ~(kPosition | kSize));
  FakeWindow window;
  states.moved("main", window, {1, 2});
  states.resized("main", window, {3, 4});
  EXPECT_EQ(states.table().at("main"), kRemembered);

  FakeWindow fresh;
  states.restore("main", fresh);
  EXPECT_EQ(fresh.requests, (Requests{"set_decorations(false)", "set_fullscreen(true)", "show()", "focus()"}));
}

TEST(Events, MovesAndResizesWhileRestoringAreNotRecorded) {
  WindowStates states({{"main", kRemembered}});
  FakeWindow window;
  // The window system reports every change at once, during the restore.
  window.during_request = [&] {
    states.moved("main", window, {window.position.x + 1, window.position.y});
    states.resized("main", window, {window.size.width + 1, window.size.height});
  };
  states.window_created("main", window);
  EXPECT_EQ(states.table().at("main"), kRemembered);

  // Following must start again once the restore is over, or the window's later moves would be
  // lost.
  window.during_request = nullptr;
  window.fullscreen = false;  // the restore made it full screen, whose moves are not kept
  states.moved("main", window, {5, 6});
  EXPECT_EQ(states.table().at("main").x, 5);
}

// The restore is held open inside its first request until a move from another thread has returned.
// If moved waited for the restore, each would wait for the other; the ten-second limits turn that
// into a failed check. The move must also be dropped, so the table still equals the record at the
// end.
TEST(Events, AnotherThreadsMoveDuringARestoreNeitherWaitsNorCounts) {
  WindowStates states({{"main", kRemembered}});
  FakeWindow restoring;
  std::promise<void> inside_restore, move_done;
  auto move_finished = move_done.get_future();
  restoring.during_request = [&, once = false]() mutable {
    // The callback runs for each request, but a promise can be set only once. exchange returns
    // false on the first call and true on later ones, which then leave at once.
    if (std::exchange(once, true)) return;
    inside_restore.set_value();
    // Hold the restore until the other thread's move has come back.
    EXPECT_EQ(move_finished.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the move waited for the restore lock";
  };
  // The future is taken before the thread starts, so the main thread can wait until the restore is
  // known to be in progress before it sends the move.
  auto entered = inside_restore.get_future();
  std::thread restorer([&] { states.restore("main", restoring); });
  ASSERT_EQ(entered.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "the restore never reached the window";
  // The moving thread has a fake of its own, so the two threads share the WindowStates but no
  // window.
  FakeWindow mover;
  std::thread mover_thread([&] {
    states.moved("main", mover, {1, 2});
    move_done.set_value();
  });
  restorer.join();
  mover_thread.join();
  EXPECT_EQ(states.table().at("main"), kRemembered);
}

// ---- Close request ------------------------------------------------------------

struct CloseCase {
  const char* name;
  bool maximized, minimized, fullscreen;
  // The size the window reports at the close, which is not taken in for each case.
  Size inner;
  WindowRecord expected;
  friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class CloseRequested : public ::testing::TestWithParam<CloseCase> {};

// The fake is decorated while the record is not, so a flag that was not refreshed would show. The
// position (11,12) reaches x and y only when the geometry is taken in, and prev stays (7,8) even
// then: a close overwrites the position and does not shift it.
TEST_P(CloseRequested, RefreshesTheRecordFromTheWindow) {
  WindowStates states({{"main", kRemembered}});
  FakeWindow window;
  window.maximized = GetParam().maximized;
  window.minimized = GetParam().minimized;
  window.size = GetParam().inner;
  window.position = {11, 12};
  window.visible = true;
  window.decorated = true;
  window.fullscreen = GetParam().fullscreen;
  states.close_requested("main", window);
  EXPECT_EQ(states.table().at("main"), GetParam().expected);
}

// The remembered geometry with the flags the fake reports: decorated, and not full screen. It is
// what a close leaves when it takes in the flags but not the geometry.
const WindowRecord kRefreshedFlags{
    .width = 800, .height = 600, .x = 100, .y = 200, .prev_x = 7, .prev_y = 8, .visible = true, .decorated = true};

// Maximised, minimised and full-screen windows report a geometry that is not their normal one,
// such as 1x1 when minimised, so it is not stored. A size with a zero in it is refused as a pair:
// with 0x768 the height stays 600 too, while the position is still taken.
INSTANTIATE_TEST_SUITE_P(
    Close, CloseRequested,
    ::testing::Values(
        CloseCase{"Normal",
                  false,
                  false,
                  false,
                  {1024, 768},
                  {.width = 1024, .height = 768, .x = 11, .y = 12, .prev_x = 7, .prev_y = 8}},
        CloseCase{"MaximisedKeepsEarlierGeometry", true, false, false, {1920, 1080}, with_maximized(kRefreshedFlags)},
        CloseCase{"MinimisedKeepsEarlierGeometry", false, true, false, {1, 1}, kRefreshedFlags},
        // Leaving full screen (F11) comes back to the window from before.
        CloseCase{"FullScreenKeepsEarlierGeometry", false, false, true, {1920, 1080}, with_fullscreen(kRefreshedFlags)},
        CloseCase{"ZeroWidthKeepsSizeButTakesPosition",
                  false,
                  false,
                  false,
                  {0, 768},
                  {.width = 800, .height = 600, .x = 11, .y = 12, .prev_x = 7, .prev_y = 8}}),
    [](const auto& info) { return info.param.name; });

// The close writes each field as it is read and stops at the first failure. Full screen and
// decorations are read before visibility, so they keep their new values, and the rest of the
// record stays as remembered.
TEST(Close, FailingQueryKeepsTheFieldsAlreadyRefreshed) {
  WindowStates states({{"main", kRemembered}});
  FakeWindow window;
  window.fullscreen = false;
  window.decorated = true;
  window.failing = {"is_visible"};
  states.close_requested("main", window);
  WindowRecord expected = kRemembered;
  expected.fullscreen = false;  // before the failure
  expected.decorated = true;    // before the failure
  EXPECT_EQ(states.table().at("main"), expected);
}

// ---- A page's full screen --------------------------------------------------

// The window at (100,200) 800x600, not full screen; a page asks for full
// screen, and the window becomes screen-sized at (0,0).
class PageFullscreen : public ::testing::Test {
 protected:
  PageFullscreen() {
    window.position = {100, 200};
    window.size = {800, 600};
    window.visible = true;
    // Called while the window still has its normal geometry, as this is the moment its state is
    // read into the record. The fake turns full screen only afterwards; in the other order the
    // screen's size would be stored.
    states.page_fullscreen_entered("main", window);
    window.fullscreen = true;
    window.position = {0, 0};
    window.size = {1920, 1080};
  }
  const WindowRecord before{.width = 800, .height = 600, .x = 100, .y = 200, .visible = true};
  // Starts with a 1x1 record, so a table equal to `before` shows that the state was read on
  // entering.
  WindowStates states{{{"main", WindowRecord{.width = 1, .height = 1}}}};
  FakeWindow window;
};

TEST_F(PageFullscreen, KeepsTheStateFromBeforeTheRequestThroughTheClose) {
  EXPECT_EQ(states.table().at("main"), before);
  // A window that does not report full screen still must not be taken in.
  window.fullscreen = false;
  // With the window's own flag off, what holds these events back is that page_fullscreen_entered
  // was called and not yet undone.
  states.moved("main", window, {0, 0});
  states.resized("main", window, {1920, 1080});
  states.close_requested("main", window);
  EXPECT_EQ(states.table().at("main"), before);
}

// The window is already at (0,0) with 1920x1080 when the second request comes. Reading it again
// would replace the good 800x600 record, so a repeat while the page is full screen changes
// nothing.
TEST_F(PageFullscreen, ARepeatedRequestDoesNotReadTheFullScreenWindow) {
  states.page_fullscreen_entered("main", window);
  states.close_requested("main", window);
  EXPECT_EQ(states.table().at("main"), before);
}

TEST_F(PageFullscreen, OnceLeftTheWindowIsFollowedAgain) {
  // Takes just the label: it ends the hold without reading the window. The new geometry comes in
  // through the later resize and the close, which give 640x480 and (30,40).
  states.page_fullscreen_left("main");
  window.fullscreen = false;
  window.position = {30, 40};
  window.size = {640, 480};
  states.resized("main", window, {640, 480});
  states.close_requested("main", window);
  EXPECT_EQ(states.table().at("main"), (WindowRecord{.width = 640, .height = 480, .x = 30, .y = 40, .visible = true}));
}

// ---- Un-maximising a window restored maximised --------------------------------

// The window manager un-maximises to the size it guessed (it first showed
// the window maximised), or to the right one.
struct UnmaximiseCase {
  const char* name;
  bool restored_maximised;
  Size given;     // the size the window has once un-maximised
  // Empty when the window already has the recorded size or was not restored maximised.
  Requests made;  // by the first un-maximise
  friend void PrintTo(const UnmaximiseCase& c, std::ostream* os) { *os << c.name; }
};

class Unmaximized : public ::testing::TestWithParam<UnmaximiseCase> {};

// After a maximised restore the first un-maximise must bring back 800x600, the size the restore
// used. The resize to the window manager's size reaches WindowStates before unmaximized does, so
// the size to return to cannot depend on that event staying out of the record. Full screen is off
// in the record, because resizes are not followed in that state.
TEST_P(Unmaximized, FirstTimeAfterAMaximisedRestoreReturnsToTheRecordedSize) {
  WindowRecord record = kRemembered;
  record.fullscreen = false;
  record.maximized = GetParam().restored_maximised;
  WindowStates states({{"main", record}});
  FakeWindow window;
  states.window_created("main", window);
  states.resized("main", window, {1920, 1080});  // maximised, if it is
  // Drops the restore's own requests, among them its set_size(800,600), which would look like the
  // answer expected below.
  window.requests.clear();
  // Un-maximised; the window manager's own size may be recorded first.
  window.maximized = false;
  window.size = GetParam().given;
  states.resized("main", window, GetParam().given);
  states.unmaximized("main", window);
  EXPECT_EQ(window.requests, GetParam().made);

  // Later un-maximises are the window manager's alone: it has seen the size.
  window.requests.clear();
  // A wrong size again, yet nothing may be requested. This holds for the "ToTheRightSize" case
  // too: the first un-maximise uses up the correction even when it had nothing to correct.
  window.size = {1717, 937};
  states.unmaximized("main", window);
  EXPECT_TRUE(window.requests.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Unmaximize, Unmaximized,
    ::testing::Values(UnmaximiseCase{"ToTheCompositorsGuess", true, {1717, 937}, {"set_size(800,600)"}},
                      UnmaximiseCase{"ToTheWholeScreen", true, {1920, 1080}, {"set_size(800,600)"}},
                      UnmaximiseCase{"ToTheRightSize", true, {800, 600}, {}},
                      UnmaximiseCase{"NotRestoredMaximised", false, {1717, 937}, {}}),
    [](const auto& info) { return info.param.name; });

// A resize that arrives while the window is not maximised means that the restored size is out of
// date, so the pending correction is dropped. Otherwise the later un-maximise would force 800x600
// on a window the user had made 640x480. The 1920x1080 resize comes while maximised and is not
// recorded, so the table ends at 640x480.
TEST(Unmaximize, AWindowResizedBeforeItWasEverMaximisedIsLeftToTheWindowManager) {
  WindowStates states({{"main", with_maximized(kRemembered)}});
  FakeWindow window;
  states.window_created("main", window);
  // The window manager would not maximise it; the user resized it.
  window.maximized = window.fullscreen = false;
  window.size = {640, 480};
  states.resized("main", window, window.size);
  window.maximized = true;
  states.resized("main", window, {1920, 1080});
  window.maximized = false;
  window.size = {640, 480};
  window.requests.clear();
  states.unmaximized("main", window);
  EXPECT_TRUE(window.requests.empty());
  EXPECT_EQ((Size{states.table().at("main").width, states.table().at("main").height}), (Size{640, 480}));
}

// Without the size flag the size is not this code's to set, so even a first un-maximise to a wrong
// size is left alone.
TEST(Unmaximize, WithoutTheSizeFlagNothingIsAsked) {
  WindowStates states({{"main", with_maximized(kRemembered)}}, kAllStateFlags & ~kSize);
  FakeWindow window;
  states.window_created("main", window);
  window.requests.clear();
  window.size = {1717, 937};
  states.unmaximized("main", window);
  EXPECT_TRUE(window.requests.empty());
}

// ---- Positions on no monitor are not written back ---------------------------

struct OffMonitor {
  const char* name;
  std::uint32_t flags;
  WindowRecord record;
  Position first_move;     // what the window manager then reports, if flags has position
  Position after, before;  // x, y and prev_x, prev_y written back
  friend void PrintTo(const OffMonitor& c, std::ostream* os) { *os << c.name; }
};

class PositionsOffMonitors : public ::testing::TestWithParam<OffMonitor> {};

// Runs a window's whole life: restore, first move, close. The fake's position is set to the same
// value as the move, so the close reads what the event reported. With the position flag off,
// neither the move nor the close changes the position.
TEST_P(PositionsOffMonitors, AreReplacedByWhatIsKnown) {
  const OffMonitor& c = GetParam();
  WindowStates states({{"main", c.record}}, c.flags);
  FakeWindow window;  // one 1920x1080 monitor
  window.visible = true;
  states.window_created("main", window);
  window.position = c.first_move;
  states.moved("main", window, c.first_move);
  states.close_requested("main", window);
  const WindowRecord r = states.table().at("main");
  EXPECT_EQ((Position{r.x, r.y}), c.after);
  EXPECT_EQ((Position{r.prev_x, r.prev_y}), c.before);
}

constexpr std::uint32_t kNoPosition = kAllStateFlags & ~kPosition;  // Wayland

// In the first case a plain shift would leave prev at (100000,100); as that is on no monitor, prev
// takes the new (460,240) as well. In the third case the old position is on a monitor, so the
// usual shift puts (100,120) into prev. Without the position flag, a prev on no monitor takes the
// record's x and y, here (300,200). When both positions are on no monitor, there is nothing better
// and both stay.
INSTANTIATE_TEST_SUITE_P(
    Restore, PositionsOffMonitors,
    ::testing::Values(
        // x100000 shifted into prev by the first move would be kept for good.
        OffMonitor{"X11PositionOffMonitors",
                   kAllStateFlags,
                   {.width = 800, .height = 600, .x = 100000, .y = 100},
                   {460, 240},
                   {460, 240},
                   {460, 240}},
        OffMonitor{"X11EarlierPositionOffMonitors",
                   kAllStateFlags,
                   {.width = 800, .height = 600, .x = 100, .y = 120, .prev_x = 100000, .prev_y = 5},
                   {100, 120},
                   {100, 120},
                   {100, 120}},
        OffMonitor{"X11BothOnMonitors",
                   kAllStateFlags,
                   {.width = 800, .height = 600, .x = 100, .y = 120, .prev_x = 7, .prev_y = 8},
                   {300, 310},
                   {300, 310},
                   {100, 120}},
        // Wayland reads no position: the record's own stay, but one on no
        // monitor gives way to the other.
        OffMonitor{"WaylandKeepsTheRecordsPositions",
                   kNoPosition,
                   {.width = 800, .height = 600, .x = 300, .y = 200, .prev_x = 240, .prev_y = 150},
                   {0, 0},
                   {300, 200},
                   {240, 150}},
        OffMonitor{"WaylandEarlierPositionOffMonitors",
                   kNoPosition,
                   {.width = 800, .height = 600, .x = 300, .y = 200, .prev_x = 100000, .prev_y = 5},
                   {0, 0},
                   {300, 200},
                   {300, 200}},
        OffMonitor{"WaylandNothingBetterThanTheRecord",
                   kNoPosition,
                   {.width = 800, .height = 600, .x = 100000, .y = 200, .prev_x = -90000, .prev_y = 5},
                   {0, 0},
                   {100000, 200},
                   {-90000, 5}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace quinar::session
