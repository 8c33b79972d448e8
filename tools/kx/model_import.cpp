/*
 * Reads a model file with assimp and rebuilds it in a SceneBuilder as materials, textures and a
 * tree of mesh objects. importModel has assimp triangulate and tidy the data, then hands the scene
 * to a ModelImporter. Its run method converts materials and meshes into tables indexed as assimp
 * numbers them, and then walks the nodes, each of which becomes an object that draws on those
 * tables. Names reserved along the way keep assets and objects distinct. A texture that cannot be
 * used becomes a warning, while an unreadable model or a requested name already in use throws
 * SceneBuildError.
 */
#include "model_import.h"

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "mesh/mesh_edit.h"
#include "render/gl/gl_api.h"

namespace kx::tool {

namespace {

using math::TVec3f;

// One assimp mesh, triangles only, as the arrays a triangle list is drawn from.
struct Part {
    std::vector<TVec3f> vertices;
    std::vector<TVec3f> normals;
    std::vector<float> texCoords;  // two per vertex, or none
    std::vector<float> colors;     // four per vertex, or none
    // Indices count from this part's own first vertex; fill shifts them when it joins several
    // parts.
    std::vector<math::TTriIndices> triangles;
    unsigned material = 0;
};

// Takes only the first set of texture coordinates and of colours. Each array ends up either empty
// or complete for all vertices, and fill relies on that.
Part partOf(const aiMesh& mesh) {
    Part part;
    part.material = mesh.mMaterialIndex;
    for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
        part.vertices.push_back({mesh.mVertices[v].x, mesh.mVertices[v].y, mesh.mVertices[v].z});
        if (mesh.HasNormals()) part.normals.push_back({mesh.mNormals[v].x, mesh.mNormals[v].y, mesh.mNormals[v].z});
        if (mesh.HasTextureCoords(0)) part.texCoords.insert(part.texCoords.end(), {mesh.mTextureCoords[0][v].x, mesh.mTextureCoords[0][v].y});
        if (mesh.HasVertexColors(0)) {
            const aiColor4D& c = mesh.mColors[0][v];
            part.colors.insert(part.colors.end(), {c.r, c.g, c.b, c.a});
        }
    }
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        if (face.mNumIndices != 3) continue;  // points and lines have no place in a triangle list
        part.triangles.push_back({{static_cast<std::int32_t>(face.mIndices[0]), static_cast<std::int32_t>(face.mIndices[1]),
                                   static_cast<std::int32_t>(face.mIndices[2])}});
    }
    return part;
}

// Assimp names matrix elements by row letter and column number, so a1, b1, c1 is the first column.
// For a quarter turn about z, which carries x to y, the result begins 0, 1, 0, 0.
math::TMat4f rotationOf(const aiQuaternion& q) {
    const aiMatrix3x3 r = q.GetMatrix();
    // Column k of RMatrix is the image of axis k.
    return {{r.a1, r.b1, r.c1, 0, r.a2, r.b2, r.c2, 0, r.a3, r.b3, r.c3, 0, 0, 0, 0, 1}};
}

class ModelImporter {
  public:
    // Scene and builder are held by reference and must outlive the importer.
    ModelImporter(const aiScene& scene, SceneBuilder& builder, std::string folder)
        : scene_(scene), builder_(builder), folder_(std::move(folder)) {}

    // The order matters: the requested name is reserved before a material can take it, and
    // materials and parts must be complete before importNode looks them up. The warnings are moved
    // out at the end, so an importer serves for one run.
    std::vector<std::string> run(const ImportOptions& options) {
        if (!options.name.empty()) {
            // A name the user asked for is refused when in use, not given a number as unique would
            // do.
            if (taken(options.name))
                throw SceneBuildError("the name \"" + options.name + "\" is given to an object or asset already");
            names_.insert(options.name);
            topName_ = options.name;
        }
        for (unsigned m = 0; m < scene_.mNumMaterials; ++m)
            materialShaders_.push_back(importMaterial(*scene_.mMaterials[m], m));
        for (unsigned m = 0; m < scene_.mNumMeshes; ++m)
            parts_.push_back(partOf(*scene_.mMeshes[m]));
        // Multiplied from the left, the scale acts after the root's own transformation and so
        // shrinks its offset too: with scale 0.01, a root at x = 100 lands at x = 1. Child nodes
        // inherit it through their parent.
        aiMatrix4x4 scaling;
        aiMatrix4x4::Scaling(aiVector3D(options.scale), scaling);
        importNode(*scene_.mRootNode, nullptr, scaling * scene_.mRootNode->mTransformation, aiMatrix4x4());
        builder_.root();
        // A model without vertices has no bounds, and the view is then left as it was.
        if (options.camera && hasBounds_) lookAtModel();
        return std::move(warnings_);
    }

