// Drop zones and target markers counting into the shared "sayi", on a
// fixture with two drop zones (3 and 10 pieces) and two markers (2 each).
#include <gtest/gtest.h>

#include "career/career_fixture.h"
#include "career/kargosistem.h"
#include "career/target_change_color.h"
#include "platform/media/mesh_renderer.h"
#include "state/keys.h"

namespace truck::testing {
namespace {

const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

class Cargo : public CareerFixture {
 protected:
  // The frame lets the components start before a test drops its first piece.
  void SetUp() override {
    load("cargo.json");
    frames(1);
  }
  kargosistem& zone() { return get<kargosistem>("/DropZone"); }
  targetChangeColor& marker(const std::string& path) { return get<targetChangeColor>(path); }
  // No material reads as white, which equals neither test colour, so a missing one fails the
  // comparison.
  Color colour(const std::string& path) {
    const Material* m = get<MeshRenderer>(path).drawnMaterial();
    return m ? m->color : Color(1.f);
  }
  // A piece that drops into the zone at `at` during the next physics step.
  SceneNode& drop(const std::string& tag, Vec3 at) {
    SceneNode& piece = body("Piece" + std::to_string(++pieces_), tag, at);
    frames(1);
    // Use this reference only for pieces that stay: a zone destroys what it counts, and the
    // reference would then dangle.
    return piece;
  }
  // The same, watched by a link taken before the step that may destroy it.
  Link<SceneNode> dropped(const std::string& tag, Vec3 at) {
    Link<SceneNode> piece(&body("Piece" + std::to_string(++pieces_), tag, at));
    frames(1);
    return piece;
  }
  int logged(const std::string& line) { return rt->log().count(line); }

  // Must match the places in cargo.json. They lie far enough apart that a piece dropped at one,
  // even shifted by 1, does not reach another.
  const Vec3 zoneAt{0, 0, 0}, zone2At{0, 0, 300}, markerA{100, 0, 0}, markerB{200, 0, 0};

