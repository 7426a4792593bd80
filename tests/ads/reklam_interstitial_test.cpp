// The old interstitial switch only notes a request in the log.
#include "ads/reklam_interstitial.h"

#include <gtest/gtest.h>

#include "game/registry.h"

namespace truck {
namespace {

TEST(ReklamInterstitial, NotesARequestAndShowsNothing) {
  auto rt = makeGameRuntime();
  auto scene = std::make_unique<Scene>(*rt, "Career");
  auto& reklam = scene->createNode("Ads").add<ReklamInterstitial>();
  rt->replaceScene(std::move(scene));
  reklam.ReklamAc(false);
  EXPECT_EQ(rt->log().count("Çalıştı"), 0);
  reklam.ReklamAc(true);
  EXPECT_EQ(rt->log().count("Çalıştı"), 1);
}

}  // namespace
}  // namespace truck
