// The process-wide tables behind GPU programs: the environment parameters of vertex and fragment
// programs and the tracked program matrices (GL_MATRIX0_ARB + index), which the renderer uploads
// before each scene pass. Entries are appended in order, found by their parameter index, and
// never removed; each table is bounded (further entries are refused).
//
// A program matrix may be bound to a scene object: its matrix is then the view matrix times the
// object's global matrix at every upload. A destroyed object leaves its entry (the entry keeps
// the last matrix it had).
#pragma once

#include <cstdint>

#include "math/types.h"
#include "render/program.h"

namespace kx::scene {
class TObj;
}

namespace kx::render {

struct ProgramMatrixEntry {
    scene::TObj* object = nullptr;
    math::TMat4f matrix{};
    std::int32_t index = 0;
};

inline constexpr std::size_t kEnvironmentCapacity = 256;
inline constexpr std::size_t kProgramMatrixCapacity = 32;

void SetVPEnvParamv(std::int32_t index, const math::TVec4f& value);
void SetVPEnvParam(std::int32_t index, float x, float y, float z, float w);
// The entry at table position `position`; false (entry untouched) outside the table.
bool GetVPEnvParam(std::int32_t position, ProgramParameter& entry);
void SetFPEnvParamv(std::int32_t index, const math::TVec4f& value);
void SetFPEnvParam(std::int32_t index, float x, float y, float z, float w);
bool GetFPEnvParam(std::int32_t position, ProgramParameter& entry);

void SetProgramMatrix(std::int32_t index, const math::TMat4f& matrix);
void BindProgramMatrix(std::int32_t index, scene::TObj* object);
bool GetProgramMatrix(std::int32_t position, ProgramMatrixEntry& entry);

// Uploads the vertex environment and the program matrices (recomputing bound ones from the
// current view matrix), then leaves the matrix mode at GL_MODELVIEW.
void UpdateVPEnvParams();
void UpdateFPEnvParams();

// Empties the tables (tests).
void clearProgramEnvironment();

}  // namespace kx::render
