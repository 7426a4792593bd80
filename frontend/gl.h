// OpenGL entry points without a loader: on the desktop the Mesa/GLVND
// library exports the 3.3 core ones, so prototypes come straight from the
// core header; a build for OpenGL ES 3.0 (WebGL 2 in a browser) defines
// TRUCK_GLES and takes them from the ES 3 header.
#pragma once
#ifdef TRUCK_GLES
#include <GLES3/gl3.h>
// The version line Dear ImGui's renderer puts before its shaders.
inline constexpr const char* kGlslVersion = "#version 300 es";
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
inline constexpr const char* kGlslVersion = "#version 330 core";
#endif
