/*
 * Drives the game one frame at a time and swaps the active scene. frame() polls the services,
 * catches the fixed steps up with scaled time, then runs updates, routines, late updates and
 * destruction before it saves and counts the frame. Work handed to atFrameEnd() meanwhile waits
 * until inFrame_ is false again, so a scene swapped there is not in the middle of its own passes.
 */
#include "platform/scene/runtime.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace truck {

int defaultPhysicsThreads() {
  int cores = static_cast<int>(std::thread::hardware_concurrency());
  // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 1.
  return std::clamp(cores, 1, kDefaultPhysicsThreadsMax);
}

Runtime::Runtime() : Runtime(Options{}) {}

Runtime::Runtime(Options o)
    : store_(o.store ? std::move(o.store) : PrefStore::inMemory()),
      device_(o.device ? std::move(o.device) : std::make_unique<RecordingDevice>()),
      random_(o.seed),
      physicsThreads_(std::max(o.physicsThreads, 1)),
      scenes_(std::make_unique<SceneManager>(*this)),
      scene_(std::make_unique<Scene>(*this, "")) {
  types_.setRuntime(this);
  registerPlatformTypes(types_);
  scene_->begin();
}

Runtime::~Runtime() {
  scene_.reset();
  scenes_.reset();
  services_.clear();
  // Class-wide references and values start afresh with the next runtime.
  types_.resetStatics();
}

float Runtime::fixedDeltaTime() const {
  return fixedStepOverride_ > 0 ? fixedStepOverride_ : scene_->settings().fixedStep;
}

void Runtime::replaceScene(std::unique_ptr<Scene> next) {
  auto survivors = scene_->teardown();
  std::unique_ptr<Scene> old = std::move(scene_);
  scene_ = std::move(next);
  // Survivors stay survivors: they outlive every later load too.
  for (auto& s : survivors) scene_->keepAcrossLoads(scene_->adopt(std::move(s)));
  // The old scene has to last until here: adopt() hands it to the survivors' components through
  // onSceneChanged().
  old.reset();
  scene_->begin();
}

void Runtime::saveProgress() {
  if (store_->save()) {
    if (!storeTrouble_.empty()) {
      storeTrouble_.clear();
      log_.line("Progress saved again");
    }
    return;
  }
  if (!storeTrouble_.empty()) return;  // told already; kept and retried each frame
  storeTrouble_ = "Progress cannot be saved: " + store_->saveError() + ". The game keeps it and tries again.";
  log_.line(storeTrouble_);
  if (!log_.echoing()) std::fprintf(stderr, "truckgame: %s\n", storeTrouble_.c_str());
}

void Runtime::atFrameEnd(std::function<void()> task) {
  if (inFrame_) frameEnd_.push_back(std::move(task));
  else task();
}

void Runtime::frame(float dt) {
  inFrame_ = true;
  // With the default cap a 2 s stall counts as 1/3 s. At time scale 1 and 0.02 s steps, an empty
  // accumulator then yields 16 fixed steps and keeps the remainder.
  float real = std::clamp(dt, 0.f, maxDeltaTime_);
  unscaledDeltaTime_ = real;
  unscaledTime_ += real;
  deltaTime_ = real * timeScale_;

  for (size_t i = 0; i < serviceOrder_.size(); ++i) serviceOrder_[i]->poll();

  Scene& s = *scene_;
  s.runStarts();
  float step = fixedDeltaTime();
  if (step > 0) {
    fixedAccumulator_ += deltaTime_;
    // A hair of slack: 0.02 s frames must give one step each, not drift.
    while (timeScale_ > 0 && fixedAccumulator_ + 1e-7 >= step) {
      fixedAccumulator_ -= step;
      inFixedStep_ = true;
      s.runFixedUpdate();
      s.stepSystems(step);
      inFixedStep_ = false;
      ++fixedSteps_;
    }
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
  }
  // Advanced after the fixed steps, so fixedUpdate() still reads the previous frame's time.
  time_ += deltaTime_;
  s.runStarts();
  s.runUpdate();
  s.runRoutines();
  s.runLateUpdate();
  s.processDestroyed();
  saveProgress();
  input_.endFrame();
  ++frameCount_;
  inFrame_ = false;

  // Tasks may ask for more: those run at once, the frame being over.
  auto tasks = std::move(frameEnd_);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  frameEnd_.clear();
  for (auto& t : tasks) t();
}

}  // namespace truck
