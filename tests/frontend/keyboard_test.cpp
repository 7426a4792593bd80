// Keys from the window under the names the game reads.
#include <SDL.h>
#include <gtest/gtest.h>

#include "frontend/keyboard.h"

namespace truck {
namespace {

TEST(Keyboard, KeysTakeTheGamesNames) {
  struct Case {
    SDL_Keycode key;
    const char* name;
  } cases[] = {{SDLK_w, "w"},           {SDLK_q, "q"},         {SDLK_r, "r"},         {SDLK_UP, "up"},
               {SDLK_LEFT, "left"},     {SDLK_SPACE, "space"}, {SDLK_ESCAPE, "escape"}, {SDLK_RETURN, "return"},
               {SDLK_KP_ENTER, "enter"}, {SDLK_LCTRL, "left ctrl"}, {SDLK_RSHIFT, "right shift"},
               {SDLK_F1, "f1"},         {SDLK_1, "1"},         {SDLK_BACKSPACE, "backspace"}, {SDLK_TAB, "tab"},
               {SDLK_PAGEUP, "page up"}, {SDLK_DELETE, "delete"}, {SDLK_LEFTBRACKET, "["},
               // Keys no file can name are not passed on, so a recording always plays back.
               {SDLK_KP_5, ""},         {SDLK_VOLUMEUP, ""}};
  for (auto& c : cases) EXPECT_EQ(keyName(c.key), c.name);
}

}  // namespace
}  // namespace truck
