// OpenGL entry points without a loader: on the desktop the Mesa/GLVND
// library exports the 3.3 core ones, so prototypes come straight from the
// core header; in a browser they are WebGL 2, which is OpenGL ES 3.0.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// Shaders are written against GLSL 3.30 core within what GLSL ES 3.00 has:
// only their first line, the version, differs.
inline constexpr const char* kGlslVersion = "#version 300 es";
inline constexpr const char* kGlslPreamble = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
inline constexpr const char* kGlslVersion = "#version 330 core";
inline constexpr const char* kGlslPreamble = "#version 330 core\n";
#endif
