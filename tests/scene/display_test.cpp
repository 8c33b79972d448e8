// The Display traversal without a window: GL calls do nothing, the renderer's frustum is built
// from a 45-degree perspective looking down -z, and objects record their draws.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::scene {
namespace {

// Shared by all recorders. SetUp empties it for each test; a test that runs several frames has to
// clear it in between.
std::vector<std::string> drawLog;

// Replaces drawing with appending the object's name, so the log shows both which objects were
// drawn and in what order.
class Recorder : public TObj {
  public:
    explicit Recorder(std::string name) { SetName(name); }
    void DrawObj() override { drawLog.push_back(GetName()); }
};

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        drawLog.clear();
        const float f = 1 / std::tan(22.5f * 3.14159265f / 180);
        // Column by column, with near plane 1 and far plane 100: the depth terms are -(100 + 1) /
        // (100 - 1) = -101 / 99 and -2 * 100 * 1 / (100 - 1) = -200 / 99. The scale f is 1 /
        // tan(22.5 degrees), about 2.414, for a 45-degree angle.
        const TMat4f projection = {{f, 0, 0, 0, 0, f, 0, 0, 0, 0, -101.0f / 99, -1, 0, 0, -200.0f / 99, 0}};
        const TMat4f identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
        rendererState().viewMatrix = identity;
        rendererState().frustum = frustumFromMatrices(projection, identity);
    }
    // The renderer state outlives the test, so its lists are emptied before they can carry this
    // test's objects into the next one.
    void TearDown() override { rendererState().frame.clear(); }

    // One frame as the renderer runs it: the lists emptied, global matrices, then Display.
    static void frame(const std::vector<TObj*>& roots) {
        ShownList& shown = rendererState().shown;
        for (TObj* root : roots)
            shown.show(root);
        rendererState().frame.clear();
        // A full pass over the roots before the first Display, so that no object is tested or
        // drawn with a matrix from an earlier frame.
        shown.forEach([](TObj* root) { UpdateGlobalMatrix(*root); });
        shown.forEach([](TObj* root) { root->Display(); });
        for (TObj* root : roots)
            shown.hide(root);
    }

    static std::vector<std::string> names(std::span<TObj* const> objects) {
        std::vector<std::string> result;
        // A destroyed object leaves an empty slot in its list instead of shortening it; "-" makes
        // that slot visible to the tests.
        for (const TObj* o : objects)
            result.push_back(o != nullptr ? o->GetName() : "-");
        return result;
    }
    static std::vector<std::string> shadowCasters() { return names(rendererState().frame.shadowCasters()); }
    static std::vector<std::string> transparent() { return names(rendererState().frame.transparentObjects()); }
};

