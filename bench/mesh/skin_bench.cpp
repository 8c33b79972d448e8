// Skinning 100,000 vertices per frame: a compiled script calls Animate on a TSkinMesh 200 times
// (each step animates the elbow of a two-joint arm, puts every vertex and its normal where its
// joint's matrix takes it and takes the object's bounds), against the same 200 steps written as
// plain C++ over plain arrays. Prints the time ratio script / plain.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../support/ratio_reporter.h"
#include "compiler/compiler.h"
#include "math/construct.h"
#include "math/matrix.h"
#include "math/quaternion.h"
#include "math/register_math.h"
#include "math/rotation.h"
#include "mesh/mesh_edit.h"
#include "mesh/register_mesh.h"
#include "mesh/skin_mesh.h"
#include "render/register_render.h"
#include "scene/register_scene.h"
#include "script/bridge/host_bridge.h"
#include "script/bridge/registry.h"
#include "script/builtins/register_builtins.h"
#include "script/exec.h"

namespace {

using namespace kx;
using math::TMat4f;
using math::TQuat4f;
using math::TVec3f;

// Compares skinning driven by a compiled script with the same work in plain loops. The script side
// builds a two-joint arm once, and each iteration loads the compiled script into a new engine,
// binds the arm to its variable and runs 200 steps. The plain side keeps its own arrays of
// joint-space vertices and repeats the animation, the transform and the bounds in PlainArm::step.
// Both take their vertices from armPoint, and the workloads match only while the joint split, the
// elbow's offset and the bend time agree on both sides.
constexpr int kVertices = 100000;
// The script text repeats this number as a literal, so the two must change together.
constexpr int kSteps = 200;
constexpr std::int32_t kBendTime = 50;  // the elbow turns by 90 degrees in 50 steps, then loops

const char* const kScript = R"(
var SKIN: TSkinMesh; I: Integer;
begin
  for I := 1 to 200 do SKIN.Animate(0, 1);
end.
)";

// The vertex's place along the arm (x from 0 to 2, y = +-0.1): left of 1 on the shoulder.
TVec3f armPoint(int i) {
    // Vertices come in pairs that share x: 0 and 1 lie at x = 0, 50,000 and 50,001 at x = 1, and
    // the last pair just short of 2.
    return {2.0f * static_cast<float>(i / 2) / static_cast<float>(kVertices / 2), i % 2 == 0 ? -0.1f : 0.1f, 0};
}

TQuat4f rotationZ(float degrees) {
    TMat4f m = math::MatrixIdentity();
    math::MatrixSetRotation(m, 0, 0, degrees);
    return math::QuaternionFromMatrix(m);
}

std::unique_ptr<mesh::TSkinMesh> skinnedArm() {
    auto m = std::make_unique<mesh::TSkinMesh>();
    scene::Skeleton& s = m->skeleton();
    scene::CreateJoints(s, 2);
    scene::CreateJointData(s, 0, 0, 0, "shoulder", -1, 0);
    scene::CreateJointData(s, 1, 0, 2, "elbow", 0, 0);
    scene::SetJointOrigin(s, 1, {1, 0, 0}, {0, 0, 0});
    // Key 1 turns the elbow by 90 degrees; key 0 is written directly below as no turn.
    scene::SetJointRotationKey(s, 1, 1, {0, 0, 90});
    s.Joints[1].RotKeys[0] = rotationZ(0);
    scene::CreateAnimations(s, 1);
    scene::CreateAnimationData(s, 0, 1, "bend", 0);
    scene::CreateCycleData(s, 0, 0, 1, 0, 2, true);
    // The cycle's two frames join key 0 at time 0 with key 1 at time 50.
    scene::SetCycleRotationFrame(s, 0, 0, 0, 0, 0);
    scene::SetCycleRotationFrame(s, 0, 0, 1, 1, kBendTime);
    std::vector<TVec3f> vertices;
    for (int i = 0; i < kVertices; ++i) {
        vertices.push_back(armPoint(i));
        // The split at x = 1 matches PlainArm, where vertices from x = 1 on also belong to joint
        // 1.
        m->SkinVerts.add(armPoint(i), {0, 0, 1}, armPoint(i).x < 1 ? 0 : 1);
    }
    m->SetMesh(mesh::meshOf(vertices, {}));
    m->arrays.Normals.assign(vertices.size(), TVec3f{});
    m->SetupAnimations();
    return m;
}

const script::Registry& registry() {
    // Built on first use and kept until the process ends, so the references handed out stay valid.
    static script::Registry* reg = [] {
        auto* r = new script::Registry;
        script::registerBuiltins(*r);
        mesh::registerMesh(*r);
        scene::registerScene(*r, core::AssetReader(), core::Log());
        math::registerMath(*r);
        render::registerRender(*r);
        mesh::registerTriMeshes(*r, core::AssetReader(), core::Log());
        return r;
    }();
    return *reg;
}

