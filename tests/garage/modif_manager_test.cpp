// The part catalogue on the garage scene of the scenario files: which parts
// count as owned when previewed, and what buying each part writes.
#include "garage/modif_manager.h"

#include <gtest/gtest.h>

#include "game/registry.h"
#include "platform/ui/button.h"
#include "state/keys.h"

namespace truck {
namespace {

// Drives the garage scene's modifManager through one table of part categories, so the same checks
// run for exhausts, guards, horns, rims and roofs. Each row pairs a preview method with the store
// keys it should write, the slot whose buttons it changes and the panel it belongs to. A test
// previews a part through the member pointer, reads the slot's buttons to learn whether the part
// counts as owned, then presses Buy or calls a save method. The results are read back from the
// preference store.
struct Category {
  const char* name;
  void (modifManager::*preview)(int);
  int parts;  // in the scene's list (rims: sets)
  int slot;
  std::string_view (*lockKey)(int);
  int lockCount;
  std::string_view previewKey, fittedKey;
  const char* panel;
};
const Category kCategories[] = {
    {"exhaust", &modifManager::callModifExh, 5, 0, keys::exhaustLock, keys::kExhaustLockCount, keys::kCallExhaust,
     keys::kSelectedExhaust, "/Canvas/Panels/Exhaust"},
    {"guard", &modifManager::callModifGua, 7, 1, keys::guardLock, keys::kGuardLockCount, keys::kCallGuard,
     keys::kSelectedGuard, "/Canvas/Panels/Guard"},
    {"horn", &modifManager::callModifHor, 4, 2, keys::hornLock, keys::kHornLockCount, keys::kCallHorn,
     keys::kSelectedHorn, "/Canvas/Panels/Horn"},
    {"rim", &modifManager::callModifRim, 6, 3, keys::rimLock, keys::kRimLockCount, keys::kCallRim, keys::kSelectedRim,
     "/Canvas/Panels/Rim"},
    {"roof", &modifManager::callModifRoo, 8, 4, keys::roofLock, keys::kRoofLockCount, keys::kCallRoof,
     keys::kSelectedRoof, "/Canvas/Panels/Roof"},
};

// A new runtime and a newly loaded scene serve each test, so owned parts and money don't carry
// over between tests. The start value is stored before the scene loads, and one frame runs before
// the manager is looked up.
struct Garage : ::testing::Test {
  std::unique_ptr<Runtime> rt = makeGameRuntime();
  modifManager* modif = nullptr;

  void SetUp() override {
    rt->store().setInt(keys::kBaslangicMain, 1);
    rt->scenes().loadFileNow(TRUCK_TEST_DIR "/scenarios/garage/garage.json");
    rt->frame(0.02f);
    modif = rt->scene().find<modifManager>();
    ASSERT_NE(modif, nullptr);
  }
  // A wrong path throws with the path in the message instead of handing back a null node.
  SceneNode& at(const std::string& path) {
    SceneNode* n = rt->scene().findNode(path);
    if (!n) throw std::runtime_error("no node " + path);
    return *n;
  }
  bool active(const std::string& path) { return at(path).activeInHierarchy(); }
  // "buy", "select", or what else the two buttons of a slot show.
  std::string buttons(int slot) {
    // The two nodes are read separately so that a slot showing both buttons, or neither, gets its
    // own word and can't pass as "buy" or "select".
    bool buy = active("/Canvas/Buy/B" + std::to_string(slot));
    bool select = active("/Canvas/Select/S" + std::to_string(slot));
    return buy && !select ? "buy" : select && !buy ? "select" : buy ? "both" : "none";
  }
};

TEST_F(Garage, PreviewShowsSelectExactlyForOwnedParts) {
  for (const Category& cat : kCategories) {
    for (int c = 0; c < cat.parts; ++c) {
      SCOPED_TRACE(std::string(cat.name) + " " + std::to_string(c));
      (modif->*cat.preview)(c);
      EXPECT_EQ(rt->store().getInt(cat.previewKey), c);
      // Part 0 is owned without any lock key, so it shows Select even on an empty store.
      EXPECT_EQ(buttons(cat.slot), c == 0 ? "select" : "buy") << "fresh install";
    }
    // Any value but 0 under a lock key is ownership; rim set 5 has no key.
    for (int n = 1; n <= cat.lockCount; ++n) rt->store().setInt(cat.lockKey(n), n == 1 ? 2 : 1);
    for (int c = 0; c < cat.parts; ++c) {
      SCOPED_TRACE(std::string(cat.name) + " owned " + std::to_string(c));
      (modif->*cat.preview)(c);
      // Lock keys are numbered from 1 to lockCount, so a part above that count still offers Buy
      // when every lock in its category is open.
      EXPECT_EQ(buttons(cat.slot), c <= cat.lockCount ? "select" : "buy");
    }
  }
}

TEST_F(Garage, BuyingEachPartFitsItAndOpensOnlyItsOwnLock) {
  for (const Category& cat : kCategories) {
    at(cat.panel).setActive(true);
    for (int c = 1; c < cat.parts; ++c) {
      SCOPED_TRACE(std::string(cat.name) + " " + std::to_string(c));
      // The purse is refilled to 5000 for each part, and the balance of 0 checked below means each
      // purchase takes the whole amount.
      rt->store().setInt(keys::kTotalMoney, 5000);
      (modif->*cat.preview)(c);
      ASSERT_EQ(buttons(cat.slot), "buy");
      at("/Canvas/Buy/B" + std::to_string(cat.slot)).get<Button>()->press();
      EXPECT_EQ(rt->store().getInt(keys::kTotalMoney), 0);
      EXPECT_EQ(rt->store().getInt(cat.fittedKey), c);
      EXPECT_EQ(buttons(cat.slot), "none");
      // Parts are bought in rising order and their locks stay open. After part 2, locks 1 and 2
      // read 1 and lock 3 still reads 0, so a purchase that opened a later lock would fail here.
      for (int n = 1; n <= cat.lockCount; ++n) EXPECT_EQ(rt->store().getInt(cat.lockKey(n)), n <= c ? 1 : 0) << n;
    }
    at(cat.panel).setActive(false);
  }
}

TEST_F(Garage, SavingFitsThePreviewedPartWithoutCharging) {
  rt->store().setInt(keys::kTotalMoney, 100);
  // The save methods take no part number; they fit whatever was previewed last, so the preview
  // call has to come first.
  modif->callModifHor(3);
  modif->saveHornMet();
  modif->callModifRim(5);
  modif->saveRimMet();
  EXPECT_EQ(rt->store().getInt(keys::kSelectedHorn), 3);
  EXPECT_EQ(rt->store().getInt(keys::hornLock(3)), 1);
  EXPECT_EQ(rt->store().getInt(keys::kSelectedRim), 5);
  // Rim set 5 is fitted without a lock entry of its own. Checking hasKey rather than the value
  // also rules out a stored 0.
  for (int n = 1; n <= keys::kRimLockCount; ++n) EXPECT_FALSE(rt->store().hasKey(keys::rimLock(n)));
  EXPECT_EQ(rt->store().getInt(keys::kTotalMoney), 100);
}

}  // namespace
}  // namespace truck
