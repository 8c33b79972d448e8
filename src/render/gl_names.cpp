#include "render/gl_names.h"

#include "render/render_context.h"

namespace kx::render {

GLuint GLName::get() {
    if (peek() != 0) return name_;
    name_ = 0;
    if (kind_ == GLNameKind::DisplayList)
        name_ = gl::glGenLists(1);
    else
        gl::glGenTextures(1, &name_);
    generation_ = renderContext().generation;
    return name_;
}

GLuint GLName::peek() const {
    return generation_ == renderContext().generation ? name_ : 0;
}

void GLName::release() {
    const GLuint name = peek();
    if (name != 0) {
        if (kind_ == GLNameKind::DisplayList)
            gl::glDeleteLists(name, 1);
        else
            gl::glDeleteTextures(1, &name);
    }
    name_ = 0;
}

}  // namespace kx::render
