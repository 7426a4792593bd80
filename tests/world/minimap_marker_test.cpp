// A map icon keeps its world offset above its parent and takes only the
// parent's heading.
#include "world/minimap_marker.h"

#include "world_fixture.h"

namespace truck {
namespace {

using testing::expectEuler;
using testing::expectVec;

// Hangs an icon three units above a carrier node, then moves, tilts or swaps the parent and reads
// the icon's world pose after a frame. An ordinary child would swing round with the carrier, so
// these poses tell the marker's own placement from inherited motion. A marker with no parent is
// covered too.
class MapIcon : public testing::WorldFixture {
 protected:
  MapIcon() {
    carrier = &node("Truck", nullptr, {5, 0, 5});
    icon = &node("Icon", carrier);
    icon->transform().setLocalPosition({0, 3, 0});
    icon->add<MinimapMarker>();
  }
  SceneNode *carrier, *icon;
};

TEST_F(MapIcon, StaysAboveARollingParentWithItsHeadingOnly) {
  begin();
  rt.frame(0.02f);
  carrier->transform().setPosition({20, 1, -4});
  carrier->transform().setEulerAngles({0, 40, 180});  // rolled onto its roof
  rt.frame(0.02f);
  // The height is 1 + 3 = 4; a rigid child of the overturned carrier would hang at 1 - 3 = -2.
  expectVec(icon->transform().position(), {20, 4, -4});
  expectEuler(icon->transform().eulerAngles(), {0, 40, 0});

  carrier->transform().setEulerAngles({30, 250, 70});
  rt.frame(0.02f);
  expectVec(icon->transform().position(), {20, 4, -4});
  expectEuler(icon->transform().eulerAngles(), {0, 250, 0});
}

TEST_F(MapIcon, FollowsTheParentItStartedUnder) {
  SceneNode& other = node("Other", nullptr, {100, 0, 0});
  begin();
  rt.frame(0.02f);
  // The new parent stands at x = 100, so an icon at x = -7 can only be following the carrier.
  icon->setParent(&other);
  carrier->transform().setPosition({-7, 0, 0});
  rt.frame(0.02f);
  expectVec(icon->transform().position(), {-7, 3, 0});
}

TEST_F(MapIcon, TopLevelIconStaysPut) {
  SceneNode& loose = node("Loose", nullptr, {1, 2, 3});
  loose.add<MinimapMarker>();
  begin();
  rt.frame(0.02f);
  expectVec(loose.transform().position(), {1, 2, 3});
}

}  // namespace
}  // namespace truck
