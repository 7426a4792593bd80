// Counts heap allocations by replacing the global operator new, and Bullet's
// own through its allocation hook; include it in exactly one source file of
// a benchmark program.
#pragma once
#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// The replaced pair below is matched; GCC cannot see that through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline std::atomic<uint64_t> gAllocations{0};

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Bullet allocates with malloc behind its aligned allocator, out of sight
// of operator new.
inline void* countedBulletAlloc(size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
inline void countedBulletFree(void* p) { std::free(p); }
inline const bool gBulletAllocationsCounted = (btAlignedAllocSetCustom(countedBulletAlloc, countedBulletFree), true);
