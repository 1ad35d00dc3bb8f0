// A real WebKit web view in a window on a private Xvfb display, with main-loop
// waits for "load finished", "title changed" and "script result". Every wait
// has an upper bound and fails with what it waited for.
#pragma once

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "shell/glib_ptr.h"
#include "support/xvfb.h"

namespace quinar::testing {

// Each test gets a fresh ephemeral context and, on first use of view(), a web
// view on it, so a test can register schemes on the context before any page
// or web process exists.
class WebViewFixture : public ::testing::Test {
 protected:
  // Long enough for a web process to start on a busy two-core machine.
  static constexpr std::chrono::milliseconds kWaitLimit{20000};

  void SetUp() override {
    if (const std::string& reason = display_skip_reason(); !reason.empty()) GTEST_SKIP() << reason;
    context_ = glib::adopt(webkit_web_context_new_ephemeral());
  }

  void TearDown() override {
    if (!view_) return;
    // The view must go with its window: anything the glue installed that
    // still held it would be a leak. Disposal clears weak references, so
    // count the references left besides ours instead.
    auto held = glib::Ref<WebKitWebView>::ref(view_);
    gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
    const auto others = [&] { return G_OBJECT(held.get())->ref_count - 1; };
    EXPECT_TRUE(wait_for([&] { return others() == 0; }))
        << "the web view still has " << others() << " other reference(s) after its window was destroyed";
  }

  WebKitWebContext* context() const { return context_.get(); }

  // The view, made and shown in a window on first use.
  WebKitWebView* view() {
    if (!view_) {
      window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);  // GTK's toplevel list owns it until destroyed
      gtk_window_set_default_size(GTK_WINDOW(window_), 800, 600);
      view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_.get()));
      gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
      gtk_widget_show_all(window_);
    }
    return view_;
  }

  // Runs the main loop until done() holds or the limit passes; true when
  // done() holds.
  static bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit) {
    Deadline deadline(limit);
    while (!done()) {
      if (deadline.passed()) return false;
      g_main_context_iteration(nullptr, TRUE);
    }
    return true;
  }

  // Waits for the current load to finish; fails on "load-failed", naming
  // the address and WebKit's error.
  ::testing::AssertionResult wait_until_load_finished() {
    LoadSeen seen;
    glib::Connection changed(view(), g_signal_connect(view(), "load-changed", G_CALLBACK(on_load_changed), &seen));
    glib::Connection failed(view(), g_signal_connect(view(), "load-failed", G_CALLBACK(on_load_failed), &seen));
    if (!wait_for([&] { return seen.finished; })) {
      return ::testing::AssertionFailure() << "no \"load finished\" within " << kWaitLimit.count() << " ms";
    }
    if (!seen.failure.empty()) return ::testing::AssertionFailure() << "the load failed: " << seen.failure;
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult load_and_wait(const std::string& uri) {
    webkit_web_view_load_uri(view(), uri.c_str());
    return wait_until_load_finished() << " (loading " << uri << ")";
  }

  // Waits for the next change of the view's title.
  ::testing::AssertionResult wait_until_title_changed() {
    bool changed = false;
    glib::Connection connection(
        view(),
        g_signal_connect_swapped(view(), "notify::title", G_CALLBACK(+[](bool* flag) { *flag = true; }), &changed));
    if (!wait_for([&] { return changed; })) {
      return ::testing::AssertionFailure()
             << "no \"title changed\" within " << kWaitLimit.count() << " ms; the title is still \"" << title() << "\"";
    }
    return ::testing::AssertionSuccess();
  }

  // Waits until the title reads `expected`, which it may already do.
  ::testing::AssertionResult wait_until_title_is(const std::string& expected) {
    if (wait_for([&] { return title() == expected; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the title is still \"" << title() << "\", not \"" << expected
                                         << "\", after " << kWaitLimit.count() << " ms";
  }

  std::string title() {
    const char* text = webkit_web_view_get_title(view());
    return text ? text : "";
  }

  std::string uri() {
    const char* text = webkit_web_view_get_uri(view());
    return text ? text : "";
  }

  // Runs the script in the page's main world and puts its value, as the
  // page's String() of it, in *value; fails with the script's exception.
  ::testing::AssertionResult run_javascript_and_wait_until_finished(const std::string& script,
                                                                    std::string* value = nullptr) {
    // Shared with the callback, which may still come after a timeout.
    auto outcome = std::make_shared<ScriptOutcome>();
    webkit_web_view_evaluate_javascript(view(), script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
                                        on_script_finished, new std::shared_ptr<ScriptOutcome>(outcome));
    if (!wait_for([&] { return outcome->done; })) {
      return ::testing::AssertionFailure()
             << "no \"script result\" within " << kWaitLimit.count() << " ms for: " << script;
    }
    if (!outcome->error.empty()) {
      return ::testing::AssertionFailure() << "the script failed: " << outcome->error << "\nscript: " << script;
    }
    if (value) *value = outcome->value;
    return ::testing::AssertionSuccess();
  }

 private:
  // One display for the whole test program: GTK connects to it once and
  // cannot move to another. Empty when it is usable, else why not.
  static const std::string& display_skip_reason() {
    static Xvfb xvfb;  // stopped at exit
    static const std::string reason = [] {
      std::string error;
      const std::string display = xvfb.start(error);
      if (display.empty()) return error;
      setenv("DISPLAY", display.c_str(), 1);
      setenv("GDK_BACKEND", "x11", 1);
      setenv("NO_AT_BRIDGE", "1", 1);
      if (!gtk_init_check(nullptr, nullptr)) return "GTK cannot open " + display;
      return std::string();
    }();
    return reason;
  }

  struct LoadSeen {
    bool finished = false;
    std::string failure;
  };
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer seen) {
    if (event == WEBKIT_LOAD_FINISHED) static_cast<LoadSeen*>(seen)->finished = true;
  }
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, gpointer seen) {
    static_cast<LoadSeen*>(seen)->failure = std::string(uri) + ": " + error->message;
    return FALSE;  // WebKit's error page as usual
  }

  struct ScriptOutcome {
    bool done = false;
    std::string value;
    std::string error;
  };
  static void on_script_finished(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<std::shared_ptr<ScriptOutcome>> owner(static_cast<std::shared_ptr<ScriptOutcome>*>(data));
    ScriptOutcome& out = **owner;
    out.done = true;
    glib::Error error;
    auto js = glib::adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, error.out()));
    if (!js) {
      out.error = error.message();
      return;
    }
    glib::CharPtr text(jsc_value_to_string(js.get()));
    out.value = text ? text.get() : "";
  }

  // Wakes the main loop when the limit passes, so a blocking iteration ends.
  class Deadline {
   public:
    explicit Deadline(std::chrono::milliseconds limit)
        : id_(g_timeout_add(guint(limit.count()), &Deadline::on_timeout, &passed_)) {}
    ~Deadline() {
      if (!passed_) g_source_remove(id_);
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    bool passed() const { return passed_; }

   private:
    static gboolean on_timeout(gpointer flag) {
      *static_cast<bool*>(flag) = true;
      return G_SOURCE_REMOVE;
    }
    bool passed_ = false;
    guint id_;
  };

  glib::Ref<WebKitWebContext> context_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;  // owned by window_
};

}  // namespace quinar::testing