 private:
  int pieces_ = 0;
};

// SetUp has already run the scene once, so this second load is the next scene finding a leftover
// 5. The key is removed rather than set to 0, and the first piece then counts 1, not 6.
TEST_F(Cargo, ACountLeftByAnEarlierSceneStartsAtZero) {
  store().setInt(keys::kSayi, 5);
  load("cargo.json");
  frames(1);
  EXPECT_FALSE(store().hasKey(keys::kSayi));
  EXPECT_EQ(zone().count(), 0);
  EXPECT_EQ(marker("/MarkerA").count(), 0);
  drop("kargo", zoneAt);
  EXPECT_EQ(store().getInt(keys::kSayi), 1);
}

// Both zone tags count alike. The finish must stay off after pieces one and two and come on with
// the third.
TEST_F(Cargo, DropZoneCountsAndRemovesEachPieceAndFinishesAtItsNumber) {
  const char* tags[] = {"kargo", "kargo2", "kargo"};
  for (int i = 0; i < 3; ++i) {
    Link<SceneNode> piece = dropped(tags[i], zoneAt);
    EXPECT_FALSE(piece) << "piece " << i << " stays in the scene";
    EXPECT_EQ(store().getInt(keys::kSayi), i + 1);
    EXPECT_EQ(logged("Kargo Bırakıldı" + std::to_string(i + 1)), 1);
    EXPECT_EQ(active("/Finish"), i == 2);
    EXPECT_EQ(logged("Level Tamamlandı"), i == 2 ? 1 : 0);
  }
  EXPECT_EQ(zone().count(), 3);
}

// Zones take "kargo" and "kargo2", markers take "Cargo". A marker drops its collider once filled,
// so the collider still being there shows the piece was ignored.
TEST_F(Cargo, EachComponentIgnoresTheOthersTag) {
  Link<SceneNode> intoZone = dropped("Cargo", zoneAt);
  Link<SceneNode> intoMarker = dropped("kargo", markerA);
  Link<SceneNode> untagged = dropped("Untagged", zoneAt);
  EXPECT_TRUE(intoZone);
  EXPECT_TRUE(intoMarker);
  EXPECT_TRUE(untagged);
  EXPECT_FALSE(store().hasKey(keys::kSayi));
  EXPECT_NE(node("/MarkerA").get<BoxCollider>(), nullptr);
  EXPECT_FALSE(marker("/MarkerA").filled());
}

// The marker logs the count from before its own piece, so the first logs girdi0 and a wrongly
// counted second would log girdi1. Filling removes the collider, which is why later pieces neither
// count nor repaint.
TEST_F(Cargo, MarkerTurnsGreenAndCountsOnlyTheFirstPiece) {
  EXPECT_EQ(colour("/MarkerA"), kBlue);
  SceneNode& first = drop("Cargo", markerA);
  EXPECT_EQ(logged("girdi0"), 1);
  EXPECT_EQ(store().getInt(keys::kSayi), 1);
  EXPECT_EQ(colour("/MarkerA"), kGreen);
  EXPECT_EQ(colour("/MarkerA/Flag"), kGreen);
  EXPECT_EQ(node("/MarkerA").get<BoxCollider>(), nullptr);
  EXPECT_TRUE(first.activeInHierarchy());  // the piece stays where it is

  first.transform().setPosition({100, 0, 500});  // out again: no exit any more
  frames(1);
  EXPECT_EQ(colour("/MarkerA"), kGreen);
  drop("Cargo", markerA);
  drop("Cargo", markerA + Vec3(1, 0, 0));
  EXPECT_EQ(store().getInt(keys::kSayi), 1);
  EXPECT_EQ(rt->log().count("girdi1"), 0);
  EXPECT_FALSE(active("/FinishA"));

  // Restores the colour only; the collider stays gone, so the next piece still goes unnoticed.
  marker("/MarkerA").ChangeColor();
  EXPECT_EQ(colour("/MarkerA"), kBlue);
  drop("Cargo", markerA + Vec3(-1, 0, 0));
  EXPECT_EQ(store().getInt(keys::kSayi), 1);  // blue again, but still filled
}

// Painting must touch a material of the marker's own; a shared one would turn the other marker
// green too.
TEST_F(Cargo, MarkersOwnMaterialLeavesOthersBlue) {
  drop("Cargo", markerA);
  EXPECT_EQ(colour("/MarkerA"), kGreen);
  EXPECT_EQ(colour("/MarkerB"), kBlue);
}

// Two pieces, a reset, then one more: the line for piece 1 appears twice, once on each side of the
// reset.
TEST_F(Cargo, SilStartsTheCountAgain) {
  drop("kargo", zoneAt);
  drop("kargo", zoneAt);
  zone().sil();
  EXPECT_FALSE(store().hasKey(keys::kSayi));
  drop("kargo", zoneAt);
  EXPECT_EQ(store().getInt(keys::kSayi), 1);
  EXPECT_EQ(logged("Kargo Bırakıldı1"), 2);
}

// The finish depends on the shared count at the moment a marker takes its piece. A saw 1 and B
// sees 2, so only B finishes, although A's count() reads 2 afterwards as well.
TEST_F(Cargo, OnlyTheMarkerThatCountsTheSecondPieceFinishes) {
  drop("Cargo", markerA);
  EXPECT_EQ(marker("/MarkerB").count(), 1);  // every marker sees the shared count
  drop("Cargo", markerB);
  EXPECT_EQ(store().getInt(keys::kSayi), 2);
  EXPECT_TRUE(active("/FinishB"));
  EXPECT_FALSE(active("/FinishA"));
  EXPECT_EQ(logged("girdi1"), 1);
}

// Only two pieces fall into the zone, but the marker's piece between them makes the zone's second
// one number 3, enough to finish.
TEST_F(Cargo, ZonesAndMarkersShareOneCount) {
  drop("kargo", zoneAt);
  drop("Cargo", markerA);
  drop("kargo2", zoneAt);
  EXPECT_EQ(store().getInt(keys::kSayi), 3);
  EXPECT_TRUE(active("/Finish"));  // the zone's third piece of the scene
}

// All three bodies are in place before the single step. Each count must build on the value just
// stored; working from one read at the start of the step would lose pieces and end below 3.
TEST_F(Cargo, PiecesCountedInTheSameStepByTwoZonesBothCount) {
  body("Left", "kargo", zoneAt);
  body("Right", "kargo2", zone2At);
  body("OnMarker", "Cargo", markerA);
  frames(1);
  EXPECT_EQ(store().getInt(keys::kSayi), 3);
  EXPECT_EQ(zone().count(), 3);
}

}  // namespace
}  // namespace truck::testing
