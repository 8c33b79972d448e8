// Reads arbitrary bytes as an object file through SetMeshByFile and SetJointAnimByFile: the header,
// the mesh section with its mesh record and the joint-animation section must end in a mesh or a
// skeleton, or a clean refusal, never a crash or an unjustified allocation. A mesh that was read
// is then used (bounds, transform, shadow data), a skeleton set up and every animation stepped.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mesh/mesh.h"
#include "scene/obj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int descriptor = ::memfd_create("object", MFD_CLOEXEC);
    if (descriptor < 0) return 0;
    if (size == 0 || ::write(descriptor, data, size) == static_cast<ssize_t>(size)) {
        kx::scene::TObj object;
        std::string error;
        object.ShadowMode = 1;
        if (object.SetMeshByFile("/proc/self/fd/" + std::to_string(descriptor), kx::core::AssetReader(),
                                 error) &&
            object.GetMesh() != nullptr) {
            object.PrepareCollision();
            object.GetMesh()->CreateShadowInfo();
        }
        if (object.SetJointAnimByFile("/proc/self/fd/" + std::to_string(descriptor), kx::core::AssetReader(),
                                      error)) {
            object.SetupAnimations();
            for (std::int32_t anim = 0; anim < object.skeleton().animationCount() && anim < 16; ++anim)
                object.Animate(anim, 7);
        }
    }
    ::close(descriptor);
    return 0;
}
