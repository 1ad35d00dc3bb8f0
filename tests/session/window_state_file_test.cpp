// Where the window state file lives, how it is loaded at start, and how the
// save at exit writes it: whole or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iomanip>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "session/window_state.h"
#include "support/fake_window.h"
#include "support/temp_dir.h"

namespace quinar::session {
namespace {

namespace fs = std::filesystem;
using shell::MonitorArea;
using shell::Position;
using shell::Size;
using testing::FakeWindow;

using testing::TempDir;

// Exercises load_state_table and WindowStates::save on real files in temporary folders. The load
// tests put something at .window-state.json, or nothing, and look at the table that comes back;
// whatever cannot be used must give an empty one. The save tests pass a folder and a lookup from
// label to window, then compare the file with what format_state_file gives for the expected table.
// A save returns nullopt on success and an error otherwise, and after an error the previous file
// must be intact. Failures are provoked with process limits held by scoped guards, which have to
// end before the file is read back.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives the exact bytes, without newline translation. A file that cannot be opened reads as an
// empty string, the same as an empty file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

const WindowRecord kMain{.width = 2560, .height = 1600, .x = 10, .y = 20};
// Differs from a default record in its size, x and fullscreen, so a record that was dropped or
// reset on the way would be noticed.
const WindowRecord kGone{.width = 300, .height = 200, .x = -40, .y = 0, .fullscreen = true};

// ---- Load ----------------------------------------------------------------------

TEST(Load, ReadsTheTableFromTheFile) {
  TempDir dir;
  write_file(dir.path() / ".window-state.json", format_state_file({{"main", kMain}}));
  // The loader is given the folder and adds the file name itself.
  EXPECT_EQ(load_state_table(dir.path().string()), (StateTable{{"main", kMain}}));
}

TEST(Load, StartsEmptyWhenThereIsNoUsableFile) {
  TempDir dir;
  // nullopt stands for having no folder to look in at all.
  EXPECT_TRUE(load_state_table(std::nullopt).empty());
  EXPECT_TRUE(load_state_table(dir.path().string()).empty()) << "absent file";
  EXPECT_TRUE(load_state_table((dir.path() / "missing" / "dir").string()).empty());
  // Made only now, because the absent-file check above needs the name to be free.
  fs::create_directory(dir.path() / ".window-state.json");
  EXPECT_TRUE(load_state_table(dir.path().string()).empty()) << "a directory in its place";
}

// Opening a FIFO for reading normally blocks until a writer opens it, which would hang the start
// of the program. The load runs in its own thread so that such a hang becomes a failed test
// instead of a stuck one.
TEST(Load, FifoInPlaceOfTheFileGivesEmptyTableAtOnce) {
  TempDir dir;
  const fs::path fifo = dir.path() / ".window-state.json";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::promise<StateTable> loaded;
  auto result = loaded.get_future();
  std::thread loader([&] { loaded.set_value(load_state_table(dir.path().string())); });
  // The five seconds are an upper bound for the failing case; a load that does not block ends the
  // wait at once.
  const bool in_time = result.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!in_time) {
    // A writer that comes and goes lets a blocked open return, and the
    // loader end.
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
  }
  // Joins before the assertion: ASSERT returns from the function on failure, and destroying a
  // thread that is still joinable terminates the process.
  loader.join();
  ASSERT_TRUE(in_time) << "loading waited on the FIFO for a writer";
  EXPECT_TRUE(result.get().empty());
}

TEST(Load, RejectedFileGivesEmptyTableAndStaysAsItWas) {
  TempDir dir;
  // Forty characters end inside the name "height", so the text is a real beginning of a state file
  // but not valid JSON.
  const std::string truncated = format_state_file({{"main", kMain}}).substr(0, 40);
  write_file(dir.path() / ".window-state.json", truncated);
  EXPECT_TRUE(load_state_table(dir.path().string()).empty());
  // Loading must not delete or rewrite a file it rejects; its content stays there to be looked at.
  EXPECT_EQ(read_file(dir.path() / ".window-state.json"), truncated);
}

// ---- Save ------------------------------------------------------------------------

// Hands a fake that the test keeps to the save, which owns what it is given.
class Forward final : public shell::WindowOps {
 public:
  // Holds a reference, so the fake must outlive the wrapper. When the save destroys the wrapper,
  // the fake stays usable for the test.
  explicit Forward(FakeWindow& to) : to_(to) {}
  Result<Size> inner_size() override { return to_.inner_size(); }
  Result<Position> outer_position() override { return to_.outer_position(); }
  Result<bool> is_maximized() override { return to_.is_maximized(); }
  Result<bool> is_minimized() override { return to_.is_minimized(); }
  Result<bool> is_fullscreen() override { return to_.is_fullscreen(); }
  Result<bool> is_visible() override { return to_.is_visible(); }
  Result<bool> is_decorated() override { return to_.is_decorated(); }
  Result<std::vector<MonitorArea>> monitors() override { return to_.monitors(); }
  MaybeError set_decorations(bool d) override { return to_.set_decorations(d); }
  MaybeError set_position(Position p) override { return to_.set_position(p); }
  MaybeError set_size(Size s) override { return to_.set_size(s); }
  MaybeError maximize() override { return to_.maximize(); }
  MaybeError set_fullscreen(bool f) override { return to_.set_fullscreen(f); }
  MaybeError show() override { return to_.show(); }
  MaybeError focus() override { return to_.focus(); }

