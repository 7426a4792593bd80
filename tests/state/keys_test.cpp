/*
 * Pins the exact text of the state keys: the colour key built from a model number, the numbered
 * lock families with their lower and upper bounds, and the four position slots, which must not
 * share a name.
 */
#include "state/keys.h"

#include <gtest/gtest.h>

#include <set>

namespace truck::keys {
namespace {

TEST(Keys, TruckColourKeyAppendsTheModelNumberInDecimalDigits) {
  EXPECT_EQ(truckColorKey(0), "TruckColor0");
  EXPECT_EQ(truckColorKey(2), "TruckColor2");
  EXPECT_EQ(truckColorKey(15), "TruckColor15");
}

TEST(Keys, EachLockFamilyRunsFromOneToItsLastPart) {
  struct Family {
    std::string_view (*key)(int);
    int count;  // parts in the category
    const char* first;
    const char* last;
  };
  const Family families[] = {
      {exhaustLock, kExhaustLockCount, "exhaustLocks1", "exhaustLocks4"},
      {guardLock, kGuardLockCount, "guardLocks1", "guardLocks6"},
      {hornLock, kHornLockCount, "hornLocks1", "hornLocks3"},
      {roofLock, kRoofLockCount, "roofLocks1", "roofLocks7"},
      {rimLock, kRimLockCount, "rimLocks1", "rimLocks4"},
  };
  for (const Family& f : families) {
    SCOPED_TRACE(f.first);
    EXPECT_EQ(f.key(1), f.first);
    EXPECT_EQ(f.key(f.count), f.last);
    // Drops the final digit of the first key, so "hornLocks1" gives "hornLocks", and the loop then
    // expects "hornLocks1" to "hornLocks3".
    std::string prefix(f.first, std::string_view(f.first).size() - 1);
    for (int n = 1; n <= f.count; ++n) EXPECT_EQ(f.key(n), prefix + std::to_string(n));
    // Numbers start at one, so zero and count + 1 are the nearest bad values on either side.
    EXPECT_THROW(f.key(0), std::out_of_range);
    EXPECT_THROW(f.key(f.count + 1), std::out_of_range);
  }
}

TEST(Keys, FreeDriveAndCareerPositionSlotsShareNoKey) {
  std::set<std::string_view> seen;
  for (const PositionKeys& slot : {kFreeDriveTruck, kFreeDriveLocation, kCareerTruck, kCareerLocation})
    for (std::string_view k : {slot.flag, slot.posX, slot.posY, slot.posZ, slot.rotX, slot.rotY, slot.rotZ})
      EXPECT_TRUE(seen.insert(k).second) << "used twice: " << k;
  // Four slots of seven keys each: 4 * 7 = 28 distinct names.
  EXPECT_EQ(seen.size(), 28u);
}

}  // namespace
}  // namespace truck::keys
