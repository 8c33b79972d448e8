// POINT and RECT records as scripts see them (packed S32 fields). Subsystems that take or return
// points and rectangles use these types, so the record registration stays one C++ type.
#pragma once

#include <cstdint>

namespace kx::script::builtins {

struct TPoint {
    std::int32_t x, y;
};

struct TRect {
    std::int32_t left, top, right, bottom;
};

}  // namespace kx::script::builtins
