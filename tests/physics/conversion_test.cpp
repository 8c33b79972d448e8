// The translations between the script's numbering and layouts and the installed ODE's.
#include <gtest/gtest.h>

#include <cmath>

#include <ode/ode.h>

#include "physics/joint.h"
#include "physics/ode_convert.h"
#include "physics/surface.h"

namespace kx::physics {
namespace {

TEST(Conversion, ContactModeBitsTakeTheInstalledNumbers) {
    // The script's bits cannot simply be copied: an ODE that has dContactMotionN numbers its slip
    // flags one bit higher. Combined bits are translated one by one, so 0x184 = 0x100 + 0x80 +
    // 0x04 gives slip 2, slip 1 and bounce.
    const struct {
        std::uint32_t script;
        int ode;
    } cases[] = {
        {0x001, dContactMu2},
        {0x002, dContactFDir1},
        {0x004, dContactBounce},
        {0x008, dContactSoftERP},
        {0x010, dContactSoftCFM},
        {0x020, dContactMotion1},
        {0x040, dContactMotion2},
        {0x080, dContactSlip1},
        {0x100, dContactSlip2},
        {0x3000, dContactApprox1_1 | dContactApprox1_2},
        {0x184, dContactBounce | dContactSlip1 | dContactSlip2},
        {0x200, 0},  // no such flag in the script's numbering
    };
    for (const auto& c : cases)
        EXPECT_EQ(odeContactMode(c.script), c.ode) << std::hex << c.script;
}

TEST(Conversion, TheSurfaceRecordReachesODEFieldByField) {
    // The ten values count up from 1, so a swapped pair of fields shows up as two wrong numbers.
    // The mode includes 0x200, which has no flag, so it is compared with the translated mode and
    // not with 0x3FF.
    const TPhysSurface s = PhysSurface(7, 0x3FF, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
    EXPECT_EQ(s.Priority, 7u);
    const dSurfaceParameters p = surfaceParameters(s);
    EXPECT_EQ(p.mode, odeContactMode(0x3FF));
    const dReal fields[] = {p.mu,       p.mu2,     p.bounce,  p.bounce_vel, p.soft_erp,
                            p.soft_cfm, p.motion1, p.motion2, p.slip1,      p.slip2};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(fields[i], i + 1) << "field " << i;
    EXPECT_EQ(p.rho + p.rho2 + p.rhoN + p.motionN, 0);

    const TPhysSurface d = defaultSurface();
    EXPECT_EQ(d.Priority, 0u);
    // Mode 4 is the bounce bit alone, so Bounce and BounceVel are in effect by default.
    EXPECT_EQ(d.Mode, 4u);
    EXPECT_TRUE(std::isinf(d.Mu));
    EXPECT_EQ(d.Bounce, 0.5f);
    EXPECT_EQ(d.BounceVel, 0.1f);
}

TEST(Conversion, JointParametersTakeTheInstalledNumbers) {
    // The low byte picks the parameter and the next byte the axis group, counted from 0: 0x103 is
    // parameter 3 of the second group, dParamFMax2. A parameter past the last one, a fourth group
    // or a negative number gives -1.
    const struct {
        std::int32_t script;
        int ode;
    } cases[] = {
        {0, dParamLoStop},
        {2, dParamVel},
        {3, dParamFMax},
        {4, dParamFudgeFactor},
        {5, dParamBounce},
        {6, dParamCFM},
        {8, dParamStopCFM},
        {9, dParamSuspensionERP},
        {10, dParamSuspensionCFM},
        {0x103, dParamFMax2},
        {0x201, dParamHiStop3},
        {11, -1},
        {0x300, -1},
        {-1, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(odeJointParam(c.script), c.ode) << std::hex << c.script;
}

TEST(Conversion, RotationsKeepTheirLinearMap) {
    dMatrix3 r;
    // A rotation about a skew axis is not symmetric, so a transposed result cannot pass.
    dRFromAxisAndAngle(r, 1, 2, 3, 0.7);
    const TMat4f m = toMat4f(r);
    // m maps (1, 0, 0) to its first column, as R maps it to its first column.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_FLOAT_EQ(m.m[4 * column + row], static_cast<float>(r[4 * row + column]));
    // The cells outside the 3 x 3 part must add no translation or projection.
    EXPECT_EQ(m.m[3] + m.m[7] + m.m[11] + m.m[12] + m.m[13] + m.m[14], 0);
    EXPECT_EQ(m.m[15], 1);
    dMatrix3 back;
    toOde(m, back);
    // ODE stores three rows of four, and the fourth cell of each row is padding, expected as 0.
    // The tolerance allows for the trip through single precision.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(back[i], i % 4 == 3 ? 0 : r[i], 1e-7) << i;
}

}  // namespace
}  // namespace kx::physics
