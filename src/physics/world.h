// TPhysWorld: an ODE world, the container of bodies and joints that a step advances.
//
// The fast step of the script interface is ODE's quick step run with the given number of
// iterations; its auto-enable depth is kept here for scripts that read it back, since no solver
// of the installed ODE uses it.
#pragma once

#include <cstdint>

#include <ode/objects.h>

#include "math/types.h"
#include "physics/phys_object.h"

namespace kx::physics {

using math::TVec3f;

class TPhysWorld : public PhysObject {
  public:
    TPhysWorld();
    ~TPhysWorld() override;

    float GetCFM();
    void SetCFM(float cfm);
    float GetERP();
    void SetERP(float erp);
    TVec3f GetGravity();
    void SetGravity(const TVec3f& gravity);
    TVec3f ImpulseToForce(float stepSize, const TVec3f& impulse);
    float GetContactMaxCorrectingVel();
    void SetContactMaxCorrectingVel(float velocity);
    float GetContactSurfaceLayer();
    void SetContactSurfaceLayer(float depth);

    void Step(float stepSize);
    void QuickStep(float stepSize);
    void StepFast1(float stepSize, std::int32_t maxIterations);
    std::int32_t GetQuickStepNumIterations();
    void SetQuickStepNumIterations(std::int32_t iterations);
    float GetQuickStepW();
    void SetQuickStepW(float overRelaxation);
    std::int32_t GetAutoEnableDepthSF1();
    void SetAutoEnableDepthSF1(std::int32_t depth);

    float GetAutoDisableLinearThreshold();
    void SetAutoDisableLinearThreshold(float threshold);
    float GetAutoDisableAngularThreshold();
    void SetAutoDisableAngularThreshold(float threshold);
    std::int32_t GetAutoDisableSteps();
    void SetAutoDisableSteps(std::int32_t steps);
    float GetAutoDisableTime();
    void SetAutoDisableTime(float time);
    bool GetAutoDisableFlag();
    void SetAutoDisableFlag(bool flag);

    // The ODE world; raises PhysicsError when it is gone.
    dWorldID id() const;
    bool alive() const { return id_ != nullptr; }
    // A re-initialisation gives the process-wide world a new ODE world.
    void rebind(dWorldID id);
    void odeObjectGone() override;
    void releaseOde() override;
    int releaseRank() const override { return 5; }

  private:
    dWorldID id_;
    std::int32_t autoEnableDepth_ = 3;
};

// The fast step on the installed ODE: a quick step with that many iterations.
void stepFast(dWorldID world, float stepSize, std::int32_t maxIterations);

}  // namespace kx::physics
