/*
 * Offers OpenGL pixel formats to try in order, passes one to SDL as attributes and reads back what
 * the current context really has. The format obtained can differ from the one requested, so the
 * description comes from the driver's answers.
 */
#include "host/pixel_format.h"

#include <SDL.h>

namespace kx::host {
namespace {

int attribute(SDL_GLattr which) {
    // Stays 0 when the query fails.
    int value = 0;
    SDL_GL_GetAttribute(which, &value);
    return value;
}

}  // namespace

std::vector<PixelFormat> pixelFormatCandidates() {
    PixelFormat request;
    std::vector<PixelFormat> candidates;
    // Depth outranks accumulation: 32 bits is tried with and without an accumulation buffer before
    // 24 is considered, and 16 without one comes last.
    for (int depth : {32, 24, 16}) {
        for (int accum : {request.accumBits, 0}) {
            PixelFormat candidate = request;
            candidate.depthBits = depth;
            candidate.accumBits = accum;
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

// SDL reads these attributes when it creates the window and context, so they must be set before
// both.
void requestPixelFormat(const PixelFormat& format) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, format.doubleBuffer ? 1 : 0);
    // 24 colour bits ask for 8 per channel.
    int channel = format.colourBits / 3;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, channel);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, format.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, format.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, format.accumBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, format.accumBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, format.accumBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, format.accumBits);
}

PixelFormat describeCurrentPixelFormat() {
    PixelFormat format;
    format.colourBits =
        attribute(SDL_GL_RED_SIZE) + attribute(SDL_GL_GREEN_SIZE) + attribute(SDL_GL_BLUE_SIZE);
    format.depthBits = attribute(SDL_GL_DEPTH_SIZE);
    format.stencilBits = attribute(SDL_GL_STENCIL_SIZE);
    // Red stands for all four accumulation channels, which are requested with equal sizes.
    format.accumBits = attribute(SDL_GL_ACCUM_RED_SIZE);
    format.doubleBuffer = attribute(SDL_GL_DOUBLEBUFFER) != 0;
    return format;
}

}  // namespace kx::host
