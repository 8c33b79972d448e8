/*
 * Keeps a mass record that is edited step by step and copies it to a body whenever it is fit for
 * one. The edits change mass_ through ODE's dMass functions and then call apply(), which leaves
 * the body as it was when there is no living body or the record is unusable. The two mesh setters
 * stop at the record, so their result reaches the body with the next apply().
 */
#include "physics/mass.h"

#include <cmath>
#include <memory>

#include <ode/collision.h>

#include "physics/arguments.h"
#include "physics/body.h"
#include "physics/ode_convert.h"
#include "physics/trimesh_shape.h"

namespace kx::physics {

namespace {

// Sylvester's criterion on the symmetric part ODE reads (rows of four reals).
bool isPositiveDefinite(const dMatrix3& i) {
    // The index is 4 * row + column. A diagonal of 2, 3, 4 gives a = 2, minor2 = 6 and minor3 = 24
    // and passes; a NaN among these entries fails the comparisons.
    const dReal a = i[0], b = i[1], c = i[2], e = i[5], f = i[6], k = i[10];
    const dReal minor2 = a * e - b * b;
    const dReal minor3 = a * (e * k - f * f) - b * (b * k - f * c) + c * (b * f - e * c);
    return a > 0 && minor2 > 0 && minor3 > 0;
}

// ODE computes a mesh's mass from a trimesh geom, so one is made for the moment.
dMass massOfMesh(const mesh::TMesh& mesh, dReal amount, bool total) {
    // The geom uses the shape's data, so the shape is declared first and destroyed last.
    TriMeshShape shape(&mesh);
    dMass mass;
    dMassSetZero(&mass);
    if (shape.empty()) return mass;
    const std::unique_ptr<dxGeom, void (*)(dGeomID)> geom(
        dCreateTriMesh(nullptr, shape.data(), nullptr, nullptr, nullptr), dGeomDestroy);
    if (total)
        dMassSetTrimeshTotal(&mass, amount, geom.get());
    else
        dMassSetTrimesh(&mass, amount, geom.get());
    return mass;
}

}  // namespace

bool isUsableMass(const dMass& mass) {
    return std::isfinite(mass.mass) && mass.mass > 0 && isPositiveDefinite(mass.I);
}

TPhysMass::TPhysMass(TPhysBody* body) : owner_(body) {
    dMassSetZero(&mass_);
    if (body != nullptr && body->alive()) dBodyGetMass(body->id(), &mass_);
}

TPhysMass::~TPhysMass() {
    if (TPhysBody* body = owner_.get()) body->forgetMass(this);
}

void TPhysMass::readFromBody() {
    if (TPhysBody* body = owner_.get(); body != nullptr && body->alive()) dBodyGetMass(body->id(), &mass_);
}

void TPhysMass::apply() {
    TPhysBody* body = owner_.get();
    if (body == nullptr || !body->alive() || !isUsableMass(mass_)) return;
    // Only the copy's centre is cleared; its inertia stays. A sphere of mass 1 and radius 1
    // translated by (1, 0, 0) has the diagonal 0.4, 1.4, 1.4, and the body gets these numbers with
    // centre 0.
    dMass centred = mass_;
    centred.c[0] = centred.c[1] = centred.c[2] = 0;
    dBodySetMass(body->id(), &centred);
}

void TPhysMass::Add(TPhysMass* other) {
    // The centre is weighted by mass: 1 at x = 0 plus 3 at x = 4 gives 4 at x = 3.
    dMassAdd(&mass_, &required(other, "the mass to add").mass_);
    apply();
}

void TPhysMass::Adjust(float newMass) {
    dMassAdjust(&mass_, newMass);
    apply();
}

void TPhysMass::Rotate(const TMat4f& rotation) {
    dMatrix3 r;
    toOde(rotation, r);
    dMassRotate(&mass_, r);
    apply();
}

void TPhysMass::Translate(const TVec3f& offset) {
    dMassTranslate(&mass_, offset.x, offset.y, offset.z);
    apply();
}

// A zero mass is unusable, so the body keeps its old mass until a later edit makes the record
// usable.
void TPhysMass::SetZero() {
    dMassSetZero(&mass_);
    apply();
}

void TPhysMass::SetParameters(float mass, float cx, float cy, float cz, float i11, float i22, float i33,
                              float i12, float i13, float i23) {
    dMassSetParameters(&mass_, mass, cx, cy, cz, i11, i22, i33, i12, i13, i23);
    apply();
}

void TPhysMass::SetSphere(float density, float radius) {
    dMassSetSphere(&mass_, density, radius);
    apply();
}

void TPhysMass::SetSphereTotal(float total, float radius) {
    dMassSetSphereTotal(&mass_, total, radius);
    apply();
}

void TPhysMass::SetBox(float density, float lx, float ly, float lz) {
    dMassSetBox(&mass_, density, lx, ly, lz);
    apply();
}

void TPhysMass::SetBoxTotal(float total, float lx, float ly, float lz) {
    dMassSetBoxTotal(&mass_, total, lx, ly, lz);
    apply();
}

// ODE's direction is 1, 2 or 3 for x, y or z.
void TPhysMass::SetCylinder(float density, std::int32_t direction, float radius, float length) {
    dMassSetCylinder(&mass_, density, direction, radius, length);
    apply();
}

void TPhysMass::SetCylinderTotal(float total, std::int32_t direction, float radius, float length) {
    dMassSetCylinderTotal(&mass_, total, direction, radius, length);
    apply();
}

// The length leaves out the two round caps.
void TPhysMass::SetCappedCylinder(float density, std::int32_t direction, float radius, float length) {
    dMassSetCapsule(&mass_, density, direction, radius, length);
    apply();
}

void TPhysMass::SetCappedCylinderTotal(float total, std::int32_t direction, float radius, float length) {
    dMassSetCapsuleTotal(&mass_, total, direction, radius, length);
    apply();
}

// A mesh whose shape is empty leaves a zeroed record.
void TPhysMass::SetTriMesh(mesh::TMesh* mesh, float density) {
    if (mesh != nullptr) mass_ = massOfMesh(*mesh, density, false);
}

void TPhysMass::SetTriMeshTotal(mesh::TMesh* mesh, float total) {
    if (mesh != nullptr) mass_ = massOfMesh(*mesh, total, true);
}

}  // namespace kx::physics
