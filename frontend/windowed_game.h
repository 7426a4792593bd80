// The game in a window: an SDL2 window with an OpenGL 3.3 core context in
// which each frame takes the player's input (or a recorded input file's),
// runs the runtime's frame, draws the scene's cameras and interface, and
// plays its sounds. Knows the runtime's platform types only.
#pragma once
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frontend/input_script.h"
#include "frontend/png_file.h"
#include "frontend/screen_mapping.h"
#include "frontend/ui_tree.h"

namespace truck {

class Runtime;
class SceneRenderer;
class AudioPlayer;
class UiInteraction;
class Gamepads;

// The window or its GL context could not be made, or a replay went wrong.
class FrontendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the last frame's time went, in milliseconds.
struct FrameTimes {
  double game = 0;     // input and the runtime's frame
  double scene = 0;    // the 3D views
  double ui = 0;       // building and drawing the interface
  double present = 0;  // sound and showing the frame
};

struct WindowOptions {
  int width = 1280, height = 720;  // window size in points
  bool fullscreen = false;
  bool vsync = true;
  bool audio = true;
  bool touch = false;  // the device has a touch screen: driving controls from the start
  // Draws at this quality level whatever the game sets (for measuring each
  // level); -1 follows the game's.
  int quality = -1;
  std::string title = "truckgame";
};

class WindowedGame {
 public:
  // Throws FrontendError when there is no display or no GL 3.3 context.
  WindowedGame(Runtime& rt, const WindowOptions& o);
  ~WindowedGame();
  WindowedGame(const WindowedGame&) = delete;
  WindowedGame& operator=(const WindowedGame&) = delete;

  // Plays a recorded input file in place of the window's input, from the
  // next frame on (counted as frame 0).
  void replay(InputScript script);
  bool replaying() const { return replay_.has_value(); }
  bool replayFinished() const;
  // Keeps what the player does, for saveRecording().
  void startRecording();
  void saveRecording(const std::string& file) const;

  // One frame of dt seconds. False once the player closed the window or
  // the game asked to quit. A recorded event aimed at a node that is not
  // there throws FrontendError.
  bool step(float dt);
  uint64_t frame() const { return frame_; }
  const FrameTimes& frameTimes() const { return times_; }

  // Keeps the next frame's pixels: the finished frame, and the 3D views
  // alone before the interface was drawn over them.
  void captureNextFrame() { capture_ = true; }
  const Pixels& capturedFrame() const { return captured_; }
  const Pixels& capturedScene() const { return capturedScene_; }

  // How the scene's screen sat in the window in the last frame, and the
  // interface as drawn then.
  const ScreenMapping& mapping() const { return mapping_; }
  const UiTree& interface() const { return tree_; }
  const SceneRenderer& renderer() const { return *renderer_; }
  const AudioPlayer& audio() const { return *audio_; }
  const UiInteraction& interaction() const { return *ui_; }
  const Gamepads& gamepads() const { return *pads_; }
  bool audioOpen() const;
  // The GL renderer's own name ("llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& glRenderer() const { return glRenderer_; }

 private:
  struct Impl;
  void gatherEvents(std::vector<InputEvent>& out);
  void dispatch(InputEvent& e);
  void draw();
  Pixels readPixels() const;

  Runtime& rt_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<AudioPlayer> audio_;
  std::unique_ptr<UiInteraction> ui_;
  std::unique_ptr<Gamepads> pads_;
  UiTree tree_;
  ScreenMapping mapping_;
  std::optional<InputScript> replay_;
  size_t replayNext_ = 0;
  uint64_t replayStart_ = 0, recordStart_ = 0;
  std::optional<InputScript> recording_;
  std::vector<InputEvent> events_;
  int pinnedQuality_ = -1;
  uint64_t frame_ = 0;
  bool quit_ = false, capture_ = false;
  Pixels captured_, capturedScene_;
  FrameTimes times_;
  std::string glRenderer_;
};

}  // namespace truck
