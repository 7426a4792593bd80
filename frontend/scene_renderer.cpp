/*
 * Draws a scene with OpenGL: each frame it gathers shapes, 3D labels and cameras into flat lists,
 * fills the sun's shadow map for the main camera, draws views meant for interface rectangles into
 * textures, then draws the screen's cameras. Shapes are grouped by mesh and drawn as instances
 * from one shared buffer, which gatherBatches refills for each view and drawBatches must use
 * before the next refill. Screen views go straight to the window or through an offscreen buffer,
 * depending on the quality level. The OpenGL context has to be current from construction to
 * destruction.
 */
#include "frontend/scene_renderer.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <span>
#include <cmath>
#include <stdexcept>
#include <string>

#include "frontend/gl.h"
#include "frontend/primitive_meshes.h"
#include "platform/view/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/scene/scene.h"
#include "platform/ui/text_label.h"
#include "platform/physics/vehicle_light.h"

namespace truck {

namespace {

// Also the fog colour, so that distant shapes fade into the cleared background.
constexpr Vec3 kSky{0.56f, 0.71f, 0.86f};
constexpr Vec3 kBars{0.f, 0.f, 0.f};
// The sun falls from high up, ahead and to the left.
const Vec3 kLightDir = glm::normalize(Vec3(0.35f, -1.f, 0.45f));
// A box this wide and deep is ground: it gets the grid, and casts no shadow.
constexpr float kGroundExtent = 20.f;
// 3D text is fontSize / 10 world units tall.
constexpr float kWorldTextPerFontSize = 0.1f;

// Locations 2 to 7 advance once per instance and follow the layout of Instance. For the normals,
// take a shape stretched to twice its size along x: the normal (1, 1, 0) is divided by (4, 1, 1)
// and then scaled by the matrix to (0.5, 1, 0), which is still at right angles to the stretched
// surface.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iEmission;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
#ifdef SHADOWS
uniform mat4 uShadowMatrix;
out vec3 vShadow;
#endif
// The same across a shape: flat saves software rendering the interpolation.
flat out vec4 vColor;
flat out vec4 vEmission;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  mat3 r = mat3(m);
  // Rotation times scale: normals take the inverse scale.
  vec3 s2 = vec3(dot(r[0], r[0]), dot(r[1], r[1]), dot(r[2], r[2]));
  vNormal = r * (aNormal / max(s2, vec3(1e-12)));
  vWorld = w.xyz;
#ifdef SHADOWS
  vShadow = (uShadowMatrix * w).xyz;
#endif
  vColor = iColor;
  vEmission = iEmission;
  gl_Position = uViewProj * w;
}
)";

// The grid lines lie on multiples of the step: with step 10, a point at 10 is at distance 0, 12 is
// at 2 and 5 is at 5. The w of the emission is no light but the ground flag set in collect. An
// upward face in full shade keeps 0.54 of its colour, 0.34 plus 0.2 from the sky. Fog is squared
// to start gently: halfway through the range it takes a quarter of the fog colour.
const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
flat in vec4 vColor;
flat in vec4 vEmission;
uniform vec3 uLightDir;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform float uPixelAngle;  // world size of a pixel one unit away
uniform int uGrid;          // 0 none, 1 the 10 m lines, 2 also the 2 m lines
out vec4 fragColor;
// Distance to the nearest line against the size of a pixel there; screen
// derivatives would be exact but cost software rendering dearly.
float gridLine(vec2 p, float step, float pixel) {
  vec2 q = abs(fract(p / step - 0.5) - 0.5) * step;
  return 1.0 - clamp(min(q.x, q.y) / pixel, 0.0, 1.0);
}
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform int uShadowSoft;
// 1 in sunlight, 0 in shade; the map's filtering blends each tap over
// four texels, and soft shadows take four taps.
float sunlight(float facing) {
  if (facing <= 0.0) return 1.0;
  vec3 p = vShadow;
  if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // Surfaces turned from the sun need more bias against their own shadow.
  p.z -= uShadowTexel * (1.0 + 2.0 * (1.0 - facing));
  float lit;
  if (uShadowSoft == 0) {
    lit = texture(uShadowMap, p);
  } else {
    float o = uShadowTexel * 0.75;
    lit = 0.25 * (texture(uShadowMap, p + vec3(-o, -o, 0.0)) + texture(uShadowMap, p + vec3(o, -o, 0.0)) +
                  texture(uShadowMap, p + vec3(-o, o, 0.0)) + texture(uShadowMap, p + vec3(o, o, 0.0)));
  }
  // Fades out towards the edge of the map rather than ending on a line.
  vec2 e = min(p.xy, 1.0 - p.xy);
  return mix(1.0, lit, clamp(min(e.x, e.y) * 12.0, 0.0, 1.0));
}
#else
// Without the sun's shadow map (the lower levels) everything is in sunlight.
float sunlight(float facing) { return 1.0; }
#endif
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  float sky = 0.5 + 0.5 * n.y;
  vec3 base = vColor.rgb;
  float dist = distance(vWorld, uCameraPos);
  if (uGrid > 0 && vEmission.w > 0.5 && n.y > 0.5) {
    // Grid lines every 2 and 10 units, fading out with distance.
    float fade = clamp(1.0 - dist / 250.0, 0.0, 1.0);
    float pixel = max(dist * uPixelAngle, 1e-3);
    float major = gridLine(vWorld.xz, 10.0, pixel) * 0.28;
    float minor = uGrid > 1 ? gridLine(vWorld.xz, 2.0, pixel) * 0.12 : 0.0;
    base *= 1.0 - max(minor, major) * fade;
  }
  float sun = diffuse * sunlight(diffuse);
  vec3 lit = base * (0.34 + 0.2 * sky + 0.62 * sun) + vEmission.rgb;
  float fog = clamp((dist - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
  fragColor = vec4(mix(lit, uFogColor, fog * fog), vColor.a);
}
)";

