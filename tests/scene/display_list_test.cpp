/*
 * Tests display list ownership against a real GL context, reading back the centre pixel to tell
 * which list was drawn. An object starts with a list of its own, which stays empty until Compile
 * records DrawList into it; SetDisplayList makes it borrow another's list instead. After
 * openContext replaces the context, rebuildGLObjects must run before anything draws again.
 */
#include "scene/display_list.h"

#include <gtest/gtest.h>

#include "scene/gl_scene_fixture.h"
#include "scene/applied_state.h"
#include "support/image.h"

namespace kx::scene {
namespace {

using kx::testing::pixelNear;
using kx::testing::Rgba;

// A body-like list: a coloured quad over the middle of the view at z = -5.
class QuadList : public TDisplayList {
  public:
    explicit QuadList(float red) : red_(red) {}
    void DrawList() override {
        gl::glColor3f(red_, 1, 0);
        gl::glBegin(GL_QUADS);
        gl::glVertex3f(-1, -1, -5);
        gl::glVertex3f(1, -1, -5);
        gl::glVertex3f(1, 1, -5);
        gl::glVertex3f(-1, 1, -5);
        gl::glEnd();
    }

  private:
    float red_;
};

class DisplayListTest : public testing::GLSceneTest {
  protected:
    // Clearing first makes black mean that nothing was drawn. The quad spans -1 to 1 around the
    // view axis, so it covers the centre pixel.
    Rgba drawn(TDisplayList& list) {
        clear();
        gl::glLoadIdentity();
        list.DrawObj();
        return window->readBack().at(kSize / 2, kSize / 2);
    }
};

const Rgba kBlack{0, 0, 0, 255}, kYellow{255, 255, 0, 255}, kGreen{0, 255, 0, 255};

TEST_F(DisplayListTest, ANewListDrawsNothingUntilCompiled) {
    QuadList list(1);
    EXPECT_EQ(list.GetName(), "NewList");
    EXPECT_TRUE(list.OwnsList());
    EXPECT_NE(list.GetDisplayList(), 0u);
    EXPECT_EQ(drawn(list), kBlack);
    list.Compile();
    EXPECT_EQ(drawn(list), kYellow);
}

TEST_F(DisplayListTest, AnAdoptedListOutlivesTheObjectThatAdoptedIt) {
    QuadList owner(1);
    owner.Compile();
    const std::uint32_t shared = owner.GetDisplayList();
    auto* adopter = new QuadList(0);
    const std::uint32_t own = adopter->GetDisplayList();
    adopter->SetDisplayList(shared);
    EXPECT_FALSE(gl::glIsList(own));  // its own list was deleted
    EXPECT_FALSE(adopter->OwnsList());
    EXPECT_EQ(drawn(*adopter), kYellow);
    auto* third = new QuadList(0);
    third->SetDisplayList(shared);
    // The adopter holds a borrowed list at this point, so replacing it must leave the owner's list
    // alive.
    adopter->SetDisplayList(third->GetDisplayList());  // already adopted: nothing is deleted
    delete adopter;
    delete third;
    EXPECT_TRUE(gl::glIsList(shared));
    EXPECT_EQ(drawn(owner), kYellow);
}

TEST_F(DisplayListTest, ANewContextGetsEveryOwnedListCompiledAgain) {
    QuadList yellow(1), green(0);
    yellow.Compile();
    green.Compile();
    QuadList adopter(0);
    adopter.SetDisplayList(yellow.GetDisplayList());
    // yellow still holds its old list name, but the new context has no such list, hence the black
    // pixel.
    openContext();  // the lists died with the old context
    EXPECT_EQ(drawn(yellow), kBlack);
    rebuildGLObjects();
    EXPECT_EQ(drawn(yellow), kYellow);
    EXPECT_EQ(drawn(green), kGreen);
    EXPECT_EQ(drawn(adopter), kYellow);  // moved to the owner's new list, not compiled itself
}

TEST_F(DisplayListTest, CompileClearsTheAppliedStateCache) {
    QuadList list(1);
    EXPECT_FALSE(alreadyApplied(appliedState().material, list));
    // A unit of 3 is planted so that the 0 below can only come from Compile. Commands compiled
    // into a list may be recorded without running, so a cache kept across Compile could claim
    // state that GL does not have.
    appliedState().currentUnit = 3;
    list.Compile();
    EXPECT_EQ(appliedState().material, 0u);
    EXPECT_EQ(appliedState().currentUnit, 0);
}

}  // namespace
}  // namespace kx::scene
