// A download's file on disk, in a real temporary folder: the reserved
// temporary name, the final name that never replaces a file, and nothing
// left behind.
#include "web_module/downloads/save_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "web_module/downloads/notice.h"

namespace quinar::web::downloads {
namespace {

namespace fs = std::filesystem;

// Takes a download through its life on disk: reserve_temporary makes a hidden file, the test fills
// it in the engine's place, and give_final_name moves it to its visible name or discard removes
// it. The fixture gives each test a temporary directory of its own and a fixed umask. The helper
// written joins the first two steps, so most tests start from a completed temporary file. The
// failure tests compare reasons by their text and then list the folder for leftovers.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string text_of(Failure failure) { return std::string(failure_text(failure)); }

class SaveFile : public ::testing::Test {
 protected:
  // File modes depend on the umask, so it is fixed: 0666 without the bits of 022 gives 0644,
  // whatever the environment sets.
  void SetUp() override { previous_umask_ = umask(022); }
  // The umask belongs to the whole process, so tests that run later would inherit it if it were
  // not put back.
  void TearDown() override { umask(previous_umask_); }

  // This subfolder does not exist at first: a test creates it, puts a file in its place, or lets
  // reserve_temporary make it.
  std::string folder() const { return (dir_.path() / "Descargas").string(); }

  // A temporary file as the engine leaves it when complete.
  std::string written(const std::string& text) {
    auto reserved = reserve_temporary(folder(), text.size());
    // ASSERT_TRUE would not compile here, since it returns without a value and this function
    // returns a string.
    EXPECT_TRUE(reserved.ok()) << reserved.error();
    write(reserved.value(), text);
    return reserved.value();
  }

  // Hidden files are listed too, so a forgotten temporary shows up. The folder has to exist, as
  // directory_iterator throws otherwise, and the result is sorted because directory order is
  // unspecified.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder())) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  testing::TempDir dir_;
  mode_t previous_umask_ = 0;
};

TEST_F(SaveFile, ReservesAHiddenEmptyFileInAFolderItMakes) {
  // Neither "Descargas" nor "nueva" exists yet, so both levels have to be made.
  auto reserved = reserve_temporary(folder() + "/nueva", 1024);
  ASSERT_TRUE(reserved.ok()) << reserved.error();
  const fs::path path = reserved.value();
  EXPECT_EQ(path.parent_path(), fs::path(folder()) / "nueva");
  EXPECT_TRUE(path.filename().string().starts_with(".quinar-")) << path;
  EXPECT_EQ(fs::file_size(path), 0u) << "the room check leaves nothing allocated";
  struct stat st = {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0644u) << "0666 less the umask, never executable";
}

TEST_F(SaveFile, AFolderThatIsAFileFails) {
  write(folder(), "no soy una carpeta");
  auto reserved = reserve_temporary(folder(), 0);
  ASSERT_FALSE(reserved.ok());
  EXPECT_EQ(reserved.error(), text_of(Failure::kFolderMissing));
}

TEST_F(SaveFile, AFileThatCannotFitFailsAtOnceAndLeavesNothing) {
  // 2^60 bytes is one exbibyte, more than the disk under a test run has free, so the size check
  // has to refuse before anything is downloaded.
  auto reserved = reserve_temporary(folder(), std::uint64_t(1) << 60);
  ASSERT_FALSE(reserved.ok());
  EXPECT_EQ(reserved.error(), text_of(Failure::kDiskFull));
  EXPECT_TRUE(names().empty()) << names().front();
}

TEST_F(SaveFile, TheFinalNameNeverReplacesAFile) {
  fs::create_directories(folder());
  write(fs::path(folder()) / "grafico.png", "primero");
  // The counter is passed to each call and carries the numbering on, so a series of saves need not
  // try every number from the start.
  unsigned next = 0;
  auto named = give_final_name(written("segundo"), folder(), "grafico.png", next);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named.value(), folder() + "/grafico (1).png");
  named = give_final_name(written("tercero"), folder(), "grafico.png", next);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named.value(), folder() + "/grafico (2).png");
  EXPECT_EQ(names(), (std::vector<std::string>{"grafico (1).png", "grafico (2).png", "grafico.png"}));
  EXPECT_EQ(read(fs::path(folder()) / "grafico.png"), "primero");
  EXPECT_EQ(read(fs::path(folder()) / "grafico (1).png"), "segundo");
  EXPECT_EQ(read(fs::path(folder()) / "grafico (2).png"), "tercero");
}

// The plain name is tried first on each call, whatever the counter says. "a" and "b" take
// datos.csv and datos (1).csv; once the first is removed, "c" gets datos.csv back, and "d" goes on
// with (2).
TEST_F(SaveFile, AFreedNameIsUsedAgainAndNumberingGoesOn) {
  unsigned next = 0;
  ASSERT_TRUE(give_final_name(written("a"), folder(), "datos.csv", next).ok());
  ASSERT_TRUE(give_final_name(written("b"), folder(), "datos.csv", next).ok());
  fs::remove(fs::path(folder()) / "datos.csv");
  auto named = give_final_name(written("c"), folder(), "datos.csv", next);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named.value(), folder() + "/datos.csv");
  named = give_final_name(written("d"), folder(), "datos.csv", next);
  ASSERT_TRUE(named.ok()) << named.error();
  EXPECT_EQ(named.value(), folder() + "/datos (2).csv");
}

TEST_F(SaveFile, NothingSavedIsExecutable) {
  const std::string temporary = written("#!/bin/sh\necho hola\n");
  // Execute bits are set on the temporary file on purpose, so that the final name can only pass
  // the check if they are taken away.
  ASSERT_EQ(chmod(temporary.c_str(), 0755), 0);
  unsigned next = 0;
  auto named = give_final_name(temporary, folder(), "script.sh", next);
  ASSERT_TRUE(named.ok()) << named.error();
  struct stat st = {};
  ASSERT_EQ(stat(named.value().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(SaveFile, OnlyAPlainFileGetsAName) {
  const std::string temporary = written("");
  fs::remove(temporary);
  // The reserved path now holds a symbolic link to a file elsewhere. It must not get a final name,
  // and the empty folder checked below shows that the link itself is removed as well.
  fs::create_symlink("/etc/hostname", temporary);
  unsigned next = 0;
  auto named = give_final_name(temporary, folder(), "hostname", next);
  ASSERT_FALSE(named.ok());
  EXPECT_EQ(named.error(), text_of(Failure::kInterrupted));
  EXPECT_TRUE(names().empty()) << names().front();
}

TEST_F(SaveFile, DiscardLeavesNothingOfTheEngineEither) {
  const std::string temporary = written("medio");
  // The engine may keep a partial file next to the temporary one, under the same name with this
  // suffix; discard has to remove both.
  write(temporary + ".wkdownload", "medio");
  discard(temporary);
  EXPECT_TRUE(names().empty()) << names().front();
}

TEST_F(SaveFile, AFailureIsExplainedByTheFolder) {
  // The reason is worked out from the folder's present state and the size still wanted: no folder
  // at all, then a folder with room for 1024 bytes, which leaves only an interruption, then a size
  // that cannot fit. The first check has to come before the folder is created.
  EXPECT_EQ(reason_after_failure(folder(), 0), text_of(Failure::kFolderMissing));
  fs::create_directories(folder());
  EXPECT_EQ(reason_after_failure(folder(), 1024), text_of(Failure::kInterrupted));
  EXPECT_EQ(reason_after_failure(folder(), std::uint64_t(1) << 60), text_of(Failure::kDiskFull));
}

}  // namespace
}  // namespace quinar::web::downloads
