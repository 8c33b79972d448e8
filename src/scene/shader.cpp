/*
 * Writes and reads the header that starts a stored shader.
 */
#include "scene/shader.h"

namespace kx::scene {

void TShader::WriteToStream(core::ByteWriter& out) const {
    out.write(GetIdentity());
    out.shortString(name_, kNameCapacity);
}

void TShader::ReadFromStream(core::ByteReader& in) {
    // Read only to step over it to the name.
    in.read<std::int32_t>("shader identity");
    name_ = in.shortString(kNameCapacity, "shader name");
}

}  // namespace kx::scene