  private:
    // Looks in names_ as well as in the builder, because a name can be reserved here before
    // anything is added under it.
    bool taken(const std::string& name) const {
        return names_.count(name) != 0 || builder_.hasShader(name) || builder_.object(name) != nullptr;
    }

    // A name no asset or object of the scene has yet, of at most 63 characters.
    std::string unique(std::string base) {
        if (base.empty()) base = "Unnamed";
        // 56 characters leave room for an underscore and six digits within 63. The first repeat
        // gets the number 2, as in "Wheel" and "Wheel_2".
        base = base.substr(0, 56);
        std::string name = base;
        for (int n = 2; taken(name); ++n)
            name = base + "_" + std::to_string(n);
        names_.insert(name);
        return name;
    }

    // The shared render and texture settings, made when first needed.
    std::string settings(bool textured) {
        // A reference to the member that remembers the name, so assigning to it below makes later
        // calls reuse the same settings. An empty string means not made yet.
        std::string& name = textured ? texturedSettings_ : litSettings_;
        if (name.empty()) {
            name = unique(textured ? "LitTextured" : "Lit");
            render::TRenderSettings& s = builder_.addRenderSettings(name);
            s.setSwitch(render::TRenderSettings::Switch::Lighting, 1);
            s.setSwitch(render::TRenderSettings::Switch::Texturing, textured ? 1 : 3);
            s.setSwitch(render::TRenderSettings::Switch::SmoothShading, 1);
        }
        return name;
    }

    std::string textureUnit() {
        // One set of unit settings serves all textured materials, since each of them uses only
        // texture unit 0.
        if (unitSettings_.empty()) {
            unitSettings_ = unique("TextureUnit0");
            render::TTextureSettings& unit = builder_.addTextureSettings(unitSettings_);
            unit.SetTexActive(true, GL_TEXTURE0);
            unit.setTarget(render::TTextureSettings::Target::Texture2D, 1);
            unit.SetTexEnv(1, GL_MODULATE, 0, 0, 0, 0);
        }
        return unitSettings_;
    }

    // The material's diffuse texture, or an empty name (with a warning when it cannot be read).
    std::string importTexture(const aiMaterial& material, const std::string& materialName) {
        aiString file;
        if (material.GetTexture(aiTextureType_DIFFUSE, 0, &file) != AI_SUCCESS) return {};
        std::string path = file.C_Str();
        // unique reserves the name at once, so each way out without a texture has to erase it
        // again.
        const std::string name = unique(materialName + "Texture");
        try {
            if (const aiTexture* embedded = scene_.GetEmbeddedTexture(file.C_Str())) {
                // In assimp a height of 0 marks a compressed picture held in memory, with mWidth
                // as its length in bytes. Any other height means plain texels, which are not an
                // encoded picture file.
                if (embedded->mHeight != 0) {
                    warnings_.push_back("the uncompressed embedded texture of " + materialName + " is left out");
                    names_.erase(name);
                    return {};
                }
                builder_.addPictureTextureFromBytes(
                    PictureKind::Texture2D, name,
                    std::string_view(reinterpret_cast<const char*>(embedded->pcData), embedded->mWidth),
                    "the texture embedded for " + materialName, GL_RGBA);
            } else {
                // Model files may carry Windows separators. With the model in /m, "tex\wood.png"
                // becomes "/m/tex/wood.png".
                std::replace(path.begin(), path.end(), '\\', '/');
                if (!path.starts_with('/') && !folder_.empty()) path = folder_ + "/" + path;
                builder_.addPictureTexture(PictureKind::Texture2D, name, path, GL_RGBA);
            }
        } catch (const SceneBuildError& error) {
            // Only SceneBuildError is softened to a warning; other exceptions end the import.
            warnings_.push_back(std::string(error.what()) + " (" + materialName + " is drawn without it)");
            names_.erase(name);
            return {};
        }
        return name;
    }

