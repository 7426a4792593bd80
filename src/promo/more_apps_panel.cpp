/*
 * Runs the panel as a chain of coroutines that wait on HTTP requests. The start routine launches
 * getApps, which fills four parallel lists and launches getIcon for rank 0; each getIcon adds its
 * entry before launching the next rank, so a rank means the same app in every list. A press takes
 * a separate path, from openMarket to clickApp, with isBusy letting one report through at a time.
 * Subclasses join in through panelStarted and clickFinished.
 */
#include "promo/more_apps_panel.h"

#include "platform/ui/button.h"
#include "platform/services/game_settings.h"
#include "platform/ui/grid_layout.h"
#include "platform/services/http_client.h"
#include "platform/ui/image.h"
#include "platform/scene/runtime.h"
#include "promo/catalogue.h"

namespace truck {

namespace {

// Width and height the icon texture is created with, before any download fills it.
constexpr int kIconSize = 128;
// Icons are small; anything far larger is refused before it is decoded.
constexpr ImageLimits kIconLimits{1024, 1024, 1u << 20};
constexpr float kContentMargin = 90.f;

}  // namespace

void MoreAppsPanel::start() {
  startRoutine(getApps());
  panelStarted();
}

// The two pieces are joined with no separator, so the slash must come from the path, as it does in
// both subclasses. path_ is only a view: its text must outlive the panel, which their static
// constants do.
std::string MoreAppsPanel::serverUrl() const {
  return GameSettings::of(runtime()).promoServerBase + std::string(path_);
}

// A failed request and a status other than 200 both end as an empty Catalogue, so one check below
// handles them together with an answer that has no content.
TimedRoutine MoreAppsPanel::getApps() {
  auto req = HttpClient::of(runtime()).postForm(serverUrl(), {{"Action", "getApps"}});
  co_await WaitFor{req};
  if (req->failed()) runtime().log().line("more apps: " + req->error());
  // An error page is no catalogue, whatever its body says.
  bool answered = !req->failed() && req->status() == 200;
  if (!req->failed() && !answered)
    runtime().log().line("more apps: " + req->url() + " answered with status " + std::to_string(req->status()));
  Catalogue cat = answered ? parseCatalogue(req->text()) : Catalogue{};
  if (cat.droppedEntries > 0)
    runtime().log().line("more apps: " + std::to_string(cat.droppedEntries) + " catalogue entries dropped (at most " +
                         std::to_string(kMaxCatalogueEntries) + " apps, " + std::to_string(kMaxCataloguePartUnits) +
                         " characters a part)");
  // An empty catalogue body still counts as one part, so two parts mean at least one separator was
  // found. An answer such as "a<->" passes with two parts and no entries: no error is shown and no
  // icon is requested.
  if (cat.partCount < 2) {
    runtime().log().line("Hata. Veriler çekilemedi");
    if (status) status->setText("Error! Data is not received");
    co_return;
  }
  // The package is copied, not moved, because storeLink still reads it on the next line. All four
  // lists grow together, which keeps them aligned by rank.
  for (auto& e : cat.entries) {
    appPackages.push_back(e.package);
    appLinks.push_back(storeLink(e.package));
    appNames.push_back(std::move(e.name));
    appIconLinks.push_back(std::move(e.iconUrl));
  }
  if (!cat.entries.empty()) startRoutine(getIcon(0));
}

// Handles one rank and then hands over to the next, so entries appear in catalogue order however
// long a single download takes.
TimedRoutine MoreAppsPanel::getIcon(int rank) {
  if (rank < 0 || static_cast<size_t>(rank) >= appIconLinks.size()) co_return;
  auto req = HttpClient::of(runtime()).get(appIconLinks[static_cast<size_t>(rank)]);
  auto icon = std::make_shared<Texture>(kIconSize, kIconSize);
  co_await WaitFor{req};
  // Becomes true only in the last branch, after the request succeeded with status 200 and the
  // bytes decoded within kIconLimits.
  bool loaded = false;
  if (req->failed())
    runtime().log().line("more apps: " + req->error());
  else if (req->status() != 200)
    runtime().log().line("more apps: icon " + req->url() + " answered with status " + std::to_string(req->status()));
  else if (!(loaded = icon->loadImage(req->bytes(), kIconLimits)))
    runtime().log().line("more apps: icon " + req->url() + " not shown: " + icon->error());
  // Stored even when loading failed, so that positions in icons keep matching the ranks.
  icons.push_back(icon);
  // A failed icon still gets its entry, showing the template's own picture.
  addEntry(rank, loaded ? icon : nullptr);
  if (static_cast<size_t>(rank) + 1 < appIconLinks.size()) startRoutine(getIcon(rank + 1));
}

// A null icon leaves the template's picture in place. The rank must already be valid for the
// lists, since it indexes them unchecked.
void MoreAppsPanel::addEntry(int rank, std::shared_ptr<const Texture> icon) {
  if (!appTemplate || !Content) {
    runtime().log().line("more apps: no entry template or content to add " + appNames[static_cast<size_t>(rank)] + " to");
    return;
  }
  auto i = static_cast<size_t>(rank);
  SceneNode& tmpl = *appTemplate;
  SceneNode& entry =
      scene().instantiate(tmpl, tmpl.transform().position(), tmpl.transform().rotation(), &Content->node());
  // The instantiate call is given position and rotation but no scale, so the template's scale is
  // copied separately.
  entry.transform().setLocalScale(tmpl.transform().localScale());
  if (SceneNode* n = entry.findChild("icon"))
    if (auto* image = n->get<Image>(); image && icon) image->texture = std::move(icon);
  // Stays null when the child or its label is absent; the shortening step further down depends on
  // that.
  TextLabel* name = nullptr;
  if (SceneNode* n = entry.findChild("appname"))
    if ((name = n->get<TextLabel>())) name->setText(appNames[i]);
  if (SceneNode* n = entry.findChild("button"))
    if (auto* button = n->get<Button>()) {
      // The entry may outlive the panel: the link reads empty then.
      Link<MoreAppsPanel> self(this);
      // The package and link are captured as copies, so a press does not depend on the panel's
      // lists.
      button->onClick.addListener([self, package = appPackages[i], url = appLinks[i]](const Json*) {
        if (MoreAppsPanel* p = self.get()) p->openMarket(package, url);
      });
    }
  entry.setActive(true);
  if (name) ButtonControl(*name);
  if (status) {
    status->setText("");
    status->node().setActive(false);
  }
  fixContentHeight();
}

// isBusy is set before the routine starts, so a second press is dropped rather than queued.
void MoreAppsPanel::openMarket(std::string package, std::string url) {
  if (isBusy) return;
  isBusy = true;
  if (status2) {
    status2->setText("Loading...");
    status2->node().setActive(true);
  }
  startRoutine(clickApp(std::move(package), std::move(url)));
  runtime().log().line("uyg linke gidiliyior");
}

// The strings are taken by value because they must survive the wait inside the coroutine. A failed
// report is only logged: the store page is still opened and clickFinished still runs.
TimedRoutine MoreAppsPanel::clickApp(std::string package, std::string url) {
  runtime().log().line("tıklandı sayılıyor.");
  auto req = HttpClient::of(runtime()).postForm(serverUrl(), {{"Action", "clickApp"}, {"package", package}});
  co_await WaitFor{req};
  if (req->failed()) runtime().log().line("more apps: " + req->error());
  if (status2) {
    status2->setText("");
    status2->node().setActive(false);
  }
  isBusy = false;
  // One argument to the device's opener, never a shell command line.
  if (!runtime().device().openUrl(url)) runtime().log().line("more apps: the device could not open " + url);
  clickFinished();
}

// With a limit of 9, "Truck Simulator" becomes "Truck Sim." and "Bus Race 2024" becomes "Bus
// Race.", the space at the cut being dropped.
void MoreAppsPanel::ButtonControl(TextLabel& appText) { appText.setText(shortenName(appText.text, nameLimit_)); }

void MoreAppsPanel::fixContentHeight() {
  if (!Content) return;
  auto* grid = Content->node().get<GridLayout>();
  // A grid needing 600 gives a height of 690; without a grid only the margin of 90 remains.
  Content->size.y = (grid ? grid->minHeight() : 0.f) + kContentMargin;
}

void MoreAppsPanel::Close() { runtime().scenes().loadScene("MainMenu"); }

// Anything but exactly two strings is logged and ignored, so the indexing below stays in range.
void MoreAppsPanel::openMarketWith(std::vector<std::string> packageAndUrl) {
  if (packageAndUrl.size() != 2) {
    runtime().log().line("more apps: openMarket takes [package, url]");
    return;
  }
  openMarket(std::move(packageAndUrl[0]), std::move(packageAndUrl[1]));
}

// Kept apart from describeLists so that a subclass can place its own fields between the two, as
// AppSystemX does.
void MoreAppsPanel::describeLinks(Describer& d) {
  d.field("Content", Content).field("appTemplate", appTemplate).field("status", status).field("status2", status2);
}

void MoreAppsPanel::describeLists(Describer& d) {
  d.field("appNames", appNames)
      .field("appPackages", appPackages)
      .field("appIconLinks", appIconLinks)
      .field("appLinks", appLinks)
      .field("isBusy", isBusy)
      .call("openMarket", &MoreAppsPanel::openMarketWith)
      .call("fixContentHeight", &MoreAppsPanel::fixContentHeight)
      .call("Close", &MoreAppsPanel::Close);
}

}  // namespace truck