// Only depth: the sun's view of what casts shadows.
const char* kDepthVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0));
}
)";

// The colour goes nowhere, as the shadow framebuffer has no colour buffer to draw into.
const char* kDepthFs = R"(
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
)";

// The vertices arrive in world space already, so one buffer of text serves all cameras.
const char* kTextVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The atlas gives only coverage, and the colour comes from the label. Nearly empty pixels are
// dropped rather than blended.
const char* kTextFs = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
  float a = texture(uAtlas, vUv).a * vColor.a;
  if (a < 0.02) discard;
  fragColor = vec4(vColor.rgb, a);
}
)";

// The source is passed in three pieces, with the header first because the version line must come
// before any other statement; the defines follow, so that the body can test them. On failure the
// shader is deleted and the compiler's log is thrown.
unsigned compileShader(GLenum kind, const char* body, const char* defines) {
  GLuint s = glCreateShader(kind);
  const char* parts[3] = {shaderHeader(), defines, body};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    glDeleteShader(s);
    throw std::runtime_error(std::string("shader does not compile: ") + log);
  }
  return s;
}

unsigned linkProgram(const char* vs, const char* fs, const char* defines = "") {
  GLuint v = compileShader(GL_VERTEX_SHADER, vs, defines), f = compileShader(GL_FRAGMENT_SHADER, fs, defines);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked here and go away with the program, so a failed link has just
  // the program left to delete.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("shader program does not link: ") + log);
  }
  return p;
}

// The six planes of a view volume, each (normal, distance) facing inwards.
struct Frustum {
  Vec4 planes[6];
  // GLM stores columns first, so each row is picked across the four columns. A point is inside
  // when x lies between -w and w, hence the sums and differences with the last row. Dividing by
  // the normal's length turns the plane test into a distance in world units, which can be compared
  // with a radius.
  explicit Frustum(const Mat4& m) {
    Vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = Vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    planes[0] = row[3] + row[0];
    planes[1] = row[3] - row[0];
    planes[2] = row[3] + row[1];
    planes[3] = row[3] - row[1];
    planes[4] = row[3] + row[2];
    planes[5] = row[3] - row[2];
    for (auto& p : planes) p /= glm::length(Vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane. One just outside a corner may
  // pass, which costs a needless draw but never loses a visible shape.
  bool seesSphere(Vec3 c, float r) const {
    for (auto& p : planes)
      if (glm::dot(Vec3(p), c) + p.w < -r) return false;
    return true;
  }
};

}  // namespace

// OpenGL ES has no default precision for floats in fragment shaders or for shadow samplers, so
// that header names them.
const char* shaderHeader() {
#ifdef TRUCK_GLES
  return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
#else
  return "#version 330 core\n";
#endif
}

// A shape to draw this frame, as gathered from the scene.
struct SceneRenderer::Item {
  // Local to world; the centre and radius below are in world space as well, so culling needs no
  // further transform.
  Mat4 model;
  Color color;
  Vec4 emission;  // w: 1 for ground that shows the grid
  Vec3 centre;
  float radius;
  MeshShape shape;
  // An odd number of flipped axes reverses the triangle winding; the draw has to allow for it.
  bool mirrored, transparent;
};

// Copied byte for byte into the vertex buffer: 24 floats, 96 bytes, with the colour at byte 64 and
// the emission at 80. A change here has to be matched by the attribute pointers in drawBatches and
// the inputs of the mesh shader.
struct SceneRenderer::Instance {
  float model[16];
  float color[4];
  float emission[4];
};

// A texture a camera draws into for a UI rectangle.
struct SceneRenderer::Target {
  Link<Camera> camera;
  Link<RectTransform> rect;
  unsigned fbo = 0, texture = 0, depth = 0;
  int width = 0, height = 0;
  // Raised at the start of each render and set back to zero by targetFor, so zero after a render
  // means that this view was just drawn.
  int idleFrames = 0;
  ~Target() {
    if (fbo) glDeleteFramebuffers(1, &fbo);
    if (texture) glDeleteTextures(1, &texture);
    if (depth) glDeleteRenderbuffers(1, &depth);
  }
};

// Without the SHADOWS define the shadow uniforms do not exist and their locations are -1.
// drawCamera sets them just for the shadowed program.
void SceneRenderer::MeshProgram::link(const char* defines) {
  id = linkProgram(kMeshVs, kMeshFs, defines);
  viewProj = glGetUniformLocation(id, "uViewProj");
  lightDir = glGetUniformLocation(id, "uLightDir");
  cameraPos = glGetUniformLocation(id, "uCameraPos");
  fogColor = glGetUniformLocation(id, "uFogColor");
  fogRange = glGetUniformLocation(id, "uFogRange");
  pixelAngle = glGetUniformLocation(id, "uPixelAngle");
  grid = glGetUniformLocation(id, "uGrid");
  shadowMatrix = glGetUniformLocation(id, "uShadowMatrix");
  shadowMap = glGetUniformLocation(id, "uShadowMap");
  shadowTexel = glGetUniformLocation(id, "uShadowTexel");
  shadowSoft = glGetUniformLocation(id, "uShadowSoft");
}

SceneRenderer::SceneRenderer() {
  plain_.link("");
  shadowed_.link("#define SHADOWS 1\n");
  textProgram_ = linkProgram(kTextVs, kTextFs);
  uTextViewProj_ = glGetUniformLocation(textProgram_, "uViewProj");
  uTextAtlas_ = glGetUniformLocation(textProgram_, "uAtlas");
  depthProgram_ = linkProgram(kDepthVs, kDepthFs);
  uDepthViewProj_ = glGetUniformLocation(depthProgram_, "uViewProj");
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);

