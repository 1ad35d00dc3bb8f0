// The window state file's read form (what is accepted, what rejects the whole
// file) and its written form, character for character.
#include "session/state_file.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quinar::session {
namespace {

// Checks parse_state_file and format_state_file against literal JSON texts. An accepted text must
// give exactly the expected StateTable, while one defect anywhere must leave no table, however
// good the other records are. kMainRecord and kMain spell the same record as text and as a struct,
// so they have to change together. Many rejected cases come from main_with, which alters one piece
// of kMainRecord. The last tests go the other way: they compare the written text in full, then
// feed it back to the reader.
constexpr const char* kMainRecord = R"({"main": {"width": 2560, "height": 1600, "x": 10, "y": -20, "prev_x": 3, )"
                                    R"("prev_y": 4, "maximized": true, "visible": false, "decorated": false, )"
                                    R"("fullscreen": true}})";

// The four flags are the opposite of the defaults and the six numbers differ from one another, so
// a member that the reader ignores or swaps with another shows up in the comparison.
const WindowRecord kMain{.width = 2560,
                         .height = 1600,
                         .x = 10,
                         .y = -20,
                         .prev_x = 3,
                         .prev_y = 4,
                         .maximized = true,
                         .visible = false,
                         .decorated = false,
                         .fullscreen = true};

// The text is a std::string because some cases are joined from several literals. GoogleTest finds
// PrintTo by argument-dependent lookup and prints the case name instead of the raw bytes of the
// struct.
struct Accepted {
  const char* name;
  std::string text;
  StateTable expected;
  friend void PrintTo(const Accepted& c, std::ostream* os) { *os << c.name; }
};

class AcceptedFile : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedFile, GivesTheTable) {
  auto table = parse_state_file(GetParam().text);
  // ASSERT leaves the test here when there is no table, so the dereference below is not reached
  // with an empty result.
  ASSERT_TRUE(table.has_value()) << GetParam().text;
  EXPECT_EQ(*table, GetParam().expected);
}

// The ten members without their braces, so that a case can put unknown members before or after
// them. They have to be complete, since a record lacking one is rejected, and their values are
// those of WindowRecord{}.
constexpr const char* kDefaultMembers =
    R"("width": 0, "height": 0, "x": 0, "y": 0, "prev_x": 0, "prev_y": 0,
       "maximized": false, "visible": true, "decorated": true, "fullscreen": false)";

// The array form takes its values in the order width, height, x, y, prev_x, prev_y, maximized,
// visible, decorated, fullscreen. The limits differ by field: width is unsigned and goes up to
// 4294967295, while the positions run from -2147483648 to 2147483647. A label that appears twice
// is accepted and the later record wins, unlike a member repeated inside one record. The lambda
// turns the case name into the test's suffix, so names must be unique and valid in an identifier.
INSTANTIATE_TEST_SUITE_P(
    ReadForm, AcceptedFile,
    ::testing::Values(
        Accepted{"EmptyObject", "{}", {}}, Accepted{"WhitespaceAround", " \n\t\r{ }\n\n ", {}},
        Accepted{"AllMembers", kMainRecord, {{"main", kMain}}},
        Accepted{"MembersInAnyOrder",
                 R"({"main": {"fullscreen": true, "decorated": false, "visible": false,
                     "maximized": true, "prev_y": 4, "prev_x": 3, "y": -20, "x": 10,
                     "height": 1600, "width": 2560}})",
                 {{"main", kMain}}},
        Accepted{"UnknownMembersSkippedWithTheirValues",
                 std::string(R"({"main": {"extra": {"width": "no", "a": [1.5, {"b": null}]},)") + kDefaultMembers +
                     R"(, "other": [[], 1e9, "x"], "z": null}})",
                 {{"main", WindowRecord{}}}},
        Accepted{"ArrayOfTenValues",
                 R"({"main": [2560, 1600, 10, -20, 3, 4, true, false, false, true]})",
                 {{"main", kMain}}},
        Accepted{
            "RangeLimits",
            R"({"w": [4294967295, 0, -2147483648, 2147483647, -2147483648, 2147483647,
                           false, true, true, false]})",
            {{"w",
              WindowRecord{
                  .width = 4294967295u, .x = INT32_MIN, .y = INT32_MAX, .prev_x = INT32_MIN, .prev_y = INT32_MAX}}}},
        Accepted{"NegativeZeroIsAnInteger",
                 R"({"main": [-0, 0, 0, -0, 0, 0, false, true, true, false]})",
                 {{"main", WindowRecord{}}}},
        Accepted{"SeveralLabels",
                 std::string(R"({"a": {)") + kDefaultMembers + R"(}, "b": [1, 2, 3, 4, 5, 6,
                     false, true, true, false]})",
                 {{"a", WindowRecord{}},
                  {"b", WindowRecord{.width = 1, .height = 2, .x = 3, .y = 4, .prev_x = 5, .prev_y = 6}}}},
        Accepted{"RepeatedLabelKeepsTheLast",
                 R"({"m": [1, 1, 1, 1, 1, 1, false, true, true, false],
                     "m": [2, 2, 2, 2, 2, 2, false, true, true, false]})",
                 {{"m", WindowRecord{.width = 2, .height = 2, .x = 2, .y = 2, .prev_x = 2, .prev_y = 2}}}}),
    [](const auto& info) { return info.param.name; });

