// The shop's files (a scene, a roster asset and two truck templates) load
// with the shapes their game components will have, and every link lands.
#include <gtest/gtest.h>

#include "platform/ui/button.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_node_array.h"
#include "platform/ui/text_label.h"

namespace truck {
namespace {

// The stubs hold plain data. The string given to d.field is the key a file uses for that member,
// so it has to match the fixtures: the loader refuses a key it does not know.
struct Body : Component {
  float mass = 1;
  bool useGravity = true, isKinematic = false;
  void describe(Describer& d) override {
    d.field("mass", mass).field("useGravity", useGravity).field("isKinematic", isKinematic);
  }
};
struct Box : Component {
  Vec3 size{1.f}, center{0.f};
  bool isTrigger = false;
  void describe(Describer& d) override { d.field("size", size).field("center", center).field("isTrigger", isTrigger); }
};
struct Rig : Component {
  float fuel = 100;
  void describe(Describer& d) override { d.field("fuel", fuel); }
};
struct Hinge : Component {
  Link<Body> connectedBody;
  void describe(Describer& d) override { d.field("connectedBody", connectedBody); }
};
struct TrailerStub : GameScript {
  Link<Hinge> joint;
  // Typed to the base class, so one list can link to components of different types.
  std::vector<Link<Component>> wheels, colliders;
  void describe(Describer& d) override { d.field("joint", joint).field("wheels", wheels).field("colliders", colliders); }
};
struct TruckStub : GameScript {
  std::string truckKey;
  int price = 0;
  std::vector<Link<TrailerStub>> trailers;
  Link<SceneNode> trailerConnectPoint;
  Link<Body> trailerConnectPointRb;
  Link<Rig> driveRig;
  void describe(Describer& d) override {
    d.field("truckKey", truckKey)
        .field("price", price)
        .field("trailers", trailers)
        .field("trailerConnectPoint", trailerConnectPoint)
        .field("trailerConnectPointRb", trailerConnectPointRb)
        .field("driveRig", driveRig);
  }
};
struct LoaderStub : GameScript {
  std::vector<Link<SceneNode>> instancePoints;
  Asset<SceneNodeArray> trucks;
  void describe(Describer& d) override { d.field("instancePoints", instancePoints).field("trucks", trucks); }
};
struct ShopStub : GameScript {
  Link<LoaderStub> truckLoader;
  Link<TextLabel> price;
  Link<Button> buy, play;
  Link<SceneNode> notEnoughMoney;
  void describe(Describer& d) override {
    d.field("truckLoader", truckLoader)
        .field("price", price)
        .field("buy", buy)
        .field("play", play)
        .field("notEnoughMoney", notEnoughMoney);
  }
};
// Has no fields, but is registered below so that a file naming CoinManager loads; an unregistered
// component type fails the whole load.
struct CoinsStub : GameScript {};

TEST(RosterFiles, ShopSceneRosterAndTruckTemplatesLoadWithEveryLinkInPlace) {
  Runtime rt;
  TypeRegistry& r = rt.types();
  // Registration has to come before the load: the loader turns a "type" string from a file into a
  // component through these names, not through the C++ class names.
  r.add<Body>("RigidBody");
  r.add<Box>("BoxCollider");
  r.add<Rig>("VehicleRig");
  r.add<Hinge>("Joint");
  r.add<TrailerStub>("Trailer");
  r.add<TruckStub>("Truck");
  r.add<LoaderStub>("TruckLoader");
  r.add<ShopStub>("MenuTruckManager");
  r.add<CoinsStub>("CoinManager");
  std::filesystem::path dir = std::filesystem::path(TRUCK_TEST_DIR) / "fixtures/roster";
  rt.scenes().setBuildFiles({dir / "Shop.json"});
  rt.scenes().loadNow(0);
  Scene& s = rt.scene();
  EXPECT_EQ(s.name(), "Shop");

  auto* loader = s.findNode("/TruckLoader")->get<LoaderStub>();
  // Asserts rather than expects, because the lines below dereference the asset and take its entry
  // 1, which needs two entries.
  ASSERT_TRUE(loader->trucks);
  ASSERT_EQ(loader->trucks->size(), 2u);
  EXPECT_EQ(loader->instancePoints[0].get(), s.findNode("/P0"));
  auto* shop = s.findNode("/Shop")->get<ShopStub>();
  EXPECT_EQ(shop->truckLoader.get(), loader);
  EXPECT_EQ(shop->buy.get(), s.findNode("/UI/Buy")->get<Button>());
  EXPECT_EQ(shop->notEnoughMoney.get(), s.findNode("/UI/NoMoney"));

  // The second truck, copied into the scene as the loader will.
  SceneNode& truck = s.instantiate(*(*loader->trucks.data)[1], s.findNode("/P0"));
  auto* t = truck.get<TruckStub>();
  EXPECT_EQ(t->truckKey, "example.truckB");
  EXPECT_EQ(t->price, 2500);
  ASSERT_EQ(t->trailers.size(), 2u);
  // Links are compared with nodes of the copy. A link still aimed at the template would hold a
  // different pointer and fail here.
  EXPECT_EQ(t->trailers[0].get(), truck.findChild("Tanker")->get<TrailerStub>());
  EXPECT_EQ(t->trailers[1]->joint.get(), truck.findChild("Flatbed")->get<Hinge>());
  // The link leads to the truck's own root, so in the copy it has to be the copy's root, not the
  // template's.
  EXPECT_EQ(t->trailerConnectPoint.get(), &truck);
  EXPECT_EQ(t->trailerConnectPointRb.get(), truck.get<Body>());
  // The expected 50 differs from Rig's default of 100, so a fuel value that was not applied would
  // show.
  EXPECT_EQ(t->driveRig->fuel, 50.f);
  EXPECT_FALSE(truck.findChild("Tanker")->get<Hinge>()->connectedBody);
  EXPECT_EQ(truck.findChild("Chassis")->tag(), "Chassis");
}

}  // namespace
}  // namespace truck
