// The runtime's one seeded random generator; replays and tests set the seed.
#pragma once
#include <cstdint>
#include <random>

namespace truck {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed) { gen_.seed(seed); }
  // Integer in [lo, hi): the upper bound never occurs; lo when hi <= lo.
  int range(int lo, int hi);
  // Float in [lo, hi].
  float range(float lo, float hi);
  // Float in [0, 1].
  float value() { return range(0.f, 1.f); }

 private:
  std::mt19937_64 gen_;
};

}  // namespace truck
