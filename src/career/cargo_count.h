// The scene's shared cargo count under "sayi", kept by every drop zone and
// target marker of a scene.
#pragma once

namespace truck {

class PrefStore;

namespace cargoCount {
// Starts the count at 0 for a new scene; returns it.
int reset(PrefStore& store);
// The count as it stands.
int read(const PrefStore& store);
// Counts one piece on top of the stored total, durable at once; returns the new count.
int add(PrefStore& store);
}  // namespace cargoCount

}  // namespace truck
