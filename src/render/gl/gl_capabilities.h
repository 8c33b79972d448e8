// What the current OpenGL implementation offers, parsed from its version and extension strings.
//
// The flags are refreshed at every context creation; every use of a feature newer than
// OpenGL 1.1 is guarded by one of them, so a poorer driver loses features instead of crashing.
#pragma once

#include <string_view>

namespace kx::render::gl {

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
// Detects the capabilities of the current context through the resolved entry points and makes them
// the current ones (at every context creation, after resolveEntryPoints).
void detectCurrentCapabilities();

}  // namespace kx::render::gl
