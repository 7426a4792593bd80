// The garage entry on the truck drops the graphics quality to its first level.
#include "garage/modifiye.h"

#include "garage/garage_fixture.h"
#include "platform/view/quality_settings.h"

namespace truck {
namespace {

using GarageEntry = testing::SceneFixture;

TEST_F(GarageEntry, StartsTheSceneAtTheFirstQualityLevel) {
  QualitySettings::of(*rt).setLevel(4);
  node("Truck").add<modifiye>();
  begin();
  EXPECT_EQ(QualitySettings::of(*rt).level(), 0);
}

}  // namespace
}  // namespace truck
