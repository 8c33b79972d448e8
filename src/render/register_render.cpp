#include "render/register_render.h"

#include "render/occlusion.h"
#include "script/bridge/registry.h"

namespace kx::render {

void registerRender(script::Registry& reg) {
    // ---- occlusion against the depth buffer ---------------------------------------------
    reg.function("POINTISOCCLUDED", PointIsOccluded, "function PointIsOccluded(const P: TVec3f): Boolean;");
    reg.function("RECTISOCCLUDED", RectIsOccluded,
                 "function RectIsOccluded(const P: TVec3f; HalfWidth, HalfHeight: Integer): Single;");
}

}  // namespace kx::render
