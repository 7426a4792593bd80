// The more-apps panel both app panels share: it asks the promotion server
// for its catalogue when the scene starts, downloads the icons one at a
// time in catalogue order and adds an entry as each arrives; pressing an
// entry reports the click, then opens the app's store page. AppSystem and
// AppSystemX differ only in their request path, name length and rewards.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_script.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_label.h"
#include "platform/media/texture.h"

namespace truck {

class MoreAppsPanel : public GameScript {
 public:
  Link<RectTransform> Content;    // scrolled entries, laid out by its GridLayout
  Link<SceneNode> appTemplate;    // entry: children "icon", "appname", "button"
  Link<TextLabel> status;         // catalogue status; hidden once an entry shows
  Link<TextLabel> status2;        // "Loading..." while a click report is under way

  // One item per catalogue entry, in the server's order.
  std::vector<std::string> appNames;
  std::vector<std::string> appPackages;
  std::vector<std::string> appIconLinks;
  std::vector<std::string> appLinks;
  // Downloaded icons in the order they arrived, shared with the entries' images.
  std::vector<std::shared_ptr<Texture>> icons;
  bool isBusy = false;  // a click report is under way

  // The catalogue request, then the first icon.
  TimedRoutine getApps();
  // Entry rank's icon, its entry, then the next icon.
  TimedRoutine getIcon(int rank);
  // An entry's press: ignored while a click report is under way.
  void openMarket(std::string package, std::string url);
  // The click report, then the store page.
  TimedRoutine clickApp(std::string package, std::string url);
  // Shortens a shown name to the panel's length.
  void ButtonControl(TextLabel& appText);
  // Content as tall as its grid needs for the entries, plus 90.
  void fixContentHeight();
  // Back to the main menu.
  void Close();

  void start() override;

  // The catalogue and click-report address on the configured server.
  std::string serverUrl() const;
  size_t nameLimit() const { return nameLimit_; }

 protected:
  MoreAppsPanel(std::string_view path, size_t nameLimit) : path_(path), nameLimit_(nameLimit) {}
  // After the catalogue request has gone out, and after each finished click.
  virtual void panelStarted() {}
  virtual void clickFinished() {}

  void describeLinks(Describer& d);
  void describeLists(Describer& d);

 private:
  void addEntry(int rank, std::shared_ptr<const Texture> icon);
  // openMarket for scene events, which pass one value: [package, url].
  void openMarketWith(std::vector<std::string> packageAndUrl);

  std::string_view path_;
  size_t nameLimit_;
};

}  // namespace truck
