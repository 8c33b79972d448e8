// The object file that WriteBody writes, little-endian and packed:
//
//   header    sixteen int32: [0] offset of the mesh section, [1] offset of the joint-animation
//             section, the rest 0
//   body      int32 primitive count, then one command stream per primitive
//   mesh      int32 flag (1 when the body has a collision mesh), then the mesh record
//   joints    the joint-animation stream
//
// A command stream is a sequence of uint16 codes with float32 payloads: 0 begins a primitive
// (int32 mode), 1 is a primitive without vertices (the whole stream), 23 a normal, 43 / 44 a
// colour of 3 / 4 components, 51 a fog coordinate, 63 a secondary colour, 1000 + 10 u + n and
// 2000 + 10 a + n a texture coordinate of set u or attribute of set a with n components, 13 the
// position that ends a vertex, 65535 the end. A component is written only when it changes within
// the primitive, with the fewest components that carry it.
#pragma once

#include <cstdint>
#include <string>

namespace kx::scene {

class TBody;

enum BodyCommand : std::uint16_t {
    kBeginPrimitive = 0,
    kEmptyPrimitive = 1,
    kPosition = 13,
    kNormal = 23,
    kColor3 = 43,
    kColor4 = 44,
    kFogCoord = 51,
    kSecondaryColor = 63,
    kTexCoordBase = 1000,
    kAttribBase = 2000,
    kEndPrimitive = 65535,
};

inline constexpr std::size_t kObjectFileHeaderSize = 64;

// The whole object file of a body.
std::string objectFileBytes(const TBody& body);

}  // namespace kx::scene
