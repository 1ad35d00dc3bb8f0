// The names saved files get: the page's suggestion made safe, and the
// numbered names that keep an existing file.
#include "web_module/downloads/file_names.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quinar::web::downloads {
namespace {

// Checks the three functions that decide what a saved file is called. safe_file_name turns any
// suggestion into one plain name, download_name also weighs the address and the MIME type, and
// numbered_name adds a counter before the extension. Each has its own case table and parameterized
// test. The length limit kMaxNameBytes counts bytes, not characters, which is why long names of
// both one-byte and two-byte letters are tried.
const std::string kLongStem(300, 'x');
// "ñ" is two bytes: 150 of them are 300 bytes, cut between characters.
std::string enyes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "ñ";
  return text;
}

struct NameCase {
  const char* name;
  std::string suggested;
  std::string safe;
  // GoogleTest finds this friend by argument-dependent lookup and uses it to print the parameter,
  // instead of dumping the bytes of the struct.
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.suggested << '"'; }
};

class SafeFileName : public ::testing::TestWithParam<NameCase> {};

// Besides the exact result, each case checks the rules that hold for whatever is suggested: within
// the byte limit, no slash and no leading dot.
TEST_P(SafeFileName, IsOnePlainNameInTheFolder) {
  const std::string safe = safe_file_name(GetParam().suggested);
  EXPECT_EQ(safe, GetParam().safe);
  EXPECT_LE(safe.size(), kMaxNameBytes);
  EXPECT_EQ(safe.find('/'), std::string::npos);
  // front() needs a non-empty string; suggestions with nothing usable in them are expected to give
  // "descarga", not an empty name.
  EXPECT_NE(safe.front(), '.');
}

// With a limit of 255 bytes, ".csv" leaves 251 for the stem. That is 251 letters x, but only 125
// of "ñ": they take 250 bytes, and half a character may not fill the last one. An overlong
// extension is cut like any other text, so "a." keeps 253 letters after it. Ill-formed UTF-8 gets
// one U+FFFD for each rejected byte in these cases: two for the overlong form, three for the
// surrogate.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileName,
    ::testing::Values(NameCase{"PlainNameKept", "grafico.png", "grafico.png"},
                      NameCase{"SpacesAndAccentsKept", "Velas BTC año 2024.csv", "Velas BTC año 2024.csv"},
                      NameCase{"EmptyFallsBack", "", "descarga"}, NameCase{"OnlyDotsFallBack", "....", "descarga"},
                      NameCase{"DotDotFallsBack", "..", "descarga"}, NameCase{"OnlySlashesFallBack", "///", "descarga"},
                      NameCase{"DotsAndSlashesFallBack", "../..//.\\..", "descarga"},
                      NameCase{"OnlyControlsFallBack", "\n\t\x01", "descarga"},
                      NameCase{"ClimbingOutStaysIn", "../../.bashrc", "bashrc"},
                      NameCase{"AbsolutePathStaysIn", "/etc/passwd", "etc_passwd"},
                      NameCase{"InnerSeparatorsJoin", "informe 2024/05\\resumen.csv", "informe 2024_05_resumen.csv"},
                      NameCase{"LeadingDotNotHidden", ".oculto", "oculto"},
                      NameCase{"TrailingDotsAndSpacesGo", "datos.csv. . ", "datos.csv"},
                      NameCase{"LeadingSpacesGo", "   datos.csv", "datos.csv"},
                      NameCase{"ControlCharactersGo", "lí\nnea\r\t\x7f.csv", "línea.csv"},
                      NameCase{"C1ControlsGo", "a\u0085b\u009f.txt", "ab.txt"},
                      NameCase{"DirectionMarksGo", "grafico\u202egnp.exe", "graficognp.exe"},
                      NameCase{"InvisibleMarksGo", "a\u200bb\u2066c\ufeff.txt", "abc.txt"},
                      NameCase{"BrokenUtf8Replaced", "a\xff\xc3.txt", "a\xef\xbf\xbd\xef\xbf\xbd.txt"},
                      NameCase{"OverlongUtf8Replaced", "a\xc0\xaf.txt", "a\xef\xbf\xbd\xef\xbf\xbd.txt"},
                      NameCase{"SurrogateUtf8Replaced", "a\xed\xa0\x80.txt",
                               "a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.txt"},
                      NameCase{"LongNameKeepsItsExtension", kLongStem + ".csv", std::string(251, 'x') + ".csv"},
                      NameCase{"LongNameWithoutExtension", kLongStem, std::string(255, 'x')},
                      NameCase{"LongExtensionIsNoExtension", "a." + kLongStem, "a." + std::string(253, 'x')},
                      NameCase{"LongNameCutBetweenCharacters", enyes(150) + ".csv", enyes(125) + ".csv"},
                      NameCase{"ExactlyTheLimitKept", std::string(251, 'y') + ".csv", std::string(251, 'y') + ".csv"}),
    [](const auto& info) { return std::string(info.param.name); });

