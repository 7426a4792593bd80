// A class-wide integer that lives in the store under a fixed key, so that
// scenarios and tools read and write the stored value itself
// (`CoinManager.AMOUNT`, `TruckLoader.SelectedTruck`). Nothing is cached.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/scene/describe.h"
#include "platform/store/pref_store.h"

namespace truck {

struct StoredInt {
  PrefStore* store = nullptr;  // null: reads as the fallback, writes go nowhere
  std::string_view key;
  int32_t fallback = 0;
};

template <>
struct FieldCodec<StoredInt> {
  static std::string kind() { return "int"; }
  static void read(StoredInt& v, const Json& j, LinkResolver* r) {
    int32_t value = 0;
    FieldCodec<int32_t>::read(value, j, r);
    if (v.store) v.store->setInt(v.key, value);
  }
  static Json write(const StoredInt& v) { return v.store ? v.store->getInt(v.key, v.fallback) : v.fallback; }
  static void copy(StoredInt&, const StoredInt&, const CopyMap&) {}
};

// The store of the runtime an object belongs to: its scene's, or for an
// object outside any scene the runtime whose registry made it; else null.
PrefStore* storeOf(const Describable& obj);

}  // namespace truck
