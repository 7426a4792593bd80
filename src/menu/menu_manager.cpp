/*
 * Keeps the switches and the store in step and passes button presses on to the animator, the
 * quality settings or the scene loader. At start each switch gets its listener, then its stored
 * value, and the quality name is shown last. From then on a change of a switch reaches ToggleSound
 * or ToggleMusic through that listener, which writes the new state as text.
 */
#include "menu/menu_manager.h"

#include "platform/view/quality_settings.h"
#include "platform/scene/runtime.h"
#include "state/keys.h"

namespace truck {

namespace {
constexpr int kSelectionScene = 1;
// These spellings must match the strings that restore compares with, or a stored switch would not
// be recognised.
const char* text(bool on) { return on ? "true" : "false"; }
}  // namespace

void MenuManager::start() {
  subscribe(chkSoundT, &MenuManager::ToggleSound);
  subscribe(chkMusicT, &MenuManager::ToggleMusic);
  restore(chkSoundT, keys::kChkSounds);
  restore(chkMusicT, keys::kChkMusic);
  showQuality();
}

void MenuManager::subscribe(const Link<Toggle>& toggle, void (MenuManager::*handler)(bool)) {
  if (!toggle) return;
  // The switch may outlive this menu; a gone menu hears nothing.
  toggle->onValueChanged.addListener([self = Link<MenuManager>(this), handler](const Json* value) {
    // The value comes as a pointer to Json, so it is tested for null and for its type before it is
    // read as a bool.
    if (self && value && value->is_boolean()) (self.get()->*handler)(value->get<bool>());
  });
}

void MenuManager::restore(const Link<Toggle>& toggle, std::string_view key) {
  if (!toggle) return;
  // A missing key is settled by the default of the first read, so the second comparison matters
  // only for a key that exists.
  PrefStore& store = runtime().store();
  // A missing key switches on; text other than "true" or "false" leaves the scene's state.
  if (store.getString(key, "true") == "true") toggle->setIsOn(true);
  else if (store.getString(key, "false") == "false") toggle->setIsOn(false);
}

void MenuManager::PlayGame_btn() {
  if (MenuPanel) MenuPanel->setBool("Play", true);
}

void MenuManager::Settings_btn() {
  if (MenuPanel) MenuPanel->setBool("Settings", true);
}

// The caller passes the animator parameter to clear, so one method serves both sub-panels; the
// text has to match the parameter name set when the panel was opened.
void MenuManager::Back_btn(std::string back) {
  if (MenuPanel) MenuPanel->setBool(back, false);
}

void MenuManager::SwitchToSelection(std::string GameMode) {
  // Stored before the load, so the mode is already in place when the next scene starts.
  runtime().store().setString(keys::kGameMode, GameMode);
  runtime().scenes().loadScene(kSelectionScene);
}

void MenuManager::ToggleSound(bool chkSound) { runtime().store().setString(keys::kChkSounds, text(chkSound)); }

void MenuManager::ToggleMusic(bool chkMusic) { runtime().store().setString(keys::kChkMusic, text(chkMusic)); }

void MenuManager::ChangeGraphics(std::string GraphicsSet) {
  QualitySettings& quality = QualitySettings::of(runtime());
  if (GraphicsSet == "up") quality.increaseLevel();
  else if (GraphicsSet == "down") quality.decreaseLevel();
  // The name is taken from the level in force after the step, not worked out from the request. Any
  // word other than "up" or "down" just shows the current name again.
  showQuality();
}

std::string MenuManager::GetQualityName(int qualityNo) const {
  return QualitySettings::of(runtime()).name(qualityNo);
}

void MenuManager::showQuality() {
  if (txtGraphics) txtGraphics->text = GetQualityName(QualitySettings::of(runtime()).level());
}

void MenuManager::describe(Describer& d) {
  d.field("MenuPanel", MenuPanel)
      .field("txtGraphics", txtGraphics)
      .field("chkSoundT", chkSoundT)
      .field("chkMusicT", chkMusicT)
      .call("PlayGame_btn", &MenuManager::PlayGame_btn)
      .call("Settings_btn", &MenuManager::Settings_btn)
      .call("Back_btn", &MenuManager::Back_btn)
      .call("SwitchToSelection", &MenuManager::SwitchToSelection)
      .call("ToggleSound", &MenuManager::ToggleSound)
      .call("ToggleMusic", &MenuManager::ToggleMusic)
      .call("ChangeGraphics", &MenuManager::ChangeGraphics);
}

}  // namespace truck