 private:
  FakeWindow& to_;
};

class Save : public ::testing::Test {
 protected:
  // Lies several levels below the temporary folder, so a save has to create the missing parents
  // itself. Tests that put a file in place first call create_directories.
  fs::path config() const { return dir_.path() / "home" / ".config" / "com.tesbra.quinar"; }
  fs::path file() const { return config() / ".window-state.json"; }
  // The fixed temporary name of earlier versions.
  fs::path temp_file() const { return config() / ".window-state.json.tmp"; }
  // Every entry of the folder but the state file itself.
  std::set<std::string> leftovers() const {
    // Iterating throws when the folder does not exist, so this is for use once a save or the test
    // has created it.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(config())) names.insert(entry.path().filename().string());
    names.erase(".window-state.json");
    return names;
  }

  // Only "main" still has a window.
  WindowLookup only_main(FakeWindow& main) {
    // Captures the fake by reference and wraps it anew at each call, because the caller takes
    // ownership of the returned object.
    return [&main](const std::string& label) -> std::unique_ptr<shell::WindowOps> {
      // A null pointer means that no window has this label, and the save then writes the stored
      // record unchanged.
      if (label != "main") return nullptr;
      return std::make_unique<Forward>(main);
    };
  }

  static std::unique_ptr<shell::WindowOps> no_window(const std::string&) { return nullptr; }

