// The career's job-trailer toggle on the career fixture's four job trailers.
#include <gtest/gtest.h>

#include <set>

#include "career/career_fixture.h"
#include "career/trailer_manager_creer.h"
#include "state/keys.h"

namespace truck::testing {
namespace {

// Drives the job trailer's two-state toggle through the store and looks at which of the four
// trailer nodes are active. At state 0 a call shows one trailer and stores 1; at state 1 it hides
// them and stores 0; the stored state, not what is visible, decides which happens.
class JobTrailer : public CareerFixture {
 protected:
  void SetUp() override {
    load("career.json");
    frames(1);
  }
  trailerManagerCreer& toggle() { return get<trailerManagerCreer>("/CareerTrailer"); }
  std::string dorse(int i) { return "/Truck/Dorse" + std::to_string(i); }
  std::vector<int> shown() {
    std::vector<int> out;
    for (int i = 0; i < 4; ++i)
      if (active(dorse(i))) out.push_back(i);
    return out;
  }
};

TEST_F(JobTrailer, ShowsOneOfTheFirstThreeNeverTheFourth) {
  std::set<int> seen;
  // The choice is random; 200 rounds make it practically certain that each of the three turns up.
  for (int round = 0; round < 200; ++round) {
    toggle().trailerManagment();  // job accepted
    // An assertion that ends the test, because the next line reads the first element.
    ASSERT_EQ(shown().size(), 1u);
    seen.insert(shown()[0]);
    EXPECT_EQ(store().getInt(keys::kTrailerInt), 1);
    node(dorse(3)).setActive(true);  // delivery hides every entry, the fourth as well
    toggle().trailerManagment();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
}

TEST_F(JobTrailer, AcceptingWithATrailerAlreadyStoredHidesThemInstead) {
  node(dorse(1)).setActive(true);
  store().setInt(keys::kTrailerInt, 1);
  toggle().trailerManagment();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(store().getInt(keys::kTrailerInt), 0);
}

TEST_F(JobTrailer, AnUnknownStateDoesNothing) {
  store().setInt(keys::kTrailerInt, -1);
  toggle().trailerManagment();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(store().getInt(keys::kTrailerInt), -1);
}

}  // namespace
}  // namespace truck::testing