struct Rejected {
  const char* name;
  std::string text;
  friend void PrintTo(const Rejected& c, std::ostream* os) { *os << c.name; }
};

class RejectedFile : public ::testing::TestWithParam<Rejected> {};

// Checks just that there is no table; the reader gives no reason that could be compared. The text
// goes into the message to identify the input.
TEST_P(RejectedFile, GivesNoTable) { EXPECT_FALSE(parse_state_file(GetParam().text).has_value()) << GetParam().text; }

// kMainRecord with one member's text replaced.
std::string main_with(const std::string& from, const std::string& to) {
  // Works on a copy, so the cases do not affect one another.
  std::string text = kMainRecord;
  // Finds the first match, quotes included where given: "x": 10 with its opening quote cannot
  // match inside prev_x.
  const auto at = text.find(from);
  // A search text that no longer occurs would leave the record valid and the case meaningless, so
  // a change to kMainRecord that breaks a case stops here with the text that was missed.
  if (at == std::string::npos) throw std::logic_error("no " + from + " in the record");
  // An empty replacement removes the member. The caller includes one neighbouring comma in the
  // search text, so that what remains is still well-formed JSON.
  return text.replace(at, from.size(), to);
}

// Numbers are judged by their written form: 2560.0 and 2560e0 equal an integer but are refused.
// 4294967296 and 2147483648 are one past the largest width and x. The truncated text stops after
// 60 characters, just behind the comma and space that follow y. In the last case substr(9) drops
// the opening brace, the label and its colon and space; the record's final two braces then close
// both the record and the outer object.
INSTANTIATE_TEST_SUITE_P(
    ReadForm, RejectedFile,
    ::testing::Values(
        Rejected{"EmptyFile", ""}, Rejected{"OnlyWhitespace", " \n "}, Rejected{"NotJson", "window state"},
        Rejected{"Truncated", std::string(kMainRecord, 60)}, Rejected{"TopLevelArray", "[]"},
        Rejected{"TopLevelNumber", "1"}, Rejected{"TopLevelNull", "null"}, Rejected{"TrailingText", "{} x"},
        Rejected{"TwoObjects", "{}{}"}, Rejected{"TrailingComma", R"({"a": [],})"},
        Rejected{"ByteOrderMark", "\xEF\xBB\xBF{}"}, Rejected{"Comment", "{} // state"},
        Rejected{"MissingFullscreen", main_with(R"(, "fullscreen": true)", "")},
        Rejected{"MissingWidth", main_with(R"("width": 2560, )", "")},
        Rejected{"RepeatedMember", main_with(R"("x": 10)", R"("x": 10, "x": 10)")},
        Rejected{"NegativeWidth", main_with("2560", "-1")},
        Rejected{"WidthAbove32Bits", main_with("2560", "4294967296")},
        Rejected{"XAbove32Bits", main_with(R"("x": 10)", R"("x": 2147483648)")},
        Rejected{"XBelow32Bits", main_with(R"("x": 10)", R"("x": -2147483649)")},
        Rejected{"IntegerBeyond64Bits", main_with("2560", "123456789012345678901234567890")},
        Rejected{"Fraction", main_with("2560", "2560.0")}, Rejected{"Exponent", main_with("2560", "2560e0")},
        Rejected{"NegativeExponent", main_with(R"("x": 10)", R"("x": 1E-1)")},
        Rejected{"NumberAsString", main_with("2560", R"("2560")")},
        Rejected{"BooleanAsNumber", main_with(R"("visible": false)", R"("visible": 0)")},
        Rejected{"NumberAsBoolean", main_with("2560", "true")},
        Rejected{"NullValue", main_with(R"("y": -20)", R"("y": null)")},
        Rejected{"ObjectAsValue", main_with("2560", "{}")}, Rejected{"ArrayAsValue", main_with("2560", "[2560]")},
        Rejected{"RecordAsNumber", R"({"main": 1})"}, Rejected{"RecordAsString", R"({"main": "x"})"},
        Rejected{"RecordAsNull", R"({"main": null})"},
        Rejected{"ArrayOfNine", R"({"main": [1, 2, 3, 4, 5, 6, false, true, true]})"},
        Rejected{"ArrayOfEleven", R"({"main": [1, 2, 3, 4, 5, 6, false, true, true, false, 1]})"},
        Rejected{"ArrayWrongType", R"({"main": [1, 2, 3, 4, 5, 6, 0, true, true, false]})"},
        Rejected{"ArrayNegativeWidth", R"({"main": [-1, 2, 3, 4, 5, 6, false, true, true, false]})"},
        Rejected{"ArrayWithFraction", R"({"main": [1, 2, 3.5, 4, 5, 6, false, true, true, false]})"},
        Rejected{"OneBadRecordAmongGood", std::string(R"({"a": [1, 2, 3, 4, 5, 6, false, true, true, false], "b": )") +
                                              main_with("2560", "-1").substr(9)}),
    [](const auto& info) { return info.param.name; });

