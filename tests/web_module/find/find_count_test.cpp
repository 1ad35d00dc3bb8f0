// What the find bar says of the matches as the user steps through them.
#include "web_module/find/find_count.h"

#include <gtest/gtest.h>

namespace quinar::web::find {
namespace {

// An empty text stands for "no answer yet". clear() alone leaves it empty, so a search still
// running is not reported as one without results; only found() or not_found() makes the text say
// something.
TEST(FindCount, SaysNothingUntilTheEngineAnswers) {
  FindCount count;
  EXPECT_EQ(count.text(), "");
  count.clear();
  EXPECT_EQ(count.text(), "");
}

TEST(FindCount, StepsThroughTheMatchesWrappingBothWays) {
  FindCount count;
  count.clear();
  count.found(3);
  EXPECT_EQ(count.text(), "1 de 3");
  count.next();
  // The first found() after clear() sets the total and later ones leave it alone. Here found(3)
  // fixed it at 3, so this found(1) must not turn "2 de 3" into "2 de 1".
  count.found(1);  // the engine answers each step with the one match it went to
  EXPECT_EQ(count.text(), "2 de 3");
  count.next();
  count.next();
  EXPECT_EQ(count.text(), "1 de 3") << "past the last comes the first";
  count.previous();
  EXPECT_EQ(count.text(), "3 de 3") << "before the first comes the last";
}

TEST(FindCount, ANewSearchStartsAtItsFirstMatch) {
  FindCount count;
  count.clear();
  count.found(5);
  count.next();
  // Without clear() the 5 would stay as the total and found(2) would be taken for the answer to a
  // step.
  count.clear();
  count.found(2);
  EXPECT_EQ(count.text(), "1 de 2");
}

TEST(FindCount, NoMatchSaysSoAndStepsDoNothing) {
  FindCount count;
  count.clear();
  count.found(0);
  EXPECT_EQ(count.text(), "Sin resultados");
  count.next();
  count.previous();
  EXPECT_EQ(count.text(), "Sin resultados");
  count.clear();
  count.not_found();
  EXPECT_EQ(count.text(), "Sin resultados");
  count.clear();
  EXPECT_EQ(count.text(), "");
}

TEST(FindCount, BeyondWhatTheEngineCountsTheTotalIsOpen) {
  FindCount count;
  count.clear();
  count.found(FindCount::kMaxCounted + 1);
  EXPECT_EQ(count.text(), "1 de más de 1000");
  // Wrapping back needs a known total. With 1001 reported there is none, so the position stays at
  // 1.
  count.previous();
  EXPECT_EQ(count.text(), "1 de más de 1000") << "where the last one is is not known";
  count.next();
  EXPECT_EQ(count.text(), "2 de más de 1000");
}

}  // namespace
}  // namespace quinar::web::find
