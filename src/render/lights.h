// The light functions: each stores its value in the renderer's light table (which mirrors the
// eight fixed-function lights, plus a shadow colour and whether the light casts shadows) and
// hands it to OpenGL. OpenGL takes positions and spot directions through the model-view matrix
// current at the call. A light index outside 0..7 changes nothing.
#pragma once

#include <cstdint>

#include "scene/renderer_state.h"

namespace kx::render {

// The record of light `index`, or null for an index outside 0..7.
scene::LightRecord* lightRecord(std::int32_t index);

void LightAmbient(std::int32_t index, float r, float g, float b, float a);
void LightDiffuse(std::int32_t index, float r, float g, float b, float a);
void LightSpecular(std::int32_t index, float r, float g, float b, float a);
// The colour blended over the pixels this light's shadows cover; OpenGL is not told.
void LightShadow(std::int32_t index, float r, float g, float b, float a);
void LightPosition(std::int32_t index, float x, float y, float z);   // w = 1
void LightDirection(std::int32_t index, float x, float y, float z);  // w = 0
void LightSpotExponent(std::int32_t index, float exponent);
void LightSpotCutOff(std::int32_t index, float cutOff);
void LightSpotDirection(std::int32_t index, float x, float y, float z);
void LightConstantAttenuation(std::int32_t index, float value);
void LightLinearAttenuation(std::int32_t index, float value);
void LightQuadraticAttenuation(std::int32_t index, float value);
void LightEnable(std::int32_t index);
void LightDisable(std::int32_t index);

// Hands the whole table to OpenGL, so a new context has the lights the script set up.
void applyLightTable();

}  // namespace kx::render
