#include "game/autopilot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "game/game_files.h"
#include "game/registry.h"
#include "platform/ui/button.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text_label.h"
#include "platform/physics/vehicle_rig.h"
#include "state/keys.h"

namespace truck {

namespace {

class Hasher {
 public:
  void bytes(const void* p, size_t n) {
    auto* c = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ c[i]) * 1099511628211ull;
  }
  void str(const std::string& s) { bytes(s.data(), s.size() + 1); }
  template <class T>
  void pod(const T& v) {
    bytes(&v, sizeof v);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

// Whether a button's click calls the operation (with that argument, when
// one is given).
bool calls(const Button& b, std::string_view op, const Json* arg) {
  for (auto& c : b.onClick.calls)
    if (c.call == op && (!arg || (c.arg && *c.arg == *arg))) return true;
  return false;
}

// The first pressable button whose click calls the operation, in the scene
// or under a node.
Button* buttonFor(const std::vector<Button*>& buttons, std::string_view op, const Json* arg = nullptr) {
  for (Button* b : buttons)
    if (b->node().activeInHierarchy() && b->canPress() && calls(*b, op, arg)) return b;
  return nullptr;
}

// The texts a panel shows, joined: what the player reads on it.
std::string panelText(SceneNode& panel) {
  std::string out;
  for (TextLabel* t : panel.getAllInChildren<TextLabel>()) {
    // Button captions are not news to the player.
    if (t->text.empty() || !t->isActiveAndEnabled() || t->node().getInParent<Button>()) continue;
    if (!out.empty()) out += " | ";
    out += t->text;
  }
  return out;
}

class Pilot {
 public:
  Pilot(Runtime& rt, const AutopilotOptions& o) : rt_(rt), o_(o) {}

  bool intoCareer() {
    auto& sm = rt_.scenes();
    if (sm.activeSceneName() != "Career") {
      // As a player would: the menu's career button if there is one.
      Scene& s = rt_.scene();
      Button* go = nullptr;
      for (Button* b : buttons_.of(s))
        if (b->node().activeInHierarchy())
          for (auto& c : b->onClick.calls)
            if (c.arg && c.arg->is_string() && c.arg->get<std::string>() == "Career" && b->canPress()) go = b;
      if (go) {
        say("Menu: pressing %s", go->node().name().c_str());
        go->press();
      } else {
        say("Menu: loading Career");
        sm.loadScene("Career");
      }
      sm.runDeferredLoads();
      for (int i = 0; i < 5 && sm.activeSceneName() != "Career"; ++i) rt_.frame(o_.dt);
    }
    if (sm.activeSceneName() != "Career") {
      std::fprintf(stderr, "autopilot: could not reach the career scene (at \"%s\")\n", sm.activeSceneName().c_str());
      return false;
    }
    say("Career scene loaded");
    return true;
  }

  // One frame of driving and pressing; false once it should stop.
  bool step() {
    Scene& s = rt_.scene();
    SceneNode* truck = truck_.in(s);
    SceneNode* jobPoint = jobPoint_.in(s);
    if (!truck || !jobPoint) {
      std::fprintf(stderr, "autopilot: the career scene has no /Truck or /JobPoint\n");
      return false;
    }
    VehicleRig* rig = firstActive(rigs_.of(*truck));
    if (o_.refuel && rig && rig->fuel <= 0) {
      rig->fuel = 100;
      ++refuels_;
      say("Refuelled: tank filled to 100 (refill %d)", refuels_);
    }
    reportPanels(s);
    if (rt_.timeScale() == 0) {
      // Game time stands still while paused: a pause no button ends would spin for ever.
      if (++pausedFrames_ > kMaxPausedFrames) {
        std::fprintf(stderr, "autopilot: the game stayed paused for %d frames at %.1f s\n", pausedFrames_,
                     rt_.time());
        stalled_ = true;
        return false;
      }
      unpause(s);
    } else {
      pausedFrames_ = 0;
    }

    int job = storeInt(keys::kGorevAl);
    if (rt_.time() - lastProgress_ > kGiveUpAfter) {
      // As a player would when nothing moves on: cancel the job, or, without
      // a cancel button on show, leave the scene and come back.
      ++cancelled_;
      lastProgress_ = rt_.time();
      Button* cancel = job ? buttonFor(s, "gorevIptal") : nullptr;
      if (cancel) {
        say("Job cancelled: no delivery offered at depot %d (give-up %d)", rt_.store().getInt(keys::kRandom),
            cancelled_);
        cancel->press();
      } else {
        say("Stuck: %s for %.0f s, reloading the career scene (give-up %d)",
            job ? "no delivery or cancel offered" : "no job offered", kGiveUpAfter, cancelled_);
        shown_.clear();
        panelsCanvas_ = nullptr;
        viewed_ = false;
        leaving_ = false;
        rt_.scenes().loadScene("Career");
        rt_.scenes().runDeferredLoads();
        return true;
      }
    } else if (job == 0) {
      if (Button* view = buttonFor(s, "gorevGor"); view && !viewed_) {
        view->press();
        viewed_ = true;
        if (SceneNode* offer = view->node().parent()) say("Offer: %s", panelText(*offer).c_str());
      } else if (Button* take = buttonFor(s, "gorevAlBırak"); take && viewed_) {
        take->press();
        viewed_ = false;
        lastProgress_ = rt_.time();
        say("Job taken: to depot %d", rt_.store().getInt(keys::kRandom));
      }
    } else if (Button* deliver = buttonFor(s, "gorevTeslim")) {
      deliver->press();
      ++jobs_;
      lastProgress_ = rt_.time();
      rt_.frame(o_.dt);
      reportPanels(rt_.scene());
      say("Job %d%s delivered: Total Money: $%d, completed jobs %d, fuel %.1f", jobs_, ofJobs().c_str(),
          rt_.store().getInt(keys::kTotalMoney), rt_.store().getInt(keys::kComplatedLevel), rig ? rig->fuel : 0.f);
      if (SceneNode* summary = rt_.scene().findNode("/Canvas/EndTaskUI"))
        if (Button* ok = truck::buttonFor(summary->getAllInChildren<Button>(), "SetActive")) ok->press();
      if (o_.jobs > 0 && jobs_ >= o_.jobs) return false;
    }

    // Where to: the destination depot while a job runs, else the job point.
    Vec3 goal = jobPoint->transform().position();
    if (job == 0) goal = offerGoal(*truck, goal, s);
    if (job == 1)
      if (SceneNode* d = depot(s, storeInt(keys::kRandom))) goal = d->transform().position();
    drive(*truck, rig, goal);

    if (o_.statusEvery > 0 && rt_.time() >= nextStatus_) {
      nextStatus_ += o_.statusEvery;
      Vec3 p = truck->transform().position();
      say("Status: %.0f s, truck at (%.0f, %.0f), %s, fuel %.1f, Total Money: $%d", rt_.time(), p.x, p.z,
          job ? "job active" : "no job", rig ? rig->fuel : 0.f, rt_.store().getInt(keys::kTotalMoney));
    }
    rt_.frame(o_.dt);
    return true;
  }

  int jobs() const { return jobs_; }
  int cancelled() const { return cancelled_; }
  bool stalled() const { return stalled_; }
  int refuels() const { return refuels_; }
  // " of N" when the run has a job limit.
  std::string ofJobs() const { return o_.jobs > 0 ? " of " + std::to_string(o_.jobs) : std::string(); }

  template <class... A>
  void say(const char* fmt, A... a) {
    std::fprintf(o_.out, "[%7.1f s] ", rt_.time());
    if constexpr (sizeof...(A) == 0) std::fputs(fmt, o_.out);
    else std::fprintf(o_.out, fmt, a...);
    std::fputc('\n', o_.out);
  }

 private:
  // Throttle towards the goal, easing off for bends and near the goal, and
  // backing out when it has been stuck for a while.
  void drive(SceneNode& truck, VehicleRig* rig, Vec3 goal) {
    Input& in = rt_.input();
    if (!axesKnown_) {
      vertical_ = in.axisIndex("Vertical");
      horizontal_ = in.axisIndex("Horizontal");
      handbrake_ = in.axisIndex("Handbrake");
      axesKnown_ = true;
    }
    Vec3 to = goal - truck.transform().position();
    to.y = 0;
    float dist = glm::length(to);
    Vec3 local = truck.transform().inverseTransformDirection(to);
    float heading = std::atan2(local.x, local.z) * kRad2Deg;
    float speed = rig ? rig->speed() : 0.f;

    if (reverseFor_ > 0) {
      reverseFor_ -= o_.dt;
      in.setAxisAt(vertical_, -0.6f);
      in.setAxisAt(horizontal_, heading > 0 ? -1.f : 1.f);
      in.setAxisAt(handbrake_, 0);
      return;
    }
    float want = dist > 150 ? 80.f : dist > 50 ? 40.f : dist > 6 ? 12.f : 0.f;
    if (std::fabs(heading) > 50) want = std::min(want, 18.f);
    float throttle = speed < want - 3 ? 1.f : speed > want + 5 ? -0.6f : 0.15f;
    if (want == 0) throttle = speed > 1 ? -1.f : 0.f;
    in.setAxisAt(vertical_, throttle);
    in.setAxisAt(horizontal_, std::clamp(heading / 30.f, -1.f, 1.f));
    in.setAxisAt(handbrake_, want == 0 ? 1.f : 0.f);

    // Stuck: pushing but not moving for three seconds.
    if (throttle > 0.5f && std::fabs(speed) < 1.f && (!rig || rig->fuel > 0)) stuckFor_ += o_.dt;
    else stuckFor_ = 0;
    if (stuckFor_ > 3) {
      stuckFor_ = 0;
      reverseFor_ = 2.5f;
    }
  }

  // The offer opens as the truck enters the job point. After a delivery the
  // job point comes to the depot the truck already stands in, so no entry
  // follows: as a player would, drive out of it and back in.
  Vec3 offerGoal(SceneNode& truck, Vec3 jobPoint, Scene& s) {
    Vec3 at = truck.transform().position();
    Vec3 away = at - jobPoint;
    away.y = 0;
    float dist = glm::length(away);
    if (leaving_) {
      if (dist < kLeaveDistance) return leaveTo_;
      leaving_ = false;
      waitedNear_ = 0;
      return jobPoint;
    }
    if (dist < kNearJobPoint && !buttonFor(s, "gorevGor")) waitedNear_ += o_.dt;
    else waitedNear_ = 0;
    if (waitedNear_ > kOfferWait) {
      Vec3 dir = truck.transform().forward();
      dir.y = 0;
      if (glm::length(dir) < 1e-3f) dir = Vec3(0, 0, 1);
      leaving_ = true;
      leaveTo_ = jobPoint + glm::normalize(dir) * (kLeaveDistance + 15.f);
      say("No offer at the job point: driving out of it to come back");
      return leaveTo_;
    }
    return jobPoint;
  }

  // The game stops itself for an empty tank or a found egg: take the offered way on.
  void unpause(Scene& s) {
    static const Json resume = 2;
    std::pair<const char*, const Json*> ways[] = {{"overFuelButton", nullptr}, {"continueEasterEgg", nullptr}, {"pauseGame", &resume}};
    for (auto [op, arg] : ways)
      if (Button* b = buttonFor(s, op, arg)) {
        say("Paused: pressing %s (%s)", b->node().name().c_str(), op);
        b->press();
        return;
      }
  }

  // The first rig on an active node, as getInChildren would find it.
  static VehicleRig* firstActive(const std::vector<VehicleRig*>& rigs) {
    for (VehicleRig* r : rigs)
      if (r->node().activeInHierarchy()) return r;
    return nullptr;
  }

  // A store value read every frame, looked up again only after a write.
  int storeInt(std::string_view key) {
    uint64_t writes = rt_.store().writeCount();
    if (writes != storeWrites_) {
      storeInts_.clear();
      storeWrites_ = writes;
    }
    for (auto& [k, v] : storeInts_)
      if (k == key) return v;
    int v = rt_.store().getInt(key);
    storeInts_.emplace_back(key, v);
    return v;
  }

  // The depot of that number, found again only when the number or the tree
  // changes.
  SceneNode* depot(const Scene& s, int number) {
    if (number != depotNumber_) {
      depot_ = Found{"/Depots/D" + std::to_string(number)};
      depotNumber_ = number;
    }
    return depot_.in(s);
  }

  // Prints a top-level UI panel's texts when it comes into view.
  void reportPanels(Scene& s) {
    SceneNode* canvas = canvas_.in(s);
    if (!canvas) return;
    // Nothing turned on or off and nothing joined or left: the same panels show.
    if (canvas == panelsCanvas_ && s.treeVersion() == panelsTree_ && s.activeChanges() == panelsActive_) return;
    panelsCanvas_ = canvas;
    panelsTree_ = s.treeVersion();
    panelsActive_ = s.activeChanges();
    // A handful of panels: lists read faster than sets, and the two are
    // swapped rather than built anew.
    shownNow_.clear();
    for (auto& c : canvas->children()) {
      if (!c->activeInHierarchy()) continue;
      shownNow_.push_back(c.get());
      if (std::find(shown_.begin(), shown_.end(), c.get()) == shown_.end()) {
        std::string text = panelText(*c);
        if (!text.empty()) say("Shown %s: %s", c->name().c_str(), text.c_str());
      }
    }
    std::swap(shown_, shownNow_);
  }

  // The first pressable button of the scene whose click calls the
  // operation. The buttons that call it are gathered once per tree: what a
  // click calls comes from the scene's files and stays in play.
  Button* buttonFor(Scene& s, std::string_view op, const Json* arg = nullptr) {
    const std::vector<Button*>& all = buttons_.of(s);
    if (s.treeVersion() != callersTree_ || &s != callersScene_) {
      callers_.clear();
      callersTree_ = s.treeVersion();
      callersScene_ = &s;
    }
    auto it = std::find_if(callers_.begin(), callers_.end(), [&](const Callers& c) { return c.op == op && c.arg == arg; });
    if (it == callers_.end()) {
      Callers c{op, arg, {}};
      for (Button* b : all)
        if (calls(*b, op, arg)) c.buttons.push_back(b);
      callers_.push_back(std::move(c));
      it = callers_.end() - 1;
    }
    for (Button* b : it->buttons)
      if (b->node().activeInHierarchy() && b->canPress()) return b;
    return nullptr;
  }

  Runtime& rt_;
  const AutopilotOptions& o_;
  SceneList<Button> buttons_;  // searched every frame, gathered only when the tree changes
  struct Callers {
    std::string_view op;
    const Json* arg;
    std::vector<Button*> buttons;  // in scene order
  };
  std::vector<Callers> callers_;  // of the operations looked for, from this tree
  uint64_t callersTree_ = 0;
  const Scene* callersScene_ = nullptr;
  // A node looked for by path every frame, found again only when the tree
  // changes (nothing renames a node in play).
  struct Found {
    std::string path;
    const Scene* scene = nullptr;
    uint64_t tree = 0;
    SceneNode* node = nullptr;
    SceneNode* in(const Scene& s) {
      if (scene != &s || tree != s.treeVersion()) {
        node = s.findNode(path);
        scene = &s;
        tree = s.treeVersion();
      }
      return node;
    }
  };
  Found truck_{"/Truck"}, jobPoint_{"/JobPoint"}, canvas_{"/Canvas"};
  std::vector<const SceneNode*> shown_, shownNow_;  // the panels on show, last frame's and this one's
  // What the panels on show were last worked out from.
  const SceneNode* panelsCanvas_ = nullptr;
  uint64_t panelsTree_ = 0, panelsActive_ = 0;
  SceneList<VehicleRig> rigs_;  // on the truck
  uint64_t storeWrites_ = ~0ull;
  std::vector<std::pair<std::string_view, int>> storeInts_;  // read since the store's last write
  Found depot_;
  int depotNumber_ = -1;
  bool viewed_ = false;
  static constexpr double kGiveUpAfter = 900;  // game seconds without progress; the longest jobs take about 320
  static constexpr int kMaxPausedFrames = 3000;
  int jobs_ = 0, refuels_ = 0, cancelled_ = 0, pausedFrames_ = 0;
  bool stalled_ = false;
  double lastProgress_ = 0;  // game time of the last job taken, delivered or given up
  double nextStatus_ = 0;
  float stuckFor_ = 0, reverseFor_ = 0;
  // The axes driven every frame, by their places in the input list.
  bool axesKnown_ = false;
  size_t vertical_ = 0, horizontal_ = 0, handbrake_ = 0;
  // Leaving the job point to enter it again (see offerGoal).
  static constexpr float kNearJobPoint = 12, kLeaveDistance = 40, kOfferWait = 5;
  bool leaving_ = false;
  float waitedNear_ = 0;
  Vec3 leaveTo_{};
};

}  // namespace

uint64_t stateHash(Runtime& rt) {
  Hasher h;
  for (auto& [key, value] : rt.store().entries()) {
    h.str(key);
    h.pod(value.index());
    if (auto* i = std::get_if<int32_t>(&value)) h.pod(*i);
    else if (auto* f = std::get_if<float>(&value)) h.pod(*f);
    else h.str(std::get<std::string>(value));
  }
  std::function<void(const SceneNode&)> walk = [&](const SceneNode& n) {
    h.str(n.name());
    h.pod(n.activeSelf());
    Vec3 p = n.transform().position();
    Quat q = n.transform().rotation();
    h.pod(p);
    h.pod(q);
    for (auto& c : n.children()) walk(*c);
  };
  for (auto& r : rt.scene().roots()) walk(*r);
  return h.value();
}

long residentMemoryKb() {
  // statm's second field: resident pages.
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long size = 0, resident = 0;
  int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

AutopilotResult runAutopilot(const AutopilotOptions& o) {
  AutopilotResult result;
  Runtime::Options ro;
  ro.seed = o.seed;
  ro.physicsThreads = o.physicsThreads;
  try {
    ro.store = o.memoryStore ? PrefStore::inMemory() : PrefStore::openFile(storeFilePath(o.dataDir));
  } catch (const StoreError& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    result.exitCode = 1;
    return result;
  }
  auto rt = makeGameRuntime(std::move(ro));
  auto wallStart = std::chrono::steady_clock::now();
  try {
    rt->scenes().setBuildFiles(buildListFiles());
    rt->scenes().loadNow(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "truckgame: %s\n", e.what());
    result.exitCode = 1;
    return result;
  }
  rt->frames(3, o.dt);
  Pilot pilot(*rt, o);
  pilot.say("Autopilot: %s, seed %llu, scene \"%s\"",
            o.jobs > 0 ? (std::to_string(o.jobs) + " jobs").c_str() : "no job limit",
            static_cast<unsigned long long>(o.seed), rt->scenes().activeSceneName().c_str());
  if (!pilot.intoCareer()) {
    result.exitCode = 1;
    return result;
  }
  double nextMemory = 3600;
  // Frames are bounded too: a game that stays paused lets no game time pass.
  uint64_t maxFrames = static_cast<uint64_t>(o.maxGameSeconds / o.dt) * 2 + 1000;
  while (rt->time() < o.maxGameSeconds && rt->frameCount() < maxFrames && pilot.step()) {
    if (o.reportMemory && rt->time() >= nextMemory) {
      long kb = residentMemoryKb();
      if (result.residentKbFirstHour == 0) result.residentKbFirstHour = kb;
      pilot.say("Memory: resident %ld kB after %.0f game hours", kb, nextMemory / 3600);
      nextMemory += 3600;
    }
  }
  if (rt->frameCount() >= maxFrames) pilot.say("Stopped: the game stayed paused (time scale %g)", rt->timeScale());
  bool saved = rt->store().save(true);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  result.jobsDone = pilot.jobs();
  result.jobsCancelled = pilot.cancelled();
  result.gameSeconds = rt->time();
  result.frames = rt->frameCount();
  result.stateHash = stateHash(*rt);
  result.totalMoney = rt->store().getInt(keys::kTotalMoney);
  result.completedJobs = rt->store().getInt(keys::kComplatedLevel);
  if (SceneNode* truck = rt->scene().findNode("/Truck"))
    if (VehicleRig* rig = truck->getInChildren<VehicleRig>()) result.fuel = rig->fuel;
  if (rt->store().hasKey(keys::kFuel)) result.storedFuel = rt->store().getFloat(keys::kFuel);
  char stored[32] = "none";
  if (result.storedFuel) std::snprintf(stored, sizeof stored, "%.1f", *result.storedFuel);
  pilot.say("Summary: %d%s jobs delivered in %.0f game seconds, Total Money: $%d, completed jobs %d, fuel %.1f, "
            "stored fuel %s, %d given up, %d refills",
            result.jobsDone, pilot.ofJobs().c_str(), result.gameSeconds, result.totalMoney, result.completedJobs,
            result.fuel, stored, pilot.cancelled(), pilot.refuels());
  if (o.reportMemory) {
    result.residentKbEnd = residentMemoryKb();
    pilot.say("Memory: resident %ld kB at the end", result.residentKbEnd);
  }
  std::fprintf(o.out, "wall time: %.2f s, %.0f game seconds per second\n", wall, wall > 0 ? result.gameSeconds / wall : 0.0);
  std::fprintf(o.out, "state hash: %016llx\n", static_cast<unsigned long long>(result.stateHash));
  if ((o.jobs > 0 && result.jobsDone < o.jobs) || pilot.stalled()) result.exitCode = 2;
  if (!saved && rt->store().hasPending()) {
    std::fprintf(stderr, "truckgame: progress since the last save is lost: %s\n", rt->store().saveError().c_str());
    result.exitCode = 1;
  } else if (!saved) {
    // Values that reached the journal are safe; only the flush into the file failed.
    std::fprintf(stderr, "truckgame: progress is saved in the store's journal, not yet in the file itself: %s\n",
                 rt->store().saveError().c_str());
  }
  std::fflush(o.out);
  return result;
}

}  // namespace truck
