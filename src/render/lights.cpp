/*
 * Writes light settings into the renderer's light table and sends the stored values to OpenGL.
 * Most setters go through update, which checks the index, stores first and then passes on what the
 * record holds. The shadow colour goes to the table alone. Because the table keeps the values as
 * they were given, applyLightTable can set up the lights of a new context from it.
 */
#include "render/lights.h"

#include "render/gl/gl_api.h"

namespace kx::render {

using scene::LightRecord;

namespace {

GLenum glLight(std::int32_t index) {
    // OpenGL numbers its lights consecutively, so index 3 is GL_LIGHT3. The index must have been
    // checked before.
    return static_cast<GLenum>(GL_LIGHT0 + index);
}

// Stores through `store` and passes the stored value on with `apply`, for a valid index only.
template <typename Store, typename Apply>
void update(std::int32_t index, Store store, Apply apply) {
    LightRecord* light = lightRecord(index);
    // Returns before either callback runs, so table and OpenGL both stay as they were.
    if (light == nullptr) return;
    store(*light);
    apply(glLight(index), *light);
}

// The member pointer picks the colour to store. glLightfv then reads four floats starting at r, so
// r, g, b and a must stay adjacent and in this order.
void setColour(std::int32_t index, math::TColor4f LightRecord::*field, GLenum name, const math::TColor4f& colour) {
    update(index, [&](LightRecord& light) { light.*field = colour; },
           [&](GLenum id, const LightRecord& light) { gl::glLightfv(id, name, &(light.*field).r); });
}

void setScalar(std::int32_t index, float LightRecord::*field, GLenum name, float value) {
    update(index, [&](LightRecord& light) { light.*field = value; },
           [&](GLenum id, const LightRecord& light) { gl::glLightf(id, name, light.*field); });
}

// Shared by LightPosition and LightDirection: both fill the same field, so the later call replaces
// the earlier one, and w tells which kind the light is.
void setPosition(std::int32_t index, const math::TVec4f& position) {
    update(index, [&](LightRecord& light) { light.position = position; },
           [](GLenum id, const LightRecord& light) { gl::glLightfv(id, GL_POSITION, &light.position.x); });
}

}  // namespace

LightRecord* lightRecord(std::int32_t index) {
    // The sign is checked before the cast, which would turn -1 into a huge array index.
    if (index < 0 || index >= static_cast<std::int32_t>(scene::kLightCount)) return nullptr;
    return &scene::rendererState().lights[static_cast<std::size_t>(index)];
}

void LightAmbient(std::int32_t index, float r, float g, float b, float a) {
    setColour(index, &LightRecord::ambient, GL_AMBIENT, {r, g, b, a});
}

void LightDiffuse(std::int32_t index, float r, float g, float b, float a) {
    setColour(index, &LightRecord::diffuse, GL_DIFFUSE, {r, g, b, a});
}

void LightSpecular(std::int32_t index, float r, float g, float b, float a) {
    setColour(index, &LightRecord::specular, GL_SPECULAR, {r, g, b, a});
}

void LightShadow(std::int32_t index, float r, float g, float b, float a) {
    // Bypasses update because the fixed-function lights have no such property to set.
    if (LightRecord* light = lightRecord(index)) light->shadowColor = {r, g, b, a};
}

void LightPosition(std::int32_t index, float x, float y, float z) {
    setPosition(index, {x, y, z, 1});
}

void LightDirection(std::int32_t index, float x, float y, float z) {
    // With w = 0 OpenGL treats the light as infinitely far away in this direction, without
    // attenuation. LightDrawFlares skips such a light.
    setPosition(index, {x, y, z, 0});
}

void LightSpotExponent(std::int32_t index, float exponent) {
    setScalar(index, &LightRecord::spotExponent, GL_SPOT_EXPONENT, exponent);
}

void LightSpotCutOff(std::int32_t index, float cutOff) {
    setScalar(index, &LightRecord::spotCutOff, GL_SPOT_CUTOFF, cutOff);
}

void LightSpotDirection(std::int32_t index, float x, float y, float z) {
    // Three floats are read here, not four as for a position, so setColour would not fit.
    update(index, [&](LightRecord& light) { light.spotDirection = {x, y, z}; },
           [](GLenum id, const LightRecord& light) { gl::glLightfv(id, GL_SPOT_DIRECTION, &light.spotDirection.x); });
}

void LightConstantAttenuation(std::int32_t index, float value) {
    setScalar(index, &LightRecord::constantAttenuation, GL_CONSTANT_ATTENUATION, value);
}

void LightLinearAttenuation(std::int32_t index, float value) {
    setScalar(index, &LightRecord::linearAttenuation, GL_LINEAR_ATTENUATION, value);
}

void LightQuadraticAttenuation(std::int32_t index, float value) {
    setScalar(index, &LightRecord::quadraticAttenuation, GL_QUADRATIC_ATTENUATION, value);
}

void LightEnable(std::int32_t index) {
    // The flag is stored as well as sent because LightDrawFlares and applyLightTable read it from
    // the table.
    update(index, [](LightRecord& light) { light.enabled = true; }, [](GLenum id, const LightRecord&) { gl::glEnable(id); });
}

void LightDisable(std::int32_t index) {
    update(index, [](LightRecord& light) { light.enabled = false; },
           [](GLenum id, const LightRecord&) { gl::glDisable(id); });
}

void applyLightTable() {
    for (std::int32_t index = 0; index < static_cast<std::int32_t>(scene::kLightCount); ++index) {
        // The loop stays within the table, so lightRecord cannot return null here.
        const LightRecord& light = *lightRecord(index);
        const GLenum id = glLight(index);
        gl::glLightfv(id, GL_AMBIENT, &light.ambient.r);
        gl::glLightfv(id, GL_DIFFUSE, &light.diffuse.r);
        gl::glLightfv(id, GL_SPECULAR, &light.specular.r);
        // Position and spot direction are transformed by the model-view matrix current now, not by
        // the one in force when they were stored, so the caller must load the matrix they are
        // meant for first.
        gl::glLightfv(id, GL_POSITION, &light.position.x);
        gl::glLightf(id, GL_SPOT_EXPONENT, light.spotExponent);
        gl::glLightf(id, GL_SPOT_CUTOFF, light.spotCutOff);
        gl::glLightfv(id, GL_SPOT_DIRECTION, &light.spotDirection.x);
        gl::glLightf(id, GL_CONSTANT_ATTENUATION, light.constantAttenuation);
        gl::glLightf(id, GL_LINEAR_ATTENUATION, light.linearAttenuation);
        gl::glLightf(id, GL_QUADRATIC_ATTENUATION, light.quadraticAttenuation);
        // Both cases are sent, so the result does not depend on which lights were on before.
        if (light.enabled) {
            gl::glEnable(id);
        } else {
            gl::glDisable(id);
        }
    }
}

}  // namespace kx::render
