#include "physics/geom_terrain.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <ode/odemath.h>
#include <ode/rotation.h>

#include "physics/body.h"
#include "physics/geom_kinds.h"
#include "physics/ode_convert.h"
#include "physics/physics_error.h"

namespace kx::physics {

struct TerrainField {
    TerrainField(std::span<const float> heights, float length, std::int32_t n, bool finite, bool turned);
    ~TerrainField() { dGeomHeightfieldDataDestroy(data); }
    TerrainField(const TerrainField&) = delete;
    TerrainField& operator=(const TerrainField&) = delete;

    float sample(std::int32_t i, std::int32_t k) const {
        return samples[static_cast<std::size_t>(k) * n + i];
    }
    // The surface height at (u, v) from the field's corner along ODE's x and z.
    double heightAt(double u, double v) const;

    std::vector<float> samples;  // ODE's order: x index + n * z index
    double length;
    std::int32_t n;
    bool finite;
    dHeightfieldDataID data;
};

namespace {

void checkField(std::span<const float> heights, float length, std::int32_t n) {
    if (n < 2) throw PhysicsError("a terrain needs at least 2 nodes per side, not " + std::to_string(n));
    const std::size_t needed = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    if (heights.size() < needed)
        throw PhysicsError("a terrain of " + std::to_string(n) + " x " + std::to_string(n) + " nodes needs " +
                           std::to_string(needed) + " heights, not " + std::to_string(heights.size()));
    if (!(length > 0) || !std::isfinite(length)) throw PhysicsError("a terrain needs a positive length");
}

// A Z terrain's rows run along +y, which ODE's turned field has along -z: its rows come reversed.
std::vector<float> odeOrder(std::span<const float> heights, std::int32_t n, bool turned) {
    std::vector<float> samples(static_cast<std::size_t>(n) * n);
    for (std::int32_t k = 0; k < n; ++k) {
        const std::int32_t row = turned ? n - 1 - k : k;
        for (std::int32_t i = 0; i < n; ++i)
            samples[static_cast<std::size_t>(k) * n + i] = heights[static_cast<std::size_t>(row) * n + i];
    }
    return samples;
}

// Position in the cells of one axis: the cell index and the fraction within it, or false beyond
// the edge of a finite field.
bool cellOf(double coordinate, const TerrainField& field, std::int32_t& cell, double& fraction) {
    const std::int32_t cells = field.n - 1;
    double f = coordinate / (field.length / cells);
    if (field.finite) {
        if (!(f >= 0 && f <= cells)) return false;
    } else {
        f -= cells * std::floor(f / cells);
    }
    cell = std::min(static_cast<std::int32_t>(f), cells - 1);
    fraction = f - cell;
    return true;
}

// ODE's field (y up) in the terrain's frame: unturned for Y, y to z for Z.
void localTurn(bool turned, dMatrix3 q) {
    dRSetIdentity(q);
    if (!turned) return;
    q[5] = 0;
    q[6] = -1;
    q[9] = 1;
    q[10] = 0;
}

// The centre of ODE's field in the terrain's frame.
void fieldCentre(bool turned, double length, dVector3 centre) {
    centre[0] = length / 2;
    centre[1] = turned ? length / 2 : 0;
    centre[2] = turned ? 0 : length / 2;
    centre[3] = 1;
}

}  // namespace

TerrainField::TerrainField(std::span<const float> heights, float side, std::int32_t nodes, bool isFinite,
                           bool turned)
    : samples(odeOrder(heights, nodes, turned)),
      length(side),
      n(nodes),
      finite(isFinite),
      data(dGeomHeightfieldDataCreate()) {
    // The field is a slab as thick as it is wide below its lowest point, so bodies pushed into
    // it are pushed back out.
    dGeomHeightfieldDataBuildSingle(data, samples.data(), 0, length, length, n, n, 1, 0, length,
                                    finite ? 0 : 1);
}

double TerrainField::heightAt(double u, double v) const {
    std::int32_t i = 0, k = 0;
    double fu = 0, fv = 0;
    if (!cellOf(u, *this, i, fu) || !cellOf(v, *this, k, fv)) return -std::numeric_limits<double>::infinity();
    // A repeating field reads its last row and column from the first ones.
    const std::int32_t wrap = finite ? n : n - 1;
    const auto h = [&](std::int32_t a, std::int32_t b) {
        return static_cast<double>(sample(a % wrap, b % wrap));
    };
    // ODE splits each cell along the diagonal from (i + 1, k) to (i, k + 1).
    if (fu + fv <= 1) return h(i, k) + fu * (h(i + 1, k) - h(i, k)) + fv * (h(i, k + 1) - h(i, k));
    return h(i + 1, k + 1) + (1 - fu) * (h(i, k + 1) - h(i + 1, k + 1)) +
           (1 - fv) * (h(i + 1, k) - h(i + 1, k + 1));
}

TerrainGeom::TerrainGeom(TPhysSpace* space, std::span<const float> heights, float length, std::int32_t n,
                         bool finite, bool placeable, Up up)
    : up_(up), placeable_(placeable) {
    checkField(heights, length, n);
    auto field = std::make_shared<TerrainField>(heights, length, n, finite, up == Up::Z);
    field_ = field.get();
    adopt(dCreateHeightfield(spaceOf(space), field->data, 1), field);
    Pose origin{};
    dRSetIdentity(origin.rotation);
    place(origin);
}

void TerrainGeom::requirePlaceable() const {
    if (!placeable_) throw PhysicsError("the terrain is not placeable");
}

TerrainGeom::Pose TerrainGeom::pose() {
    const dGeomID geom = id();
    Pose pose;
    dMatrix3 turn;
    localTurn(up_ == Up::Z, turn);
    dMultiply2_333(pose.rotation, dGeomGetRotation(geom), turn);
    dVector3 centre, offset;
    fieldCentre(up_ == Up::Z, field_->length, centre);
    dMultiply0_331(offset, pose.rotation, centre);
    const dReal* position = dGeomGetPosition(geom);
    for (int i = 0; i < 3; ++i)
        pose.corner[i] = position[i] - offset[i];
    pose.corner[3] = 1;
    return pose;
}

void TerrainGeom::place(const Pose& pose) {
    const dGeomID geom = id();
    dMatrix3 turn, fieldRotation;
    localTurn(up_ == Up::Z, turn);
    dMultiply0_333(fieldRotation, pose.rotation, turn);
    dVector3 centre, offset;
    fieldCentre(up_ == Up::Z, field_->length, centre);
    dMultiply0_331(offset, pose.rotation, centre);
    dGeomSetRotation(geom, fieldRotation);
    dGeomSetPosition(geom, pose.corner[0] + offset[0], pose.corner[1] + offset[1],
                     pose.corner[2] + offset[2]);
}

TVec3f TerrainGeom::GetPosition() {
    return toVec3f(pose().corner);
}

void TerrainGeom::SetPosition(const TVec3f& position) {
    requirePlaceable();
    Pose changed = pose();
    toOde(position, changed.corner);
    place(changed);
}

TMat4f TerrainGeom::GetRotation() {
    return toMat4f(pose().rotation);
}

void TerrainGeom::SetRotation(const TMat4f& rotation) {
    requirePlaceable();
    Pose changed = pose();
    toOde(rotation, changed.rotation);
    place(changed);
}

TQuat4f TerrainGeom::GetQuaternion() {
    dQuaternion q;
    dQfromR(q, pose().rotation);
    return toQuat4f(q);
}

void TerrainGeom::SetQuaternion(const TQuat4f& quaternion) {
    requirePlaceable();
    Pose changed = pose();
    dQuaternion q;
    toOde(quaternion, q);
    dRfromQ(changed.rotation, q);
    place(changed);
}

// On a body the terrain's frame is the body's: ODE's field sits at the same offset from it.
void TerrainGeom::SetBody(TPhysBody* body) {
    requirePlaceable();
    const dGeomID geom = id();
    dGeomSetBody(geom, body != nullptr ? body->id() : nullptr);
    if (body == nullptr) return;
    dMatrix3 turn;
    localTurn(up_ == Up::Z, turn);
    dVector3 centre;
    fieldCentre(up_ == Up::Z, field_->length, centre);
    dGeomSetOffsetRotation(geom, turn);
    dGeomSetOffsetPosition(geom, centre[0], centre[1], centre[2]);
}

std::int32_t TerrainGeom::GetClass() {
    id();
    return up_ == Up::Z ? geom_class::kTerrainZ : geom_class::kTerrainY;
}

float TerrainGeom::PointDepth(const TVec3f& point) {
    dVector3 local;
    dGeomGetPosRelPoint(id(), point.x, point.y, point.z, local);
    const double half = field_->length / 2;
    return static_cast<float>(field_->heightAt(local[0] + half, local[2] + half) - local[1]);
}

}  // namespace kx::physics