    // The material's shaders in drawing order: settings, material, then unit and texture.
    std::vector<std::string> importMaterial(const aiMaterial& source, unsigned index) {
        aiString given;
        const std::string base =
            source.Get(AI_MATKEY_NAME, given) == AI_SUCCESS && given.length > 0 ? given.C_Str() : "Material" + std::to_string(index);
        const std::string name = unique(base);
        render::TMaterial& material = builder_.addMaterial(name);
        using Color = render::TMaterial::Color;
        // These are the key strings behind assimp's AI_MATKEY_COLOR macros. Each macro expands to
        // three arguments, so it cannot be stored as one table entry; the two zeros are passed in
        // the call below.
        const std::pair<const char*, Color> colours[] = {{"$clr.diffuse", Color::Diffuse},
                                                          {"$clr.ambient", Color::Ambient},
                                                          {"$clr.specular", Color::Specular},
                                                          {"$clr.emissive", Color::Emission}};
        for (const auto& [key, which] : colours) {
            aiColor4D c;
            // A colour the file does not give keeps the value the new material came with. Alpha is
            // set to 1 whatever the file says.
            if (aiGetMaterialColor(&source, key, 0, 0, &c) == AI_SUCCESS) material.setColor(which, 1, {c.r, c.g, c.b, 1});
        }
        float shininess = 0;
        // Fixed-function OpenGL accepts shininess from 0 to 128 only, so an exponent of 900
        // becomes 128.
        if (source.Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS)
            material.SetShininess(1, std::clamp(shininess, 0.0f, 128.0f));
        const std::string texture = importTexture(source, name);
        // An empty name covers both a material without a texture and one whose texture failed to
        // load; either is drawn with the untextured settings.
        if (texture.empty()) return {settings(false), name};
        return {settings(true), name, textureUnit(), texture};
    }

    // The node as an object placed by `local` under its parent; `above` is the parent's placement
    // in the world.
    void importNode(const aiNode& node, const std::string* parent, const aiMatrix4x4& local, const aiMatrix4x4& above) {
        // The requested name is in names_ already, so passing it through unique would turn "Car"
        // into "Car_2". The root is recognised by its null parent.
        const std::string name = parent == nullptr && !topName_.empty() ? topName_ : unique(node.mName.C_Str());
        mesh::TTriMesh& obj = builder_.addObject(name, render::SceneClass::TriMesh);
        fill(obj, node);
        aiVector3D scaling, position;
        aiQuaternion rotation;
        // The object stores position, scale and rotation separately, so the matrix has to be
        // split.
        local.Decompose(scaling, rotation, position);
        obj.Position = {position.x, position.y, position.z};
        obj.Scale = {scaling.x, scaling.y, scaling.z};
        obj.RMatrix = rotationOf(rotation);
        if (parent != nullptr) builder_.addLink({render::LinkType::Parent, *parent, 0, name});
        // Points are multiplied on the right, so the parent's placement goes on the left: a node
        // at x = 2 under an unrotated, unscaled parent at x = 10 ends up at 12.
        const aiMatrix4x4 global = above * local;
        grow(obj, global);
        // Children come after their parent has been added, so each link names an existing object.
        // The pointer to name stays good because this call outlasts the recursion.
        for (unsigned c = 0; c < node.mNumChildren; ++c)
            importNode(*node.mChildren[c], &name, node.mChildren[c]->mTransformation, global);
    }

    // The node's meshes in one set of arrays, one triangle list each with its material's shaders.
    void fill(mesh::TTriMesh& obj, const aiNode& node) {
        // Pointers into parts_ are stable here because run filled it before the first node. A mesh
        // used by several nodes is copied into each object.
        std::vector<const Part*> parts;
        for (unsigned k = 0; k < node.mNumMeshes; ++k)
            parts.push_back(&parts_[node.mMeshes[k]]);
        // Decided over all parts beforehand, because the object has one array of each kind: once
        // any part has texture coordinates or colours, the others need filler to keep the entries
        // in step with the vertices.
        const bool uvs = std::any_of(parts.begin(), parts.end(), [](const Part* p) { return !p->texCoords.empty(); });
        const bool colors = std::any_of(parts.begin(), parts.end(), [](const Part* p) { return !p->colors.empty(); });
        std::vector<TVec3f> vertices, normals;
        std::vector<float> texCoords, colorValues;
        std::vector<math::TTriIndices> triangles;
        for (const Part* part : parts) {
            // Both are taken before this part is appended. After a part of 4 vertices the offset
            // is 4, so the triangle 0, 1, 2 of the next part becomes 4, 5, 6.
            const auto offset = static_cast<std::int32_t>(vertices.size());
            const auto first = static_cast<std::int32_t>(triangles.size());
            const std::size_t count = part->vertices.size();
            vertices.insert(vertices.end(), part->vertices.begin(), part->vertices.end());
            // Parts without a kind of array get neutral values: up, (0, 0), white.
            if (part->normals.size() == count)
                normals.insert(normals.end(), part->normals.begin(), part->normals.end());
            else
                normals.insert(normals.end(), count, TVec3f{0, 1, 0});
            if (uvs) {
                if (part->texCoords.empty()) texCoords.insert(texCoords.end(), 2 * count, 0.0f);
                else texCoords.insert(texCoords.end(), part->texCoords.begin(), part->texCoords.end());
            }
            if (colors) {
                if (part->colors.empty()) colorValues.insert(colorValues.end(), 4 * count, 1.0f);
                else colorValues.insert(colorValues.end(), part->colors.begin(), part->colors.end());
            }
            for (const math::TTriIndices& t : part->triangles)
                triangles.push_back({{t[0] + offset, t[1] + offset, t[2] + offset}});
            // The range includes its last triangle: with 2 triangles already present and 3 added,
            // the list runs from 2 to 4.
            const std::int32_t list = obj.addTriList(first, static_cast<std::int32_t>(triangles.size()) - 1);
            builder_.linkListShaders(obj, list, materialShaders_.at(part->material));
        }
        // Reached with empty arrays when the node has no meshes; such a node still becomes an
        // object, since its children are linked to it.
        obj.SetMesh(mesh::meshOf(vertices, triangles));
        obj.arrays.Normals = std::move(normals);
        if (uvs) {
            obj.arrays.TexUnits = 1;
            obj.arrays.TexCoords[0] = {mesh::kTexture0, 2, std::move(texCoords)};
        }
        if (colors) {
            obj.arrays.ColorComponents = 4;
            obj.arrays.Colors = std::move(colorValues);
        }
    }

