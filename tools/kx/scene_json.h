// The text description of a scene that kx scene reads: a JSON document with the view, the
// shading assets, the root surface, the meshes, the objects and their links (docs/scenes.md gives
// every member). Problems are refused with the place and the path of the value at fault.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "json.h"
#include "scene_builder.h"

namespace kx::tool {

// A value of the description that cannot be used: "LINE:COLUMN: PATH: problem".
class DescriptionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Adds everything the description holds to the builder. Throws DescriptionError; returns the
// warnings of the models it imports (a texture left out), each with the place of the model.
std::vector<std::string> buildSceneFromJson(const json::Value& description, SceneBuilder& builder);

}  // namespace kx::tool
