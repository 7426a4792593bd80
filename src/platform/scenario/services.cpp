// The outside services and touch and drag input.
#include "platform/scenario/matchers.h"
#include "platform/scenario/runner.h"
#include "platform/services/game_settings.h"
#include "platform/services/http_client.h"
#include "platform/services/scripted_promo_service.h"
#include "platform/ui/rect_transform.h"

namespace truck::scenario_runner {

// Without "adverts" or "promoInit" the game's own simulated services run;
// with them, controllable ones that end each advert or initialisation as
// the scenario says.

ScriptedAdService::Rewarded Runner::advertOutcome(const Json& v) {
  // A value that is not a text equals neither word and so ends in the failure below.
  if (v == "complete") return ScriptedAdService::Rewarded::Complete;
  if (v == "abort") return ScriptedAdService::Rewarded::Abort;
  failWith("\"adverts\" takes \"complete\" or \"abort\", found " + show(v));
}

// Turns the codec's FieldError into a ScenarioFailure that names the key, so that a bad vector is
// reported as a scenario mistake and not as an error of the game.
Vec2 Runner::readVec2(const Json& v, const char* what) {
  Vec2 out;
  try {
    FieldCodec<Vec2>::read(out, v, nullptr);
  } catch (const FieldError& e) {
    failWith(std::string("\"") + what + "\": " + e.what());
  }
  return out;
}

// Handles one header entry. It puts services into the runtime, so rt_ must exist before it is
// called.
void Runner::serviceHeader(const std::string& key, const Json& value) {
  if (key == "adverts") {
    rt_->setService<AdService>(std::make_unique<ScriptedAdService>(advertOutcome(value)));
  } else if (key == "promoInit") {
    if (!value.is_boolean()) failWith("\"promoInit\" takes true or false, found " + show(value));
    auto promo = std::make_unique<ScriptedPromoService>(*rt_);
    // Set before the move below, after which promo is null and the runtime owns the service.
    promo->setInitOutcome(value.get<bool>());
    rt_->setService<PromoService>(std::move(promo));
  } else if (key == "promoServer") {
    if (!value.is_object()) failWith("\"promoServer\" takes {\"catalogue\": TEXT, \"icons\": {PATH: FILE}}");
    for (auto& [k, v] : value.items())
      if (k != "catalogue" && k != "icons") failWith("unknown \"promoServer\" key \"" + k + "\"");
    // Kept in a local until it has been filled and started; a failure on the way destroys it and
    // leaves promoServer_ as it was.
    auto server = std::make_unique<PromoServer>();
    if (value.contains("catalogue")) {
      if (!value["catalogue"].is_string()) failWith("\"promoServer\" \"catalogue\" takes a text");
      server->setCatalogue(value["catalogue"].get<std::string>());
    }
    if (value.contains("icons")) {
      const Json& icons = value["icons"];
      if (!icons.is_object()) failWith("\"promoServer\" \"icons\" takes an object of path to file");
      for (auto& [path, file] : icons.items()) {
        if (path.empty() || path[0] != '/') failWith("icon path " + show(Json(path)) + " must begin with /");
        if (!file.is_string()) failWith("icon " + path + " takes a file name, found " + show(file));
        // File names start from the scenario's folder, and "." and ".." are folded by text alone,
        // so the message below shows the path in its plain form.
        fs::path f = (dir_ / file.get<std::string>()).lexically_normal();
        // With an error code the check returns false for a path it cannot examine, where the other
        // overload would throw.
        std::error_code ec;
        if (!fs::is_regular_file(f, ec)) failWith("icon " + path + ": no such file " + f.string());
        server->setIcon(path, f);
      }
    }
    if (!server->start()) failWith(server->error());
    // The game's settings are pointed at the server only once start() has succeeded, so a failed
    // start leaves them unchanged.
    GameSettings::of(*rt_).promoServerBase = server->baseUrl();
    promoServer_ = std::move(server);
  }
}

// Applies one touch event to the input at once, without running a frame. "began" needs a position;
// "moved", "ended" and "canceled" need the finger to be on the screen already.
void Runner::touchStep(const Json& t) {
  if (!t.is_object()) failWith("a touch is {\"finger\": N, \"phase\": .., \"position\": [x, y]} or with \"delta\"");
  allowKeys(t, {"finger", "phase", "position", "delta"});
  int finger = 0;
  if (t.contains("finger")) {
    // The range 0 to 1000 also keeps the cast to int from changing the number.
    finger = static_cast<int>(wholeNumber(t["finger"], "finger", 0, 1000));
  }
  const Json& phase = need(t, "phase");
  Input& in = rt_->input();
  // Stays null when the finger is not on the screen. It points into the input's own list, so it is
  // read before the calls that change that list.
  const Touch* now = nullptr;
  for (auto& x : in.touches())
    if (x.fingerId == finger) now = &x;
  // Worked out on demand, because "ended" may come with no place at all. "position" wins when both
  // are given; otherwise "delta" is added to where the finger is now: (100, 50) with (10, -5)
  // gives (110, 45).
  auto target = [&]() -> Vec2 {
    if (t.contains("position")) return readVec2(t["position"], "position");
    if (t.contains("delta")) {
      if (!now) failWith("finger " + std::to_string(finger) + " is not on the screen to move by \"delta\"");
      return now->position + readVec2(t["delta"], "delta");
    }
    failWith("needs \"position\" or \"delta\"");
  };
  if (phase == "began") {
    // Refused even beside a "position", where target() would otherwise ignore the delta without a
    // word.
    if (t.contains("delta")) failWith("a touch begins at a \"position\"");
    in.beginTouch(finger, target());
  } else if (phase == "moved") {
    if (!now) failWith("finger " + std::to_string(finger) + " is not on the screen");
    in.moveTouch(finger, target());
  } else if (phase == "ended" || phase == "canceled") {
    if (!now) failWith("finger " + std::to_string(finger) + " is not on the screen");
    // The finger is moved to the given place before it is lifted, so the touch ends there; with
    // neither key it ends where it last was.
    if (t.contains("position") || t.contains("delta")) in.moveTouch(finger, target());
    in.endTouch(finger, phase == "canceled");
  } else {
    failWith("\"phase\" takes \"began\", \"moved\", \"ended\" or \"canceled\", found " + show(phase));
  }
}

void Runner::serviceStep(const std::string& key, const Json& s) {
  if (key == "touch") {
    allowKeys(s, {"touch"});
    const Json& t = s["touch"];
    if (t.is_array()) {
      // The touches of a list are applied in order with no frame between them, so two fingers can
      // begin or move within the same frame.
      for (auto& one : t) touchStep(one);
    } else {
      touchStep(t);
    }
  } else if (key == "drag") {
    allowKeys(s, {"drag", "delta", "from"});
    SceneNode& n = node(s["drag"]);
    Vec2 delta = readVec2(need(s, "delta"), "delta");
    // The start point is "from" when given, else the screen position of the node's RectTransform,
    // else (0, 0).
    Vec2 from = s.contains("from") ? readVec2(s["from"], "from") : Vec2(0.f);
    if (!s.contains("from"))
      if (auto* rect = n.get<RectTransform>()) from = rect->screenPosition();
    rt_->input().drag(n, delta, from);
  } else if (key == "adverts") {
    allowKeys(s, {"adverts"});
    auto outcome = advertOutcome(s["adverts"]);
    // A scripted service already in place is kept and only its outcome changes; any other kind is
    // replaced by a new scripted one.
    if (auto* scripted = dynamic_cast<ScriptedAdService*>(&AdService::of(*rt_)))
      scripted->setRewardedOutcome(outcome);
    else
      rt_->setService<AdService>(std::make_unique<ScriptedAdService>(outcome));
  } else if (key == "advert") {
    // The player's close button on the advert overlay, as the window offers it.
    allowKeys(s, {"advert"});
    if (s["advert"] != "close") failWith("\"advert\" takes \"close\", found " + show(s["advert"]));
    AdService& ads = AdService::of(*rt_);
    // Checked first so that a close with nothing on screen fails the scenario instead of passing
    // unnoticed.
    if (!ads.overlay()) failWith("no advert is on screen to close");
    ads.closeOverlay();
  } else if (key == "promoPopup") {
    allowKeys(s, {"promoPopup"});
    const Json& v = s["promoPopup"];
    PromoService& promo = PromoService::of(*rt_);
    // Both calls report whether they did anything; false is taken to mean that there was no popup
    // to act on.
    bool acted;
    if (v == "openApp") acted = promo.openApp();
    else if (v == "close") acted = promo.closePopup();
    else failWith("\"promoPopup\" takes \"openApp\" or \"close\", found " + show(v));
    if (!acted) failWith("no promotion popup is open");
  }
}

void Runner::serviceExpect(const std::string& key, const Json& e) {
  if (key == "advert") {
    allowKeys(e, {"advert"});
    const AdOverlay* shown = AdService::of(*rt_).overlay();
    // A null overlay is reported as "none", so a scenario can also expect that no advert is
    // showing.
    std::string found = !shown ? "none" : shown->kind == AdOverlay::Kind::RewardedVideo ? "video" : "interstitial";
    const Json& want = e["advert"];
    // A misspelt plain word is refused as a mistake in the scenario before anything is compared.
    // Matchers go through: {"not": "none"} accepts either kind of advert.
    if (!isMatcher(want) && want != "none" && want != "video" && want != "interstitial")
      failWith("\"advert\" takes \"video\", \"interstitial\" or \"none\", found " + show(want));
    expectValue("the advert on screen", Json(found), want);
    return;
  }
  if (key == "opened") {
    allowKeys(e, {"opened"});
    if (!e["opened"].is_string()) failWith("\"opened\" takes a URL");
    std::string url = e["opened"].get<std::string>();
    const auto& urls = rt_->device().openedUrls();
    // One exact match anywhere in the list is enough; order, repeats and other addresses do not
    // matter.
    for (auto& u : urls)
      if (u == url) return;
    failWith("expected the device to have been asked to open " + show(Json(url)) + ", found " +
             show(Json(urls)));
  }
  allowKeys(e, {"requests"});
  // The count may be a plain number or a matcher such as {"max": 2}.
  expectValue("the number of HTTP requests sent", Json(HttpClient::of(*rt_).requestsSent()), e["requests"]);
}

}  // namespace truck::scenario_runner
