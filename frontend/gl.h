// OpenGL 3.3 core entry points without a loader: the Mesa/GLVND library
// exports them, so prototypes come straight from the core header.
#pragma once
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