  TempDir dir_;
};

TEST_F(Save, RefreshesLiveWindowsAndKeepsRecordsOfClosedOnes) {
  WindowStates states({{"main", kMain}, {"gone", kGone}});
  FakeWindow main;
  main.size = {1000, 700};
  main.position = {5, 6};
  main.visible = true;
  ASSERT_EQ(states.save(config().string(), only_main(main)), std::nullopt);
  // The position is replaced without moving the old one, (10,20), into prev_x and prev_y, which
  // stay 0. That shift belongs to move events, not to a save.
  const WindowRecord refreshed{.width = 1000, .height = 700, .x = 5, .y = 6};
  EXPECT_EQ(read_file(file()), format_state_file({{"main", refreshed}, {"gone", kGone}}));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(Save, ARecordHeldByAPagesFullScreenIsWrittenAsItWasBefore) {
  WindowStates states({{"main", kMain}});
  FakeWindow main;
  main.size = {1000, 700};
  main.position = {5, 6};
  main.visible = true;
  // Must come while the fake still has its ordinary geometry, since this call records 1000x700 at
  // (5,6). The screen-sized values set afterwards are the ones the save must not pick up.
  states.page_fullscreen_entered("main", main);
  main.fullscreen = true;
  main.size = {1920, 1080};
  main.position = {0, 0};
  ASSERT_EQ(states.save(config().string(), only_main(main)), std::nullopt);
  const WindowRecord before{.width = 1000, .height = 700, .x = 5, .y = 6};
  EXPECT_EQ(read_file(file()), format_state_file({{"main", before}}));
}

TEST_F(Save, EmptyTableWritesTwoBraces) {
  WindowStates states({});
  // An empty table is still written, and the folder is created for it.
  ASSERT_EQ(states.save(config().string(), no_window), std::nullopt);
  EXPECT_EQ(read_file(file()), "{}");
}

TEST_F(Save, WhatIsWrittenLoadsBackTheSame) {
  const StateTable table{{"main", kMain}, {"gone", kGone}, {"plain", WindowRecord{}}};
  WindowStates states(table);
  ASSERT_EQ(states.save(config().string(), no_window), std::nullopt);
  EXPECT_EQ(load_state_table(config().string()), table);
}

TEST_F(Save, FailingQueryWritesNothing) {
  fs::create_directories(config());
  // Not a valid state file on purpose: what matters is that these bytes survive.
  write_file(file(), "previous");
  WindowStates states({{"main", kMain}});
  FakeWindow main;
  main.failing = {"is_decorated"};
  // The failing query's own message is passed through to the caller.
  EXPECT_EQ(states.save(config().string(), only_main(main)), "is_decorated failed");
  EXPECT_EQ(read_file(file()), "previous");
  EXPECT_FALSE(fs::exists(temp_file()));
}

TEST_F(Save, ReplacesALongerFileWhole) {
  fs::create_directories(config());
  // Much longer than the new text, so writing over it without cutting it off would leave a tail of
  // x behind the two braces.
  write_file(file(), std::string(4096, 'x'));
  WindowStates states({});
  ASSERT_EQ(states.save(config().string(), no_window), std::nullopt);
  EXPECT_EQ(read_file(file()), "{}");
}

TEST_F(Save, TemporaryFileLeftByAKilledSaveIsReplaced) {
  fs::create_directories(config());
  // Half-written text under the fixed name must neither end up in the state file nor remain beside
  // it.
  write_file(temp_file(), "half a fi");
  WindowStates states({{"gone", kGone}});
  ASSERT_EQ(states.save(config().string(), no_window), std::nullopt);
  EXPECT_EQ(read_file(file()), format_state_file({{"gone", kGone}}));
  EXPECT_FALSE(fs::exists(temp_file()));
}

TEST_F(Save, ConfigDirectoryThatCannotBeMadeWritesNothing) {
  fs::create_directories(config().parent_path());
  // A regular file at the folder's path makes creating the folder fail, whatever rights the test
  // runs with.
  write_file(config(), "a file where the directory belongs");
  WindowStates states({{"main", kMain}});
  EXPECT_NE(states.save(config().string(), no_window), std::nullopt);
  EXPECT_EQ(read_file(config()), "a file where the directory belongs");
}

TEST_F(Save, DirectoryAtTheOldTemporaryNameDoesNotStopTheSave) {
  // The inner folder keeps the outer one from being empty, so a simple remove of the temporary
  // name fails. The call also creates the config folder.
  fs::create_directories(temp_file() / "in-the-way");
  write_file(file(), format_state_file({{"main", kMain}}));
  WindowStates states({{"gone", kGone}});
  // The second pass shows that a save leaves nothing behind that would hinder the next one.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(states.save(config().string(), no_window), std::nullopt) << "save " << run;
    EXPECT_EQ(read_file(file()), format_state_file({{"gone", kGone}}));
    EXPECT_EQ(leftovers(), (std::set<std::string>{".window-state.json.tmp"}));
  }
}

// No descriptor left to open: the temporary file cannot be created.
class DescriptorLimit {
 public:
  DescriptorLimit() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit limited = saved_;
    // Lowers the soft limit alone. The hard limit stays, so the destructor may raise the soft one
    // again without privileges. Descriptors that are already open keep working.
    limited.rlim_cur = 0;
    ok_ = setrlimit(RLIMIT_NOFILE, &limited) == 0;
  }
  ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

TEST_F(Save, TemporaryFileThatCannotBeCreatedLeavesThePreviousFile) {
  const std::string good = format_state_file({{"main", kMain}});
  fs::create_directories(config());
  write_file(file(), good);
  WindowStates states({{"gone", kGone}});
  {
    DescriptorLimit limit;
    ASSERT_TRUE(limit.ok()) << "cannot set the descriptor limit";
    // The guard's scope closes right after this, because the read_file below needs a descriptor
    // itself.
    EXPECT_NE(states.save(config().string(), no_window), std::nullopt);
  }
  EXPECT_EQ(read_file(file()), good);
  EXPECT_TRUE(leftovers().empty());
}

// A full disk or a quota, made real with the file-size limit: a write past it
// fails with EFBIG.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process. With the signal ignored, the oversized write returns an
    // error that the save can report.
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    // The limit is lifted before the handler comes back, so there is no moment at which a write
    // could hit the limit with the default action in place.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*previous_handler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(Save, FailingWriteLeavesThePreviousFileWhole) {
  const std::string good = format_state_file({{"main", kMain}});
  fs::create_directories(config());
  write_file(file(), good);
  WindowStates states({{"main", kMain}, {"gone", kGone}});
  {
    // 32 bytes is less than one formatted record, so the write breaks off early. The partial
    // temporary file must then be removed, which the leftovers check confirms.
    FileSizeLimit limit(32);
    ASSERT_TRUE(limit.ok()) << "cannot set the file-size limit";
    EXPECT_NE(states.save(config().string(), no_window), std::nullopt);
  }
  EXPECT_EQ(read_file(file()), good);
  EXPECT_TRUE(leftovers().empty());
}

class SaveMode : public Save, public ::testing::WithParamInterface<mode_t> {};

TEST_P(SaveMode, NewFileHas0666LessTheUmask) {
  // The umask belongs to the whole process; the call returns the old value, which is needed to put
  // it back.
  const mode_t saved = umask(GetParam());
  WindowStates states({{"main", kMain}});
  // Keeps the result and checks it after the umask is restored, since a failing ASSERT would leave
  // the test with the changed umask.
  const auto result = states.save(config().string(), no_window);
  umask(saved);
  ASSERT_EQ(result, std::nullopt);
  struct stat info = {};
  ASSERT_EQ(stat(file().c_str(), &info), 0);
  // 07777 strips the file-type bits from st_mode. With umask 0022 the file must have 0644 and the
  // folder 0755; with 0077 they must have 0600 and 0700. A temporary file created with 0600 and
  // merely renamed would fail the first case.
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~GetParam());
  ASSERT_EQ(stat(config().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0777 & ~GetParam());
}

INSTANTIATE_TEST_SUITE_P(WindowStateFile, SaveMode, ::testing::Values(0022, 0077, 0), [](const auto& info) {
  // The umask in octal, as a shell shows it: Umask0022.
  std::ostringstream name;
  // Width and fill pad the octal digits to four: 022 becomes 0022 and 0 becomes 0000, which keeps
  // the test names distinct and valid.
  name << "Umask" << std::oct << std::setfill('0') << std::setw(4) << info.param;
  return name.str();
});

}  // namespace
}  // namespace quinar::session