TEST(WrittenForm, EmptyTableIsTwoBraces) { EXPECT_EQ(format_state_file({}), "{}"); }

TEST(WrittenForm, RecordsIndentedInFieldOrderWithoutFinalNewline) {
  const StateTable table{
      {"main", kMain},
      {"zweit", WindowRecord{.width = 1, .height = 2, .x = -3, .y = 0, .prev_x = 0, .prev_y = 5}},
  };
  // Comparing the whole string also pins what is not there: no newline after the last brace and no
  // comma after the last member or record.
  EXPECT_EQ(format_state_file(table),
            "{\n"
            "  \"main\": {\n"
            "    \"width\": 2560,\n"
            "    \"height\": 1600,\n"
            "    \"x\": 10,\n"
            "    \"y\": -20,\n"
            "    \"prev_x\": 3,\n"
            "    \"prev_y\": 4,\n"
            "    \"maximized\": true,\n"
            "    \"visible\": false,\n"
            "    \"decorated\": false,\n"
            "    \"fullscreen\": true\n"
            "  },\n"
            "  \"zweit\": {\n"
            "    \"width\": 1,\n"
            "    \"height\": 2,\n"
            "    \"x\": -3,\n"
            "    \"y\": 0,\n"
            "    \"prev_x\": 0,\n"
            "    \"prev_y\": 5,\n"
            "    \"maximized\": false,\n"
            "    \"visible\": true,\n"
            "    \"decorated\": true,\n"
            "    \"fullscreen\": false\n"
            "  }\n"
            "}");
}

TEST(WrittenForm, ReadsBackAsTheSameTable) {
  // The labels need care in JSON: a quote, a backslash, a control character, a non-ASCII letter
  // and an empty name. The numbers sit at the ends of their ranges.
  const StateTable table{
      {"main", kMain},
      {"quote\" back\\slash \x01 ñ", WindowRecord{.width = 4294967295u, .x = INT32_MIN, .y = INT32_MAX}},
      {"", WindowRecord{}},
  };
  auto read = parse_state_file(format_state_file(table));
  ASSERT_TRUE(read.has_value()) << format_state_file(table);
  EXPECT_EQ(*read, table);
}

TEST(WrittenForm, LabelThatIsNotUtf8StillGivesReadableText) {
  // The byte 0xFF cannot occur in UTF-8, so this label has no exact form in JSON text. Writing
  // must still give a file that the reader accepts, or one odd label would cost the other records
  // too.
  auto read = parse_state_file(format_state_file({{"bad \xFF byte", kMain}}));
  ASSERT_TRUE(read.has_value());
  // begin() may be dereferenced only when the table is not empty, hence ASSERT.
  ASSERT_EQ(read->size(), 1u);
  // Compares the record alone; what becomes of the label is left open.
  EXPECT_EQ(read->begin()->second, kMain);
}

}  // namespace
}  // namespace quinar::session
