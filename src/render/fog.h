// The fog functions: no state of their own, each value goes straight to OpenGL.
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

}  // namespace kx::render
