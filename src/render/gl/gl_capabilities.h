// What the current OpenGL implementation offers, parsed from its version and extension strings.
//
// The flags are refreshed at every context creation; every use of a feature newer than
// OpenGL 1.1 is guarded by one of them, so a poorer driver loses features instead of crashing.
#pragma once

#include <cstdint>
#include <string_view>

namespace kx::render::gl {

// The most texture units the engine uses (the applied-state cache holds as many).
constexpr std::int32_t kMaxTextureUnits = 32;

struct GLVersion {
    int major = 0;
    int minor = 0;

    bool atLeast(int wantMajor, int wantMinor) const {
        return major > wantMajor || (major == wantMajor && minor >= wantMinor);
    }
};

struct GLCapabilities {
    bool gl10 = true;
    bool gl11 = false;
    bool gl12 = false;
    bool gl13 = false;
    bool gl14 = false;
    bool gl15 = false;
    GLVersion glu;
    bool arbVertexProgram = false;
    bool arbShaderObjects = false;
    // Texture units of the fixed-function pipeline: GL_MAX_TEXTURE_UNITS with OpenGL 1.3, else 1;
    // at most kMaxTextureUnits. Asked of the driver, not parsed: detectCapabilities leaves it 1.
    std::int32_t textureUnits = 1;
};

// The numbers around the first "." ("1.5.0 NVIDIA" gives 1.5, "4.5 (Compatibility Profile) Mesa"
// gives 4.5); 0.0 when a digit is missing on either side.
GLVersion parseGLVersion(std::string_view version);

// Whether `name` occurs in the blank-separated extension list as a whole name, not as the
// beginning or end of a longer one.
bool hasExtension(std::string_view extensions, std::string_view name);

GLCapabilities detectCapabilities(std::string_view glVersion, std::string_view extensions,
                                  std::string_view gluVersion);

// The flags of the current context (all false but gl10 before the first context exists).
const GLCapabilities& glCapabilities();
void setGLCapabilities(const GLCapabilities& capabilities);
// Detects the capabilities of the current context through the resolved entry points, with its
// texture unit count, and makes them the current ones (at every context creation, after
// resolveEntryPoints).
void detectCurrentCapabilities();

}  // namespace kx::render::gl
