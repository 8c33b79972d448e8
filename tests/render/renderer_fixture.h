// Graphics tests of the scene renderer: a 128 x 128 window started as the player starts its
// context (texture limits, then the renderer's start-up), small scene objects that draw flat or
// lit squares and boxes, and a clean renderer state after every test.
#pragma once

#include <memory>
#include <string>

#include "mesh/mesh.h"
#include "render/gl/gl_api.h"
#include "scene/obj.h"
#include "render_window_fixture.h"
#include "support/image.h"

namespace kx::render::testing {

using kx::testing::Image;
using kx::testing::Rgba;

// A square of side 2 (unless halfSize says otherwise) in the object's z = 0 plane facing +z, in one colour, unlit unless `lit`,
// blended when the colour's alpha is below 1.
class Square : public scene::TObj {
  public:
    Square(math::TColor4f colour, bool lit = false);
    void DrawObj() override;
    int draws = 0;
    float halfSize = 1;  // of what is drawn; the bounds stay as they are

  private:
    math::TColor4f colour_;
    bool lit_;
};

// An unlit cube of side 2 around the origin with a closed mesh for its shadow volumes.
class Cube : public scene::TObj {
  public:
    explicit Cube(math::TColor4f colour);
    void DrawObj() override;

  private:
    math::TColor4f colour_;
};

// The closed mesh of the cube from -1 to 1, corners ordered counter-clockwise from outside.
std::unique_ptr<mesh::TMesh> cubeMesh(const math::TMat4f* matrix);

class RendererTest : public RenderWindowTest {
  public:
    static constexpr int kSize = 128;

  protected:
    void SetUp() override;
    void TearDown() override;

    // The frame as it is in the back buffer; saved as a PNG under the test output folder with
    // `name` (always, so the pictures can be looked at).
    Image frame(const std::string& name) const;
};

}  // namespace kx::render::testing
