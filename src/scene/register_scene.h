// Registers the scene classes with the script engine: TObj with all its members, TDisplayList,
// the shadow-state record, the draw-callback types, ObjCopy and joint animation. SetMeshByFile finds files
// through `assets` and logs what it cannot load to `log`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/asset_reader.h"
#include "core/byte_stream.h"
#include "core/log.h"

namespace kx::script {
class Registry;
namespace builtins {
class TStream;
}
}  // namespace kx::script

namespace kx::scene {

void registerScene(script::Registry& reg, const core::AssetReader& assets, const core::Log& log);

// Stream records through a script's TStream: a record goes to the stream in one piece; a
// fixed-size record is read in one piece (a short stream raises the stream's read error) and
// then parsed. Nothing happens for a nil stream.
void writeRecord(script::builtins::TStream* stream, const core::ByteWriter& out);
std::string readRecord(script::builtins::TStream* stream, std::size_t size);
// A record of variable length: `parse` reads it from the rest of the stream, which is left just
// behind the record. A malformed record raises parse's error and leaves the stream where it was.
void readStreamRecord(script::builtins::TStream* stream, std::string_view source,
                      const std::function<void(core::ByteReader&)>& parse);

}  // namespace kx::scene
