// The main menu: opens the play and settings sub-panels, keeps the sound
// and music switches (stored as "true"/"false") and the graphics quality
// level, and starts the chosen game mode.
#pragma once
#include <string>

#include "platform/media/animator.h"
#include "platform/scene/game_script.h"
#include "platform/ui/text_label.h"
#include "platform/ui/toggle.h"

namespace truck {

class MenuManager : public GameScript {
 public:
  Link<Animator> MenuPanel;     // parameters "Play" and "Settings" open the sub-panels
  Link<TextLabel> txtGraphics;  // name of the current quality level
  Link<Toggle> chkSoundT;       // sound switch
  Link<Toggle> chkMusicT;       // music switch

  // Listens to both switches first, then sets them from the store, so a
  // switch the scene set otherwise writes its stored value back.
  void start() override;

  void PlayGame_btn();                        // opens the play panel
  void Settings_btn();                        // opens the settings panel
  void Back_btn(std::string back);            // closes the panel named "Play" or "Settings"
  void SwitchToSelection(std::string GameMode);  // stores the mode, loads build index 1
  void ToggleSound(bool chkSound);            // stores the sound switch
  void ToggleMusic(bool chkMusic);            // stores the music switch
  void ChangeGraphics(std::string GraphicsSet);  // "up" or "down" one quality step
  std::string GetQualityName(int qualityNo) const;

  void describe(Describer& d) override;

 private:
  void subscribe(const Link<Toggle>& toggle, void (MenuManager::*handler)(bool));
  void restore(const Link<Toggle>& toggle, std::string_view key);
  void showQuality();
};

}  // namespace truck
