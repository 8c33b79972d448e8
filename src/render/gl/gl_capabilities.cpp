/*
 * Turns the driver's version and extension strings into feature flags and holds one set of them
 * for the process. detectCapabilities works on the strings alone, while detectCurrentCapabilities
 * fetches them from the current context, adds the texture unit count and replaces the stored set.
 * glCapabilities returns a reference to that set, so a reference kept across a context change
 * shows the new values.
 */
#include "render/gl/gl_capabilities.h"

#include <algorithm>

#include "render/gl/gl_api.h"

namespace kx::render::gl {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_';
}

std::string_view text(const GLubyte* characters) {
    // glGetString returns null on failure, and a string_view must not be built from a null
    // pointer.
    return characters != nullptr ? reinterpret_cast<const char*>(characters) : "";
}

GLCapabilities& current() {
    static GLCapabilities capabilities;
    return capabilities;
}

}  // namespace

GLVersion parseGLVersion(std::string_view version) {
    size_t dot = version.find('.');
    // These tests keep the reads on both sides of the dot in range.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= version.size()) return {};
    if (!isDigit(version[dot - 1]) || !isDigit(version[dot + 1])) return {};
    // Walks back over the digits only, so leading words are skipped: "ES 3.20" gives major 3 and
    // minor 2 * 10 + 0 = 20.
    size_t majorStart = dot;
    while (majorStart > 0 && isDigit(version[majorStart - 1]))
        --majorStart;
    GLVersion parsed;
    for (size_t i = majorStart; i < dot; ++i)
        parsed.major = parsed.major * 10 + (version[i] - '0');
    for (size_t i = dot + 1; i < version.size() && isDigit(version[i]); ++i) {
        parsed.minor = parsed.minor * 10 + (version[i] - '0');
    }
    return parsed;
}

bool hasExtension(std::string_view extensions, std::string_view name) {
    if (name.empty()) return false;
    // Every occurrence is examined: a longer name that begins with this one
    // ("GL_ARB_vertex_program2") may come first in the list.
    for (size_t at = extensions.find(name); at != std::string_view::npos;
         at = extensions.find(name, at + 1)) {
        size_t end = at + name.size();
        // In "GL_ARB_vertex_program2 GL_ARB_vertex_program" the hit at 0 fails on the "2" after
        // it, and the one at 23 ends the list and counts.
        bool startsWord = at == 0 || !isNameCharacter(extensions[at - 1]);
        bool endsWord = end == extensions.size() || !isNameCharacter(extensions[end]);
        if (startsWord && endsWord) return true;
    }
    return false;
}

GLCapabilities detectCapabilities(std::string_view glVersion, std::string_view extensions,
                                  std::string_view gluVersion) {
    GLVersion version = parseGLVersion(glVersion);
    GLCapabilities caps;
    caps.gl11 = version.atLeast(1, 1);
    caps.gl12 = version.atLeast(1, 2);
    caps.gl13 = version.atLeast(1, 3);
    caps.gl14 = version.atLeast(1, 4);
    caps.gl15 = version.atLeast(1, 5);
    caps.glu = parseGLVersion(gluVersion);
    caps.arbVertexProgram = hasExtension(extensions, "GL_ARB_vertex_program");
    caps.arbShaderObjects = hasExtension(extensions, "GL_ARB_shader_objects");
    return caps;
}

const GLCapabilities& glCapabilities() {
    return current();
}

void setGLCapabilities(const GLCapabilities& capabilities) {
    current() = capabilities;
}

void detectCurrentCapabilities() {
    GLCapabilities caps = detectCapabilities(text(glGetString(GL_VERSION)), text(glGetString(GL_EXTENSIONS)),
                                             text(gluGetString(GLU_VERSION)));
    GLint units = 1;
    if (caps.gl13) glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The result indexes fixed-size per-unit storage: a reported 64 becomes 32, and 0 becomes 1.
    caps.textureUnits = std::clamp<GLint>(units, 1, kMaxTextureUnits);
    setGLCapabilities(caps);
}

}  // namespace kx::render::gl
