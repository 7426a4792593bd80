// Game controllers, through SDL's virtual controller: plugged in while the
// game runs, its stick and triggers drive and steer, its buttons brake and
// pause; pulled out, the keyboard has the axes back.
#include <gtest/gtest.h>

#include <SDL.h>

#include "frontend/gamepad.h"
#include "platform/input/input.h"

namespace truck {
namespace {

// Feeds a virtual SDL controller through Gamepads and checks the axes and key events that come
// out. pump() has SDL refresh its controllers and passes each queued event to handle(), which
// collects input events; apply() then writes the pad's state over the axes in Input. plugIn() must
// come before axis() and button(), since both look the joystick up by the index it stores.
struct Pad : ::testing::Test {
  std::unique_ptr<Gamepads> pads;
  int device = -1;
  std::vector<InputEvent> events;

  void SetUp() override {
    // SDL otherwise drops joystick events while no window of the program has focus, and this test
    // opens none.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_EVENTS) != 0) GTEST_SKIP() << SDL_GetError();
    pads = std::make_unique<Gamepads>();
    pump();
  }
  void TearDown() override {
    // Destroyed while SDL is still running, so its destructor can still call SDL. After a skipped
    // SetUp it is null and the reset does nothing.
    pads.reset();
    SDL_Quit();
  }
  void pump() {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) pads->handle(e, events);
  }
  void plugIn() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    pump();
  }
  // SDL finds only opened joysticks by instance id, so this relies on Gamepads having opened the
  // device during the pump in plugIn().
  SDL_Joystick* stick() { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device)); }
  void axis(SDL_GameControllerAxis a, float v) {
    SDL_JoystickSetVirtualAxis(stick(), a, static_cast<Sint16>(v * 32767.f));
    pump();
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(stick(), b, down ? 1 : 0);
    pump();
  }
};

TEST_F(Pad, PluggedInItDrivesSteersBrakesAndPausesPulledOutTheKeyboardDrives) {
  Input in;
  EXPECT_EQ(pads->connected(), 0);
  plugIn();
  ASSERT_EQ(pads->connected(), 1);

  // The keyboard's axes stand while the pad rests.
  in.setAxis("Vertical", 0.5f);
  pads->apply(in);
  EXPECT_FLOAT_EQ(in.axis("Vertical"), 0.5f);

  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -1.f);
  pads->apply(in);
  EXPECT_NEAR(in.axis("Vertical"), 1.f, 1e-3f);
  EXPECT_NEAR(in.axis("Horizontal"), -1.f, 1e-3f);

  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.f);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0.05f);  // within the dead zone
  axis(SDL_CONTROLLER_AXIS_LEFTY, 1.f);    // pulled back: brake, then reverse
  // A resting pad leaves an axis as it finds it, so the -1 from the last apply() would otherwise
  // still stand in Horizontal.
  in.setAxis("Vertical", 0.f);
  in.setAxis("Horizontal", 0.f);
  pads->apply(in);
  EXPECT_NEAR(in.axis("Vertical"), -1.f, 1e-3f);
  EXPECT_EQ(in.axis("Horizontal"), 0.f);

  button(SDL_CONTROLLER_BUTTON_A, true);
  pads->apply(in);
  EXPECT_EQ(in.axis("Handbrake"), 1.f);

  // Events pile up across pumps; clearing them makes the count of two cover the Start button
  // alone.
  events.clear();
  button(SDL_CONTROLLER_BUTTON_START, true);
  button(SDL_CONTROLLER_BUTTON_START, false);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, InputEvent::Kind::KeyDown);
  EXPECT_EQ(events[0].key, "escape");
  EXPECT_EQ(events[1].kind, InputEvent::Kind::KeyUp);

  ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
  pump();
  EXPECT_EQ(pads->connected(), 0);
  in.setAxis("Vertical", 0.25f);
  in.setAxis("Handbrake", 0.f);
  pads->apply(in);
  EXPECT_EQ(in.axis("Vertical"), 0.25f);
  EXPECT_EQ(in.axis("Handbrake"), 0.f);
}

}  // namespace
}  // namespace truck