  glGenBuffers(1, &instanceVbo_);
  // Slots in meshes_ are numbered by the shape's enum value, the same number drawBatches looks
  // them up by.
  for (MeshShape s : {MeshShape::Box, MeshShape::Cylinder, MeshShape::Sphere, MeshShape::Plane}) {
    MeshData d = makePrimitiveMesh(s);
    GlMesh& m = meshes_[static_cast<int>(s)];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)), d.vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
    // The vertex array remembers this index buffer, so it has to be bound while the array is.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint16_t)), d.indices.data(),
                 GL_STATIC_DRAW);
    m.indexCount = static_cast<int>(d.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // The four matrix columns, the colour and the emission step once per instance. Their pointers
    // are left to drawBatches, because the starting byte differs from batch to batch.
    for (int i = 0; i < 6; ++i) {
      glEnableVertexAttribArray(2 + i);
      glVertexAttribDivisor(2 + i, 1);
    }
  }

  glGenVertexArrays(1, &textVao_);
  glGenBuffers(1, &textVbo_);
  glBindVertexArray(textVao_);
  glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
  // Nine floats a vertex: position 3, texture coordinates 2, colour 4. buildTextGeometry writes
  // them in this order and drawText divides by the same nine.
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
}

// The targets and the view buffer hold OpenGL names too, and all of them are given back here while
// the context is still there.
SceneRenderer::~SceneRenderer() {
  targets_.clear();
  releaseViewBuffer();
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  for (auto& m : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ebo);
  }
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &textVao_);
  glDeleteBuffers(1, &textVbo_);
  glDeleteProgram(plain_.id);
  glDeleteProgram(shadowed_.id);
  glDeleteProgram(textProgram_);
  glDeleteProgram(depthProgram_);
}

// The font is borrowed, not owned, and has to outlive its use here. Glyph positions in the atlas
// and the texture belong together, so both are replaced in one call.
void SceneRenderer::setFont(const ImFont* font, unsigned atlasTexture) {
  font_ = font;
  fontTexture_ = atlasTexture;
}

