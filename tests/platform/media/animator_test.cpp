// Named boolean parameters of the animation state machine, and the quality
// levels setting.
#include <gtest/gtest.h>

#include "platform/media/animator.h"
#include "platform/view/quality_settings.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

TEST(Animator, ParametersReadFromTheSceneAndFlip) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Menu");
  Animator& a = s->createNode("MenuPanel").add<Animator>();
  // Parameters are declared by a JSON object of names and booleans; setBool() changes a declared
  // one but adds none.
  ASSERT_TRUE(readField(a, "parameters", Json::parse(R"({"Play": false, "Settings": true})")));
  rt.replaceScene(std::move(s));
  EXPECT_FALSE(a.getBool("Play"));
  EXPECT_TRUE(a.getBool("Settings"));
  a.setBool("Play", true);
  a.setBool("Settings", false);
  EXPECT_TRUE(a.getBool("Play"));
  EXPECT_FALSE(a.getBool("Settings"));
  // Writing the field gives the values as they are now, not those first read.
  EXPECT_EQ(*writeField(a, "parameters"), Json::parse(R"({"Play": true, "Settings": false})"));
}

TEST(Animator, UndeclaredParameterReadsFalseAndIsNotCreated) {
  Runtime rt;
  auto s = std::make_unique<Scene>(rt, "Menu");
  Animator& a = s->createNode("MenuPanel").add<Animator>();
  rt.replaceScene(std::move(s));
  a.setBool("Missing", true);
  EXPECT_FALSE(a.getBool("Missing"));
  EXPECT_FALSE(a.hasParameter("Missing"));
  // Three calls above name the missing parameter, yet the message is logged once.
  EXPECT_EQ(rt.log().count("Animator /MenuPanel: no parameter Missing"), 1);
}

TEST(Animator, ParametersMustBeBooleans) {
  Animator a;
  // A number is not taken as a boolean, not even 1, and a list of names without values is refused
  // too.
  EXPECT_THROW(readField(a, "parameters", Json::parse(R"({"Play": 1})")), FieldError);
  EXPECT_THROW(readField(a, "parameters", Json::parse(R"(["Play"])")), FieldError);
}

TEST(QualitySettings, StepsStopAtEitherEnd) {
  Runtime rt;
  QualitySettings& q = QualitySettings::of(rt);
  EXPECT_EQ(&QualitySettings::of(rt), &q);
  q.setLevels({"Low", "Medium", "High"}, 1);
  EXPECT_EQ(q.currentName(), "Medium");
  // The level stops at the last index: 1 goes to 2 and stays there. The five decreases then go 1,
  // 0, 0, 0, 0.
  q.increaseLevel();
  q.increaseLevel();
  EXPECT_EQ(q.level(), 2);
  EXPECT_EQ(q.currentName(), "High");
  for (int i = 0; i < 5; ++i) q.decreaseLevel();
  EXPECT_EQ(q.level(), 0);
  // An index past the end gives an empty name.
  EXPECT_EQ(q.name(7), "");
  // A starting level of 9 is brought down to the last index, 0 for a single level.
  q.setLevels({"Only"}, 9);
  EXPECT_EQ(q.level(), 0);
  // An empty list is ignored and the earlier levels stay.
  q.setLevels({}, 0);
  EXPECT_EQ(q.currentName(), "Only");
}

}  // namespace
}  // namespace truck
