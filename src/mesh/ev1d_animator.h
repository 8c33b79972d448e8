// TEv1DAnimator: moves a coordinate frame along a curve (TEvaluator1D). Each Run advances the
// phase (the arc-length fraction along the curve) by the elapsed time over the cycle time, wraps it
// round when looping, and answers a matrix that places an object at the curve point, looking along
// the curve: its -z axis towards the curve's next step, its y axis as close to Up as possible.
//
// The curve is not owned; a freed curve is let go of, and Run then leaves the matrix as it was. A
// cycle time of 0 holds the phase where it is.
#pragma once

#include <cstdint>

#include "core/object.h"
#include "math/types.h"

namespace kx::mesh {

class TEvaluator1D;

using math::TMat4f;
using math::TVec3f;

class TEv1DAnimator : public core::TObject {
  public:
    // Phase 0, looping, running, Up (0, 1, 0); the cycle time is taken as its magnitude.
    TEv1DAnimator(TEvaluator1D* evaluator, std::int32_t cycleTime);

    void Start(float t) {
        Phase = t;
        Stopped = false;
    }
    void Stop() { Stopped = true; }
    void Advance(float t) { Phase = t; }
    void SetCycleTime(std::int32_t n);
    // Advances by delta time units unless stopped and writes the frame at the new phase into m.
    // Leaves the OpenGL current matrix holding the look-at matrix (the view from the curve point
    // along the curve), as a camera would use it.
    void Run(std::int32_t delta, TMat4f& m);

    TEvaluator1D* Evaluator() const;
    std::int32_t CycleTime() const { return cycleTime_; }

    TVec3f Up{0, 1, 0};
    float Phase = 0;
    bool Loop = true;
    bool Stopped = false;

  private:
    float nextPhase(std::int32_t delta) const;

    core::ObjectRef evaluator_;
    std::int32_t cycleTime_ = 0;
};

// The matrix of a camera at eye looking at centre with up as its up direction: the one the GLU
// look-at function multiplies onto the current matrix.
TMat4f lookAtMatrix(const TVec3f& eye, const TVec3f& centre, const TVec3f& up);

}  // namespace kx::mesh
