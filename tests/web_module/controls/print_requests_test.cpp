// When the print dialog may open.
#include "web_module/controls/print_requests.h"

#include <gtest/gtest.h>

namespace quinar::web::controls {
namespace {

using From = PrintRequests::From;

TEST(PrintRequests, OneAtATime) {
  PrintRequests print;
  // The object only keeps state: the test reports each dialog with opened() and closed(), and
  // until closed() arrives neither the page nor the user may open another.
  ASSERT_TRUE(print.may_open(From::kPage));
  print.opened();
  EXPECT_FALSE(print.may_open(From::kPage));
  EXPECT_FALSE(print.may_open(From::kUser));
  print.closed(true);
  EXPECT_TRUE(print.may_open(From::kPage));
}

TEST(PrintRequests, APageDismissedThreeTimesInARowWaitsForItsNextLoad) {
  PrintRequests print;
  // Each round ends in closed(false), a dismissal, and the ASSERT shows that the page may still
  // ask until the limit is reached.
  for (int i = 0; i < PrintRequests::kDismissedInARow; ++i) {
    ASSERT_TRUE(print.may_open(From::kPage)) << "dialog " << i + 1;
    print.opened();
    print.closed(false);
  }
  EXPECT_FALSE(print.may_open(From::kPage));
  EXPECT_TRUE(print.may_open(From::kUser)) << "the user's Ctrl+P always opens";
  print.new_page();
  EXPECT_TRUE(print.may_open(From::kPage));
}

TEST(PrintRequests, APrintedOneEndsTheRow) {
  PrintRequests print;
  // Four dismissals in total, but the printed one in the middle restarts the count, so no more
  // than two stand in a row and the page may still ask.
  for (const bool printed : {false, false, true, false, false}) {
    ASSERT_TRUE(print.may_open(From::kPage));
    print.opened();
    print.closed(printed);
  }
  EXPECT_TRUE(print.may_open(From::kPage));
}

}  // namespace
}  // namespace quinar::web::controls
