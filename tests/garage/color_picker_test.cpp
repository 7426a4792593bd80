// The paint colour: both materials take it and the truck model's key keeps it.
#include "garage/color_picker.h"

#include "garage/garage_fixture.h"
#include "platform/media/mesh_renderer.h"
#include "state/keys.h"

namespace truck {
namespace {

// Runs a ColorPicker first on a scene assembled in code, then on one loaded from a fixture file.
// The Paint fixture wires two materials and a three-colour list into the picker before the scene
// begins, so its start code finds them ready. Calls to SetColor are then checked twice, in the
// materials' colours and in the preference store. The start-up cases reverse the path: the store
// is filled first and the materials are read after one frame. The last test follows a colour from
// the picker to what the renderers draw.
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

struct Paint : testing::SceneFixture {
  ColorPicker* picker = nullptr;
  std::shared_ptr<Material> paint = std::make_shared<Material>();
  std::shared_ptr<Material> trim = std::make_shared<Material>();

  void SetUp() override {
    picker = &node("Colours").add<ColorPicker>();
    picker->renk = {"paint.json", paint};
    picker->mini = {"trim.json", trim};
    picker->Colors = {kRed, kGreen, kBlue};
  }
};

TEST_F(Paint, StoresTheColourUnderTheTruckModelsKeyAndPaintsBoth) {
  begin();
  picker->SetColor(2);
  EXPECT_EQ(store().getInt("TruckColor0", -1), 2);
  EXPECT_EQ(paint->color, kBlue);
  EXPECT_EQ(trim->color, kBlue);

  // The storage key follows the truck id held at the moment of the call, so switching to model 2
  // moves the next write to TruckColor2 and leaves model 0's entry at 2.
  store().setInt(keys::kTruckID, 2);
  picker->SetColor(1);
  EXPECT_EQ(store().getInt("TruckColor2", -1), 1);
  EXPECT_EQ(store().getInt("TruckColor0", -1), 2);
  EXPECT_EQ(paint->color, kGreen);
}

TEST_F(Paint, AColourOutsideTheListPaintsTheFirstAndStoresNothing) {
  begin();
  picker->SetColor(1);
  // The list has indexes 0 to 2, so 3 is the first one past the end and -1 lies just before it.
  // The stored 1 from the valid call must survive both.
  for (int id : {3, -1}) {
    SCOPED_TRACE(id);
    picker->SetColor(id);
    EXPECT_EQ(paint->color, kRed);
    EXPECT_EQ(trim->color, kRed);
    EXPECT_EQ(store().getInt("TruckColor0", -1), 1);
  }
}

TEST(PaintAtStart, PutsBackTheColourStoredForTheTruckModelInUse) {
  // This grey is none of the three list colours, so a material still showing it was not painted at
  // start. That separates a bad stored index, which leaves the scene's paint alone, from a bad
  // index given to SetColor, which paints the first colour.
  const Color scenePaint{0.5f, 0.5f, 0.5f, 1};
  struct Case {
    const char* what;
    int truckId;
    const char* key;
    int stored;
    Color expected;
  } cases[] = {
      {"the model's colour", 0, "TruckColor0", 1, kGreen},
      {"another model's colour", 2, "TruckColor0", 1, scenePaint},
      {"the colour of model 2", 2, "TruckColor2", 2, kBlue},
      {"an index past the list", 0, "TruckColor0", 3, scenePaint},
      {"a negative index", 0, "TruckColor0", -1, scenePaint},
      {"no key", 0, nullptr, 0, scenePaint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rt = makeGameRuntime();
    auto scene = std::make_unique<Scene>(*rt, "Garage");
    auto& picker = scene->createNode("Colours").add<ColorPicker>();
    auto paint = std::make_shared<Material>(), trim = std::make_shared<Material>();
    paint->color = trim->color = scenePaint;
    picker.renk = {"paint.json", paint};
    picker.mini = {"trim.json", trim};
    picker.Colors = {kRed, kGreen, kBlue};
    rt->store().setInt(keys::kTruckID, c.truckId);
    if (c.key) rt->store().setInt(c.key, c.stored);
    rt->replaceScene(std::move(scene));
    rt->frame(0.02f);
    EXPECT_EQ(paint->color, c.expected);
    EXPECT_EQ(trim->color, c.expected);
    // Putting it back writes nothing.
    if (c.key) {
      EXPECT_EQ(rt->store().getInt(c.key, -9), c.stored);
    }
    // In the second case the key of model 0 exists while model 2 is in use, so it must still be
    // there. In the TruckColor2 and no-key cases it must not appear.
    EXPECT_EQ(rt->store().hasKey("TruckColor0"), c.key && std::string_view(c.key) == "TruckColor0");
  }
}

TEST(PaintShop, EveryRendererOfEitherMaterialShowsTheNewColourAtOnce) {
  auto rt = makeGameRuntime();
  rt->scenes().loadFileNow(TRUCK_TEST_DIR "/fixtures/garage/paint_shop.json");
  rt->frame(0.02f);
  auto color = [&](const char* path) { return rt->scene().findNode(path)->get<MeshRenderer>()->drawnMaterial()->color; };
  rt->scene().find<ColorPicker>()->SetColor(2);
  EXPECT_EQ(color("/Cab"), kBlue);
  EXPECT_EQ(color("/Trailer"), kBlue);
  EXPECT_EQ(color("/Mirror"), kBlue);
  // The wheel stays black, which shows that the picker's colour reaches only renderers of its two
  // materials.
  EXPECT_EQ(color("/Wheel"), (Color{0, 0, 0, 1}));
}

}  // namespace
}  // namespace truck
