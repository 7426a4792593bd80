#include "career/cargo_count.h"

#include "platform/store/pref_store.h"
#include "state/keys.h"

namespace truck::cargoCount {

int reset(PrefStore& store) {
  store.deleteKey(keys::kSayi);
  return read(store);
}

int read(const PrefStore& store) { return store.getInt(keys::kSayi); }

int add(PrefStore& store) {
  // From the stored total, not a copy taken at the start of the frame: two
  // zones counting in the same frame must not overwrite each other's piece.
  int n = read(store) + 1;
  store.setInt(keys::kSayi, n);
  store.save(true);  // a failure is kept; the frame's save tells the player
  return n;
}

}  // namespace truck::cargoCount