// Refills the lists with raw pointers into the scene, which are good for the frame being drawn and
// no longer. The order of the steps matters at the end: the text is built from the labels left
// after filtering.
void SceneRenderer::collect(Scene& scene, const Camera* main) {
  renderers_.clear();
  labels_.clear();
  cameras_.clear();
  items_.clear();
  for (auto& root : scene.roots()) {
    root->getAllInChildren(renderers_);
    root->getAllInChildren(labels_);
    root->getAllInChildren(cameras_);
  }
  for (MeshRenderer* r : renderers_) {
    if (!r->enabled()) continue;
    const SceneNode& n = r->node();
    const Material* mat = r->drawnMaterial();
    Item it;
    it.model = n.transform().localToWorld();
    // A shape without a material is drawn white and does not glow.
    it.color = mat ? mat->color : Color(1.f);
    it.emission = mat ? Vec4(Vec3(mat->emission), 0.f) : Vec4(0.f);
    // A lit lamp glows in its light's colour.
    if (auto* light = n.get<VehicleLight>(); light && light->isLit())
      it.emission += Vec4(Vec3(light->color) * std::min(light->intensity, 1.f), 0.f);
    it.shape = r->shape;
    // The model's first three columns are the shape's own axes in world space, with its scale as
    // their lengths, so the sizes below hold however it is turned.
    Vec3 cx = Vec3(it.model[0]), cy = Vec3(it.model[1]), cz = Vec3(it.model[2]);
    // A plane of any size is ground. A box scaled 30 by 1 by 40 is too, but one of 30 by 1 by 10
    // is not, as both extents must reach 20.
    if (it.shape == MeshShape::Plane ||
        (it.shape == MeshShape::Box && glm::length(cx) >= kGroundExtent && glm::length(cz) >= kGroundExtent))
      it.emission.w = 1.f;
    it.centre = Vec3(it.model[3]);
    // Half the diagonal of the scaled unit cube, which encloses the other shapes as well: a scale
    // of 2, 4 and 4 gives half the root of 36, a radius of 3.
    it.radius = 0.5f * std::sqrt(glm::dot(cx, cx) + glm::dot(cy, cy) + glm::dot(cz, cz));
    // A negative determinant means that the axes have changed handedness.
    it.mirrored = glm::dot(glm::cross(cx, cy), cz) < 0.f;
    it.transparent = it.color.w < 0.999f;
    // Fully clear shapes are dropped unless they glow.
    if (it.color.w <= 0.f && Vec3(it.emission) == Vec3(0.f)) continue;
    items_.push_back(it);
  }
  std::erase_if(labels_, [](TextLabel* l) {
    return !l->enabled() || l->text.empty() || l->node().get<RectTransform>() != nullptr;
  });
  // The whole screen belongs to the main camera; others draw on part of it.
  std::erase_if(cameras_, [main](Camera* c) { return !c->enabled() || (c->fullScreen() && c != main); });
  // Rising depth; scene order among equals.
  std::stable_sort(cameras_.begin(), cameras_.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
  // Built once a frame, for the main camera's eye; the other cameras draw the same triangles.
  // Without a main camera the world's origin stands in for the eye.
  buildTextGeometry(main ? main->position() : Vec3(0.f));
}

// Lays each label out in font pixels on its node's plane, then scales it and moves it to world
// space. Both early exits leave the vertex list empty, which makes drawText do nothing.
void SceneRenderer::buildTextGeometry(Vec3 eye) {
  textVertices_.clear();
  if (!font_ || labels_.empty()) return;
  for (TextLabel* l : labels_) {
    const Transform& t = l->node().transform();
    Mat4 m = t.localToWorld();
    // Seen from behind its node, a sign reads the other way round rather
    // than mirrored, so it says what it says from either side.
    const float side = glm::dot(eye - t.position(), t.forward()) < 0.f ? -1.f : 1.f;
    // A label of size 20 in a font of 40 pixels gets 0.05 units a pixel, so its line is 2 units
    // tall.
    float unitsPerPixel = static_cast<float>(l->fontSize) * kWorldTextPerFontSize / font_->FontSize;
    const char* text = l->text.c_str();
    const char* end = text + l->text.size();
    // Lines centred on the node, the block centred vertically.
    int lines = 1 + static_cast<int>(std::count(l->text.begin(), l->text.end(), '\n'));
    // The top of the block: two lines of 40 pixels start at 40 and at 0, and the block ends at
    // -40.
    float y = 0.5f * static_cast<float>(lines) * font_->FontSize;
    const char* s = text;
    while (s < end) {
      const char* lineEnd = std::find(s, end, '\n');
      float width = font_->CalcTextSizeA(font_->FontSize, 1e9f, 0.f, s, lineEnd).x;
      float x = -0.5f * width;
      for (const char* p = s; p < lineEnd;) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, lineEnd);
        // A zero character ends its line; the layout goes on with the next one.
        if (c == 0) break;
        const ImFontGlyph* g = font_->FindGlyph(static_cast<ImWchar>(c));
        if (!g) continue;
        if (g->Visible) {
          // Font pixels, y down, to the node's plane, seen from in front of
          // the node: the text runs along its -x, up along its y.
          const float x0 = -side * (x + g->X0), x1 = -side * (x + g->X1);
          // Corners run from the lower left round to the upper left. Atlas rows count downwards,
          // so the lower corners take V1.
          Vec3 corner[4] = {{x0, y - g->Y1, 0}, {x1, y - g->Y1, 0}, {x1, y - g->Y0, 0}, {x0, y - g->Y0, 0}};
          float uv[4][2] = {{g->U0, g->V1}, {g->U1, g->V1}, {g->U1, g->V0}, {g->U0, g->V0}};
          // Two triangles written out in full, since the text has no index buffer.
          for (int k : {0, 1, 2, 0, 2, 3}) {
            Vec3 w = Vec3(m * Vec4(corner[k] * unitsPerPixel, 1.f));
            textVertices_.insert(textVertices_.end(), {w.x, w.y, w.z, uv[k][0], uv[k][1], l->color.x, l->color.y,
                                                       l->color.z, l->color.w});
          }
        }
        // Glyphs without a picture, such as the space, still move the pen.
        x += g->AdvanceX;
      }
      y -= font_->FontSize;
      s = lineEnd < end ? lineEnd + 1 : end;
    }
  }
}

