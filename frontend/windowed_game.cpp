/*
 * Runs the game in an SDL window: each step gathers input, hands it to the interface, advances the
 * runtime by a frame, draws the scene with the interface over it, and keeps the sound in step.
 * Input may come live from SDL or from a replayed script, and both pass through the same dispatch,
 * so a recording and its replay take one path. Frame numbers in scripts count from the step at
 * which the replay or recording began. The screen mapping worked out while drawing turns the next
 * step's window positions into reference positions.
 */
#include "frontend/windowed_game.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>

#include "frontend/audio_player.h"
#include "frontend/gamepad.h"
#include "frontend/gl.h"
#include "frontend/overlays.h"
#include "frontend/scene_renderer.h"
#include "frontend/textures.h"
#include "frontend/ui_fonts.h"
#include "frontend/ui_interaction.h"
#include "frontend/ui_painter.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/runtime.h"
#include "platform/view/quality_settings.h"

namespace truck {

namespace {
// Sets t to now as well as returning the time since it, so successive calls measure spans that
// follow each other without gaps.
double msSince(std::chrono::steady_clock::time_point& t) {
  auto now = std::chrono::steady_clock::now();
  double ms = std::chrono::duration<double, std::milli>(now - t).count();
  t = now;
  return ms;
}
}  // namespace

struct WindowedGame::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  ImGuiContext* imgui = nullptr;
  // Each flag is set once its part has started, so the destructor undoes just what succeeded, even
  // when the constructor of the game throws halfway.
  bool sdlVideo = false, imguiSdl = false, imguiGl = false;
  UiFonts fonts;
  std::unique_ptr<TextureCache> textures;
  std::unique_ptr<UiPainter> painter;

  // Takes things down in the reverse of their dependence: the painter refers to the textures, the
  // textures and the OpenGL backend need the GL context, the backends need the ImGui context, and
  // the GL context belongs to the window.
  ~Impl() {
    painter.reset();
    textures.reset();
    if (imguiGl) ImGui_ImplOpenGL3_Shutdown();
    if (imguiSdl) ImGui_ImplSDL2_Shutdown();
    if (imgui) ImGui::DestroyContext(imgui);
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    if (sdlVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

WindowedGame::WindowedGame(Runtime& rt, const WindowOptions& o) : rt_(rt), impl_(std::make_unique<Impl>()) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    const char* display = SDL_getenv("DISPLAY");
    throw FrontendError(std::string("cannot open a window: ") + SDL_GetError() +
                        (display && *display ? "" : " (no display: DISPLAY is not set)"));
  }
  impl_->sdlVideo = true;
#ifdef TRUCK_GLES
  // OpenGL ES 3.0: WebGL 2 in a browser.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
#endif
  // SDL reads these attributes when the window and context are created, so they have to be set
  // before that.
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  // With high DPI allowed, the window's size in points and its drawable size in pixels can differ,
  // which is why drawing asks for both.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  impl_->window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width,
                                   o.height, flags);
  if (!impl_->window) throw FrontendError(std::string("cannot open a window: ") + SDL_GetError());
  impl_->gl = SDL_GL_CreateContext(impl_->window);
  if (!impl_->gl) throw FrontendError(std::string("cannot make an OpenGL 3.3 core context: ") + SDL_GetError());
  SDL_GL_MakeCurrent(impl_->window, impl_->gl);
  SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
  if (const GLubyte* name = glGetString(GL_RENDERER)) glRenderer_ = reinterpret_cast<const char*>(name);

  IMGUI_CHECKVERSION();
  impl_->imgui = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the interface is the scene's: nothing to remember
  // Keeps the ImGui backend from changing the mouse cursor.
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  // The fonts go into the atlas before the first ImGui frame, when the OpenGL backend makes a
  // texture of it.
  impl_->fonts.load(*io.Fonts);
  impl_->imguiSdl = ImGui_ImplSDL2_InitForOpenGL(impl_->window, impl_->gl);
  impl_->imguiGl = ImGui_ImplOpenGL3_Init(kGlslVersion);
  if (!impl_->imguiSdl || !impl_->imguiGl) throw FrontendError("cannot start the interface on this OpenGL context");

