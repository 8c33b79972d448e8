/*
 * Makes OpenGL names on demand and stamps each with its context generation. Both get and release
 * ask peek, which answers 0 for another generation, so a stale name is replaced or forgotten.
 */
#include "render/gl_names.h"

#include "render/render_context.h"

namespace kx::render {

GLuint GLName::get() {
    if (peek() != 0) return name_;
    name_ = 0;
    switch (kind_) {
        case GLNameKind::DisplayList: name_ = gl::glGenLists(1); break;
        case GLNameKind::Texture: gl::glGenTextures(1, &name_); break;
        case GLNameKind::Program: gl::glGenProgramsARB(1, &name_); break;
    }
    // Without this stamp peek would go on answering 0 and each get would make another object.
    generation_ = renderContext().generation;
    return name_;
}

GLuint GLName::peek() const {
    return generation_ == renderContext().generation ? name_ : 0;
}

void GLName::release() {
    const GLuint name = peek();
    if (name != 0) {
        switch (kind_) {
            case GLNameKind::DisplayList: gl::glDeleteLists(name, 1); break;
            case GLNameKind::Texture: gl::glDeleteTextures(1, &name); break;
            case GLNameKind::Program: gl::glDeleteProgramsARB(1, &name); break;
        }
    }
    name_ = 0;
}

}  // namespace kx::render
