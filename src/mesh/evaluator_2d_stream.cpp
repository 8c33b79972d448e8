// TEvaluator2D: the stream record (little-endian, packed; no common object record):
//
//   0  UseLists, AutoNormal, Texturing, NormalsUp     one byte each
//   4  MeshMode, PatchesU, PatchesV                   int32
//  16  OriginX, OriginZ, SizeX, SizeZ                 float32
//  32  ResolutionU, ResolutionV                       int32
//  40  CellX, CellZ                                   float32 (recomputed when read)
//  48  TexCoordSetCount                               int32
//  52  (2U + 1) (2V + 1) control points               three float32 each, in grid order
//      U V patches: Centre (3 float32), Radius (float32), Visible, Flat, EdgeFlags (bytes),
//                   TexCoordSet (int32)               23 bytes each
//      TexCoordSetCount sets: A.s A.t B.s B.t C.s C.t D.s D.t (float32)
//
// A record of 0 x 0 patches is an empty surface (what Create makes and writes); any other grid
// must be one SetDimensions accepts.
#include <cmath>
#include <string>

#include "mesh/evaluator_2d.h"

namespace kx::mesh {

// Holds a complete record while it is being read, so a failure partway through leaves the surface
// as it was. readHeader must run before readBody: the header supplies the counts that size the
// three vectors, and its checks make them usable in the size arithmetic below.
struct TEvaluator2D::GridRecord {
    // The stored patch takes 23 bytes, while this struct is normally padded to 24, so its fields
    // are read one at a time and never as a block.
    struct PatchFields {
        TVec3f centre;
        float radius;
        bool visible, flat;
        std::uint8_t edgeFlags;
        std::int32_t texCoordSet;
    };

    bool useLists = false;
    SurfaceOptions options;
    std::int32_t u = 0, v = 0;
    float originX = 0, originZ = 0, sizeX = 0, sizeZ = 0;
    std::int32_t resolutionU = 0, resolutionV = 0;
    std::int32_t setCount = 0;
    std::vector<TVec3f> points;
    std::vector<PatchFields> patches;
    std::vector<TTexCoordSet> sets;

    // Neighbouring patches share their border points, so U patches need 2U + 1 points along a
    // side. Without the special case, a 0 x 0 grid would count as one point, and the reader would
    // expect 12 bytes that an empty surface does not have.
    std::size_t pointCount() const {
        if (u == 0 && v == 0) return 0;
        return static_cast<std::size_t>(2 * u + 1) * static_cast<std::size_t>(2 * v + 1);
    }
    std::size_t patchCount() const { return static_cast<std::size_t>(u) * static_cast<std::size_t>(v); }
    // Bytes that follow the header. For a 2 x 1 grid with one texture coordinate set: 5 * 3 = 15
    // points take 180 bytes, 2 patches take 46 and the set takes 32, 258 in all. The counts must
    // have passed readHeader first, because a negative one would become a huge unsigned number
    // here.
    std::size_t bodySize() const {
        return pointCount() * 12 + patchCount() * kPatchRecordSize + static_cast<std::size_t>(setCount) * kTexCoordSetSize;
    }