void ScriptSkinning(benchmark::State& state) {
    // Compiling the script and building the arm happen once, outside the timed loop; loading the
    // bytes into an engine is timed.
    const compiler::CompileResult compiled = compiler::compile(kScript, "skin.pas", registry());
    if (!compiled.bytes) {
        state.SkipWithError(compiled.messages.c_str());
        return;
    }
    const std::string bytes(compiled.bytes->begin(), compiled.bytes->end());
    const auto skin = skinnedArm();
    for (auto _ : state) {
        script::TPSExec exec;
        script::HostBridge bridge(exec, registry());
        // The variable belongs to the loaded program, so the object is bound after load and before
        // run.
        if (!exec.load(bytes) || !script::setVariableToObject(exec, "SKIN", skin.get())) {
            state.SkipWithError(exec.lastErrorText().c_str());
            return;
        }
        if (!exec.run()) state.SkipWithError(exec.lastErrorText().c_str());
        benchmark::DoNotOptimize(skin->GetMesh()->vertices().data());
    }
    state.counters["vertices/step"] = kVertices;
}

// ---- the peer: the same steps over plain arrays ------------------------------------------------

struct PlainArm {
    std::vector<TVec3f> position, normal;  // in joint frames
    std::vector<int> joint;
    std::vector<TVec3f> skinnedPosition, skinnedNormal;
    TMat4f shoulder = math::MatrixIdentity();
    TMat4f elbowLocal = math::MatrixTranslation(1, 0, 0);
    TQuat4f from = rotationZ(0), to = rotationZ(90);
    std::int32_t time = 0;
    TVec3f min{}, max{};

    PlainArm() {
        for (int i = 0; i < kVertices; ++i) {
            const TVec3f p = armPoint(i);
            const bool onElbow = p.x >= 1;
            // Moves elbow vertices into the elbow's frame, whose origin lies at x = 1: a vertex at
            // 1.5 is stored as 0.5.
            position.push_back(onElbow ? TVec3f{p.x - 1, p.y, p.z} : p);
            normal.push_back({0, 0, 1});
            joint.push_back(onElbow ? 1 : 0);
        }
        skinnedPosition.resize(kVertices);
        skinnedNormal.resize(kVertices);
    }

    void step() {
        // Time runs from 1 to 50 and then starts again at 1: from 49 it goes to 50, and from 50 to
        // 50 % 50 + 1 = 1. The 200 steps make four full rounds.
        time = time + 1 > kBendTime ? (time + 1 - 1) % kBendTime + 1 : time + 1;
        TMat4f bend = math::MatrixIdentity();
        // At time 25 the weight is 0.5, which gives a bend of 45 degrees.
        math::MatrixSetRotationQuaternion(
            bend, math::QuaternionSlerp(from, to, static_cast<float>(time) / static_cast<float>(kBendTime)));
        const TMat4f matrices[2] = {shoulder, math::MatrixPostMultiply(shoulder, math::MatrixPostMultiply(elbowLocal, bend))};
        for (int i = 0; i < kVertices; ++i) {
            const float* m = matrices[joint[static_cast<std::size_t>(i)]].m;
            const TVec3f& p = position[static_cast<std::size_t>(i)];
            const TVec3f& n = normal[static_cast<std::size_t>(i)];
            skinnedPosition[static_cast<std::size_t>(i)] = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                                                            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                                                            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
            // Normals are directions, so the translation in m[12] to m[14] is left out.
            skinnedNormal[static_cast<std::size_t>(i)] = {m[0] * n.x + m[4] * n.y + m[8] * n.z,
                                                          m[1] * n.x + m[5] * n.y + m[9] * n.z,
                                                          m[2] * n.x + m[6] * n.y + m[10] * n.z};
        }
        // Starting from a real vertex keeps the origin out of the bounds unless the mesh reaches
        // it; this needs at least one vertex.
        min = max = skinnedPosition[0];
        for (const TVec3f& v : skinnedPosition) {
            min = {std::min(min.x, v.x), std::min(min.y, v.y), std::min(min.z, v.z)};
            max = {std::max(max.x, v.x), std::max(max.y, v.y), std::max(max.z, v.z)};
        }
    }
};

void PlainSkinning(benchmark::State& state) {
    PlainArm arm;
    for (auto _ : state) {
        for (int s = 0; s < kSteps; ++s)
            arm.step();
        benchmark::DoNotOptimize(arm.skinnedPosition.data());
        benchmark::DoNotOptimize(arm.min);
    }
    state.counters["vertices/step"] = kVertices;
}

BENCHMARK(ScriptSkinning)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainSkinning)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kx::bench::RatioReporter reporter(kx::bench::RatioReporter::Clock::Cpu);
    if (!kx::bench::runBenchmarks(argc, argv, reporter)) return 1;
    // With --benchmark_repetitions the medians are compared (steadier on a busy machine).
    reporter.printRatio("skinning 100,000 vertices x 200 steps  script / plain C++", "ScriptSkinning",
                        "PlainSkinning");
    // The library adds the _median entries only when a benchmark is repeated.
    reporter.printRatio("skinning 100,000 vertices x 200 steps  script / plain C++ (medians)",
                        "ScriptSkinning_median", "PlainSkinning_median");
    return 0;
}
