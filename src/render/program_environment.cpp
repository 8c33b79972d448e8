/*
 * Stores the environment parameters and tracked matrices of GPU programs in one process-wide set
 * of tables and sends them to OpenGL on request. Setters only change the tables; nothing reaches
 * the context until UpdateVPEnvParams or UpdateFPEnvParams runs. Setters find entries by parameter
 * index and append a missing one, while getters go by position in the table. Matrices bound to an
 * object are recomputed at upload from the current view matrix, so that matrix has to be up to
 * date first.
 */
#include "render/program_environment.h"

#include <algorithm>
#include <vector>

#include "core/object.h"
#include "math/matrix.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_capabilities.h"
#include "scene/obj.h"
#include "scene/renderer_state.h"

namespace kx::render {
namespace {

// The subscription captures this, so a Tables must stay at one address; the static in tables()
// sees to that. It is declared last and therefore destroyed first, before the matrices its
// callback walks.
struct Tables {
    std::vector<ProgramParameter> vertex;
    std::vector<ProgramParameter> fragment;
    std::vector<ProgramMatrixEntry> matrices;
    // A bound object that is destroyed is unbound; its entry keeps its last matrix.
    core::DestroyedSubscription forget = core::onObjectDestroyed([this](core::TObject& object) {
        // No early exit, because one object may be bound to several matrix indices.
        for (ProgramMatrixEntry& entry : matrices)
            if (entry.object == &object) entry.object = nullptr;
    });
};

Tables& tables() {
    static Tables instance;
    return instance;
}

// The pointer is good only until the next append, which may move the vector's storage. A full
// table gives null for a new index, but indices already present can still be changed.
template <typename Entry>
Entry* entryOf(std::vector<Entry>& table, std::int32_t index, std::size_t capacity) {
    const auto it = std::find_if(table.begin(), table.end(), [index](const Entry& e) { return e.index == index; });
    if (it != table.end()) return &*it;
    if (table.size() == capacity) return nullptr;
    Entry& added = table.emplace_back();
    added.index = index;
    return &added;
}

template <typename Entry>
bool entryAt(const std::vector<Entry>& table, std::int32_t position, Entry& entry) {
    if (position < 0 || static_cast<std::size_t>(position) >= table.size()) return false;
    entry = table[static_cast<std::size_t>(position)];
    return true;
}

void setEnvironment(std::vector<ProgramParameter>& table, std::int32_t index, const math::TVec4f& value) {
    if (ProgramParameter* entry = entryOf(table, index, kEnvironmentCapacity)) entry->value = value;
}

// Entries with a negative index can be stored and read back but are left out of the upload.
void uploadEnvironment(const std::vector<ProgramParameter>& table, GLenum target) {
    for (const ProgramParameter& entry : table)
        if (entry.index >= 0) gl::glProgramEnvParameter4fvARB(target, static_cast<GLuint>(entry.index), &entry.value.x);
}

}  // namespace

void SetVPEnvParamv(std::int32_t index, const math::TVec4f& value) {
    setEnvironment(tables().vertex, index, value);
}

void SetVPEnvParam(std::int32_t index, float x, float y, float z, float w) {
    SetVPEnvParamv(index, {x, y, z, w});
}

bool GetVPEnvParam(std::int32_t position, ProgramParameter& entry) {
    return entryAt(tables().vertex, position, entry);
}

void SetFPEnvParamv(std::int32_t index, const math::TVec4f& value) {
    setEnvironment(tables().fragment, index, value);
}

void SetFPEnvParam(std::int32_t index, float x, float y, float z, float w) {
    SetFPEnvParamv(index, {x, y, z, w});
}

bool GetFPEnvParam(std::int32_t position, ProgramParameter& entry) {
    return entryAt(tables().fragment, position, entry);
}

// Setting a matrix also drops the binding; otherwise the next upload would overwrite the value
// with the object's product.
void SetProgramMatrix(std::int32_t index, const math::TMat4f& matrix) {
    if (ProgramMatrixEntry* entry = entryOf(tables().matrices, index, kProgramMatrixCapacity)) {
        entry->matrix = matrix;
        entry->object = nullptr;
    }
}

// Binding null releases the object and keeps the matrix last stored. For a new index that matrix
// is the default one, and a bound object's product appears only with the next upload.
void BindProgramMatrix(std::int32_t index, scene::TObj* object) {
    if (ProgramMatrixEntry* entry = entryOf(tables().matrices, index, kProgramMatrixCapacity)) entry->object = object;
}

bool GetProgramMatrix(std::int32_t position, ProgramMatrixEntry& entry) {
    return entryAt(tables().matrices, position, entry);
}

void UpdateVPEnvParams() {
    if (!gl::glCapabilities().arbVertexProgram) return;
    Tables& t = tables();
    uploadEnvironment(t.vertex, GL_VERTEX_PROGRAM_ARB);
    for (ProgramMatrixEntry& entry : t.matrices) {
        if (entry.index < 0) continue;
        // The matrix modes are consecutive, so index 3 selects GL_MATRIX3_ARB.
        gl::glMatrixMode(static_cast<GLenum>(GL_MATRIX0_ARB + entry.index));
        // The product is stored back into the entry, not just uploaded. That is what
        // GetProgramMatrix reports and what remains once the object is gone.
        if (entry.object != nullptr)
            entry.matrix = math::MatrixMultiply(scene::rendererState().viewMatrix, entry.object->GlobalMatrix);
        gl::glLoadMatrixf(&entry.matrix.m[0]);
    }
    // Other code, such as restoreProjection in picking.cpp, leaves the mode at GL_MODELVIEW too;
    // matrix calls made after this one would otherwise change a program matrix.
    gl::glMatrixMode(GL_MODELVIEW);
}

void UpdateFPEnvParams() {
    if (!gl::glCapabilities().arbVertexProgram) return;
    uploadEnvironment(tables().fragment, GL_FRAGMENT_PROGRAM_ARB);
}

// Only the CPU tables are emptied; values already uploaded stay in the context.
void clearProgramEnvironment() {
    Tables& t = tables();
    t.vertex.clear();
    t.fragment.clear();
    t.matrices.clear();
}

}  // namespace kx::render