  try {
    renderer_ = std::make_unique<SceneRenderer>();
  } catch (const std::exception& e) {
    throw FrontendError(std::string("cannot draw with this OpenGL: ") + e.what());
  }
  impl_->textures = std::make_unique<TextureCache>();
  // The painter keeps references to the fonts, textures and renderer, so it is made after all
  // three.
  impl_->painter = std::make_unique<UiPainter>(impl_->fonts, *impl_->textures, *renderer_);
  audio_ = std::make_unique<AudioPlayer>();
  // Failing to open a sound device is not fatal: the player object exists either way, and the game
  // goes on after a message.
  if (o.audio && !audio_->open())
    std::fprintf(stderr, "truckgame: playing without sound: %s\n", audio_->deviceError().c_str());
  ui_ = std::make_unique<UiInteraction>(rt_);
  ui_->setTouchDevice(o.touch);
  pads_ = std::make_unique<Gamepads>();
  pinnedQuality_ = o.quality;
  // The first step gathers events before it draws, so it needs a mapping already; the first draw
  // replaces this one with the real window sizes.
  mapping_ = ScreenMapping::fit(rt_.scene().settings().screen, Vec2(o.width, o.height), Vec2(o.width, o.height));
}

WindowedGame::~WindowedGame() {
  // GL objects go while their context is still there.
  audio_.reset();
  pads_.reset();
  renderer_.reset();
  impl_.reset();
}

bool WindowedGame::audioOpen() const { return audio_->isOpen(); }

// Events stored for frame 0 are handed out in the next step, since frame_ goes up at the end of
// each one.
void WindowedGame::replay(InputScript script) {
  replay_ = std::move(script);
  replayNext_ = 0;
  replayStart_ = frame_;
}

// True once the last event has been handed out; without a replay it is false.
bool WindowedGame::replayFinished() const { return replay_ && replayNext_ >= replay_->events.size(); }

void WindowedGame::startRecording() {
  recording_ = InputScript{};
  recording_->screen = rt_.scene().settings().screen;
  recordStart_ = frame_;
}

void WindowedGame::saveRecording(const std::string& file) const {
  if (recording_) recording_->save(file);
}

