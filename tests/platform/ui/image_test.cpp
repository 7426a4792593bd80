// An Image showing a texture made in code: copies of its node show the same
// texture, and the scene file's fields stay as they were.
#include <gtest/gtest.h>

#include "platform/ui/image.h"
#include "platform/scene/runtime.h"

namespace truck {
namespace {

TEST(Image, CopiesShareTheTextureMadeInCode) {
  Runtime rt;
  auto scene = std::make_unique<Scene>(rt, "Test");
  SceneNode& icon = scene->createNode("icon");
  auto& image = icon.add<Image>();
  auto tex = std::make_shared<Texture>(4, 2);
  image.texture = tex;
  image.color = {1.f, 0.f, 0.f, 1.f};
  Scene& s = *scene;
  rt.replaceScene(std::move(scene));

  SceneNode& copy = s.instantiate(icon);
  auto* copied = copy.get<Image>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->texture, tex);
  EXPECT_EQ(copied->color, image.color);
  EXPECT_FALSE(writeField(*copied, "texture").has_value());  // not a scene-file field
}

}  // namespace
}  // namespace truck
