/*
 * Builds the script-side surface record and converts it for ODE. Mode bits go through a lookup
 * table, while the numeric parameters are copied one by one. Priority has no place in ODE's record
 * and is left behind in the conversion.
 */
#include "physics/surface.h"

#include <limits>

namespace kx::physics {

TPhysSurface defaultSurface() {
    // Value initialisation zeroes the priority and every parameter not set below; their mode bits
    // stay off as well.
    TPhysSurface s{};
    s.Mode = surface_mode::kBounce;
    s.Mu = std::numeric_limits<float>::infinity();
    s.Bounce = 0.5f;
    s.BounceVel = 0.1f;
    return s;
}

TPhysSurface PhysSurface(std::int32_t priority, std::int32_t mode, float mu, float mu2, float bounce,
                         float bounceVel, float softERP, float softCFM, float motion1, float motion2,
                         float slip1, float slip2) {
    // The values follow the declaration order of TPhysSurface, so reordering its float fields
    // would silently mix them up. The casts keep the bit pattern: a priority of -1 becomes
    // 4294967295, the highest.
    return TPhysSurface{static_cast<std::uint32_t>(priority),
                        static_cast<std::uint32_t>(mode),
                        mu,
                        mu2,
                        bounce,
                        bounceVel,
                        softERP,
                        softCFM,
                        motion1,
                        motion2,
                        slip1,
                        slip2};
}

int odeContactMode(std::uint32_t mode) {
    struct Bit {
        std::uint32_t script;
        int ode;
    };
    // The installed ODE put a third motion flag between Motion2 and Slip1, so the slip flags moved.
    static constexpr Bit kBits[] = {
        {surface_mode::kMu2, dContactMu2},
        {surface_mode::kFDir1, dContactFDir1},
        {surface_mode::kBounce, dContactBounce},
        {surface_mode::kSoftERP, dContactSoftERP},
        {surface_mode::kSoftCFM, dContactSoftCFM},
        {surface_mode::kMotion1, dContactMotion1},
        {surface_mode::kMotion2, dContactMotion2},
        {surface_mode::kSlip1, dContactSlip1},
        {surface_mode::kSlip2, dContactSlip2},
        {surface_mode::kApprox1_1, dContactApprox1_1},
        {surface_mode::kApprox1_2, dContactApprox1_2},
    };
    int ode = 0;
    // Each known bit is translated on its own. Mode 0x084 yields dContactBounce | dContactSlip1,
    // and adding 0x200, which is not in the table, changes nothing.
    for (const Bit& bit : kBits)
        if ((mode & bit.script) != 0) ode |= bit.ode;
    return ode;
}

dSurfaceParameters surfaceParameters(const TPhysSurface& surface) {
    // Zeroed first so that ODE fields without a script counterpart hold no stray values. The
    // optional parameters are copied whatever the mode, since ODE reads them only when their flag
    // is set.
    dSurfaceParameters p{};
    p.mode = odeContactMode(surface.Mode);
    p.mu = surface.Mu;
    p.mu2 = surface.Mu2;
    p.bounce = surface.Bounce;
    p.bounce_vel = surface.BounceVel;
    p.soft_erp = surface.SoftERP;
    p.soft_cfm = surface.SoftCFM;
    p.motion1 = surface.Motion1;
    p.motion2 = surface.Motion2;
    p.slip1 = surface.Slip1;
    p.slip2 = surface.Slip2;
    return p;
}

}  // namespace kx::physics