// Polls SDL until its queue is empty, then adds the replay's events that are due. Closing the
// window and plugging controllers in or out are handled in both modes; the second switch, for the
// player's own input, is skipped during a replay.
void WindowedGame::gatherEvents(std::vector<InputEvent>& out) {
  using Kind = InputEvent::Kind;
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST && !replay_) ui_->reset();
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED: pads_->handle(ev, out); break;
      default: break;
    }
    // A replay stands in for the player: live input is not mixed into it.
    if (replay_) continue;
    switch (ev.type) {
      case SDL_KEYDOWN: {
        // Key repeats from the system are dropped, as a held key counts as one press.
        if (ev.key.repeat) {
          // Held backspace keeps deleting while typing.
          if (ui_->editing() && ev.key.keysym.sym == SDLK_BACKSPACE) out.push_back({Kind::KeyDown, "backspace"});
          break;
        }
        // Pasting becomes a text event, and the v key itself is not reported.
        if (ui_->editing() && ev.key.keysym.sym == SDLK_v && (ev.key.keysym.mod & KMOD_CTRL)) {
          if (char* clip = SDL_GetClipboardText()) {
            out.push_back({Kind::Text, clip});
            SDL_free(clip);
          }
          break;
        }
        std::string name = keyName(ev.key.keysym.sym);
        if (!name.empty()) out.push_back({Kind::KeyDown, std::move(name)});
        break;
      }
      case SDL_KEYUP: {
        std::string name = keyName(ev.key.keysym.sym);
        if (!name.empty()) out.push_back({Kind::KeyUp, std::move(name)});
        break;
      }
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: pads_->handle(ev, out); break;
      case SDL_TEXTINPUT:
        // Typed characters matter just to a field being edited; otherwise the key events above are
        // enough.
        if (ui_->editing()) out.push_back({Kind::Text, ev.text.text});
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        int w = 0, h = 0;
        SDL_GetWindowSize(impl_->window, &w, &h);
        InputEvent e{ev.type == SDL_FINGERDOWN ? Kind::TouchDown : ev.type == SDL_FINGERUP ? Kind::TouchUp
                                                                                         : Kind::TouchMove};
        // SDL gives finger positions as fractions of the window: 0.5 across a window 1280 wide is
        // point 640, which the mapping then turns into a reference position.
        e.position = mapping_.fromWindow(Vec2(ev.tfinger.x * static_cast<float>(w), ev.tfinger.y * static_cast<float>(h)));
        e.finger = static_cast<long long>(ev.tfinger.fingerId);
        out.push_back(std::move(e));
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Fingers come as touches of their own, not as the mouse SDL makes of them.
        if (ev.button.which == SDL_TOUCH_MOUSEID) break;
        // Buttons are renumbered to 0 left, 1 right, 2 middle; others are ignored.
        int button = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                   : ev.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        if (button < 0) break;
        InputEvent e{ev.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp};
        e.position = mapping_.fromWindow(Vec2(ev.button.x, ev.button.y));
        e.button = button;
        out.push_back(std::move(e));
        break;
      }
      case SDL_MOUSEMOTION: {
        if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
        // A move is merged just when the event before it is also a move, so a press between two
        // moves still happens at the place where it was made.
        Vec2 p = mapping_.fromWindow(Vec2(ev.motion.x, ev.motion.y));
        // Moves within one frame count as one.
        if (!out.empty() && out.back().kind == Kind::PointerMove) out.back().position = p;
        else out.push_back(InputEvent{Kind::PointerMove, {}, p});
        break;
      }
      case SDL_MOUSEWHEEL: {
        if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
        InputEvent e{Kind::Scroll};
        // A flipped wheel reports its direction reversed, as with natural scrolling; the sign is
        // turned back here.
        e.amount = static_cast<float>(ev.wheel.y) * (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f);
        e.position = ui_->pointer();
        out.push_back(std::move(e));
        break;
      }
      default: break;
    }
  }
  if (replay_) {
    // Events are taken from the front while their frame is due, so the script has to be in frame
    // order. Those of one frame keep their order.
    const uint64_t now = frame_ - replayStart_;
    auto& list = replay_->events;
    while (replayNext_ < list.size() && list[replayNext_].frame <= now) out.push_back(list[replayNext_++].event);
  }
}

void WindowedGame::dispatch(InputEvent& e) {
  bool pointer = e.kind == InputEvent::Kind::PointerDown || e.kind == InputEvent::Kind::PointerMove ||
                 e.kind == InputEvent::Kind::PointerUp || e.kind == InputEvent::Kind::Scroll;
  // What the player sees now: earlier events of this frame may have changed it.
  if (pointer) tree_.collect(rt_.scene());
  // An event may name a node instead of a place. It is then aimed at the centre of that node's
  // rectangle as it stands now, so a script survives a change of layout; a missing or inactive
  // node stops the run with the frame and scene named.
  if (!e.target.empty()) {
    SceneNode* node = rt_.scene().findNode(e.target);
    auto* rect = node ? node->get<RectTransform>() : nullptr;
    if (!rect || !node->activeInHierarchy())
      throw FrontendError("input file: frame " + std::to_string(frame_ - replayStart_) + ": no " +
                          (node ? "active UI node " : "node ") + e.target + " in scene \"" + rt_.scene().name() + "\"");
    e.position = uiRectOf(*rect).centre();
  }
  ui_->handle(e, tree_);
}