// Finds the camera's texture or makes one; each camera has at most one. Storage is allocated again
// only when the size changes, so a steady view costs no allocation. The new storage has no defined
// content, and the caller clears it before drawing.
SceneRenderer::Target& SceneRenderer::targetFor(const Camera& cam, int width, int height) {
  Target* t = nullptr;
  for (auto& x : targets_)
    if (x->camera.get() == &cam) t = x.get();
  if (!t) {
    targets_.push_back(std::make_unique<Target>());
    t = targets_.back().get();
    t->camera = const_cast<Camera*>(&cam);
  }
  // Set on each call, because the camera may have been given another rectangle since.
  t->rect = cam.targetRect;
  t->idleFrames = 0;
  if (t->width != width || t->height != height) {
    if (!t->fbo) {
      glGenFramebuffers(1, &t->fbo);
      glGenTextures(1, &t->texture);
      glGenRenderbuffers(1, &t->depth);
    }
    glBindTexture(GL_TEXTURE_2D, t->texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindRenderbuffer(GL_RENDERBUFFER, t->depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->texture, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->depth);
    t->width = width;
    t->height = height;
  }
  return *t;
}

// A view that was skipped in the last render, for instance because its rectangle was hidden, gives
// 0 rather than an old picture.
unsigned SceneRenderer::targetTexture(const RectTransform& rect) const {
  for (auto& t : targets_)
    if (t->idleFrames == 0 && t->rect.get() == &rect && t->camera) return t->texture;
  return 0;
}

// Makes the offscreen buffer for the screen's views, or keeps it when size and sample count are
// unchanged. A change releases everything first, so buffers of different sizes or sample counts
// are never mixed.
void SceneRenderer::ensureViewBuffer(int width, int height, int samples) {
  if (view_.fbo && view_.width == width && view_.height == height && view_.samples == samples) return;
  releaseViewBuffer();
  glGenFramebuffers(1, &view_.fbo);
  glGenRenderbuffers(1, &view_.color);
  glGenRenderbuffers(1, &view_.depth);
  glBindRenderbuffer(GL_RENDERBUFFER, view_.color);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGB8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, view_.depth);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, view_.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, view_.color);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, view_.depth);
  if (samples > 0) {
    // Multisamples resolve at their own size first: OpenGL ES scales no
    // multisampled copy.
    glGenFramebuffers(1, &view_.resolveFbo);
    glGenRenderbuffers(1, &view_.resolveColor);
    glBindRenderbuffer(GL_RENDERBUFFER, view_.resolveColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, view_.resolveFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, view_.resolveColor);
  }
  // The last framebuffer bound above stays bound until this line, so the caller has to bind the
  // one it wants to draw into.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  view_.width = width;
  view_.height = height;
  view_.samples = samples;
}

void SceneRenderer::releaseViewBuffer() {
  if (view_.fbo) glDeleteFramebuffers(1, &view_.fbo);
  if (view_.resolveFbo) glDeleteFramebuffers(1, &view_.resolveFbo);
  unsigned rbs[3] = {view_.color, view_.depth, view_.resolveColor};
  for (unsigned rb : rbs)
    if (rb) glDeleteRenderbuffers(1, &rb);
  // Clearing the names and sizes makes a second release harmless and the next ensureViewBuffer
  // build anew.
  view_ = {};
}

float SceneRenderer::viewDistance(const Camera& cam) const {
  // A map looks down from high up: the level's reach would fog it over.
  if (cam.targetRect) return cam.farClip;
  // Twice the near distance is the least reach, which keeps the far plane beyond the near one:
  // with near at 0.3 and a level reach of 0 it is 0.6.
  return std::max(cam.nearClip * 2.f, std::min(cam.farClip, quality_.viewDistance));
}

// The far plane sits at the distance where drawCamera's fog is complete, so shapes have turned to
// fog colour before they are cut off.
Mat4 SceneRenderer::projection(const Camera& cam) const {
  // Camera space looks along +z, so the left-handed projection applies.
  return glm::perspectiveLH_NO(cam.fieldOfView * kDeg2Rad, cam.aspect(), cam.nearClip, viewDistance(cam));
}

