// TPhysMass: an ODE mass record (mass, centre of gravity, inertia) and the body it belongs to.
//
// Every setter changes the record and applies it to the body at once, except the triangle-mesh
// ones. A record is applied only when it is a usable mass (positive, finite, with a positive
// definite inertia), so building one up from SetZero and Add never hands ODE a massless body;
// and it is applied with its centre at the body's origin, where ODE keeps every body's centre of
// mass, while the record itself keeps the centre the script gave it.
#pragma once

#include <cstdint>

#include <ode/mass.h>

#include "math/types.h"
#include "physics/phys_object.h"

namespace kx::mesh {
class TMesh;
}

namespace kx::physics {

using math::TMat4f;
using math::TVec3f;

class TPhysBody;

class TPhysMass : public PhysObject {
  public:
    // Reads the body's mass; a mass of no body starts as ODE's empty record.
    explicit TPhysMass(TPhysBody* body);
    ~TPhysMass() override;

    void Add(TPhysMass* other);
    void Adjust(float newMass);
    void Rotate(const TMat4f& rotation);
    void Translate(const TVec3f& offset);
    void SetZero();
    void SetParameters(float mass, float cx, float cy, float cz, float i11, float i22, float i33, float i12,
                       float i13, float i23);
    void SetSphere(float density, float radius);
    void SetSphereTotal(float total, float radius);
    void SetBox(float density, float lx, float ly, float lz);
    void SetBoxTotal(float total, float lx, float ly, float lz);
    void SetCylinder(float density, std::int32_t direction, float radius, float length);
    void SetCylinderTotal(float total, std::int32_t direction, float radius, float length);
    void SetCappedCylinder(float density, std::int32_t direction, float radius, float length);
    void SetCappedCylinderTotal(float total, std::int32_t direction, float radius, float length);
    // From a closed mesh; not applied to the body. Nothing happens for nil.
    void SetTriMesh(mesh::TMesh* mesh, float density);
    void SetTriMeshTotal(mesh::TMesh* mesh, float total);

    const dMass& record() const { return mass_; }
    // Applies the record to the body, when it is a usable mass.
    void apply();
    // The record without applying it (the body reads its own mass back).
    void setRecord(const dMass& mass) { mass_ = mass; }
    void readFromBody();

    void odeObjectGone() override {}
    void releaseOde() override {}
    int releaseRank() const override { return 6; }

  private:
    dMass mass_;
    PhysRef<TPhysBody> owner_;
};

// Whether ODE accepts the record as the mass of a body (with its centre moved to the origin).
bool isUsableMass(const dMass& mass);

}  // namespace kx::physics
