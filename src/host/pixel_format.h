// The framebuffer the main window asks for, and the fallbacks when the system cannot give it.
//
// The request is double buffered, 24-bit colour, 32-bit depth, 8-bit stencil and an
// accumulation buffer. Mesa cannot make a window with 32 depth bits and a stencil buffer, and
// some servers offer no accumulation buffer, so the request steps down until a window can be
// made; the format actually chosen is read back and reused when the context is recreated.
#pragma once

#include <vector>

namespace kx::host {

struct PixelFormat {
    int colourBits = 24;
    int depthBits = 32;
    int stencilBits = 8;
    int accumBits = 16;  // per colour channel
    bool doubleBuffer = true;

    bool operator==(const PixelFormat&) const = default;
};

// The request first, then the fallbacks in order.
std::vector<PixelFormat> pixelFormatCandidates();

// Sets the window attributes for the next window and context created (a compatibility-profile
// context).
void requestPixelFormat(const PixelFormat& format);

// The format of the current context.
PixelFormat describeCurrentPixelFormat();

}  // namespace kx::host
