// Model files (OBJ, glTF, FBX, Collada, 3DS, PLY ... whatever the installed assimp reads) turned
// into scene objects and assets: every node of the model becomes a triangle mesh object placed
// like the node and linked under its parent node, the meshes of a node become the triangle lists
// of its object, and every material becomes a material (with its diffuse texture, from a file
// beside the model or embedded in it) that those lists use. An empty root surface holds the
// model, and the view looks at it from in front, a little to the right and above.
#pragma once

#include <string>
#include <vector>

#include "scene_builder.h"

namespace kx::tool {

struct ImportOptions {
    float scale = 1;  // applied to the model's top node
    bool camera = true;  // a view that looks at the model
    std::string name;  // the top node's object name; empty keeps the node's own
};

// Adds the model to the builder, beside what it holds already: the model's objects and assets
// take names that the builder has not given yet (the node's or material's name, or that name
// with "_2", "_3" ... added). Throws SceneBuildError when the file cannot be read as a model or
// the top name is taken; problems that leave a usable scene (a texture that cannot be read) are
// returned as warnings.
std::vector<std::string> importModel(const std::string& path, SceneBuilder& builder, const ImportOptions& options);

}  // namespace kx::tool