// Does one frame in a fixed order: input first, then deferred scene loads, the game, the drawing
// and the sound. Returns false once the window was closed or the game asked to quit.
bool WindowedGame::step(float dt) {
  auto t = std::chrono::steady_clock::now();
  events_.clear();
  gatherEvents(events_);
  for (InputEvent& e : events_) {
    // An event is recorded before it is dispatched, because dispatching can write a position into
    // it and can end or begin editing. Text is kept just while a field is being edited.
    if (recording_ && (e.kind != InputEvent::Kind::Text || ui_->editing()))
      recording_->events.push_back({frame_ - recordStart_, e});
    dispatch(e);
  }
  ui_->update(dt);
  // Gamepad state is left out during a replay, as it would mix the player's input into the script.
  if (!replay_ && pads_->connected() > 0) pads_->apply(rt_.input());
  // Loads asked for by a click happen before the frame that follows it.
  rt_.scenes().runDeferredLoads();
  rt_.frame(dt);
  times_.game = msSince(t);
  draw();
  audio_->sync(rt_.scene(), rt_.unscaledTime());
  // The span since the game's part covers all of draw() and the sound; taking off the scene and
  // interface times leaves the swap and the rest. With 20 ms in total, 9 for the scene and 4 for
  // the interface, 7 remain.
  times_.present = msSince(t) - times_.scene - times_.ui;
  ++frame_;
  return !quit_ && !rt_.device().quitRequested();
}

void WindowedGame::draw() {
  auto t = std::chrono::steady_clock::now();
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(impl_->window, &w, &h);
  SDL_GL_GetDrawableSize(impl_->window, &dw, &dh);
  // Fitted anew each frame, so a resized window or another scene's reference screen takes effect
  // at once.
  mapping_ = ScreenMapping::fit(rt_.scene().settings().screen, Vec2(w, h), Vec2(dw, dh));

  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  // Done after the backends' NewFrame, by which time the atlas has its texture id.
  renderer_->setFont(impl_->fonts.largest(), static_cast<unsigned>(reinterpret_cast<intptr_t>(io.Fonts->TexID)));
  QualitySettings& quality = QualitySettings::of(rt_);
  // A pinned level of 0 or more overrides the level the settings hold; a negative one leaves the
  // choice to them.
  renderer_->setQuality(quality.render(pinnedQuality_ >= 0 ? pinnedQuality_ : quality.level()));
  renderer_->render(rt_.scene(), mapping_);
  // Read before the interface is drawn, so this picture holds the scene alone; the one taken
  // further down has the interface too. Both are read before the swap, after which the back
  // buffer's contents are undefined.
  if (capture_) capturedScene_ = readPixels();
  times_.scene = msSince(t);

  // The game's frame may have moved, shown or removed nodes since the last event was dispatched,
  // so the list is built again.
  tree_.collect(rt_.scene());
  OverlayView overlay = OverlayView::of(rt_, mapping_.reference);
  impl_->painter->paint(*ImGui::GetBackgroundDrawList(), tree_, mapping_, *ui_, overlay, rt_.unscaledTime());
  if (ui_->touchControls().shown() && !overlay.open)
    impl_->painter->paintTouchControls(*ImGui::GetBackgroundDrawList(), ui_->touchControls(), mapping_);
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  if (capture_) {
    captured_ = readPixels();
    capture_ = false;
  }
  times_.ui = msSince(t);
  SDL_GL_SwapWindow(impl_->window);
  impl_->textures->endFrame();
}

// Copies the window's framebuffer, at its size in pixels, into a picture with the top row first.
Pixels WindowedGame::readPixels() const {
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(impl_->window, &dw, &dh);
  Pixels p;
  p.width = dw;
  p.height = dh;
  std::vector<uint8_t> rows(static_cast<size_t>(dw) * static_cast<size_t>(dh) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, dw, dh, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL keeps the bottom row first; pictures start at the top.
  p.rgba.resize(rows.size());
  const size_t stride = static_cast<size_t>(dw) * 4;
  // With 3 rows, output row 0 takes GL row 2, row 1 takes row 1, and row 2 takes row 0.
  for (int y = 0; y < dh; ++y)
    std::copy_n(&rows[static_cast<size_t>(dh - 1 - y) * stride], stride, &p.rgba[static_cast<size_t>(y) * stride]);
  // Blending can leave alpha below 255 in the framebuffer, which would make the saved picture
  // see-through; it is set to opaque.
  for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
  return p;
}

}  // namespace truck
