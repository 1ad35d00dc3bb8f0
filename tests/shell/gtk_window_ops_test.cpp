// GtkWindowOps on a real GtkWindow, on a private Xvfb display with a scale
// factor of 2: device pixels in, logical pixels to GTK, halves rounded away
// from zero.
#include "shell/gtk_window_ops.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <string>

#include "session/window_state.h"
#include "support/xvfb.h"

namespace quinar::shell {
namespace {

using testing::Xvfb;

// One X server and one GTK connection serve the whole suite, while each test gets a fresh hidden
// window of 1280 by 800 logical pixels, which is 2560 by 1600 device pixels. The tests call the
// operations in device pixels and check the result both through GTK, in logical pixels, and by
// reading it back. When no display can be had, the recorded reason makes each test skip.
class GtkWindowOpsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb_ = new Xvfb;
    const std::string display = xvfb_->start(skip_reason_);
    if (display.empty()) return;
    // These must be set before gtk_init_check, because GDK reads them while it starts up and opens
    // the display; a later change would leave the scale at 1.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GDK_SCALE", "2", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    if (!gtk_init_check(nullptr, nullptr)) skip_reason_ = "GTK cannot open " + display;
  }
  static void TearDownTestSuite() {
    // The connection closes before the server is deleted, since an X client that loses its server
    // ends the whole process. With a skip reason set, there may be no display to close.
    if (skip_reason_.empty()) gdk_display_close(gdk_display_get_default());
    delete xvfb_;
    xvfb_ = nullptr;
  }

  void SetUp() override {
    // Skipping here leaves window_ null, and TearDown still runs, which is why it tests the
    // pointer.
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_default_size(window_, 1280, 800);
    // The three states are fixed at false, so no test depends on what a window manager reports.
    ops_ = std::make_unique<GtkWindowOps>(window_, GtkWindowOps::ReportedState{
                                                       .minimized = [] { return false; },
                                                       .maximized = [] { return false; },
                                                       .fullscreen = [] { return false; },
                                                   });
  }
  void TearDown() override {
    // The operations were built on this window, so they go before it is destroyed.
    ops_.reset();
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  }

  static std::pair<int, int> logical_size(GtkWindow* w) {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return {width, height};
  }

  static inline Xvfb* xvfb_ = nullptr;
  static inline std::string skip_reason_;
  GtkWindow* window_ = nullptr;  // GTK's toplevel list owns it until destroyed
  std::unique_ptr<GtkWindowOps> ops_;
};

TEST_F(GtkWindowOpsTest, LogicalSizeIsReportedAndStoredInDevicePixels) {
  ASSERT_EQ(gtk_widget_get_scale_factor(GTK_WIDGET(window_)), 2);
  auto size = ops_->inner_size();
  ASSERT_TRUE(size.ok()) << size.error();
  EXPECT_EQ(*size, (Size{2560, 1600}));

  // The table starts empty, so the numbers below can only come from the window through the
  // operations.
  session::WindowStates states({});
  states.window_created("main", *ops_);
  EXPECT_EQ(states.table().at("main").width, 2560u);
  EXPECT_EQ(states.table().at("main").height, 1600u);
}

TEST_F(GtkWindowOpsTest, SetSizeHalvesAndRoundsAwayFromZero) {
  struct Case {
    Size device;
    std::pair<int, int> logical;
  };
  // 2561 halves to 1280.5 and becomes 1281, so reading it back gives 2562, not the 2561 asked for.
  // An odd size therefore comes back one pixel larger; even sizes such as 1000 by 600 survive
  // unchanged.
  for (const Case& c : {Case{{2561, 1601}, {1281, 801}}, Case{{2559, 1599}, {1280, 800}}, Case{{3, 1}, {2, 1}},
                        Case{{1000, 600}, {500, 300}}}) {
    SCOPED_TRACE(std::to_string(c.device.width) + "x" + std::to_string(c.device.height));
    ASSERT_EQ(ops_->set_size(c.device), std::nullopt);
    EXPECT_EQ(logical_size(window_), c.logical);
    auto size = ops_->inner_size();
    ASSERT_TRUE(size.ok());
    EXPECT_EQ(*size, (Size{static_cast<std::uint32_t>(c.logical.first * 2),
                           static_cast<std::uint32_t>(c.logical.second * 2)}));
  }
}

// One zero side is enough for an error, and the window keeps its earlier size. A side of 1 still
// passes, as 0.5 rounds up to 1.
TEST_F(GtkWindowOpsTest, SizeThatRoundsToNothingIsRefused) {
  EXPECT_NE(ops_->set_size({0, 600}), std::nullopt);
  EXPECT_NE(ops_->set_size({800, 0}), std::nullopt);
  EXPECT_EQ(logical_size(window_), (std::pair{1280, 800}));
}

TEST_F(GtkWindowOpsTest, SetPositionHalvesAndRoundsAwayFromZero) {
  // 101 halves to 50.5 and becomes 51; -3 halves to -1.5 and becomes -2, where truncation would
  // give 50 and -1. Doubling then gives 102 and -4.
  ASSERT_EQ(ops_->set_position({101, -3}), std::nullopt);
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  EXPECT_EQ((std::pair{x, y}), (std::pair{51, -2}));
  auto position = ops_->outer_position();
  ASSERT_TRUE(position.ok());
  EXPECT_EQ(*position, (Position{102, -4}));
}

// GDK gives monitor geometry in logical pixels, so the area has to be scaled back up to match.
TEST_F(GtkWindowOpsTest, MonitorIsTheWholeScreenInDevicePixels) {
  auto monitors = ops_->monitors();
  ASSERT_TRUE(monitors.ok()) << monitors.error();
  EXPECT_EQ(*monitors, (std::vector<MonitorArea>{{0, 0, 1920, 1080}}));
}

TEST_F(GtkWindowOpsTest, ShowDecorationsAndFocus) {
  EXPECT_FALSE(*ops_->is_visible());
  // Focusing a hidden window succeeds without showing it.
  EXPECT_EQ(ops_->focus(), std::nullopt);  // hidden: nothing to present
  EXPECT_FALSE(*ops_->is_visible());
  ASSERT_EQ(ops_->show(), std::nullopt);
  EXPECT_TRUE(*ops_->is_visible());
  EXPECT_EQ(ops_->focus(), std::nullopt);

  EXPECT_TRUE(*ops_->is_decorated());
  ASSERT_EQ(ops_->set_decorations(false), std::nullopt);
  EXPECT_FALSE(*ops_->is_decorated());
}

}  // namespace
}  // namespace quinar::shell
