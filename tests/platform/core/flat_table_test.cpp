/*
 * Runs the same random inserts and erases on a FlatTable and a std::unordered_map, comparing
 * results and sizes after each step and then looking up keys 0 to 199 in both. One run uses a hash
 * that crowds the keys together, the other a hash that spreads them.
 */
#include <gtest/gtest.h>

#include <unordered_map>

#include "platform/core/flat_table.h"
#include "platform/core/random.h"

namespace truck {
namespace {

// Every key in one slot's run, so erasing must move the run back correctly.
struct Clash {
  uint64_t operator()(uint64_t k) const { return k % 3; }
};

template <class Hash>
void matchesAMap(uint64_t seed) {
  FlatTable<uint64_t, int, Hash> table;
  std::unordered_map<uint64_t, int*> want;
  int values[64];
  Random rng(seed);
  for (int i = 0; i < 20000; ++i) {
    uint64_t k = static_cast<uint64_t>(rng.range(0, 200));
    int* v = &values[i % 64];
    if (rng.range(0, 3) == 0) {
      EXPECT_EQ(table.erase(k), want.erase(k) == 1);
    } else {
      // emplace leaves an entry already there alone, so inserting a present key must return the
      // older pointer, not v.
      auto [it, added] = want.emplace(k, v);
      EXPECT_EQ(table.insert(k, v), it->second);
    }
    ASSERT_EQ(table.size(), want.size());
  }
  for (uint64_t k = 0; k < 200; ++k) {
    auto it = want.find(k);
    EXPECT_EQ(table.find(k), it == want.end() ? nullptr : it->second) << k;
  }
}

TEST(FlatTable, AgreesWithAMapThroughMixedInsertsAndErases) {
  matchesAMap<Clash>(1);
  struct Mixed {
    uint64_t operator()(uint64_t k) const { return mixBits(k); }
  };
  matchesAMap<Mixed>(2);
}

}  // namespace
}  // namespace truck