// Draws the depth of shadow casters as the sun sees them and leaves the matching matrix in
// shadowMatrix_ for drawCamera. Returns false when the level has no shadows, and the main camera
// then uses the plain program.
bool SceneRenderer::renderShadowMap(const Camera& cam) {
  const int size = quality_.shadowMapSize;
  if (size <= 0 || quality_.shadowDistance <= 0.f) return false;
  if (shadowSize_ != size) {
    if (!shadowFbo_) {
      glGenFramebuffers(1, &shadowFbo_);
      glGenTextures(1, &shadowTexture_);
    }
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Lookups return the result of a depth comparison, as the shader's shadow sampler needs; with
    // linear filtering the results are blended, not the depths.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // Depth only: no colour is written or read.
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSize_ = size;
  }
  // A square of ground around what the camera looks at, most of it ahead.
  const float reach = quality_.shadowDistance;
  Vec3 ahead = cam.forward();
  ahead.y = 0.f;
  // A camera looking straight up or down has no direction left on the ground, and normalising a
  // zero vector would give no usable numbers.
  ahead = glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : kForward;
  Vec3 focus = cam.position() + ahead * (reach * 0.35f);
  focus.y = 0.f;
  // A reach of 100 puts the focus 35 ahead and takes 65 to each side, so the map covers roughly 30
  // behind the camera to 100 ahead.
  const float half = reach * 0.65f;
  // The up vector must not run along the light, or the view would have no sideways axis.
  Vec3 up = std::abs(kLightDir.z) < 0.99f ? Vec3(0.f, 0.f, 1.f) : Vec3(1.f, 0.f, 0.f);
  Mat4 lightView = glm::lookAtLH(Vec3(0.f), kLightDir, up);
  // Whole texels only, so the shadows stand still while the camera glides.
  Vec3 f = Vec3(lightView * Vec4(focus, 1.f));
  // With half at 65 and a map of 2048, a texel is about 0.063 units wide. The focus moves in steps
  // of that size.
  const float texel = 2.f * half / static_cast<float>(size);
  f.x = std::floor(f.x / texel) * texel;
  f.y = std::floor(f.y / texel) * texel;
  // The sun's view reaches 300 units to either side of the focus along the light; casters beyond
  // that are culled.
  const float depthRange = 600.f;
  Mat4 lightProj = glm::orthoLH_NO(f.x - half, f.x + half, f.y - half, f.y + half, f.z - depthRange * 0.5f,
                                   f.z + depthRange * 0.5f);
  Mat4 lightViewProj = lightProj * lightView;
  // Clip space to texture space, 0..1 each way.
  Mat4 bias = glm::translate(Mat4(1.f), Vec3(0.5f)) * glm::scale(Mat4(1.f), Vec3(0.5f));
  shadowMatrix_ = bias * lightViewProj;

  // Overwrites the shared instance list and batches, so they are drawn below before any camera
  // gathers its own.
  int count = gatherBatches(lightViewProj, true);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, size, size);
  glDisable(GL_SCISSOR_TEST);
  // Clearing depth obeys the write mask, so the mask has to be on first.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glUseProgram(depthProgram_);
  glUniformMatrix4fv(uDepthViewProj_, 1, GL_FALSE, &lightViewProj[0][0]);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the sun, so that lit faces do not shade themselves.
  // The shader adds a bias of its own.
  glPolygonOffset(2.f, 4.f);
  drawBatches(count, true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  for (const Batch& b : std::span(batches_, static_cast<size_t>(count))) stats_.shadowCasters += static_cast<int>(b.count);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void SceneRenderer::render(Scene& scene, const ScreenMapping& map) {
  stats_ = {};
  Camera* main = Camera::main(scene);
  collect(scene, main);
  // Raised for all views first; those drawn below go back to zero.
  for (auto& t : targets_) ++t->idleFrames;
  // The map is fitted around the main camera's view, so other cameras are drawn without it.
  const bool shadows = main && renderShadowMap(*main);
  const float scale = std::clamp(quality_.renderScale, 0.25f, 1.f);
  // A level asking for 4 samples gets 2 where the driver allows no more; 1 or less means no
  // multisampling.
  const int samples = quality_.antiAliasing > 1 ? std::min(quality_.antiAliasing, maxSamples_) : 0;

  // The window size is in points: 1280 points at 2 pixels each make 2560 pixels.
  const int windowW = static_cast<int>(map.window.x * map.pixelsPerPoint.x);
  const int windowH = static_cast<int>(map.window.y * map.pixelsPerPoint.y);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, windowW, windowH);
  glm::ivec4 screen = map.glViewport({0.f, 0.f, map.reference.x, map.reference.y});
  // Bars only where the window's shape differs from the screen's: a clear
  // of the whole window is a real cost in software rendering.
  if (screen != glm::ivec4(0, 0, windowW, windowH)) {
    glClearColor(kBars.x, kBars.y, kBars.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }

  // Views into interface rectangles (maps) at every pixel whatever the
  // level: they are read, their names and marks blur into nothing at half
  // size, and they are small or shown only while the game waits.
  for (Camera* cam : cameras_) {
    RectTransform* rect = cam->targetRect.get();
    if (!rect || !rect->node().activeInHierarchy()) continue;
    Vec2 tl, br;
    map.rectToWindow(rect->bottomLeft(), rect->size, tl, br);
    // Measured in window pixels, so the texture is shown about one to one. At least one pixel is
    // kept, as an empty texture could not be drawn into.
    int w = std::max(1, static_cast<int>(std::lround((br.x - tl.x) * map.pixelsPerPoint.x)));
    int h = std::max(1, static_cast<int>(std::lround((br.y - tl.y) * map.pixelsPerPoint.y)));
    w = std::min(w, 4096);
    h = std::min(h, 4096);
    Target& t = targetFor(*cam, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glViewport(0, 0, w, h);
    glClearColor(kSky.x, kSky.y, kSky.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawCamera(*cam, {0, 0, w, h}, false);
    ++stats_.cameras;
  }

  // The screen's views: straight onto the window, or onto an offscreen
  // buffer (fewer pixels, or multisampled) copied onto it afterwards.
  const bool offscreen = scale < 0.999f || samples > 0;
  ScreenMapping target = map;
  if (offscreen) {
    const int bw = std::max(1, static_cast<int>(std::lround(static_cast<float>(screen.z) * scale)));
    const int bh = std::max(1, static_cast<int>(std::lround(static_cast<float>(screen.w) * scale)));
    ensureViewBuffer(bw, bh, samples);
    // The buffer holds just the screen's area without the bars, so the cameras need a mapping of
    // their own: a 1600x900 area at half scale becomes 800x450.
    target = ScreenMapping::fit(map.reference, Vec2(bw, bh), Vec2(bw, bh));
    glBindFramebuffer(GL_FRAMEBUFFER, view_.fbo);
    glViewport(0, 0, bw, bh);
    glClearColor(kSky.x, kSky.y, kSky.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    stats_.resolution = Vec2(bw, bh);
  } else {
    // Gives the memory back once the quality level no longer needs the buffer.
    releaseViewBuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowW, windowH);
    // Clearing ignores the viewport but obeys the scissor, and without it the sky would paint over
    // the bars.
    glEnable(GL_SCISSOR_TEST);
    glScissor(screen.x, screen.y, screen.z, screen.w);
    glClearColor(kSky.x, kSky.y, kSky.z, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    stats_.resolution = Vec2(screen.z, screen.w);
  }
  for (Camera* cam : cameras_) {
    if (cam->targetRect) continue;
    glm::ivec4 vp = target.glViewport(cam->pixelRect());
    if (vp.z <= 0 || vp.w <= 0) continue;
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp.x, vp.y, vp.z, vp.w);
    // Each camera starts with fresh depth, so a later one covers an earlier one however far away
    // its shapes are. The scissor keeps this to the camera's own part.
    glClear(GL_DEPTH_BUFFER_BIT);
    // A camera on part of the screen clears its own part.
    if (!cam->fullScreen()) {
      glClearColor(kSky.x, kSky.y, kSky.z, 1.f);
      glClear(GL_COLOR_BUFFER_BIT);
    }
    glViewport(vp.x, vp.y, vp.z, vp.w);
    drawCamera(*cam, vp, shadows && cam == main);
    // The copy to the window obeys the scissor too, so it must not stay set to the last camera's
    // part.
    glDisable(GL_SCISSOR_TEST);
    ++stats_.cameras;
  }
  if (offscreen) {
    unsigned from = view_.fbo;
    if (samples > 0) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, view_.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, view_.resolveFbo);
      glBlitFramebuffer(0, 0, view_.width, view_.height, 0, 0, view_.width, view_.height, GL_COLOR_BUFFER_BIT,
                        GL_NEAREST);
      from = view_.resolveFbo;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Each pixel drawn covers whole window pixels: filtering the copy costs
    // software rendering more than drawing the view at full size would.
    glBlitFramebuffer(0, 0, view_.width, view_.height, screen.x, screen.y, screen.x + screen.z, screen.y + screen.w,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Views not drawn for a while give their memory back.
  std::erase_if(targets_, [](const std::unique_ptr<Target>& t) { return t->idleFrames > 120 || !t->camera; });

  // Leaves the window bound in full, with depth test, culling and blending off, whichever path was
  // taken above.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, windowW, windowH);
  glBindVertexArray(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

// Culls the items against the given view and packs the survivors so that each batch is one
// unbroken run in the buffer. Three kinds times four shapes make at most 12 batches. With casters
// set the third kind is left out, so transparent shapes throw no shadow.
int SceneRenderer::gatherBatches(const Mat4& viewProj, bool casters) {
  Frustum frustum(viewProj);
  // Batches: opaque, opaque mirrored, then transparent, by shape.
  instances_.clear();
  int count = 0;
  for (int kind = 0; kind < (casters ? 2 : 3); ++kind)
    for (MeshShape shape : {MeshShape::Box, MeshShape::Cylinder, MeshShape::Sphere, MeshShape::Plane}) {
      size_t first = instances_.size();
      for (const Item& it : items_) {
        // Transparency is decided first: a mirrored transparent shape goes with the transparent
        // ones, which are drawn without culling and need no winding of their own.
        if (it.shape != shape || (kind == 2) != it.transparent || (kind < 2 && (kind == 1) != it.mirrored)) continue;
        // The ground takes shadows; casting its own would only speckle it.
        // Glowing markers and map icons high above the truck cast none.
        if (casters && (it.emission.w > 0.5f || Vec3(it.emission) != Vec3(0.f))) continue;
        if (!frustum.seesSphere(it.centre, it.radius)) continue;
        Instance in;
        const float* m = &it.model[0][0];
        std::copy(m, m + 16, in.model);
        for (int i = 0; i < 4; ++i) {
          in.color[i] = it.color[i];
          in.emission[i] = it.emission[i];
        }
        instances_.push_back(in);
      }
      // Empty groups are not recorded, so the batches are consecutive and each has something to
      // draw.
      if (instances_.size() > first) batches_[count++] = {shape, kind, first, instances_.size() - first};
    }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  // Fresh storage on each call lets the driver keep the old data for draws that still use it,
  // instead of waiting for them.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)), instances_.data(),
               GL_STREAM_DRAW);
  return count;
}

// Draws the first count batches left by the last gatherBatches, with the program and uniforms the
// caller has set. Blending, depth writes and culling may come back changed, and drawCamera resets
// what matters afterwards.
void SceneRenderer::drawBatches(int count, bool depthOnly) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  for (int b = 0; b < count; ++b) {
    const Batch& batch = batches_[b];
    // Transparent batches come last, so the switch happens once, at the first of them. With depth
    // writes off they are still hidden by solid shapes but do not hide one another.
    if (!depthOnly && batch.kind == 2 && (b == 0 || batches_[b - 1].kind != 2)) {
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
    }
    glFrontFace(batch.kind == 1 ? GL_CW : GL_CCW);
    const GlMesh& mesh = meshes_[static_cast<int>(batch.shape)];
    glBindVertexArray(mesh.vao);
    // Where the batch starts in the buffer: first at 10 gives byte 960. Moving the pointers does
    // the work of a base instance, which OpenGL 3.3 and ES 3.0 do not offer.
    const size_t base = batch.first * sizeof(Instance);
    for (int i = 0; i < 4; ++i)
      glVertexAttribPointer(2 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + static_cast<size_t>(i) * 4 * sizeof(float)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, emission)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(batch.count));
    stats_.instances += static_cast<int>(batch.count);
    ++stats_.drawCalls;
  }
  glFrontFace(GL_CCW);
}

// Draws one view into the bound framebuffer, with the viewport already set by the caller: solid
// shapes, then transparent ones, then text. The viewport argument is used just for its height.
// Shadows may be asked for only after renderShadowMap has succeeded in this frame.
void SceneRenderer::drawCamera(const Camera& cam, glm::ivec4 viewport, bool shadows) {
  Mat4 viewProj = projection(cam) * cam.worldToCameraMatrix();
  Vec3 eye = cam.position();
  const float far = viewDistance(cam);
  int count = gatherBatches(viewProj, false);

  const MeshProgram& p = shadows ? shadowed_ : plain_;
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniform3f(p.lightDir, kLightDir.x, kLightDir.y, kLightDir.z);
  glUniform3f(p.cameraPos, eye.x, eye.y, eye.z);
  glUniform3f(p.fogColor, kSky.x, kSky.y, kSky.z);
  // With a far distance of 1000 the fog begins at 350.
  glUniform2f(p.fogRange, far * 0.35f, far);
  // The view's height one unit away divided by its pixels: 60 degrees over 720 pixels gives about
  // 0.0016. The shader multiplies it by distance to keep grid lines about a pixel wide.
  glUniform1f(p.pixelAngle, 2.f * std::tan(cam.fieldOfView * kDeg2Rad * 0.5f) / static_cast<float>(std::max(viewport.w, 1)));
  glUniform1i(p.grid, quality_.grid);
  if (shadows) {
    glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, &shadowMatrix_[0][0]);
    glUniform1i(p.shadowSoft, quality_.shadowMapSize > 2048 ? 1 : 0);
    glUniform1f(p.shadowTexel, 1.f / static_cast<float>(shadowSize_));
    // The shadow map takes unit 1, and unit 0 is made active again because text binds its atlas
    // there.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glUniform1i(p.shadowMap, 1);
    glActiveTexture(GL_TEXTURE0);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_BLEND);
  drawBatches(count, false);
  // Transparent batches may have turned depth writes off and drawText may return early. Left off,
  // the next camera's depth clear would have no effect.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  drawText(viewProj);
}

// Runs after the shapes, so that their depth can hide the text and their colours lie beneath its
// blended edges.
void SceneRenderer::drawText(const Mat4& viewProj) {
  if (textVertices_.empty() || !fontTexture_) return;
  glUseProgram(textProgram_);
  glUniformMatrix4fv(uTextViewProj_, 1, GL_FALSE, &viewProj[0][0]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  glUniform1i(uTextAtlas_, 0);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Hidden by whatever stands in front of it; lifted off the surface it
  // sits on; turned to the main camera, so both faces are drawn.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // A negative offset pulls the text towards the viewer in depth only, so it does not flicker
  // against a surface in the same plane.
  glPolygonOffset(-1.f, -4.f);
  glBindVertexArray(textVao_);
  glBindBuffer(GL_ARRAY_BUFFER, textVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(textVertices_.size() * sizeof(float)), textVertices_.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(textVertices_.size() / 9));
  ++stats_.drawCalls;
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

}  // namespace truck
