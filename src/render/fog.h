// The fog functions. Each value goes to OpenGL at once and is remembered, so that a new context
// gets the fog the script set up (applyFog).
#pragma once

namespace kx::render {

void FogColor(float r, float g, float b, float a);
void FogDensity(float value);
void FogStart(float value);
void FogEnd(float value);
void FogLinear();
void FogExp();
void FogExp2();
void FogEnable();
void FogDisable();

// Hands the remembered fog to OpenGL.
void applyFog();

}  // namespace kx::render
