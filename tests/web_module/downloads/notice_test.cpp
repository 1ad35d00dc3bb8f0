// What the download bar says, and which links save a file the page made.
#include "web_module/downloads/notice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "web_module/downloads/page_files.h"

namespace quinar::web::downloads {
namespace {

// Checks the wording and the state behind the download bar's message, how errno values become
// reasons, and which addresses count as made by the page. A Notice gathers calls to saved and
// failed, and its text, failure flag and display time follow from what it has gathered, so the
// order of calls within a test matters. The two tables below call functions whose results depend
// on their argument alone.
constexpr char kFolder[] = "/home/ana/Descargas";

TEST(Notice, OneSaveSaysTheFileAndTheFolder) {
  Notice notice;
  notice.saved(kFolder, "grafico.png");
  EXPECT_EQ(notice.text(), "Se ha guardado «grafico.png» en /home/ana/Descargas.");
  EXPECT_FALSE(notice.is_failure());
  EXPECT_EQ(log_line(notice), "quinar: Se ha guardado «grafico.png» en /home/ana/Descargas.");
}

TEST(Notice, SavesWhileItShowsAddUp) {
  Notice notice;
  // The count grows with each save, but only the last name is kept for the text: i ends at 999, so
  // the message says 1000 files and names "datos (999).csv".
  for (int i = 0; i < 1000; ++i) notice.saved(kFolder, "datos (" + std::to_string(i) + ").csv");
  EXPECT_EQ(notice.text(), "Se han guardado 1000 archivos en /home/ana/Descargas; el último, «datos (999).csv».");
}

TEST(Notice, AFailureReplacesTheCountAndSaysWhy) {
  Notice notice;
  notice.saved(kFolder, "velas.csv");
  // The reason is passed without a full stop, since the notice puts it after a colon and ends the
  // sentence itself.
  notice.failed(kFolder, "grafico.png", std::string(failure_text(Failure::kDiskFull)));
  EXPECT_TRUE(notice.is_failure());
  EXPECT_EQ(notice.text(),
            "No se ha podido guardar «grafico.png» en /home/ana/Descargas: no queda espacio en el disco.");
  EXPECT_EQ(notice.shows_for(), Notice::kFailureShows);
  // The next save starts counting again.
  notice.saved(kFolder, "velas.csv");
  // The singular form shows that the save made before the failure is no longer counted; otherwise
  // this would say 2 files.
  EXPECT_EQ(notice.text(), "Se ha guardado «velas.csv» en /home/ana/Descargas.");
  EXPECT_EQ(notice.shows_for(), Notice::kSavedShows);
}

TEST(Notice, AnotherFolderOrAClosedBarStartsAgain) {
  Notice notice;
  notice.saved(kFolder, "a.csv");
  // The message names a single folder, so a count carried over from the first one would claim two
  // files in /otra, which got only one.
  notice.saved("/otra", "b.csv");
  EXPECT_EQ(notice.text(), "Se ha guardado «b.csv» en /otra.");
  notice.saved("/otra", "c.csv");
  // After clear() the next save counts as the first again, even though the folder is the same.
  notice.clear();
  notice.saved("/otra", "d.csv");
  EXPECT_EQ(notice.text(), "Se ha guardado «d.csv» en /otra.");
}

// An errno value and the reason the user is to read for it.
struct ErrnoCase {
  const char* name;
  int error;
  const char* text;
  friend void PrintTo(const ErrnoCase& c, std::ostream* os) { *os << c.error; }
};

class FailureOfErrno : public ::testing::TestWithParam<ErrnoCase> {};

// Comparing texts instead of Failure values checks the mapping and the wording together.
TEST_P(FailureOfErrno, SaysWhatFailed) { EXPECT_EQ(failure_text(failure_of_errno(GetParam().error)), GetParam().text); }

// Several errno values share one reason where the user can do the same about them: a full disk and
// a used-up quota both read as no space left. EIO stands for the values without a reason of their
// own, which get the general write error.
INSTANTIATE_TEST_SUITE_P(
    Errors, FailureOfErrno,
    ::testing::Values(ErrnoCase{"Missing", ENOENT, "la carpeta no existe y no se ha podido crear"},
                      ErrnoCase{"NotAFolder", ENOTDIR, "la carpeta no existe y no se ha podido crear"},
                      ErrnoCase{"ReadOnly", EROFS, "la carpeta es de solo lectura"},
                      ErrnoCase{"NoPermission", EACCES, "no hay permiso para escribir en la carpeta"},
                      ErrnoCase{"NotPermitted", EPERM, "no hay permiso para escribir en la carpeta"},
                      ErrnoCase{"DiskFull", ENOSPC, "no queda espacio en el disco"},
                      ErrnoCase{"QuotaUsedUp", EDQUOT, "no queda espacio en el disco"},
                      ErrnoCase{"EveryNameTaken", EEXIST, "no queda ningún nombre libre para el archivo"},
                      ErrnoCase{"AnythingElse", EIO, "no se ha podido escribir el archivo"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddressCase {
  const char* name;
  std::string address;
  bool page_made;
  // Only the first 60 characters are printed, because one of the addresses is 20 MB long.
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.address.substr(0, 60); }
};

class PageMadeAddress : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PageMadeAddress, IsBlobOrData) { EXPECT_EQ(is_page_made(GetParam().address), GetParam().page_made); }

// The scheme has to stand at the very start, with its colon, and in either case of letters:
// "DATA:" counts, while "blob" alone and an https address that contains "data:" later on do not.
INSTANTIATE_TEST_SUITE_P(
    Addresses, PageMadeAddress,
    ::testing::Values(AddressCase{"Blob", "blob:https://quinar.tesbra.com/0dc08ca2-647f", true},
                      AddressCase{"Data", "data:text/csv,a;b", true},
                      AddressCase{"UpperCaseScheme", "DATA:text/plain,x", true},
                      AddressCase{"HugeData", "data:text/plain," + std::string(20'000'000, 'A'), true},
                      AddressCase{"SiteDownload", "https://quinar.tesbra.com/app/descargas/informe.csv", false},
                      AddressCase{"JustTheWord", "blob", false}, AddressCase{"Empty", "", false},
                      AddressCase{"SchemeLater", "https://x.example/data:", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::downloads
