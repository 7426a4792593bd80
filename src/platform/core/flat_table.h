// A hash table from keys to pointers in one flat array (open addressing,
// linear probing, backward-shift erasing). It grows only when it holds more
// than ever before, so a steady game adds and removes entries without
// touching the heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace truck {

// Mixes all bits into the low ones, which pick the slot.
inline uint64_t mixBits(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  return x ^ (x >> 33);
}

template <class Key, class Value, class Hash>
class FlatTable {
 public:
  size_t size() const { return count_; }

  // What k maps to, or null.
  Value* find(const Key& k) const {
    if (count_ == 0) return nullptr;
    for (size_t i = home(k);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.value) return nullptr;
      if (s.key == k) return s.value;
    }
  }

  // Maps k to v (not null) unless k is there already; returns what k maps to.
  Value* insert(const Key& k, Value* v) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    for (size_t i = home(k);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.value) {
        s.key = k;
        s.value = v;
        ++count_;
        return v;
      }
      if (s.key == k) return s.value;
    }
  }

  bool erase(const Key& k) {
    if (count_ == 0) return false;
    size_t gap = home(k);
    for (;; gap = (gap + 1) & mask_) {
      if (!slots_[gap].value) return false;
      if (slots_[gap].key == k) break;
    }
    // Entries further along the run move back into the gap unless that
    // would put them before their home slot.
    for (size_t j = (gap + 1) & mask_; slots_[j].value; j = (j + 1) & mask_) {
      size_t h = home(slots_[j].key);
      bool stays = gap <= j ? (gap < h && h <= j) : (gap < h || h <= j);
      if (stays) continue;
      slots_[gap] = slots_[j];
      gap = j;
    }
    slots_[gap].value = nullptr;
    --count_;
    return true;
  }

 private:
  struct Slot {
    Key key{};
    Value* value = nullptr;
  };
  size_t home(const Key& k) const { return static_cast<size_t>(Hash()(k)) & mask_; }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot& s : old)
      if (s.value) insert(s.key, s.value);
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0, count_ = 0;
};

}  // namespace truck
