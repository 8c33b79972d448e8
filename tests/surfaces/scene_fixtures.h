// Scenes for the loader tests, written with the scene-file writer from objects the test owns, so a
// test can also write scenes the loader must refuse.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mesh/evaluator_2d.h"
#include "mesh/mesh.h"
#include "mesh/tri_mesh.h"
#include "render/asset_registries.h"
#include "render/material.h"
#include "render/scene_file.h"
#include "render/scene_loader.h"

namespace kx::render::testing {

// One triangle (0, 0, 0), (1, 0, 0), (0, 1, 0) with one list over it.
inline void buildTriangle(mesh::TTriMesh& obj) {
    mesh::TMesh& m = *obj.GetMesh();
    m.CreateVertices(3);
    m.SetVert(1, 1, 0, 0);
    m.SetVert(2, 0, 1, 0);
    m.CreateTriangles(1);
    m.SetTri(0, 0, 1, 2);
    obj.addTriList(0, 0);
}

class TestScene {
  public:
    TestScene() { content.root = root.get(); }

    render::TMaterial& material(const std::string& name) {
        materials.push_back(std::make_unique<render::TMaterial>());
        materials.back()->SetName(name);
        content.materials.push_back(materials.back().get());
        return *materials.back();
    }
    // An object with a triangle of its own.
    mesh::TTriMesh& object(const std::string& name, render::SceneClass cls = render::SceneClass::TriMesh) {
        objects.push_back(std::make_unique<mesh::TTriMesh>());
        mesh::TTriMesh& obj = *objects.back();
        obj.SetName(name);
        buildTriangle(obj);
        content.objects.push_back({cls, &obj, {}});
        return obj;
    }
    mesh::TTriMesh& instance(const std::string& name, const std::string& source,
                             render::SceneClass cls = render::SceneClass::TriMesh) {
        mesh::TTriMesh& obj = object(name, cls);
        content.objects.back().instanceOf = source;
        return obj;
    }
    void link(render::LinkType type, const std::string& first, std::int32_t number, const std::string& second) {
        content.links.push_back({type, first, number, second});
    }
    std::string file() const { return render::writeSceneFile(content); }

    std::unique_ptr<mesh::TEvaluator2D> root = std::make_unique<mesh::TEvaluator2D>();
    std::vector<std::unique_ptr<render::TMaterial>> materials;
    std::vector<std::unique_ptr<mesh::TTriMesh>> objects;
    render::SceneContent content;
};

// Leaves the process as the test found it: the loaded root (and the scene under it) and every
// registered asset go.
class SceneLoaderTest : public ::testing::Test {
  protected:
    void TearDown() override {
        delete render::sceneRoot();
        render::clearAllAssets();
    }
};

}  // namespace kx::render::testing