// One download as it is described to download_name: the suggested name, the address it comes from
// and its MIME type, with the name expected on disk.
struct DownloadCase {
  const char* name;
  std::string suggested;
  std::string address;
  std::string mime_type;
  std::string saved_as;
  friend void PrintTo(const DownloadCase& c, std::ostream* os) { *os << '"' << c.suggested << "\" of " << c.mime_type; }
};

class DownloadName : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadName, IsThePagesNameOrAPlainOne) {
  const auto& c = GetParam();
  EXPECT_EQ(download_name(c.suggested, c.address, c.mime_type), c.saved_as);
}

// A suggestion cut out of a data: or blob: address says nothing about the file, so
// "png;base64,iVBORw0KGgo.png" gives way to "descarga.png". Mere overlap is not enough: "a.png"
// stays although "a" ends the address. For an https address the last path segment is a real name
// and is kept. The fallback takes its extension from the MIME type without its parameters, and has
// none when the type is unknown.
INSTANTIATE_TEST_SUITE_P(
    Names, DownloadName,
    ::testing::Values(
        DownloadCase{"ThePagesName", "grafico.png", "blob:https://quinar.tesbra.com/0dc08ca2", "image/png",
                     "grafico.png"},
        DownloadCase{"ThePagesNameMadeSafe", "../.velas.csv", "data:text/csv,a", "text/csv", "velas.csv"},
        DownloadCase{"NoNameGetsTheTypesExtension", "", "data:text/csv;charset=utf-8,a%3Bb", "text/csv",
                     "descarga.csv"},
        DownloadCase{"TypeParametersIgnored", "", "data:text/plain,a", "text/plain;charset=utf-8", "descarga.txt"},
        DownloadCase{"NothingLeftGetsTheTypesExtension", "..", "blob:https://quinar.tesbra.com/0dc08ca2",
                     "image/svg+xml", "descarga.svg"},
        DownloadCase{"UnknownTypeNoExtension", "", "data:application/x-quinar,a", "application/x-quinar", "descarga"},
        DownloadCase{"NameTakenFromADataAddress", "png;base64,iVBORw0KGgo.png", "data:image/png;base64,iVBORw0KGgo/",
                     "image/png", "descarga.png"},
        DownloadCase{"NameTakenFromABlobAddress", "0dc08ca2-647f.csv", "blob:https://quinar.tesbra.com/0dc08ca2-647f",
                     "text/csv", "descarga.csv"},
        DownloadCase{"NameThatMerelyAppearsInTheAddressKept", "a.png", "data:image/png;base64,a", "image/png", "a.png"},
        DownloadCase{"AnAddressOfTheWebNamesItsFile", "informe.pdf", "https://quinar.tesbra.com/app/informe.pdf",
                     "application/pdf", "informe.pdf"}),
    [](const auto& info) { return std::string(info.param.name); });

// A base name and the counter to put into it; a counter of 0 stands for the name without any
// number.
struct NumberCase {
  const char* name;
  std::string base;
  unsigned n;
  std::string numbered;
  friend void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << c.base << "\" " << c.n; }
};

class NumberedName : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberedName, KeepsTheExtensionAndTheLimit) {
  const std::string numbered = numbered_name(GetParam().base, GetParam().n);
  EXPECT_EQ(numbered, GetParam().numbered);
  // The base may already fill the limit, so adding the number has to shorten the stem rather than
  // lengthen the name.
  EXPECT_LE(numbered.size(), kMaxNameBytes);
}

// " (7)" takes 4 bytes, so a stem of 251 letters x before ".csv" shrinks to 247 and the name stays
// at 255. For "ñ", " (1).csv" leaves 247 bytes, which hold 123 characters in 246. Only the last
// extension moves behind the number, so "datos.tar.gz" becomes "datos.tar (2).gz".
INSTANTIATE_TEST_SUITE_P(Names, NumberedName,
                         ::testing::Values(NumberCase{"ZeroIsTheNameItself", "grafico.png", 0, "grafico.png"},
                                           NumberCase{"FirstNumber", "grafico.png", 1, "grafico (1).png"},
                                           NumberCase{"LaterNumber", "grafico.png", 12, "grafico (12).png"},
                                           NumberCase{"LastExtensionOnly", "datos.tar.gz", 2, "datos.tar (2).gz"},
                                           NumberCase{"NoExtension", "informe", 3, "informe (3)"},
                                           NumberCase{"FallbackName", "descarga", 1, "descarga (1)"},
                                           NumberCase{"LongNameShortened", std::string(251, 'x') + ".csv", 7,
                                                      std::string(247, 'x') + " (7).csv"},
                                           NumberCase{"LongNameCutBetweenCharacters", enyes(125) + ".csv", 1,
                                                      enyes(123) + " (1).csv"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quinar::web::downloads
