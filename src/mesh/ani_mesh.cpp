// TAniMesh: frame animations, the frames' bounds and copies.
#include "mesh/ani_mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/vector.h"
#include "mesh/progress_hook.h"
#include "scene/animation.h"
#include "scene/miniball.h"

namespace kx::mesh {

namespace {

// Times are added in 64 bits and saturated here, so a long run or a huge step stops at the int32
// limit instead of overflowing.
std::int32_t clampTime(std::int64_t t) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(t, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Past the end: wrap around (a loop without length stays at 0) or stop at the end.
void wrap(TFrameAnimation& r) {
    // Looped times run from 1 to Length, not from 0, so the end itself is still shown: with Length
    // 10, a time of 10 stays, 11 becomes 1 and 20 becomes 10. Negative times, used for
    // cross-fades, pass through while Length is not negative.
    if (r.Time <= r.Length) return;
    if (!r.Loop)
        r.Time = r.Length;
    else
        r.Time = r.Length <= 0 ? 0 : (r.Time - 1) % r.Length + 1;
}

// The first key at or after the time, or the last key.
std::size_t keyAt(const std::vector<TFrameKey>& keys, std::int32_t time) {
    // Needs at least one key, since size() - 1 would wrap for none, and keys in ascending time.
    // With keys at 0, 10 and 20, time 10 gives index 1, and 12 or 25 gives index 2.
    for (std::size_t k = 0; k + 1 < keys.size(); ++k)
        if (keys[k].Time >= time) return k;
    return keys.size() - 1;
}

TVec3f lerp(const TVec3f& a, const TVec3f& b, float t) {
    return math::VectorAdd(a, math::VectorScale(math::VectorSub(b, a), t));
}

// The first `count` entries of `to`, blended from `from` by t (or copied when from is null).
void writeVectors(std::span<TVec3f> to, const std::vector<TVec3f>* from, const std::vector<TVec3f>& toward,
                  float t) {
    // Bounded by both sizes, so surplus destination entries keep their old values. An entry the
    // source frame lacks is copied from the target unblended.
    const std::size_t n = std::min(to.size(), toward.size());
    for (std::size_t i = 0; i < n; ++i)
        to[i] = from != nullptr && i < from->size() ? lerp((*from)[i], toward[i], t) : toward[i];
}

}  // namespace

// ---- building ----------------------------------------------------------------------------------

TFrameAnimation* TAniMesh::frameAnimation(std::int32_t anim) {
    // The pointer goes into FrameAnims and dangles once that vector is reassigned, as
    // CreateAnimations does.
    return anim >= 0 && static_cast<std::size_t>(anim) < FrameAnims.size() ? &FrameAnims[static_cast<std::size_t>(anim)]
                                                                           : nullptr;
}

const TVertexFrame* TAniMesh::frame(std::int32_t index) const {
    return index >= 0 && index < FrameCount() ? &Frames[static_cast<std::size_t>(index)] : nullptr;
}

bool TAniMesh::CreateFrameAnimationData(std::int32_t anim, std::int32_t keyCount, bool loop) {
    TFrameAnimation* r = frameAnimation(anim);
    if (r == nullptr || keyCount < 0 || keyCount > scene::kMaxFrames) return false;
    // Old keys are discarded, while the callbacks and the current time stay. Length is not touched
    // until SetupAnimations runs.
    r->Keys.assign(static_cast<std::size_t>(keyCount), TFrameKey{});
    r->Loop = loop;
    return true;
}

bool TAniMesh::SetAnimationFrame(std::int32_t anim, std::int32_t key, std::int32_t frameIndex, std::int32_t time) {
    TFrameAnimation* r = frameAnimation(anim);
    // The frame must already exist when a key refers to it. The order of key times is not checked
    // here, though keyAt and SetupAnimations count on it ascending.
    if (r == nullptr || key < 0 || static_cast<std::size_t>(key) >= r->Keys.size() || frame(frameIndex) == nullptr)
        return false;
    r->Keys[static_cast<std::size_t>(key)] = {frameIndex, time};
    return true;
}

bool TAniMesh::SetRunAnimationCallback(std::int32_t anim, FrameAnimationCallback callback) {
    TFrameAnimation* r = frameAnimation(anim);
    if (r != nullptr) r->RunAnimationCallback = std::move(callback);
    return r != nullptr;
}

bool TAniMesh::SetEndAnimationCallback(std::int32_t anim, FrameAnimationCallback callback) {
    TFrameAnimation* r = frameAnimation(anim);
    if (r != nullptr) r->EndAnimationCallback = std::move(callback);
    return r != nullptr;
}

void TAniMesh::CopyAMData(TAniMesh* dest) const {
    // The destination gets its own keys, play times and callbacks. Its overall bounds and
    // displayed vertices are not updated here.
    if (dest == nullptr || dest == this) return;
    dest->Frames = Frames;
    dest->FrameNormals = FrameNormals;
    dest->FrameAnims = FrameAnims;
    dest->CurrentFrame = CurrentFrame;
    dest->PreviousFrame = PreviousFrame;
}

// ---- bounds ------------------------------------------------------------------------------------

void TAniMesh::SetMinMax() {
    for (std::int32_t i = 0; i < FrameCount(); ++i) {
        reportProgress(0, FrameCount() - 1, i, "frame minmax...");
        TVertexFrame& f = Frames[static_cast<std::size_t>(i)];
        scene::TMiniball ball(static_cast<std::int32_t>(f.Verts.size()));
        // Starting from the first vertex keeps the origin from stretching the box; a frame without
        // vertices gets a zero box.
        f.Min = f.Max = f.Verts.empty() ? TVec3f{} : f.Verts.front();
        for (const TVec3f& v : f.Verts) {
            f.Min = {std::min(f.Min.x, v.x), std::min(f.Min.y, v.y), std::min(f.Min.z, v.z)};
            f.Max = {std::max(f.Max.x, v.x), std::max(f.Max.y, v.y), std::max(f.Max.z, v.z)};
            ball.AddPoint(v.x, v.y, v.z);
        }
        ball.BuildBall();
        const scene::Point3d& centre = ball.BallCenter();
        f.Cent = {static_cast<float>(centre[0]), static_cast<float>(centre[1]), static_cast<float>(centre[2])};
        // Without points the ball has no radius (its squared radius is negative).
        f.BRad = static_cast<float>(std::sqrt(std::max(0.0, ball.BallSquaredRadius())));
    }
    // Has to come after the loop, because it merges the bounds just computed for two of the
    // frames.
    ComputeMinMax();
    reportProgress(0, 0, 0, "");
}

void TAniMesh::ComputeMinMax() {
    const TVertexFrame* p = frame(PreviousFrame);
    const TVertexFrame* c = frame(CurrentFrame);
    // An index without a frame leaves the previous bounds in place.
    if (p == nullptr || c == nullptr) return;
    Min = {std::min(p->Min.x, c->Min.x), std::min(p->Min.y, c->Min.y), std::min(p->Min.z, c->Min.z)};
    Max = {std::max(p->Max.x, c->Max.x), std::max(p->Max.y, c->Max.y), std::max(p->Max.z, c->Max.z)};
    // Blended vertices lie between the two frames, so bounds enclosing both frames enclose each
    // step of the blend as well.
    Cent = math::VectorScale(math::VectorAdd(p->Cent, c->Cent), 0.5f);
    // Cent is the midpoint, equally far from both centres, so the larger radius plus that distance
    // covers both balls. Radii 2 and 3 with centres 4 apart give 3 + 2 = 5. Cent must be set
    // first.
    BRad = std::max(p->BRad, c->BRad) + math::VectorDist(p->Cent, Cent);
}

// ---- the joint-animation slots -------------------------------------------------------------------

void TAniMesh::CreateAnimations(std::int32_t count) {
    // Frame animations share their index with the skeleton's animations, so they are resized only
    // when the skeleton accepted the count. Existing keys and callbacks are lost.
    if (scene::CreateAnimations(skeleton(), count)) FrameAnims.assign(static_cast<std::size_t>(count), {});
}

void TAniMesh::SetupAnimations() {
    TTriMesh::SetupAnimations();
    // Length is a copy of the last key's time, so this has to run again after keys change, before
    // wrap and the end callback can work with the new value.
    for (TFrameAnimation& r : FrameAnims)
        r.Length = r.Keys.empty() ? 0 : r.Keys.back().Time;
}

void TAniMesh::ResetAnimation(std::int32_t anim) {
    TTriMesh::ResetAnimation(anim);
    if (TFrameAnimation* r = frameAnimation(anim)) r->Time = 0;
}

void TAniMesh::ReplaceAnimation(std::int32_t oldAnim, std::int32_t newAnim, std::int32_t blendLength) {
    TTriMesh::ReplaceAnimation(oldAnim, newAnim, blendLength);
    // A negative time marks a cross-fade: Animate counts up from -blendLength and, until it
    // reaches 0, leaves PreviousFrame as the frame to blend from. Widening before the negation
    // keeps the smallest int32 from overflowing.
    if (TFrameAnimation* r = frameAnimation(newAnim)) r->Time = clampTime(-std::int64_t{blendLength});
}

// ---- stepping ----------------------------------------------------------------------------------

void TAniMesh::showFrame(std::int32_t index) {
    // With a weight of 0 the source frame is never looked up, so -1 is only a placeholder.
    showBlend(-1, index, 0);
}

void TAniMesh::showBlend(std::int32_t from, std::int32_t to, float t) {
    const TVertexFrame* target = frame(to);
    if (target == nullptr || GetMesh() == nullptr) return;
    // A null source, from a zero weight or a bad index, makes writeVectors copy the target as it
    // is.
    const TVertexFrame* source = t != 0 ? frame(from) : nullptr;
    writeVectors(GetMesh()->vertices(), source != nullptr ? &source->Verts : nullptr, target->Verts, t);
    if (!FrameNormals) return;
    // Sized to the vertex count first, because writeVectors fills only the entries that exist.
    arrays.Normals.resize(vertexCount());
    writeVectors(arrays.Normals, source != nullptr ? &source->Normals : nullptr, target->Normals, t);
}

void TAniMesh::finishStep() {
    ComputeMinMax();
    // Runs after the vertices of the step have been written, so the planes are computed for the
    // shape now shown.
    if (ShadowMode != 0 && GetMesh() != nullptr) GetMesh()->ComputeShadowPlaneEq();
}

void TAniMesh::Animate(std::int32_t anim, std::int32_t delta) {
    if (skeleton().animation(anim) == nullptr) return showFrame(0);
    if (!scene::animateSkeleton(*this, anim, delta)) return;  // destroyed by a cycle callback
    TFrameAnimation* r = frameAnimation(anim);
    if (r != nullptr) {
        r->Time = clampTime(std::int64_t{r->Time} + delta);
        // Chosen before wrap, while a time past the end is still visible. A non-looping animation
        // held at Length passes it again with each positive step, so its end callback repeats. The
        // callback is copied because running it may replace the entry that holds it.
        const FrameAnimationCallback call = r->Time > r->Length ? r->EndAnimationCallback : r->RunAnimationCallback;
        if (call) {
            // The callback may destroy this mesh, so the reference is taken beforehand and no
            // member is touched until it is checked. The entry is then looked up again, as
            // FrameAnims may have been rebuilt.
            const core::ObjectRef self = ref();
            call(this, anim);
            if (core::liveObject(self) != this) return;
            r = frameAnimation(anim);
        }
    }
    if (r == nullptr || r->Keys.empty()) {
        // Without keys both indices go to frame 0, so that finishStep takes the bounds from the
        // frame shown.
        CurrentFrame = PreviousFrame = 0;
        showFrame(0);
        return finishStep();
    }
    wrap(*r);
    const std::vector<TFrameKey>& keys = r->Keys;
    const std::size_t k = keyAt(keys, r->Time);
    CurrentFrame = keys[k].Frame;
    float t = 0;
    if (k > 0) {
        PreviousFrame = keys[k - 1].Frame;
        // The weight is the share of the interval already passed: keys at 100 and 200 with time
        // 125 give 0.25. Two keys at the same time have no interval, and the later one is shown in
        // full.
        const double span = static_cast<double>(keys[k].Time) - keys[k - 1].Time;
        t = span > 0 ? static_cast<float>(std::clamp((r->Time - static_cast<double>(keys[k - 1].Time)) / span, 0.0, 1.0))
                     : 1.0f;
    } else if (r->Time < 0) {
        // Cross-fade: each step covers its share of the time still left to the first key.
        const double left = static_cast<double>(r->Time) - delta;
        t = left != 0 ? static_cast<float>(-delta / left) : 0.0f;
    } else {
        // At or before the first key there is nothing earlier to blend from, so both indices name
        // the same frame and it is shown directly.
        PreviousFrame = CurrentFrame;
    }
    if (CurrentFrame != PreviousFrame && t != 0)
        showBlend(PreviousFrame, CurrentFrame, t);
    else
        showFrame(CurrentFrame);
    // Comes last because the bounds depend on both frame indices settled above.
    finishStep();
}

}  // namespace kx::mesh
