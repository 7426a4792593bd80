/*
 * Draws a job offer and later pays it out. taskCreator picks a destination other than the current
 * depot, measures the way, draws weight and pay, and writes the results both to its own fields and
 * to the store, where the depot scanner looks up the destination, weight and pay. endTask works
 * from the fields, so the offer being paid must still be in them when it is called.
 */
#include "career/task_manager.h"

#include "career/waypoint_manager.h"
#include "platform/scene/runtime.h"
#include "platform/ui/text_label.h"
#include "state/keys.h"

namespace truck {

namespace {
void setLabelText(const Link<TextLabel>& label, std::string text) {
  if (label) label->text = std::move(text);
}
}  // namespace

// With profit 2500, 30 tons and a distance of 1234.5 the sum is 2500 + 300 + 123 = 2923; the cast
// cuts 123.45 toward zero.
int taskManager::earnings(int profit, int tones, float distance) {
  return profit + 10 * tones + static_cast<int>(distance / 10.f);
}

std::string taskManager::distanceText(float d) const { return runtime().device().formatFixed(d, 1) + "m"; }

void taskManager::taskCreator() {
  PrefStore& store = runtime().store();
  if (store.getInt(keys::kGorevAl) != 0) {
    endTask();
    return;
  }
  Random& rng = runtime().random();
  // Name lookup before :: passes over the member link of the same name, so this reaches the
  // class's static function.
  int here = waypointManager::storedDepot(store, keys::kYakindakiTask);
  // range leaves out its upper bound, so this draws 0..8. With nine depots there is another one to
  // find whatever here is, so the loop can end.
  do {
    random = rng.range(0, waypointManager::kDepotCount);
  } while (random == here);
  store.setInt(keys::kRandom, random);

  itaskDistance = 0;
  // Without the manager link or either depot node the distance stays 0, and the offer then carries
  // no distance bonus.
  if (waypointManager) {
    auto& depots = waypointManager->gorev;
    auto at = [&](int i) { return static_cast<size_t>(i) < depots.size() ? depots[static_cast<size_t>(i)].get() : nullptr; };
    SceneNode* from = at(here);
    SceneNode* to = at(random);
    if (from && to) itaskDistance = glm::distance(from->transform().position(), to->transform().position());
  }
  itaskTones = rng.range(20, 50);
  itaskProfit = rng.range(2000, 3100);
  store.setFloat(keys::kItaskDistance, itaskDistance);
  store.setFloat(keys::kItaskTones, static_cast<float>(itaskTones));
  store.setFloat(keys::kItaskProfit, static_cast<float>(itaskProfit));

  const Device& dev = runtime().device();
  setLabelText(taskProfit, dev.formatInt(itaskProfit) + " + EXTRAS");
  setLabelText(taskDistance, distanceText(itaskDistance));
  setLabelText(taskTones, dev.formatInt(itaskTones) + " TONS");
}

void taskManager::endTask() {
  const Device& dev = runtime().device();
  setLabelText(endDistance, distanceText(itaskDistance));
  setLabelText(endTones, dev.formatInt(itaskTones) + " TONS");
  // The summary keeps the distance bonus's fraction; the payout drops it.
  setLabelText(endProfit, "Earnings $" + dev.formatInt(itaskProfit) + " + " + dev.formatInt(10 * itaskTones) + " + " +
                         dev.formatGeneral(itaskDistance / 10.f));

  PrefStore& store = runtime().store();
  store.setInt(keys::kTotalMoney, store.getInt(keys::kTotalMoney) + earnings(itaskProfit, itaskTones, itaskDistance));
  store.setInt(keys::kComplatedLevel, store.getInt(keys::kComplatedLevel) + 1);
}

void taskManager::describe(Describer& d) {
  d.field("taskUI", taskUI)
      .field("taskTones", taskTones)
      .field("taskProfit", taskProfit)
      .field("taskDistance", taskDistance)
      .field("endTones", endTones)
      .field("endProfit", endProfit)
      .field("endDistance", endDistance)
      .field("xtaskTones", xtaskTones)
      .field("xtaskProfit", xtaskProfit)
      .field("xtaskDistance", xtaskDistance)
      .field("itaskTones", itaskTones)
      .field("itaskProfit", itaskProfit)
      .field("itaskDistance", itaskDistance)
      .field("waypointManager", waypointManager)
      .field("random", random)
      .call("taskCreator", &taskManager::taskCreator)
      .call("endTask", &taskManager::endTask);
}

}  // namespace truck
