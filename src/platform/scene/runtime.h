// The runtime: game time and the frame loop, the active scene, the store,
// the log, the random generator, the device and the services behind
// interfaces. One per running game; tests make their own.
#pragma once
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/scene/describe.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/core/log.h"
#include "platform/store/pref_store.h"
#include "platform/core/random.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_manager.h"

namespace truck {

// A service polled once at the start of every frame (the HTTP client).
class Service {
 public:
  virtual ~Service() = default;
  virtual void poll() {}
};

// Physics threads: the most a world takes (Bullet's own limit), and the
// most the window takes unasked (more gain little on a yard of boxes).
inline constexpr int kMaxPhysicsThreads = 64;
inline constexpr int kDefaultPhysicsThreadsMax = 4;
// The machine's cores, up to kDefaultPhysicsThreadsMax.
int defaultPhysicsThreads();

class Runtime {
 public:
  struct Options {
    uint64_t seed = 1;
    std::unique_ptr<PrefStore> store;   // default: in memory
    std::unique_ptr<Device> device;     // default: a recording device
    // Threads each scene's physics steps on. 1, the default, is Bullet's
    // single-threaded world. More give its threaded world, which repeats
    // itself exactly for the same count but not across counts: only 1 gives
    // the same results on every machine.
    int physicsThreads = 1;
  };
  Runtime();
  explicit Runtime(Options o);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  TypeRegistry& types() { return types_; }
  PrefStore& store() { return *store_; }
  void setStore(std::unique_ptr<PrefStore> s) { store_ = std::move(s); }
  // What the player is told while progress cannot be saved (a full disk, an
  // I/O error), empty while it can. The game plays on, keeps the values and
  // tries again every frame.
  const std::string& storeTrouble() const { return storeTrouble_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  Device& device() { return *device_; }
  Input& input() { return input_; }
  SceneManager& scenes() { return *scenes_; }
  void setDevice(std::unique_ptr<Device> d) { device_ = std::move(d); }
  // For scenes made from now on (each physics world takes it when made).
  int physicsThreads() const { return physicsThreads_; }
  void setPhysicsThreads(int n) { physicsThreads_ = n < 1 ? 1 : n; }

  // The active scene; an empty one named "" until something is loaded.
  Scene& scene() { return *scene_; }
  // Replaces the active scene now: the old one is torn down, its survivors
  // move into the new one, then the new one begins.
  void replaceScene(std::unique_ptr<Scene> next);
  // Runs after the frame's store commit (a synchronous scene load asked for
  // during the frame); at once when asked for between frames.
  void atFrameEnd(std::function<void()> task);
  bool inFrame() const { return inFrame_; }

  // Scaled game time since start, and this frame's scaled time.
  float time() const { return static_cast<float>(time_); }
  double timeExact() const { return time_; }
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float unscaledTime() const { return static_cast<float>(unscaledTime_); }
  // The fixed step in force: the scene's, unless overridden.
  float fixedDeltaTime() const;
  void setFixedStepOverride(float step) { fixedStepOverride_ = step; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  // Frame time is capped so a stall cannot run away into fixed steps.
  float maximumDeltaTime() const { return maxDeltaTime_; }
  void setMaximumDeltaTime(float s) { maxDeltaTime_ = s; }
  uint64_t frameCount() const { return frameCount_; }
  uint64_t fixedStepCount() const { return fixedSteps_; }
  // True while fixed steps run (fixedUpdate, physics, triggers).
  bool inFixedStep() const { return inFixedStep_; }

  // One frame of dt real seconds: fixed steps, updates, routines, late
  // updates, destruction, store commit, then end-of-frame tasks.
  void frame(float dt);
  // The frame's store commit: a failure is told once and retried.
  void saveProgress();
  void frames(int n, float dt) {
    for (int i = 0; i < n; ++i) frame(dt);
  }

  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  T& setService(std::unique_ptr<T> s) {
    T& ref = *s;
    auto& slot = services_[std::type_index(typeid(T))];
    if (slot) std::erase(serviceOrder_, slot.get());
    slot = std::move(s);
    serviceOrder_.push_back(&ref);
    return ref;
  }

 private:
  TypeRegistry types_;
  std::unique_ptr<PrefStore> store_;
  std::unique_ptr<Device> device_;
  Log log_;
  Random random_;
  Input input_;
  int physicsThreads_;
  std::unique_ptr<SceneManager> scenes_;
  std::unordered_map<std::type_index, std::unique_ptr<Service>> services_;
  std::vector<Service*> serviceOrder_;
  std::unique_ptr<Scene> scene_;
  std::vector<std::function<void()>> frameEnd_;
  std::string storeTrouble_;

  double time_ = 0, unscaledTime_ = 0, fixedAccumulator_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0;
  float timeScale_ = 1.f;
  float fixedStepOverride_ = 0;
  float maxDeltaTime_ = 1.f / 3.f;
  uint64_t frameCount_ = 0, fixedSteps_ = 0;
  bool inFrame_ = false, inFixedStep_ = false;
};

// The built-in types every scene may use.
void registerPlatformTypes(TypeRegistry& r);

}  // namespace truck
