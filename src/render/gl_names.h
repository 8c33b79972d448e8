// OpenGL object names owned by shading assets: one display list, texture or program object each,
// tagged with the context generation it was made in (render_context.h).
#pragma once

#include <cstdint>

#include "render/gl/gl_api.h"

namespace kx::render {

enum class GLNameKind : std::uint8_t { DisplayList, Texture, Program };

class GLName {
  public:
    explicit GLName(GLNameKind kind) : kind_(kind) {}
    ~GLName() { release(); }
    GLName(const GLName&) = delete;
    GLName& operator=(const GLName&) = delete;

    // The name in the current context, made now when there is none yet or only one of an older
    // context (which is forgotten, not deleted: it belonged to a context that is gone).
    GLuint get();
    // The name as it is, 0 when none was made in the current context.
    GLuint peek() const;
    // Deletes the name when it belongs to the current context.
    void release();

  private:
    GLNameKind kind_;
    GLuint name_ = 0;
    std::uint32_t generation_ = 0;
};

}  // namespace kx::render
