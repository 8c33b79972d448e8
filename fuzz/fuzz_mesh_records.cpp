// Reads arbitrary bytes as the records of triangle meshes and joint animation: a joint-animation
// stream, a triangle-mesh stream record, and object files of triangle, animated and skinned
// meshes. Each must load or be refused with a StreamError (an object file with a message), never
// crash. What loads is played and compacted as a script would, and written: the written bytes
// must read back and write again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mesh/ani_mesh.h"
#include "mesh/skin_mesh.h"
#include "mesh/tri_mesh.h"
#include "scene/ik.h"
#include "scene/joint_stream.h"
#include "scene/obj.h"

namespace {

using namespace kx;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void play(scene::TObj& obj) {
    obj.SetupAnimations();
    for (std::int32_t anim = -1; anim <= obj.skeleton().animationCount(); ++anim) {
        obj.Animate(anim, 3);
        obj.Animate(anim, 1000);
    }
    for (std::int32_t joint = 0; joint < obj.skeleton().jointCount() && joint < 4; ++joint) {
        scene::IKSetup(&obj, joint, 0, 5);
        scene::IKCompute(&obj, {1, 2, 3});
        obj.AnimateIK(joint);
    }
    obj.ReplaceAnimation(0, 1, 4);
    obj.CompactAnimations();
}

void jointStream(std::string_view bytes) {
    core::ByteReader in(bytes, "joint stream");
    scene::Skeleton skeleton;
    try {
        skeleton = scene::ReadJointAnimStream(in);
    } catch (const core::StreamError&) {
        return;
    }
    core::ByteWriter first;
    scene::WriteJointAnimStream(skeleton, first);
    core::ByteReader again(first.result(), "written joint stream");
    core::ByteWriter second;
    scene::WriteJointAnimStream(scene::ReadJointAnimStream(again), second);
    check(first.result() == second.result());
    scene::TObj obj;
    obj.skeleton() = skeleton;
    play(obj);
}

template <typename Mesh>
std::string written(const Mesh& mesh) {
    core::ByteWriter out;
    mesh.WriteToStream(out, true);
    return out.take();
}

void triMeshRecord(std::string_view bytes) {
    mesh::TTriMesh mesh;
    core::ByteReader in(bytes, "mesh record");
    try {
        mesh.ReadFromStream(in);
    } catch (const core::StreamError&) {
        return;
    }
    const std::string first = written(mesh);
    mesh::TTriMesh copy;
    core::ByteReader again(first, "written mesh record");
    copy.ReadFromStream(again);
    check(written(copy) == first);
    mesh.CompactVertComponents();
    play(mesh);
}

template <typename Mesh>
void objectFile(std::string_view bytes) {
    Mesh mesh;
    std::string error;
    if (!mesh.LoadFromObjectFile(bytes, "object file", error)) {
        check(!error.empty() && mesh.GetMesh() == nullptr);
        return;
    }
    const std::string first = written(mesh);
    Mesh copy;
    check(copy.LoadFromObjectFile(first, "written object file", error));
    check(written(copy) == first);
    mesh.ShadowMode = 1;
    play(mesh);
    mesh.CompactVertComponents();
    if constexpr (std::is_same_v<Mesh, mesh::TAniMesh>) {
        mesh.CompactVertices();
        mesh.CompactFrames();
        mesh.Animate(0, 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    jointStream(bytes);
    triMeshRecord(bytes);
    objectFile<mesh::TTriMesh>(bytes);
    objectFile<mesh::TAniMesh>(bytes);
    objectFile<mesh::TSkinMesh>(bytes);
    return 0;
}