TEST_F(DisplayTest, CullingAndTheShadowAndTransparentLists) {
    struct Case {
        const char* name;
        bool visible;
        float z;  // in view at -10, behind the eye at +10
        std::uint8_t shadowMode, cullShadow, transparency;
        bool frustumCull;
        bool drawn, caster, queued;
    };
    // Visible = false rules out drawing, shadow and queue alike. A culled object still casts a
    // shadow when CullShadow is 0, even with ShadowMode 0, as "culled keeps shadow" shows. A
    // transparent object in view is queued instead of drawn.
    const Case cases[] = {
        {"plain", true, -10, 0, 1, 0, true, true, false, false},
        {"caster", true, -10, 1, 1, 0, true, true, true, false},
        {"glass", true, -10, 2, 1, 1, true, false, true, true},
        {"culled", true, 10, 1, 1, 0, true, false, false, false},
        {"culled keeps shadow", true, 10, 0, 0, 0, true, false, true, false},
        {"not culled", true, 10, 0, 1, 0, false, true, false, false},
        {"invisible", false, -10, 1, 0, 1, true, false, false, false},
        {"invisible outside", false, 10, 1, 0, 0, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drawLog.clear();
        Recorder obj(c.name);
        // A bounding radius of 1 keeps the sphere wholly in view at z = -10 and wholly behind the
        // eye at z = +10, so no case depends on a partial overlap.
        obj.BRad = 1;
        obj.SetPos(0, 0, c.z);
        obj.Visible = c.visible;
        obj.ShadowMode = c.shadowMode;
        obj.CullShadow = c.cullShadow;
        obj.Transparency = c.transparency;
        obj.FrustumCull = c.frustumCull;
        frame({&obj});
        EXPECT_EQ(!drawLog.empty(), c.drawn);
        EXPECT_EQ(!shadowCasters().empty(), c.caster);
        EXPECT_EQ(!transparent().empty(), c.queued);
        if (c.queued) {
            // EyeDepth is the signed z in eye space, so farther objects have smaller values.
            EXPECT_FLOAT_EQ(obj.EyeDepth, -10);
        }
    }
}

TEST_F(DisplayTest, ChildrenOfInvisibleOrCulledParentsAreStillDrawn) {
    Recorder parent("parent");
    parent.Visible = false;
    auto* child = new Recorder("child");
    child->BRad = 1;
    child->SetPos(0, 0, -10);
    // The parent destroys its children along with itself, so the child is not deleted here.
    parent.AddChild(child);
    parent.SetPos(0, 0, 0);
    frame({&parent});
    EXPECT_EQ(drawLog, (std::vector<std::string>{"child"}));
}

TEST_F(DisplayTest, TransparentObjectsSortFarthestFirstAndKeepTheOrderOfEqualDepths) {
    Recorder root("root");
    root.Visible = false;
    for (const auto& [name, z] : {std::pair{"a", -10.0f}, {"b", -5.0f}, {"c", -10.0f}, {"d", -20.0f}}) {
        auto* o = new Recorder(name);
        o->BRad = 1;
        o->SetPos(0, 0, z);
        o->Transparency = 1;
        root.AddChild(o);
    }
    frame({&root});
    // Ascending EyeDepth gives -20, -10, -10, -5. a was queued before c at the same depth and
    // stays ahead of it.
    EXPECT_EQ(transparent(), (std::vector<std::string>{"d", "a", "c", "b"}));
    // Display only queues transparent objects, and the root is invisible, so nothing reaches the
    // log.
    EXPECT_TRUE(drawLog.empty());
}

TEST_F(DisplayTest, CallbacksFrameTheDrawAndMaySkipIt) {
    Recorder obj("obj");
    obj.BRad = 1;
    obj.SetPos(0, 0, -10);
    bool skip = false;
    // The callback reports through the draw flag whether the object is drawn. It captures skip by
    // reference, so changing the variable between frames is enough. When the draw is skipped, the
    // after callback does not run either.
    obj.SetBeforeDrawObjCallback([&](TObj* o, bool& draw) {
        drawLog.push_back("before " + o->GetName());
        draw = !skip;
    });
    obj.SetAfterDrawObjCallback([](TObj* o) { drawLog.push_back("after " + o->GetName()); });
    frame({&obj});
    EXPECT_EQ(drawLog, (std::vector<std::string>{"before obj", "obj", "after obj"}));
    drawLog.clear();
    skip = true;
    frame({&obj});
    EXPECT_EQ(drawLog, (std::vector<std::string>{"before obj"}));
}

// Callbacks that destroy objects in the middle of the traversal: the object being drawn, its
// parent, a sibling not drawn yet, its own child, and an object already queued as transparent.
// The tree: root (glass, killer (kid), later); a second root is shown after it.
TEST_F(DisplayTest, ObjectsDestroyedByDrawCallbacksAreNeverReachedAgain) {
    struct Case {
        const char* victim;
        std::vector<std::string> drawn;
        std::vector<std::string> queued;
    };
    // An object is drawn before its children, so "root" is logged in every case. Deleting killer
    // stops its own draw and takes kid with it, while the walk goes on to later. Deleting root
    // takes the whole tree, so only other follows and the queued glass becomes an empty slot.
    const Case cases[] = {
        {"killer", {"root", "later", "other"}, {"glass"}},
        {"root", {"root", "other"}, {"-"}},
        {"later", {"root", "killer", "kid", "other"}, {"glass"}},
        {"kid", {"root", "killer", "later", "other"}, {"glass"}},
        {"glass", {"root", "killer", "kid", "later", "other"}, {"-"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.victim);
        drawLog.clear();
        auto make = [](const char* name, TObj* parent) {
            auto* o = new Recorder(name);
            o->BRad = 1;
            // Children sit at their parent's origin, so the whole tree lies at z = -10, inside the
            // frustum.
            o->SetPos(0, 0, parent != nullptr ? 0 : -10);
            if (parent != nullptr) parent->AddChild(o);
            return o;
        };
        Recorder* root = make("root", nullptr);
        // As the first child, glass is already queued when killer's callback runs.
        make("glass", root)->Transparency = 1;
        Recorder* killer = make("killer", root);
        make("kid", killer);
        make("later", root);
        Recorder* other = make("other", nullptr);
        // Taken while root is alive, so that after the frame the reference can tell whether root
        // was destroyed without reading through the old pointer.
        const core::ObjectRef rootRef = root->ref();
        TObj* target = c.victim == std::string("root") ? root : root->GetChildByName(c.victim);
        // kid hangs below killer, so a name not found under root is looked up there.
        if (target == nullptr) target = killer->GetChildByName(c.victim);
        // In the killer and root cases, killer dies while its own callback is running, so the
        // traversal must not touch it once the callback returns.
        killer->SetBeforeDrawObjCallback([target](TObj*, bool&) { delete target; });
        frame({root, other});
        EXPECT_EQ(drawLog, c.drawn);
        EXPECT_EQ(transparent(), c.queued);
        if (core::liveObject(rootRef) != nullptr) delete root;
        delete other;
    }
}

TEST_F(DisplayTest, ShownListsForgetDestroyedAndHiddenObjectsMidWalk) {
    auto* a = new Recorder("a");
    auto* b = new Recorder("b");
    auto* c = new Recorder("c");
    ShownList& shown = rendererState().shown;
    for (TObj* o : {static_cast<TObj*>(a), static_cast<TObj*>(b), static_cast<TObj*>(c)})
        shown.show(o);
    // Showing a listed object again adds no second entry, so the size stays 3.
    shown.show(a);
    EXPECT_EQ(shown.size(), 3u);
    std::vector<std::string> visited;
    shown.forEach([&](TObj* o) {
        visited.push_back(o->GetName());
        if (o == a) {
            delete b;
            shown.hide(c);
            shown.show(a);  // listed already (and being visited)
        }
    });
    // Both b and c were still ahead when a was visited. Deleting one and hiding the other removes
    // them from the walk already under way.
    EXPECT_EQ(visited, (std::vector<std::string>{"a"}));
    EXPECT_EQ(shown.size(), 1u);
    delete a;
    // Hiding took c off the list without destroying it, so the test still has to delete it.
    delete c;
    EXPECT_EQ(shown.size(), 0u);
}

}  // namespace
}  // namespace kx::scene
