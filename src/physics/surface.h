// The contact surface every geom carries: a priority that decides which of two touching geoms
// supplies the surface, and the contact parameters in the 32-bit layout scripts see (48 bytes).
//
// The record is never handed to ODE as it is: surfaceParameters() converts it field by field into
// ODE's double-precision record and translates the mode bits, because the installed ODE numbers
// some of its flags differently from the layout scripts use.
#pragma once

#include <cstddef>
#include <cstdint>

#include <ode/contact.h>

namespace kx::physics {

// Mode bits as scripts write them.
namespace surface_mode {
inline constexpr std::uint32_t kMu2 = 0x001;
inline constexpr std::uint32_t kFDir1 = 0x002;
inline constexpr std::uint32_t kBounce = 0x004;
inline constexpr std::uint32_t kSoftERP = 0x008;
inline constexpr std::uint32_t kSoftCFM = 0x010;
inline constexpr std::uint32_t kMotion1 = 0x020;
inline constexpr std::uint32_t kMotion2 = 0x040;
inline constexpr std::uint32_t kSlip1 = 0x080;
inline constexpr std::uint32_t kSlip2 = 0x100;
inline constexpr std::uint32_t kApprox1_1 = 0x1000;
inline constexpr std::uint32_t kApprox1_2 = 0x2000;
}  // namespace surface_mode

struct TPhysSurface {
    std::uint32_t Priority;
    std::uint32_t Mode;
    float Mu;
    float Mu2;
    float Bounce;
    float BounceVel;
    float SoftERP;
    float SoftCFM;
    float Motion1;
    float Motion2;
    float Slip1;
    float Slip2;
};

static_assert(sizeof(TPhysSurface) == 48 && offsetof(TPhysSurface, Mode) == 4 &&
              offsetof(TPhysSurface, Slip2) == 44);

// Every geom starts with this surface: priority 0, bounce, infinite friction.
TPhysSurface defaultSurface();

// PhysSurface: the record from its fields in order.
TPhysSurface PhysSurface(std::int32_t priority, std::int32_t mode, float mu, float mu2, float bounce,
                         float bounceVel, float softERP, float softCFM, float motion1, float motion2,
                         float slip1, float slip2);

// The mode bits in the installed ODE's numbering; bits ODE has no meaning for are dropped.
int odeContactMode(std::uint32_t mode);

// ODE's surface parameters for a contact with this surface.
dSurfaceParameters surfaceParameters(const TPhysSurface& surface);

}  // namespace kx::physics
