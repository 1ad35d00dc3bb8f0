// The desktop opener for real: a catcher application, made the default
// for http, https and mailto in private XDG directories, writes down every
// address it receives.
#include "navigation/desktop_opener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quinar {
namespace {

namespace fs = std::filesystem;

class DesktopOpener : public ::testing::Test {
 protected:
  // GLib reads the XDG variables once, at its first use in the process, so
  // the directories are made once for all tests.
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/quinar-opener-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    root_ = pattern;
    out_ = root_ / "opened.txt";
    fs::create_directories(root_ / "data/applications");
    fs::create_directories(root_ / "config");
    std::ofstream(root_ / "data/applications/catcher.desktop")
        << "[Desktop Entry]\nType=Application\nName=Catcher\n"
        << "Exec=sh -c 'echo \"$1\" >> " << out_.string() << "' catcher %u\n"
        << "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n";
    std::ofstream(root_ / "config/mimeapps.list")
        << "[Default Applications]\n"
        << "x-scheme-handler/http=catcher.desktop\nx-scheme-handler/https=catcher.desktop\n"
        << "x-scheme-handler/mailto=catcher.desktop\n";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (root_ / "none").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root_ / "none").c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (!root_.empty()) fs::remove_all(root_);
  }
  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << "cannot make a temporary directory";
    fs::remove(out_);
  }

  // What the catcher wrote, once it has written `lines` lines; fails after
  // ten seconds.
  std::string wait_for_lines(int lines) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(out_);
      std::stringstream content;
      content << in.rdbuf();
      text = content.str();
      if (std::count(text.begin(), text.end(), '\n') >= lines) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the catcher received no " << lines << " addresses within 10 s; it has: " << text;
    return text;
  }

  static fs::path root_;
  static fs::path out_;
};

fs::path DesktopOpener::root_;
fs::path DesktopOpener::out_;

TEST_F(DesktopOpener, HandsTheFullAddressToTheDefaultApplication) {
  open_on_desktop("https://other.example/a%20b?q=1#frag");
  open_on_desktop("mailto:soporte@tesbra.com");
  // Each address starts a catcher of its own, so they may arrive in either
  // order.
  std::istringstream lines(wait_for_lines(2));
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"https://other.example/a%20b?q=1#frag", "mailto:soporte@tesbra.com"}));
}

TEST_F(DesktopOpener, SchemeWithoutHandlerIsIgnored) {
  open_on_desktop("x-quinar-nothing:abc");  // must neither throw nor crash
  open_on_desktop("https://after.example/");
  EXPECT_EQ(wait_for_lines(1), "https://after.example/\n");
}

}  // namespace
}  // namespace quinar