    void readHeader(core::ByteReader& in);
    void readBody(core::ByteReader& in);
};

namespace {

void writeVec(core::ByteWriter& out, const TVec3f& v) {
    out.write(v.x);
    out.write(v.y);
    out.write(v.z);
}

TVec3f readVec(core::ByteReader& in, std::string_view what) {
    const float x = in.read<float>(what);
    const float y = in.read<float>(what);
    const float z = in.read<float>(what);
    return {x, y, z};
}

// Fixes a flag at one byte whatever the size of bool; the cast picks the width that is written.
void writeFlag(core::ByteWriter& out, bool value) {
    out.write(static_cast<std::uint8_t>(value ? 1 : 0));
}

// Any nonzero byte counts as true, so a flag stored as 2 is written back as 1.
bool readFlag(core::ByteReader& in, std::string_view what) {
    return in.read<std::uint8_t>(what) != 0;
}

TTexCoord2f readTexCoord(core::ByteReader& in) {
    const float s = in.read<float>("texture coordinate set");
    const float t = in.read<float>("texture coordinate set");
    return {s, t};
}

}  // namespace

// Reads the fixed-size part first and checks it afterwards. Later code uses these values without
// testing them again, so a new field that sizes or indexes something needs its check here.
void TEvaluator2D::GridRecord::readHeader(core::ByteReader& in) {
    useLists = readFlag(in, "surface flags");
    options.autoNormal = readFlag(in, "surface flags");
    options.texturing = readFlag(in, "surface flags");
    options.normalsUp = readFlag(in, "surface flags");
    options.meshMode = in.read<std::int32_t>("surface mesh mode");
    u = in.read<std::int32_t>("surface patch count");
    v = in.read<std::int32_t>("surface patch count");
    originX = in.read<float>("surface origin");
    originZ = in.read<float>("surface origin");
    sizeX = in.read<float>("surface size");
    sizeZ = in.read<float>("surface size");
    resolutionU = in.read<std::int32_t>("surface resolution");
    resolutionV = in.read<std::int32_t>("surface resolution");
    // The two stored floats still have to be passed over, or the set count would be read from the
    // wrong place.
    in.skip(8, "surface cell size");  // recomputed from the grid
    setCount = in.read<std::int32_t>("surface texture coordinate set count");
    // A grid with just one zero side, such as 0 x 5, takes this branch too, so only 0 x 0 escapes
    // the grid check. gridProblem returns an empty string for a grid it accepts.
    if (u != 0 || v != 0) {
        if (const std::string problem = gridProblem(u, v, originX, originZ, sizeX, sizeZ); !problem.empty())
            in.fail("surface grid", problem);
    } else if (!std::isfinite(originX) || !std::isfinite(originZ) || !std::isfinite(sizeX) || !std::isfinite(sizeZ)) {
        in.fail("surface grid", "the origin or size of an empty surface is not finite");
    }
    if (!resolutionAccepted(resolutionU) || !resolutionAccepted(resolutionV))
        in.fail("surface resolution", std::to_string(resolutionU) + " x " + std::to_string(resolutionV) +
                                          " is outside 1 .. " + std::to_string(kMaxSurfaceResolution));
    // bodySize converts this count to an unsigned type, so a negative value has to be stopped
    // before then.
    if (setCount < 0 || setCount > kMaxTexCoordSets)
        in.fail("surface texture coordinate set count", std::to_string(setCount) + " is outside 0 .. " +
                                                            std::to_string(kMaxTexCoordSets));
}

// Compares the size the header promises with the bytes left before any vector is resized, so a
// short record with large counts fails without a large allocation. The reads below must consume
// exactly bodySize() bytes; a change to the layout has to change both.
void TEvaluator2D::GridRecord::readBody(core::ByteReader& in) {
    if (bodySize() > in.remaining())
        in.fail("surface record", "needs " + std::to_string(bodySize()) + " more bytes, " +
                                      std::to_string(in.remaining()) + " are left");
    points.resize(pointCount());
    for (TVec3f& p : points)
        p = readVec(in, "surface control point");
    patches.resize(patchCount());
    for (PatchFields& p : patches) {
        p.centre = readVec(in, "surface patch centre");
        p.radius = in.read<float>("surface patch radius");
        p.visible = readFlag(in, "surface patch flags");
        p.flat = readFlag(in, "surface patch flags");
        p.edgeFlags = in.read<std::uint8_t>("surface patch flags");
        p.texCoordSet = in.read<std::int32_t>("surface patch texture coordinate set");
    }
    sets.resize(static_cast<std::size_t>(setCount));
    for (TTexCoordSet& set : sets) {
        set.A = readTexCoord(in);
        set.B = readTexCoord(in);
        set.C = readTexCoord(in);
        set.D = readTexCoord(in);
    }
}

// Must write the same fields in the same order and widths as readHeader and readBody, since the
// record has no tags to resynchronise on. A patch's shaders, bound objects, list number and Dirty
// mark are not stored.
void TEvaluator2D::WriteToStream(core::ByteWriter& out) const {
    writeFlag(out, useLists_);
    writeFlag(out, options_.autoNormal);
    writeFlag(out, options_.texturing);
    writeFlag(out, options_.normalsUp);
    out.write(options_.meshMode);
    out.write(patchesU_);
    out.write(patchesV_);
    out.write(originX_);
    out.write(originZ_);
    out.write(sizeX_);
    out.write(sizeZ_);
    out.write(resolutionU_);
    out.write(resolutionV_);
    out.write(cellX_);
    out.write(cellZ_);
    // Narrowed from size_t because the reader takes four bytes here.
    out.write(static_cast<std::int32_t>(texCoordSets_.size()));
    // No point count is stored: the reader derives it from the patch counts. controlPoints_ must
    // therefore hold exactly (2U + 1)(2V + 1) entries, or every field after them shifts.
    for (const TVec3f& p : controlPoints_)
        writeVec(out, p);
    for (const TSurfacePatch& p : patches_) {
        writeVec(out, p.Centre);
        out.write(p.Radius);
        writeFlag(out, p.Visible);
        writeFlag(out, p.Flat);
        out.write(p.EdgeFlags);
        out.write(p.TexCoordSet);
    }
    for (const TTexCoordSet& set : texCoordSets_)
        for (const TTexCoord2f& corner : {set.A, set.B, set.C, set.D}) {
            out.write(corner.s);
            out.write(corner.t);
        }
}

void TEvaluator2D::ReadFromStream(core::ByteReader& in) {
    // The whole record is read and checked before anything changes.
    GridRecord record;
    record.readHeader(in);
    record.readBody(in);

    // Done while the members still describe the old grid, before the new patch counts and list
    // setting replace them.
    releaseLists();
    useLists_ = record.useLists;
    options_ = record.options;
    resolutionU_ = record.resolutionU;
    resolutionV_ = record.resolutionV;
    // Has to leave exactly U * V patches, because the loop below uses each patch's index in
    // record.patches without a bounds check. The control points are assigned after this call so
    // that the stored ones are what remains.
    applyGrid(record.u, record.v, record.originX, record.originZ, record.sizeX, record.sizeZ);
    controlPoints_ = std::move(record.points);
    for (std::size_t i = 0; i < patches_.size(); ++i) {
        const GridRecord::PatchFields& fields = record.patches[i];
        TSurfacePatch& p = patches_[i];
        p.Centre = fields.centre;
        p.Radius = fields.radius;
        p.Visible = fields.visible;
        p.Flat = fields.flat;
        p.EdgeFlags = fields.edgeFlags;
        p.TexCoordSet = fields.texCoordSet;
    }
    texCoordSets_ = std::move(record.sets);
    // Comes last because the points, patch fields and texture coordinate sets all have to be in
    // place before anything is derived from them.
    RecomputeAll();
}

// Tells a caller how long the whole record is from its header alone. The header passes the same
// checks as in a full read, so a bad one fails here instead of giving a false size. A 0 x 0
// surface without sets gives kHeaderSize.
std::size_t TEvaluator2D::recordSize(std::string_view header) {
    core::ByteReader in(header, "surface record");
    GridRecord record;
    record.readHeader(in);
    return kHeaderSize + record.bodySize();
}

}  // namespace kx::mesh
