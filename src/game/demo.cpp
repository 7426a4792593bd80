/*
 * Drives one delivery from start to finish: runDemo opens the store, builds a scene with a depot
 * and a truck, then steps frames by hand. The driver script moves the truck in update and raises
 * arrived at the depot, which ends both the frame loop and the script's own progress routine. The
 * payment goes through the runtime's store, which is flushed once the loop is over.
 */
#include "game/demo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {

// Drives straight at a depot 100 units ahead and reports on arrival.
class DemoDriver : public GameScript {
 public:
  Link<SceneNode> depot;
  float speed = 12.f;
  bool arrived = false;

  void start() override {
    std::printf("Demo: truck at %.1f, depot %.1f units ahead\n", transform().position().z,
                depot->transform().position().z - transform().position().z);
    startRoutine(report(this));
  }
  void update() override {
    if (arrived) return;
    Vec3 to = depot->transform().position() - transform().position();
    float d = glm::length(to);
    if (d < 1.f) {
      // Set together with the payment: the check at the top of update then returns early, so the
      // 2500 is added once.
      arrived = true;
      int money = runtime().store().getInt(keys::kTotalMoney) + 2500;
      runtime().store().setInt(keys::kTotalMoney, money);
      std::printf("Demo: delivered at %.1f s, Total Money: $%d\n", runtime().time(), money);
      return;
    }
    // The step is capped at the remaining distance, so a long frame cannot overshoot. At speed 12
    // and 1/60 s a step is 0.2 units. Dividing by d is sound because distances under 1 have
    // returned above.
    transform().setPosition(transform().position() + to / d * std::min(d, speed * runtime().deltaTime()));
  }
  static TimedRoutine report(DemoDriver* self) {
    while (!self->arrived) {
      co_await WaitSeconds{2};
      Vec3 to = self->depot->transform().position() - self->transform().position();
      std::printf("Demo: %s m to go\n", self->runtime().device().formatFixed(glm::length(to), 1).c_str());
    }
  }
};

}  // namespace

std::string storeFilePath(const std::string& dataDir) {
  std::filesystem::path dir;
  if (!dataDir.empty()) dir = dataDir;
  else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) dir = std::filesystem::path(x) / "truckgame";
  else if (const char* h = std::getenv("HOME"); h && *h) dir = std::filesystem::path(h) / ".local/share/truckgame";
  else dir = "truckgame-data";
  return (dir / "progress.db").string();
}

int runDemo(const std::string& dataDir, uint64_t seed) {
  Runtime::Options o;
  o.seed = seed;
  try {
    o.store = PrefStore::openFile(storeFilePath(dataDir));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    return 1;
  }
  Runtime rt(std::move(o));
  auto scene = std::make_unique<Scene>(rt, "Demo");
  SceneNode& depot = scene->createNode("Depot");
  depot.transform().setPosition({0, 0, 100});
  SceneNode& truck = scene->createNode("Truck");
  auto& driver = truck.add<DemoDriver>();
  driver.depot = &depot;
  rt.replaceScene(std::move(scene));
  // At most 1800 frames, 30 s of game time. The trip needs about 8.3 s, as 99 units at 12 per
  // second bring the truck within 1 unit of the depot.
  for (int i = 0; i < 60 * 30 && !driver.arrived; ++i) rt.frame(1.f / 60.f);
  rt.store().flush();
  return driver.arrived ? 0 : 1;
}

}  // namespace truck
