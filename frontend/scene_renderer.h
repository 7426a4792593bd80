// Draws a scene's 3D content through its cameras with OpenGL 3.3: every
// active MeshRenderer as its primitive shape in its material's colour and
// glow, lit by one directional light without shadows, a grid on the ground,
// 3D texts (a TextLabel on a node without a RectTransform, such as a number
// plate) on their nodes, facing along the node's forward axis. The main
// camera draws onto the whole window and viewport cameras onto their part
// of it (other full-screen cameras are not drawn); a camera with a target
// rectangle draws into a texture that the interface shows there.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/screen_mapping.h"
#include "platform/core/link.h"
#include "platform/core/math.h"
#include "platform/media/mesh_renderer.h"

struct ImFont;

namespace truck {

class Camera;
class RectTransform;
class Scene;
class TextLabel;

class SceneRenderer {
 public:
  struct Stats {
    int cameras = 0;
    int instances = 0;  // shapes drawn, over every camera
    int drawCalls = 0;
  };

  // Needs the window's GL context current.
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // The font 3D texts are drawn in: its atlas texture and glyphs.
  void setFont(const ImFont* font, unsigned atlasTexture);

  // Draws every camera of the scene. The window is cleared first; the
  // reference screen's area shows sky where no camera draws.
  void render(Scene& scene, const ScreenMapping& map);
  // The texture a camera drew into a UI rectangle this frame (bottom row
  // first, as GL keeps it), or 0.
  unsigned targetTexture(const RectTransform& rect) const;

  const Stats& stats() const { return stats_; }

 private:
  struct Item;
  struct Instance;
  struct Target;
  struct GlMesh {
    unsigned vao = 0, vbo = 0, ebo = 0;
    int indexCount = 0;
  };

  void collect(Scene& scene);
  void drawCamera(const Camera& cam, glm::ivec4 viewport);
  void drawText(const Mat4& viewProj);
  void buildTextGeometry();
  Target& targetFor(const Camera& cam, int width, int height);

  unsigned meshProgram_ = 0, textProgram_ = 0;
  int uViewProj_ = -1, uLightDir_ = -1, uCameraPos_ = -1, uFogColor_ = -1, uFogRange_ = -1, uPixelAngle_ = -1;
  int uTextViewProj_ = -1, uTextAtlas_ = -1;
  GlMesh meshes_[4];
  unsigned instanceVbo_ = 0;
  unsigned textVao_ = 0, textVbo_ = 0;

  const ImFont* font_ = nullptr;
  unsigned fontTexture_ = 0;

  // Gathered once a frame, reused between frames.
  std::vector<MeshRenderer*> renderers_;
  std::vector<TextLabel*> labels_;
  std::vector<Camera*> cameras_;
  std::vector<Item> items_;
  std::vector<Instance> instances_;
  std::vector<float> textVertices_;
  std::vector<std::unique_ptr<Target>> targets_;
  Stats stats_;
};

}  // namespace truck