    // Widens the box around the whole model by this object's vertices in world space. It needs the
    // mesh that fill has set.
    void grow(const mesh::TTriMesh& obj, const aiMatrix4x4& global) {
        for (const TVec3f& v : obj.GetMesh()->vertices()) {
            const aiVector3D w = global * aiVector3D(v.x, v.y, v.z);
            const TVec3f p{w.x, w.y, w.z};
            // The first vertex seeds both corners. Starting from the zero defaults would draw the
            // origin into the box, so a model from x = 5 to 7 would seem to reach from 0 to 7.
            if (!hasBounds_) low_ = high_ = p;
            low_ = {std::min(low_.x, p.x), std::min(low_.y, p.y), std::min(low_.z, p.z)};
            high_ = {std::max(high_.x, p.x), std::max(high_.y, p.y), std::max(high_.z, p.z)};
            hasBounds_ = true;
        }
    }

    void lookAtModel() {
        const TVec3f centre{(low_.x + high_.x) / 2, (low_.y + high_.y) / 2, (low_.z + high_.z) / 2};
        // Half the box's diagonal: a box of 2 by 3 by 6 has diagonal 7 and radius 3.5, which puts
        // the eye 3.15 right, 3.15 up and 8.4 in front of the centre. The lower limit keeps eye
        // and centre apart when the model is a single point.
        const float radius = std::max(0.5f * std::hypot(high_.x - low_.x, high_.y - low_.y, high_.z - low_.z), 1e-3f);
        // From in front, a little to the right and above: three sides of a box are seen.
        const TVec3f eye{centre.x + 0.9f * radius, centre.y + 0.9f * radius, centre.z + 2.4f * radius};
        if (const std::optional<math::TMat4f> view = lookAt(eye, centre, {0, 1, 0})) builder_.setView(*view);
    }

    const aiScene& scene_;
    SceneBuilder& builder_;
    std::string folder_;
    std::vector<std::string> warnings_;
    // Indexed by assimp's material number, as Part::material is; each entry lists shader names in
    // drawing order.
    std::vector<std::vector<std::string>> materialShaders_;
    std::vector<Part> parts_;
    std::set<std::string> names_;
    std::string litSettings_, texturedSettings_, unitSettings_, topName_;
    bool hasBounds_ = false;
    // Corners of the box in world coordinates, meaningful only once hasBounds_ is true.
    TVec3f low_{}, high_{};
};

}  // namespace

std::vector<std::string> importModel(const std::string& path, SceneBuilder& builder, const ImportOptions& options) {
    // Owns the scene that ReadFile returns, so it has to live until run has finished.
    Assimp::Importer importer;
    // Makes the sorting step below drop point and line meshes, so that materials and nodes are
    // left with triangles.
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    // Normals are generated only for meshes that lack them. Flipping the texture coordinates moves
    // their origin from the lower left corner to the upper left.
    const unsigned steps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                           aiProcess_SortByPType | aiProcess_FlipUVs | aiProcess_ValidateDataStructure;
    const aiScene* scene = importer.ReadFile(path, steps);
    if (scene == nullptr || scene->mRootNode == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0)
        throw SceneBuildError(path + ": cannot be read as a model: " + importer.GetErrorString());
    // Absolute, so the pictures beside the model are not taken from the folder of a description.
    ModelImporter model(*scene, builder, std::filesystem::absolute(path).parent_path().string());
    return model.run(options);
}

}  // namespace kx::tool
