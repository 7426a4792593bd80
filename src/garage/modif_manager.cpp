/*
 * Each category is one constant row of keys, button slot and lock check, and shared helpers do the
 * work from that row. A preview shows a part and stores its index under the preview key; fitting
 * copies that index to the fitted key, so the two steps are joined only through the store. A
 * purchase finds its row by the open panel, takes the price, fits the part, then refreshes the
 * locks and hides the buttons. callModifAll shows the fitted parts again and so clears an unbought
 * preview from the truck.
 */
#include "garage/modif_manager.h"

#include <array>

#include "garage/game_manager.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

// One row of the catalogue: the keys of a category and where its buttons sit.
struct modifManager::Category {
  std::string_view previewKey;  // "Call..."
  std::string_view fittedKey;   // "Selected..."
  int lockCount;                // parts 1..lockCount have an owned flag
  // Gives the key of a part's owned flag. Callers check that the part number lies in 1..lockCount
  // before they use it.
  std::string_view (*lockKey)(int);
  int slot;                     // in buyButtons and selectButtons
  // A member pointer, so that one purchase path can run the lock check of whichever category was
  // bought.
  void (GameManager::*checkLock)();
};

const modifManager::Category modifManager::kExhaust{keys::kCallExhaust, keys::kSelectedExhaust, keys::kExhaustLockCount,
                                                   keys::exhaustLock, 0, &GameManager::checkExhaustLock};
const modifManager::Category modifManager::kGuard{keys::kCallGuard, keys::kSelectedGuard, keys::kGuardLockCount,
                                                 keys::guardLock, 1, &GameManager::checkGuardLock};
const modifManager::Category modifManager::kHorn{keys::kCallHorn, keys::kSelectedHorn, keys::kHornLockCount,
                                                keys::hornLock, 2, &GameManager::checkHornLock};
const modifManager::Category modifManager::kRim{keys::kCallRim, keys::kSelectedRim, keys::kRimLockCount,
                                               keys::rimLock, 3, &GameManager::checkRimLock};
const modifManager::Category modifManager::kRoof{keys::kCallRoof, keys::kSelectedRoof, keys::kRoofLockCount,
                                                keys::roofLock, 4, &GameManager::checkRoofLock};

namespace {
constexpr int kRimSets = 6;
constexpr int kWheelsPerSet = 4;
}  // namespace

void modifManager::start() {
  callModifAll();
  // The store keeps the plate as it was typed, so the upper-casing is done again each time the
  // text is shown.
  if (!plateText.empty() && plateText[0])
    plateText[0]->text = runtime().device().toUpper(runtime().store().getString(keys::kPlateText));
}

void modifManager::callModifAll() {
  PrefStore& store = runtime().store();
  // A fitted index the list does not hold shows the first part; the key stays as stored.
  showOnly(exhaust, store.getInt(keys::kSelectedExhaust));
  showOnly(guard, store.getInt(keys::kSelectedGuard));
  showOnly(horn, store.getInt(keys::kSelectedHorn));
  showOnly(roof, store.getInt(keys::kSelectedRoof));
  // A rim set is a list of wheels shown together, not one entry of a list, so showOnly does not
  // fit here.
  showRimSet(store.getInt(keys::kSelectedRim));
}

// Hides the wheels of all six sets before it shows one, so wheels of two sets are never left on
// together.
void modifManager::showRimSet(int set) {
  const std::array<const NodeList*, kRimSets> sets{&rim0, &rim1, &rim2, &rim3, &rim4, &rim5};
  for (const NodeList* wheels : sets) setAllActive(*wheels, false);
  // Sets 1 to 5 pass unchanged; a negative number, or 6 and above, becomes 0, which keeps the
  // array index below in range.
  if (set < 1 || set >= kRimSets) set = 0;
  const NodeList& wheels = *sets[static_cast<size_t>(set)];
  // A list shorter than four shows the wheels it has; entries past the fourth stay hidden.
  for (size_t i = 0; i < wheels.size() && i < kWheelsPerSet; ++i) setActive(wheels[i], true);
}

// Part 0 has no flag and counts as owned from the start. A number outside 1..lockCount is answered
// without reading the store: with a lockCount of 5, part 6 is not owned.
bool modifManager::owned(const Category& cat, int c) const {
  if (c == 0) return true;
  if (c < 1 || c > cat.lockCount) return false;
  return runtime().store().getInt(cat.lockKey(c)) != 0;
}

void modifManager::preview(const Category& cat, const NodeList* parts, int c) {
  if (!parts) {
    showRimSet(c);
  } else {
    // A part the truck does not carry can be neither shown nor sold.
    if (!holdsIndex(*parts, c)) return;
    // The range check has passed by now, so an index the list lacks leaves the truck, the buttons
    // and the preview key as they were.
    setAllActive(*parts, false);
    setActive((*parts)[static_cast<size_t>(c)], true);
  }
  // fit takes no part number and reads this key instead, so saving or buying acts on the part last
  // previewed in the category.
  runtime().store().setInt(cat.previewKey, c);
  // Stands in for a button when a list has no entry at the slot; setActive skips an empty link. It
  // is a named local because both references below may bind to it and are used until the end of
  // the method.
  const Link<SceneNode> none;
  const Link<SceneNode>& buy = holdsIndex(buyButtons, cat.slot) ? buyButtons[static_cast<size_t>(cat.slot)] : none;
  const Link<SceneNode>& select =
      holdsIndex(selectButtons, cat.slot) ? selectButtons[static_cast<size_t>(cat.slot)] : none;
  // One button is hidden as the other is shown, so the slot offers either buying or selecting, not
  // both.
  if (owned(cat, c)) {
    setActive(buy, false);
    setActive(select, true);
  } else {
    setActive(select, false);
    setActive(buy, true);
  }
}

