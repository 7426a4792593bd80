// Draws a scene's 3D content through its cameras with OpenGL 3.3 core (the
// shaders and calls keep to what OpenGL ES 3.0 also has): every active
// MeshRenderer as its primitive shape in its material's colour and glow, lit
// by the sun, a grid on the ground, 3D texts (a TextLabel on a node without
// a RectTransform, such as a number plate) on their nodes, readable from the
// side the main camera sees them from. The main camera draws onto the whole
// window and viewport cameras onto their part of it (other full-screen
// cameras are not drawn); a camera with a target rectangle draws into a
// texture that the interface shows there.
//
// The quality level decides the rest: the share of the window's pixels the
// views are drawn at, the sun's shadow map (main camera only), how far the
// views reach, multisampling and the grid.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/screen_mapping.h"
#include "platform/core/link.h"
#include "platform/core/math.h"
#include "platform/media/mesh_renderer.h"
#include "platform/view/quality_settings.h"

struct ImFont;

namespace truck {

class Camera;
class RectTransform;
class Scene;
class TextLabel;

// The first line of every shader: the desktop's GLSL 3.30 core; a build
// for OpenGL ES 3.0 (WebGL 2) defines TRUCK_GLES for GLSL ES 3.00 with its
// precisions.
const char* shaderHeader();

class SceneRenderer {
 public:
  struct Stats {
    int cameras = 0;
    int instances = 0;  // shapes drawn, over every camera
    int drawCalls = 0;
    int shadowCasters = 0;
    Vec2 resolution{0.f};  // of the main view's pixels
  };

  // Needs the window's GL context current.
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // The font 3D texts are drawn in: its atlas texture and glyphs.
  void setFont(const ImFont* font, unsigned atlasTexture);
  // What the next frames are drawn with.
  void setQuality(const RenderQuality& q) { quality_ = q; }
  const RenderQuality& quality() const { return quality_; }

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
  // An offscreen picture of the screen's views: multisampled, or smaller
  // than the window, then copied onto it.
  struct ViewBuffer {
    unsigned fbo = 0, color = 0, depth = 0;  // renderbuffers
    unsigned resolveFbo = 0, resolveColor = 0;
    int width = 0, height = 0, samples = 0;
  };

  void collect(Scene& scene, const Camera* main);
  void drawCamera(const Camera& cam, glm::ivec4 viewport, bool shadows);
  void drawText(const Mat4& viewProj);
  void buildTextGeometry(Vec3 eye);
  // Fills instances_ with what a view volume sees, in batches.
  int gatherBatches(const Mat4& viewProj, bool casters);
  void drawBatches(int count, bool depthOnly);
  bool renderShadowMap(const Camera& cam);
  void ensureViewBuffer(int width, int height, int samples);
  void releaseViewBuffer();
  Target& targetFor(const Camera& cam, int width, int height);
  float viewDistance(const Camera& cam) const;
  Mat4 projection(const Camera& cam) const;

  RenderQuality quality_;
  // The shapes' program and where its uniforms are; built twice, with and
  // without the sun's shadow map, as a shadow lookup's cost would be paid
  // by every pixel of the lower levels too.
  struct MeshProgram {
    unsigned id = 0;
    int viewProj = -1, lightDir = -1, cameraPos = -1, fogColor = -1, fogRange = -1, pixelAngle = -1, grid = -1;
    int shadowMatrix = -1, shadowMap = -1, shadowTexel = -1, shadowSoft = -1;
    void link(const char* defines);
  };
  MeshProgram plain_, shadowed_;
  unsigned textProgram_ = 0, depthProgram_ = 0;
  int uTextViewProj_ = -1, uTextAtlas_ = -1;
  int uDepthViewProj_ = -1;
  GlMesh meshes_[4];
  unsigned instanceVbo_ = 0;
  unsigned textVao_ = 0, textVbo_ = 0;
  unsigned shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 0;
  Mat4 shadowMatrix_{1.f};
  ViewBuffer view_;
  int maxSamples_ = 0;

  const ImFont* font_ = nullptr;
  unsigned fontTexture_ = 0;

  // Gathered once a frame, reused between frames.
  std::vector<MeshRenderer*> renderers_;
  std::vector<TextLabel*> labels_;
  std::vector<Camera*> cameras_;
  std::vector<Item> items_;
  std::vector<Instance> instances_;
  struct Batch {
    MeshShape shape;
    int kind;  // 0 opaque, 1 mirrored, 2 transparent
    size_t first, count;
  };
  Batch batches_[12];
  std::vector<float> textVertices_;
  std::vector<std::unique_ptr<Target>> targets_;
  Stats stats_;
};

}  // namespace truck
