// Joint animation: building skeletons, SetupAnimations, stepping with loops, callbacks and
// cross-fades, the running list and kxAnimate, joint connections, compaction and inverse
// kinematics.
#include "scene/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "math/construct.h"
#include "math/quaternion.h"
#include "math/rotation.h"
#include "math/vector.h"
#include "scene/ik.h"
#include "scene/joint_stream.h"
#include "scene/obj.h"
#include "scene/running_animations.h"

namespace kx::scene {
namespace {

// Absorbs the rounding of composed matrices. Where a key must come out exactly, the tests compare
// with EXPECT_EQ instead.
constexpr float kEps = 1e-4f;

// The matrices are column-major, so the translation is in elements 12 to 14.
TVec3f translationOf(const TMat4f& m) {
    return {m[12], m[13], m[14]};
}

void expectVec(const TVec3f& v, float x, float y, float z, float eps = kEps) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// One joint with translation keys (0,0,0), (10,0,0), (20,0,0) and one animation whose cycle has
// translation frames (key 0, time 0) and (key 1, time 10).
struct Slider {
    // The reference below is bound to this member's skeleton, so obj has to be declared first. A
    // copied Slider would still refer to the skeleton of the one it was copied from.
    TObj obj;
    Skeleton& s = obj.skeleton();
    // Each table has to exist before its entries are filled, since the setters refuse indexes
    // outside it, and SetupAnimations comes last, when the data is complete. The cycle moves 10
    // units in 10 time units, so during the first pass x equals the time. The third key, x = 20,
    // is not used by this cycle; the fade test takes it as its starting pose.
    Slider(bool loop = false) {
        CreateJoints(s, 1);
        CreateJointData(s, 0, 3, 0, "slider", -1, 0);
        for (int k = 0; k < 3; ++k)
            SetJointTranslationKey(s, 0, k, {10.0f * static_cast<float>(k), 0, 0});
        CreateAnimations(s, 1);
        CreateAnimationData(s, 0, 1, "slide", 0);
        CreateCycleData(s, 0, 0, 0, 2, 0, loop);
        SetCycleTranslationFrame(s, 0, 0, 0, 0, 0);
        SetCycleTranslationFrame(s, 0, 0, 1, 1, 10);
        SetupAnimations(s);
    }
    // Looked up at each call, because recreating the animations or cycles replaces the tables and
    // would leave a stored reference dangling.
    TCycle& cycle() { return s.Animations[0].Cycles[0]; }
    TVec3f position() { return translationOf(s.Joints[0].CurrentMatrix); }
};

// Three joints along +x, each a unit from its parent, turning about z; joint 2 is the tip.
struct Arm {
    TObj obj;
    Skeleton& s = obj.skeleton();
    // Origins are relative to the parent, so the joints rest at x = 0, 1 and 2, and the parent
    // index j - 1 makes joint 0 a root with -1. All three name joint 0 as the end of their chain.
    // The angle pair 0, 0 sets no limit: the arm could not reach a target off the x axis
    // otherwise.
    Arm() {
        CreateJoints(s, 3);
        for (std::int32_t j = 0; j < 3; ++j) {
            CreateJointData(s, j, 0, 1, "joint" + std::to_string(j), j - 1, 0);
            SetJointOrigin(s, j, j == 0 ? TVec3f{0, 0, 0} : TVec3f{1, 0, 0}, {0, 0, 0});
            SetJointIK(s, j, 0, {0, 0, 1}, 0, 0, 10);
            SetJointRotationKey(s, j, 0, {0, 0, 0});
        }
        SetupAnimations(s);
    }
    TVec3f tip() { return translationOf(s.Joints[2].CurrentMatrix); }
};

// ---- stepping ---------------------------------------------------------------------------------

TEST(JointAnimation, ALoopWrapsAroundAndCallsItsEndCallbackOnce) {
    Slider slider(true);
    int ends = 0, runs = 0;
    SetEndCycleCallback(slider.s, 0, 0, [&](TObj*, std::int32_t, std::int32_t) { ++ends; });
    SetRunCycleCallback(slider.s, 0, 0, [&](TObj*, std::int32_t, std::int32_t) { ++runs; });
    slider.obj.Animate(0, 8);
    EXPECT_EQ(runs, 1);
    slider.obj.Animate(0, 25);  // 33 - 10 - 10 - 10
    EXPECT_EQ(slider.cycle().Time, 3);
    // The step of 25 passes the end three times, yet the callback is called once per step and not
    // once per round.
    EXPECT_EQ(ends, 1);
    expectVec(slider.position(), 3, 0, 0);
}

TEST(JointAnimation, WithoutLoopACycleStopsAtItsEndOnTheLastKeys) {
    Slider slider;
    int ends = 0;
    SetEndCycleCallback(slider.s, 0, 0, [&](TObj*, std::int32_t, std::int32_t) { ++ends; });
    // The times are 7, then 14 and 17, both held at 10. The callback therefore stays silent in the
    // first step and is called in the second and third.
    for (int step = 0; step < 3; ++step)
        slider.obj.Animate(0, 7);
    EXPECT_EQ(slider.cycle().Time, 10);
    EXPECT_EQ(ends, 2);  // every step past the end
    // A stopped cycle names the key of its last frame, not an index one past it.
    EXPECT_EQ(slider.s.Joints[0].CurTransKey, 1);
    expectVec(slider.position(), 10, 0, 0);
}

TEST(JointAnimation, FramesInterpolateLinearlyAndAFrameTimeGivesItsKeyExactly) {
    struct Case {
        std::int32_t time;
        float x;
    };
    // Each case gets a new slider, because Animate adds to the cycle's time. For time 7 the weight
    // is 7 / 10 between 0 and 10, which gives 7.
    for (const Case c : {Case{0, 0}, Case{5, 5}, Case{7, 7}, Case{10, 10}}) {
        Slider slider;
        slider.obj.Animate(0, c.time);
        // Compared without tolerance: a pose at a frame's time must be the key itself, not
        // something blended close to it.
        EXPECT_EQ(slider.position().x, c.x) << c.time;
    }
}

TEST(JointAnimation, RotationsInterpolateSphericallyAndNeverPastTheLastFrame) {
    // Rotation frames at 0 and 20 (0 and 90 degrees about z); translation frames end at 10.
    Slider slider;
    Skeleton& s = slider.s;
    // Creating the joint's data again replaces its keys, so the ones the frames use are set anew.
    // The cycle is recreated below for the same reason, now with two rotation frames.
    CreateJointData(s, 0, 3, 2, "slider", -1, 0);
    SetJointTranslationKey(s, 0, 1, {10, 0, 0});
    SetJointRotationKey(s, 0, 0, {0, 0, 0});
    SetJointRotationKey(s, 0, 1, {0, 0, 90});
    CreateCycleData(s, 0, 0, 0, 2, 2, false);
    SetCycleTranslationFrame(s, 0, 0, 0, 0, 0);
    SetCycleTranslationFrame(s, 0, 0, 1, 1, 10);
    SetCycleRotationFrame(s, 0, 0, 0, 0, 0);
    SetCycleRotationFrame(s, 0, 0, 1, 1, 20);
    SetupAnimations(s);
    // Time 10 is the middle of the rotation frames 0 and 20, so the joint has turned 45 degrees
    // and (1, 0, 0) becomes (0.707, 0.707, 0). The transform applies the rotation alone; the
    // translation, by now (10, 0, 0), does not enter.
    slider.obj.Animate(0, 10);
    TVec3f x;
    math::VectorTransformTo3({1, 0, 0}, x, s.Joints[0].CurrentMatrix);
    const float half = std::sqrt(0.5f);
    expectVec(x, half, half, 0);
    slider.obj.Animate(0, 5);  // the translation holds its last key instead of running on
    // At time 15 the cycle still runs, since its rotation lasts until 20, but the translation is
    // past its last frame. Extrapolated it would be 15.
    expectVec(slider.position(), 10, 0, 0);
}

TEST(JointAnimation, ALoopWithoutLengthHasNoTimeToRunThrough) {
    for (const std::int32_t lastTime : {0, -5}) {
        Slider slider(true);
        SetCycleTranslationFrame(slider.s, 0, 0, 1, 1, lastTime);
        SetupAnimations(slider.s);
        int ends = 0;
        SetEndCycleCallback(slider.s, 0, 0, [&](TObj*, std::int32_t, std::int32_t) { ++ends; });
        slider.obj.Animate(0, 7);
        // A wrap that keeps subtracting the length until the time fits would never finish with a
        // length of 0 and would move away from the end with -5. The big step also shows a loop
        // that is merely slow.
        slider.obj.Animate(0, 1000000);
        EXPECT_EQ(slider.cycle().Time, 0) << lastTime;
        // Each of the two steps counts as reaching the end once, however long it is.
        EXPECT_EQ(ends, 2) << lastTime;
    }
}

TEST(JointAnimation, ACallbackThatDestroysItsObjectEndsTheStep) {
    // Allocated with new, as the callback deletes it while kxAnimate is still stepping it. After
    // that call obj dangles and must not be touched.
    auto* obj = new Slider(true);
    auto* doomed = obj;
    // The exchange clears doomed before deleting, so a second call would delete a null pointer,
    // and the test can tell afterwards that the callback ran.
    SetEndCycleCallback(obj->s, 0, 0, [&](TObj*, std::int32_t, std::int32_t) { delete std::exchange(doomed, nullptr); });
    obj->obj.ShowAnimation(0);
    // 50 is past the cycle's end at 10, so the callback runs and the object vanishes from the
    // running list while that list is being walked.
    kxAnimate(50);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(runningAnimations().size(), 0u);
}

TEST(JointAnimation, ACallbackThatRebuildsTheAnimationsIsSafe) {
    Slider slider(true);
    // The cycle whose end is being reported is destroyed inside its own callback, so Animate may
    // not go on using it when the callback returns.
    SetEndCycleCallback(slider.s, 0, 0, [&](TObj* obj, std::int32_t, std::int32_t) {
        obj->CreateAnimations(0);
    });
    slider.obj.Animate(0, 50);
    EXPECT_EQ(slider.s.animationCount(), 0);
}

// ---- SetupAnimations ------------------------------------------------------------------------

TEST(SetupAnimations, OrdersParentsFirstAndRenumbersEveryReference) {
    TObj obj;
    Skeleton& s = obj.skeleton();
    CreateJoints(s, 3);
    CreateJointData(s, 0, 1, 0, "hand", 1, 0);    // child of the root stored behind it
    CreateJointData(s, 1, 0, 0, "root", -1, 0);
    CreateJointData(s, 2, 0, 0, "loner", 2, 0);   // its own parent
    // The chain ends at the root, which is joint 1 now and joint 0 after sorting. References of
    // this kind have to be renumbered together with the parents.
    SetJointIK(s, 0, 1, {0, 0, 1}, 0, 0, 1);
    SetJointOrigin(s, 0, {1, 0, 0}, {0, 0, 0});
    SetJointOrigin(s, 1, {5, 0, 0}, {0, 0, 90});
    CreateAnimations(s, 1);
    CreateAnimationData(s, 0, 2, "wave", 0);
    // One translation frame here and none in the root's cycle tell the two apart after sorting.
    CreateCycleData(s, 0, 0, 0, 1, 0, false);  // the hand
    CreateCycleData(s, 0, 1, 1, 0, 0, false);  // the root
    SetupAnimations(s);

    EXPECT_EQ(s.Joints[0].Name, "root");
    EXPECT_EQ(s.Joints[1].Name, "hand");
    // The old parent index 1 would make the hand its own parent in the new order; renumbered it is
    // 0, the root's new place.
    EXPECT_EQ(s.Joints[1].ParentJoint, 0);
    EXPECT_EQ(s.Joints[1].IKEnd, 0);
    // A joint that names itself as parent is turned into a root.
    EXPECT_EQ(s.Joints[2].ParentJoint, -1);
    // Cycles follow their joints and are sorted by joint.
    EXPECT_EQ(s.Animations[0].Cycles[0].Joint, 0);
    EXPECT_EQ(s.Animations[0].Cycles[1].Joint, 1);
    // The frame has moved with the hand's cycle from position 0 to position 1, so whole cycles
    // were sorted and not just their joint numbers.
    EXPECT_EQ(s.Animations[0].Cycles[1].TransFrames.size(), 1u);
    // The hand's rest pose lies under the turned root: (5, 0, 0) + Rz(90) (1, 0, 0).
    expectVec(translationOf(s.Joints[1].BindMatrix), 5, 1, 0);
}

TEST(SetupAnimations, BreaksParentLoops) {
    TObj obj;
    Skeleton& s = obj.skeleton();
    CreateJoints(s, 3);
    CreateJointData(s, 0, 0, 0, "a", 1, 0);
    CreateJointData(s, 1, 0, 0, "b", 2, 0);
    CreateJointData(s, 2, 0, 0, "c", 0, 0);
    SetupAnimations(s);
    // A parent index below the joint's own is the rule that stepping relies on: one forward pass
    // then finds each parent's matrix finished. In a ring of three it can hold only if a link is
    // cut and that joint becomes a root with -1.
    for (std::int32_t j = 0; j < 3; ++j)
        EXPECT_LT(s.Joints[static_cast<std::size_t>(j)].ParentJoint, j);
}

// ---- the running list, cross-fades ------------------------------------------------------------

TEST(RunningAnimations, ShowOnceRefuseUnknownAnimationsAndForgetDestroyedObjects) {
    auto slider = std::make_unique<Slider>();
    TObj& obj = slider->obj;
    obj.ShowAnimation(0);
    obj.ShowAnimation(0);
    obj.ShowAnimation(-1);
    obj.ShowAnimation(1);
    // The second call for animation 0 adds nothing, and -1 and 1 name no animation of this object,
    // which has one.
    EXPECT_EQ(runningAnimations().size(), 1u);
    kxAnimate(4);
    expectVec(slider->position(), 4, 0, 0);
    obj.HideAnimation(0);
    // A hidden animation leaves the joint where it was; it does not go back to the rest pose.
    kxAnimate(4);
    expectVec(slider->position(), 4, 0, 0);
    obj.ShowAnimation(0);
    // Destroys the object while its animation is listed. The obj reference is invalid from here
    // on, and the last kxAnimate must not reach the object through a stale entry.
    slider.reset();
    EXPECT_EQ(runningAnimations().size(), 0u);
    kxAnimate(4);
}

TEST(RunningAnimations, ReplaceAnimationFadesFromThePresentPose) {
    Slider slider;
    Skeleton& s = slider.s;
    // Animation 0 holds the joint at key 2 (20, 0, 0); animation 1 starts at key 0.
    CreateAnimations(s, 2);
    // CreateAnimations replaces the animations but leaves the joint's keys alone, so key 2 is
    // still (20, 0, 0). A single frame at time 0 is enough to hold a pose.
    CreateAnimationData(s, 0, 1, "hold", 0);
    CreateCycleData(s, 0, 0, 0, 1, 0, true);
    SetCycleTranslationFrame(s, 0, 0, 0, 2, 0);
    CreateAnimationData(s, 1, 1, "slide", 0);
    CreateCycleData(s, 1, 0, 0, 2, 0, false);
    SetCycleTranslationFrame(s, 1, 0, 0, 0, 0);
    SetCycleTranslationFrame(s, 1, 0, 1, 1, 10);
    SetupAnimations(s);
    slider.obj.ShowAnimation(0);
    kxAnimate(1);
    expectVec(slider.position(), 20, 0, 0);

    slider.obj.ReplaceAnimation(0, 1, 10);
    EXPECT_TRUE(runningAnimations().contains(&slider.obj, 1));
    EXPECT_FALSE(runningAnimations().contains(&slider.obj, 0));
    // The fade takes place in negative time: the new animation starts at minus the fade length,
    // blends towards its first key until 0 and then runs normally.
    EXPECT_EQ(s.Animations[1].Cycles[0].Time, -10);
    kxAnimate(5);
    expectVec(slider.position(), 10, 0, 0);  // half way from 20 to the first key
    kxAnimate(5);
    expectVec(slider.position(), 0, 0, 0);
    // From time 0 the frames apply: 5 of 10 units on the way to (10, 0, 0).
    kxAnimate(5);
    expectVec(slider.position(), 5, 0, 0);
    slider.obj.HideAnimation(1);
}

TEST(RunningAnimations, ReplacingIntoARunningAnimationKeepsOneEntry) {
    Slider slider;
    // Animations without cycles are enough here, since the list is about the pair of object and
    // animation index.
    CreateAnimations(slider.s, 2);
    slider.obj.ShowAnimation(0);
    slider.obj.ShowAnimation(1);
    // Animation 1 is already listed, so simply renaming the entry of animation 0 would list it
    // twice and step it twice in each kxAnimate.
    slider.obj.ReplaceAnimation(0, 1, 3);
    EXPECT_EQ(runningAnimations().size(), 1u);
    slider.obj.HideAnimation(1);
}

// ---- connections, compaction, copies --------------------------------------------------------

TEST(JointConnections, FollowTheJointAndLetGoOfRemovedOrDestroyedObjects) {
    Slider slider;
    auto* follower = new TObj;
    slider.obj.AddChild(follower);
    slider.obj.SetJointConnection(0, follower);
    slider.obj.Animate(0, 5);
    // Stepping the joint also writes its position into the connected object, without a call on the
    // follower itself.
    expectVec(follower->Position, 5, 0, 0);

    TObj copy;
    // If the copy kept the pointer, animating it would move a child of the original.
    ObjCopy(&slider.obj, &copy, false, false);
    EXPECT_EQ(copy.skeleton().Joints[0].ConnectedObj, nullptr);  // not a descendant of the copy
    EXPECT_EQ(copy.skeleton().Animations[0].Cycles[0].TransFrames.size(), 2u);

    slider.obj.RemoveChild(follower);
    EXPECT_EQ(slider.s.Joints[0].ConnectedObj, nullptr);
    slider.obj.SetJointConnection(0, follower);
    // RemoveChild has handed the follower back to the test, which deletes it. The joint holds a
    // plain pointer, so destroying the object has to clear it; otherwise the Animate below would
    // write into freed memory.
    delete follower;
    EXPECT_EQ(slider.s.Joints[0].ConnectedObj, nullptr);
    slider.obj.Animate(0, 1);
}

TEST(CompactAnimations, DropsDuplicateKeysAndRenumbersTheFrames) {
    Slider slider;
    Skeleton& s = slider.s;
    // Replaces the slider's three keys by four with x = 1, 2, 1 and 3, of which key 2 repeats key
    // 0. Frame f then names key f at time f.
    CreateJointData(s, 0, 4, 0, "slider", -1, 0);
    const float xs[] = {1, 2, 1, 3};
    for (std::int32_t k = 0; k < 4; ++k)
        SetJointTranslationKey(s, 0, k, {xs[k], 0, 0});
    CreateCycleData(s, 0, 0, 0, 4, 0, false);
    for (std::int32_t f = 0; f < 4; ++f)
        SetCycleTranslationFrame(s, 0, 0, f, f, f);
    slider.obj.CompactAnimations();
    ASSERT_EQ(s.Joints[0].TransKeys.size(), 3u);
    EXPECT_EQ(s.Joints[0].TransKeys[2].x, 3);
    std::vector<std::int32_t> keys;
    for (const TFrame& frame : slider.cycle().TransFrames)
        keys.push_back(frame.Key);
    // Key 2 is merged into key 0, and key 3 moves down to 2, so the frames 0, 1, 2, 3 become 0, 1,
    // 0, 2 and still show x = 1, 2, 1, 3. The number of frames does not change, since their times
    // matter.
    EXPECT_EQ(keys, (std::vector<std::int32_t>{0, 1, 0, 2}));
}

TEST(SkeletonBuilding, RefusesIndexesAndCountsThatDoNotFit) {
    // The calls are made on the skeleton built below: three joints, two translation keys and no
    // rotation keys on joint 0, one animation with one cycle of one translation frame. Many of the
    // bad values lie just outside, such as key 2 of two or joint 3 of three, to catch a comparison
    // that is off by one. Changing that skeleton can make a refused call valid.
    const std::vector<std::pair<const char*, std::function<bool(Skeleton&)>>> refused = {
        {"negative joint count", [](Skeleton& s) { return CreateJoints(s, -1); }},
        {"too many joints", [](Skeleton& s) { return CreateJoints(s, kMaxJoints + 1); }},
        {"joint index", [](Skeleton& s) { return CreateJointData(s, 3, 0, 0, "x", -1, 0); }},
        {"parent index", [](Skeleton& s) { return CreateJointData(s, 0, 0, 0, "x", 3, 0); }},
        {"key count", [](Skeleton& s) { return CreateJointData(s, 0, -1, 0, "x", -1, 0); }},
        {"translation key", [](Skeleton& s) { return SetJointTranslationKey(s, 0, 2, {}); }},
        {"rotation key", [](Skeleton& s) { return SetJointRotationKey(s, 1, -1, {}); }},
        {"IK end", [](Skeleton& s) { return SetJointIK(s, 0, 3, {}, 0, 0, 1); }},
        {"origin", [](Skeleton& s) { return SetJointOrigin(s, -1, {}, {}); }},
        {"animation count", [](Skeleton& s) { return CreateAnimations(s, -2); }},
        {"animation index", [](Skeleton& s) { return CreateAnimationData(s, 1, 1, "x", 0); }},
        {"cycle count", [](Skeleton& s) { return CreateAnimationData(s, 0, -1, "x", 0); }},
        {"cycle index", [](Skeleton& s) { return CreateCycleData(s, 0, 1, 0, 0, 0, false); }},
        {"cycle joint", [](Skeleton& s) { return CreateCycleData(s, 0, 0, 3, 0, 0, false); }},
        {"frame count", [](Skeleton& s) { return CreateCycleData(s, 0, 0, 0, kMaxFrames + 1, 0, false); }},
        {"frame index", [](Skeleton& s) { return SetCycleTranslationFrame(s, 0, 0, 1, 0, 0); }},
        {"frame key", [](Skeleton& s) { return SetCycleTranslationFrame(s, 0, 0, 0, 2, 0); }},
        {"rotation frame", [](Skeleton& s) { return SetCycleRotationFrame(s, 0, 0, 0, 0, 0); }},
        {"negative animation", [](Skeleton& s) { return SetEndCycleCallback(s, -1, 0, {}); }},
    };
    // A new skeleton for each call, so that one which wrongly succeeds does not affect the next.
    for (const auto& [what, call] : refused) {
        Skeleton s;
        CreateJoints(s, 3);
        CreateJointData(s, 0, 2, 0, "a", -1, 0);
        CreateAnimations(s, 1);
        CreateAnimationData(s, 0, 1, "walk", 0);
        CreateCycleData(s, 0, 0, 0, 1, 0, false);
        core::ByteWriter before, after;
        // The bytes before and after show that a refused call did not change stored data halfway,
        // for instance by resizing a table before it checked an index.
        WriteJointAnimStream(s, before);
        EXPECT_FALSE(call(s)) << what;
        WriteJointAnimStream(s, after);
        EXPECT_EQ(before.result(), after.result()) << what;
    }
}

// ---- the stream -------------------------------------------------------------------------------

Skeleton sampleSkeleton() {
    // The counts differ on purpose between joints, between cycles and between translation and
    // rotation, so a reader that mixes up two of them fails. The test for bad indexes computes
    // byte offsets from these counts, so both must change together. SetupAnimations is not called;
    // the stream takes the tables as they were built.
    Skeleton s;
    CreateJoints(s, 2);
    CreateJointData(s, 0, 2, 1, "root", -1, 7);
    CreateJointData(s, 1, 1, 2, "tip", 0, -3);
    SetJointOrigin(s, 1, {1, 2, 3}, {10, 20, 30});
    SetJointTranslationKey(s, 0, 1, {4, 5, 6});
    SetJointRotationKey(s, 1, 1, {0, 45, 0});
    SetJointIK(s, 1, 0, {0, 1, 0}, 5, 90, 0.5f);
    CreateAnimations(s, 2);
    CreateAnimationData(s, 0, 2, "walk", 0);
    CreateCycleData(s, 0, 0, 1, 1, 2, true);
    SetCycleTranslationFrame(s, 0, 0, 0, 0, 4);
    SetCycleRotationFrame(s, 0, 0, 1, 1, 9);
    CreateCycleData(s, 0, 1, 0, 2, 0, false);
    SetCycleTranslationFrame(s, 0, 1, 1, 1, 12);
    // An animation without cycles covers the empty table.
    CreateAnimationData(s, 1, 0, "idle", 0);
    return s;
}

std::string bytesOf(const Skeleton& s) {
    core::ByteWriter out;
    WriteJointAnimStream(s, out);
    return out.take();
}

TEST(JointAnimStream, WriteReadWriteGivesTheSameBytes) {
    const std::string first = bytesOf(sampleSkeleton());
    // The reader is given the string itself to read from, so it has to stay alive until reading is
    // done.
    core::ByteReader in(first, "stream");
    const Skeleton read = ReadJointAnimStream(in);
    // Bytes left over would mean that the reader and the writer disagree about the layout.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(bytesOf(read), first);
    // Equal bytes would not reveal a field that both sides put in the wrong place, so some values
    // are checked by name.
    EXPECT_EQ(read.Joints[1].Name, "tip");
    EXPECT_EQ(read.Joints[1].IKEnd, 0);
    EXPECT_EQ(read.Joints[1].IKRange, 0);  // not stored
    EXPECT_EQ(read.Animations[0].Cycles[0].RotFrames[1].Time, 9);
    EXPECT_TRUE(read.Animations[0].Cycles[0].Loop);
}

TEST(JointAnimStream, RefusesEveryTruncationAndLeavesTheObjectAlone) {
    const std::string bytes = bytesOf(sampleSkeleton());
    Slider slider;
    const std::string before = bytesOf(slider.s);
    // Cuts the stream at each length short of the full one, so the end falls inside counts, names,
    // keys and frames in turn.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        core::ByteReader in(std::string_view(bytes).substr(0, length), "stream");
        EXPECT_THROW(slider.obj.ReadJointAnimStream(in), core::StreamError) << length;
    }
    // One slider takes all the failed reads, so a skeleton left half replaced by any of them would
    // show here.
    EXPECT_EQ(bytesOf(slider.s), before);
}

TEST(JointAnimStream, RefusesIndexesThatNameNothing) {
    // Offsets in the sample: joint 0 starts at 4, its parent at 4 + 64; joint 0 has two
    // translation and one rotation key, so joint 1 starts at 4 + 124 + 24 + 16.
    const std::size_t joint1 = 4 + 124 + 24 + 16;
    // This comes to 168 + 124 + 12 + 32 = 336: joint 1 has one translation key of 12 bytes and two
    // rotation keys of 16. The first cycle lies behind the animation count, 4 bytes, and the first
    // animation's 68-byte header, at 408.
    const std::size_t animations = joint1 + 124 + 12 + 32;
    const std::size_t cycle0 = animations + 4 + 68;
    struct Patch {
        const char* what;
        std::size_t offset;
        std::int32_t value;
    };
    // With two joints, 2 is the first index that names none, and -2 lies below the -1 of a root.
    // The IK end stands in the last 20 bytes of joint 1's record, behind its keys. Frame key 1 is
    // refused because the cycle moves joint 1, which has a single translation key.
    for (const Patch p : {Patch{"joint count", 0, 1000000}, Patch{"parent", 4 + 64, 2}, Patch{"parent", 4 + 64, -2},
                          Patch{"IK end", joint1 + 124 + 12 + 32 - 20, 2}, Patch{"cycle joint", cycle0, 2},
                          Patch{"frame key", cycle0 + 12, 1}, Patch{"rotation key count", 4 + 96, -1}}) {
        // Starts from unchanged bytes each time, so the patched field is the one thing wrong in
        // the stream.
        std::string bytes = bytesOf(sampleSkeleton());
        std::memcpy(bytes.data() + p.offset, &p.value, 4);
        core::ByteReader in(bytes, "stream");
        EXPECT_THROW(ReadJointAnimStream(in), core::StreamError) << p.what;
    }
}

TEST(JointAnimStream, ObjectFilesFindTheSectionThroughTheirHeader) {
    const std::string section = bytesOf(sampleSkeleton());
    std::string file(64, '\0');
    const std::int32_t offset = 64;
    // The header is 64 bytes long and holds the section's offset at byte 4. The section is
    // appended directly behind it, at 64.
    std::memcpy(file.data() + 4, &offset, 4);
    file += section;
    TObj obj;
    std::string error;
    ASSERT_TRUE(obj.SetJointAnimFromObjectFile(file, "arm.obj", error)) << error;
    EXPECT_EQ(obj.skeleton().jointCount(), 2);

    // Offset 0 means that the file has no joint section. That is no failure, and the skeleton read
    // before stays in place.
    std::string none(64, '\0');
    EXPECT_TRUE(obj.SetJointAnimFromObjectFile(none, "none.obj", error));
    EXPECT_EQ(obj.skeleton().jointCount(), 2);
    // An offset far beyond the end of the file must be refused before anything is read from there,
    // with the file's name in the message.
    const std::int32_t outside = 100000;
    std::memcpy(file.data() + 4, &outside, 4);
    EXPECT_FALSE(obj.SetJointAnimFromObjectFile(file, "bad.obj", error));
    EXPECT_NE(error.find("bad.obj"), std::string::npos) << error;
}

// ---- inverse kinematics -----------------------------------------------------------------------

std::vector<std::int32_t> chainOf(TObj& obj, std::int32_t joint) {
    // The chain is held outside the object, and the next IKChain replaces it, so it is copied out
    // for comparing.
    IKChain(&obj, joint);
    const auto chain = ikChain();
    return {chain.begin(), chain.end()};
}

TEST(InverseKinematics, TheChainRunsFromTheEffectorToItsEnd) {
    Arm arm;
    // Follows the parents from joint 2 and includes both the effector and the end, joint 0.
    EXPECT_EQ(chainOf(arm.obj, 2), (std::vector<std::int32_t>{2, 1, 0}));
    SetJointIK(arm.s, 2, 1, {0, 0, 1}, 0, 0, 1);
    EXPECT_EQ(chainOf(arm.obj, 2), (std::vector<std::int32_t>{2, 1}));
    // An end of -1 switches inverse kinematics off for the joint, which gives an empty chain.
    // Joint 7 does not exist and gives the same.
    SetJointIK(arm.s, 2, -1, {0, 0, 1}, 0, 0, 1);
    EXPECT_TRUE(chainOf(arm.obj, 2).empty());
    EXPECT_TRUE(chainOf(arm.obj, 7).empty());
    // An end that is no ancestor: the chain stops at the root.
    SetJointIK(arm.s, 1, 2, {0, 0, 1}, 0, 0, 1);
    EXPECT_EQ(chainOf(arm.obj, 1), (std::vector<std::int32_t>{1, 0}));
    // A parent loop (no SetupAnimations yet) stops at the table's capacity.
    arm.s.Joints[0].ParentJoint = 1;
    // The walk would go 1, 0, 1, 0 without end, so the capacity is what stops it.
    EXPECT_EQ(chainOf(arm.obj, 1).size(), kIKChainCapacity);
}

TEST(InverseKinematics, AChainOfOneJointChangesNothing) {
    Arm arm;
    SetJointIK(arm.s, 0, 0, {0, 0, 1}, 0, 0, 1);
    // The chain consists of joint 0 alone. Turning a joint does not move its own origin, so there
    // is nothing that could bring it closer to the target.
    IKSetup(&arm.obj, 0, -1, 0);
    const TQuat4f before = arm.s.Joints[0].BlendRot;
    IKCompute(&arm.obj, {0, 2, 0});
    // Compares the bits, so even normalising the quaternion again would be noticed.
    EXPECT_EQ(std::memcmp(&before, &arm.s.Joints[0].BlendRot, sizeof before), 0);
}

TEST(InverseKinematics, TheArmReachesATargetAndMovesItsConnectedObjects) {
    Arm arm;
    auto* hand = new TObj;
    arm.obj.AddChild(hand);
    arm.obj.SetJointConnection(2, hand);
    // IKCompute turns the blend rotations, and no Animate has filled them here, so they start as
    // the identity with w = 1.
    for (TJoint& joint : arm.s.Joints)
        joint.BlendRot = {0, 0, 0, 1};
    // The distance from the root is about 1.70, within the arm's reach of 2, so the tip can get
    // there.
    const TVec3f target = {1.2f, 1.2f, 0};
    IKChain(&arm.obj, 2);
    // One call brings the tip only part of the way, so it is repeated. The matrices are rebuilt
    // from the blend rotations by AnimateIK afterwards, and the tip is not meaningful before that.
    for (int i = 0; i < 200; ++i)
        IKCompute(&arm.obj, target);
    arm.obj.AnimateIK(2);
    // A hundredth of the arm's length.
    EXPECT_LT(math::VectorDist(arm.tip(), target), 0.02f) << arm.tip().x << " " << arm.tip().y;
    expectVec(hand->Position, arm.tip().x, arm.tip().y, arm.tip().z);
    // Another object's IKCompute leaves this chain alone.
    TObj other;
    const TVec3f reached = arm.tip();
    // The chain belongs to the object it was made for. AnimateIK runs once more so that a change
    // to the arm's rotations would show in the tip.
    IKCompute(&other, {-2, 0, 0});
    arm.obj.AnimateIK(2);
    expectVec(arm.tip(), reached.x, reached.y, reached.z);
}

TEST(InverseKinematics, HingeLimitsHold) {
    // The elbow may only bend between 0 and 30 degrees (as AxisRotationToMatrix counts them);
    // unlimited, the first target bends it by about 41 degrees, the second the other way.
    for (const TVec3f target : {TVec3f{0.5f, -0.5f, 0}, TVec3f{0.5f, 0.5f, 0}}) {
        Arm arm;
        for (TJoint& joint : arm.s.Joints)
            joint.BlendRot = {0, 0, 0, 1};
        // Replaces the elbow's free hinge with one from 0 to 30 degrees; the shoulder stays
        // unlimited. The two targets lie on opposite sides of the x axis, so each end of the range
        // is pressed against.
        SetJointIK(arm.s, 1, 0, {0, 0, 1}, 0, 30, 10);
        IKChain(&arm.obj, 2);
        for (int i = 0; i < 200; ++i)
            IKCompute(&arm.obj, target);
        TVec3f x;
        // Applies the elbow's own rotation, relative to the upper arm, to its x axis. Since y is
        // -sin a, the range from 0 to 30 degrees allows y from 0 down to -0.5, which the two
        // checks below test with a little room for rounding.
        math::VectorTransformTo3({1, 0, 0}, x, math::MatrixFromQuaternion(arm.s.Joints[1].BlendRot));
        // AxisRotationToMatrix about +z by a turns x to (cos a, -sin a).
        EXPECT_LE(x.y, kEps) << target.y;
        EXPECT_GE(x.y, -0.5f - kEps) << target.y;
    }
}

}  // namespace
}  // namespace kx::scene