void modifManager::callModifExh(int c) { preview(kExhaust, &exhaust, c); }
void modifManager::callModifGua(int c) { preview(kGuard, &guard, c); }
void modifManager::callModifHor(int c) { preview(kHorn, &horn, c); }
void modifManager::callModifRoo(int c) { preview(kRoof, &roof, c); }
// Any rim index shows a set: 1-5 their own, others set 0.
void modifManager::callModifRim(int c) { preview(kRim, nullptr, c); }

// Makes the previewed part the fitted one. With 3 under the preview key and a lockCount of at
// least 3, the fitted key becomes 3 and the flag of part 3 becomes 1. Part 0 is fitted without a
// flag, since owned accepts it anyway. The price is not handled here; buyModifPart takes it before
// calling.
void modifManager::fit(const Category& cat) {
  PrefStore& store = runtime().store();
  const int c = store.getInt(cat.previewKey);
  store.setInt(cat.fittedKey, c);
  if (c >= 1 && c <= cat.lockCount) store.setInt(cat.lockKey(c), 1);
}

void modifManager::saveExhaustMet() { fit(kExhaust); }
void modifManager::saveGuardMet() { fit(kGuard); }
void modifManager::saveHornMet() { fit(kHorn); }
void modifManager::saveRoofMet() { fit(kRoof); }
void modifManager::saveRimMet() { fit(kRim); }

// Without a linked GameManager the purchase still stands and only this refresh is left out.
void modifManager::refreshLocks(const Category& cat) {
  if (gameManager) (gameManager.get()->*cat.checkLock)();
}

// Used after a purchase, when the part is both owned and fitted and neither button has a use. The
// next preview in the category shows one of them again.
void modifManager::hideButtons(int slot) {
  if (holdsIndex(buyButtons, slot)) setActive(buyButtons[static_cast<size_t>(slot)], false);
  if (holdsIndex(selectButtons, slot)) setActive(selectButtons[static_cast<size_t>(slot)], false);
}

void modifManager::buyModifPart() {
  auto isOpen = [](const Link<SceneNode>& panel) { return panel && panel->activeInHierarchy(); };
  // Should several panels be open, the first in this order wins. An empty link counts as closed.
  const Category* cat = isOpen(exhaustPanel) ? &kExhaust
                        : isOpen(guardPanel) ? &kGuard
                        : isOpen(hornPanel)  ? &kHorn
                        : isOpen(rimPanel)   ? &kRim
                        : isOpen(roofPanel)  ? &kRoof
                                             : nullptr;
  // With no category open there is nothing to buy, so nothing is charged.
  if (cat) {
    PrefStore& store = runtime().store();
    const int money = store.getInt(keys::kTotalMoney);
    // A balance of exactly 5000 is enough and leaves 0. With 4999 the notice opens and neither the
    // money nor the fitted part is written.
    if (money < kPartPrice) {
      setActive(notEnoughtPanel, true);
      // Puts the fitted parts back in place of the preview that could not be paid for.
      callModifAll();
      return;
    }
    store.setInt(keys::kTotalMoney, money - kPartPrice);
    // Comes before the lock refresh, so that the check runs with the new owned flag already
    // stored.
    fit(*cat);
    refreshLocks(*cat);
    hideButtons(cat->slot);
  }
  // Also runs when no category was open; the early return above skips it, as the balance has not
  // changed there.
  if (gameManager) gameManager->checkMoney();
}

void modifManager::changePlate(std::string plateTextx) {
  PrefStore& store = runtime().store();
  store.setString(keys::kPlateText, plateTextx);
  const std::string shown = runtime().device().toUpper(store.getString(keys::kPlateText));
  for (auto& plate : plateText)
    if (plate) plate->text = shown;
}

void modifManager::describe(Describer& d) {
  d.field("gameManager", gameManager)
      .field("exhaust", exhaust)
      .field("guard", guard)
      .field("horn", horn)
      .field("roof", roof)
      .field("rim0", rim0)
      .field("rim1", rim1)
      .field("rim2", rim2)
      .field("rim3", rim3)
      .field("rim4", rim4)
      .field("rim5", rim5)
      .field("plateText", plateText)
      .field("buyButtons", buyButtons)
      .field("selectButtons", selectButtons)
      .field("notEnoughtPanel", notEnoughtPanel)
      .field("exhaustPanel", exhaustPanel)
      .field("guardPanel", guardPanel)
      .field("hornPanel", hornPanel)
      .field("rimPanel", rimPanel)
      .field("roofPanel", roofPanel)
      .call("callModifExh", &modifManager::callModifExh)
      .call("callModifGua", &modifManager::callModifGua)
      .call("callModifHor", &modifManager::callModifHor)
      .call("callModifRoo", &modifManager::callModifRoo)
      .call("callModifRim", &modifManager::callModifRim)
      .call("callModifAll", &modifManager::callModifAll)
      .call("saveExhaustMet", &modifManager::saveExhaustMet)
      .call("saveGuardMet", &modifManager::saveGuardMet)
      .call("saveHornMet", &modifManager::saveHornMet)
      .call("saveRoofMet", &modifManager::saveRoofMet)
      .call("saveRimMet", &modifManager::saveRimMet)
      .call("buyModifPart", &modifManager::buyModifPart)
      .call("changePlate", &modifManager::changePlate);
}

}  // namespace truck
