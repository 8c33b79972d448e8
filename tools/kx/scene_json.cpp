/*
 * Walks a parsed JSON description and makes the matching calls on a SceneBuilder. Values travel as
 * Nodes, which pair a value with its path so that a failed check can say where it is.
 * DescriptionReader::read sets the order: assets come before the root and the meshes, whose shader
 * names are looked up at once; meshes and models come before the objects that use or copy them;
 * names of objects in parents and links are checked at the end, when all objects exist. Words go
 * through the choice tables to GL and scene codes. A failure throws and leaves the builder partly
 * filled.
 */
#include "scene_json.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mesh/mesh_edit.h"
#if KX_WITH_IMPORT
#include "model_import.h"
#endif
#include "render/dynamic_textures.h"
#include "render/gl/gl_api.h"
#include "render/static_textures.h"

namespace kx::tool {

namespace {

using json::Value;
using math::TVec3f;
using Choice = std::pair<std::string_view, std::int32_t>;
using Choices = std::span<const Choice>;

// A value with its path in the description, for messages.
class Node {
  public:
    // Paths grow as nodes are derived: the document is "scene", get adds a dot and the key, and
    // item adds an index. The y scale of the third object is thus scene.objects[2].scale[1].
    Node(const Value& value, std::string path) : value_(value), path_(std::move(path)) {}

    [[noreturn]] void fail(const std::string& problem) const {
        throw DescriptionError(value_.place() + ": " + path_ + ": " + problem);
    }

    const std::string& path() const { return path_; }
    std::string place() const { return value_.place(); }
    bool has(std::string_view key) const { return value_.find(key) != nullptr; }
    // A missing member is no error here, and the type of a present one is not looked at until a
    // method such as real or text reads it.
    std::optional<Node> get(std::string_view key) const {
        const Value* member = value_.find(key);
        if (member == nullptr) return std::nullopt;
        return Node(*member, path_ + "." + std::string(key));
    }
    // For members that must be there. The message is placed at the enclosing object, as a missing
    // member has no place of its own.
    Node at(std::string_view key) const {
        std::optional<Node> member = get(key);
        if (!member) fail("needs the member \"" + std::string(key) + "\"");
        return *member;
    }
    // An object whose members are all among `keys` (a misspelt member is no silent default).
    void object(const std::vector<std::string_view>& keys) const {
        // This is also where a reader learns that it was given an object at all: has and get do
        // not ask.
        if (!value_.isObject()) fail("expected an object");
        for (const std::string& key : value_.keys)
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) fail("has no member \"" + key + "\"");
    }
    // Doubles as the type check for arrays, which is why callers ask for it before they use item.
    std::size_t size() const {
        if (!value_.isArray()) fail("expected an array");
        return value_.items.size();
    }
    // Checks neither type nor bounds; the index has to come from a loop or a test on size().
    Node item(std::size_t i) const { return Node(value_.items[i], path_ + "[" + std::to_string(i) + "]"); }
    template <typename Visit>
    void each(Visit visit) const {
        for (std::size_t i = 0; i < size(); ++i)
            visit(item(i));
    }

    double number() const {
        if (!value_.isNumber()) fail("expected a number");
        return value_.number;
    }
    float real() const {
        const double x = number();
        // Tested after narrowing: 1e39 is finite as a double but not as a float.
        if (!std::isfinite(static_cast<float>(x))) fail("the number does not fit a single");
        return static_cast<float>(x);
    }
    // Both limits are included. When `hi` lies below `lo`, as for a vertex number in a mesh
    // without vertices (0 to -1), every number is refused.
    std::int32_t integer(std::int64_t lo = INT32_MIN, std::int64_t hi = INT32_MAX) const {
        const double x = number();
        // Compared as doubles, before the cast, so the cast cannot overflow with the default
        // limits. 2.5 fails the floor test, and so would a NaN, which differs from itself.
        if (x != std::floor(x) || x < static_cast<double>(lo) || x > static_cast<double>(hi))
            fail("expected a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
        return static_cast<std::int32_t>(x);
    }
    bool flag() const {
        if (!value_.isBool()) fail("expected true or false");
        return value_.boolean;
    }
    std::string text() const {
        if (!value_.isString()) fail("expected a string");
        return value_.text;
    }
    // A name of a scene object or asset: at most 63 characters.
    std::string name() const {
        std::string s = text();
        // size() counts bytes, so a letter that UTF-8 writes in two bytes uses up two of the 63.
        if (s.size() > 63) fail("names have at most 63 characters");
        return s;
    }
    // Accepts `least` to `most` numbers, both included; equal limits ask for an exact count and
    // get the shorter message. The count is checked before any number is read.
    std::vector<float> reals(std::size_t least, std::size_t most) const {
        const std::size_t n = size();
        if (n < least || n > most)
            fail(least == most ? "expected " + std::to_string(least) + " numbers"
                               : "expected " + std::to_string(least) + " to " + std::to_string(most) + " numbers");
        std::vector<float> values;
        for (std::size_t i = 0; i < n; ++i)
            values.push_back(item(i).real());
        return values;
    }
    TVec3f vec3() const {
        const std::vector<float> v = reals(3, 3);
        return {v[0], v[1], v[2]};
    }
    std::int32_t choice(Choices choices) const {
        // A number is taken as the code itself and not looked up, so a description can give a code
        // for which the table has no word.
        if (value_.isNumber()) return integer();
        const std::string word = text();
        // Gathers the words passed over, in table order. When none matches it holds the whole
        // table for the message.
        std::string known;
        for (const auto& [name, code] : choices) {
            if (name == word) return code;
            known += (known.empty() ? "" : ", ") + std::string(name);
        }
        fail("\"" + word + "\" is none of " + known);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> list;
        each([&list](const Node& n) { list.push_back(n.name()); });
        return list;
    }

  private:
    // A reference, so the parsed description must outlive its nodes, also those kept in
    // objectReferences_. Nodes can be copied into a vector but not assigned to.
    const Value& value_;
    std::string path_;
};

// ---- the words of the description --------------------------------------------------------------

// Tri-state bytes of the settings: leave alone, enable, enable and set, disable.
constexpr Choice kTriState[] = {{"leave", 0}, {"enable", 1}, {"set", 2}, {"disable", 3}};
// Used for the face of a material and for the culled face of render settings.
constexpr Choice kFaces[] = {{"front", GL_FRONT}, {"back", GL_BACK}, {"front_and_back", GL_FRONT_AND_BACK}};
constexpr Choice kFilters[] = {{"nearest", GL_NEAREST},
                              {"linear", GL_LINEAR},
                              {"nearest_mipmap_nearest", GL_NEAREST_MIPMAP_NEAREST},
                              {"linear_mipmap_nearest", GL_LINEAR_MIPMAP_NEAREST},
                              {"nearest_mipmap_linear", GL_NEAREST_MIPMAP_LINEAR},
                              {"linear_mipmap_linear", GL_LINEAR_MIPMAP_LINEAR}};
constexpr Choice kComponents[] = {{"rgb", GL_RGB}, {"rgba", GL_RGBA}, {"luminance", GL_LUMINANCE}, {"alpha", GL_ALPHA}};
constexpr Choice kFunctions[] = {{"never", GL_NEVER},   {"less", GL_LESS},         {"equal", GL_EQUAL},
                                {"lequal", GL_LEQUAL}, {"greater", GL_GREATER},   {"notequal", GL_NOTEQUAL},
                                {"gequal", GL_GEQUAL}, {"always", GL_ALWAYS}};
constexpr Choice kBlendFactors[] = {{"zero", GL_ZERO},
                                   {"one", GL_ONE},
                                   {"src_color", GL_SRC_COLOR},
                                   {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
                                   {"src_alpha", GL_SRC_ALPHA},
                                   {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
                                   {"dst_alpha", GL_DST_ALPHA},
                                   {"one_minus_dst_alpha", GL_ONE_MINUS_DST_ALPHA},
                                   {"dst_color", GL_DST_COLOR},
                                   {"one_minus_dst_color", GL_ONE_MINUS_DST_COLOR}};
// Used for both sides of poly_mode and for the mesh mode of the root.
constexpr Choice kPolygonModes[] = {{"point", GL_POINT}, {"line", GL_LINE}, {"fill", GL_FILL}};
constexpr Choice kEnvModes[] = {{"modulate", GL_MODULATE}, {"decal", GL_DECAL}, {"blend", GL_BLEND},
                               {"replace", GL_REPLACE},   {"add", GL_ADD},     {"combine", GL_COMBINE}};
// readObject casts the code straight to render::SceneClass, so the numbers here must agree with
// that enumeration.
constexpr Choice kClasses[] = {{"trimesh", 0}, {"animesh", 1}, {"skinmesh", 2}};
// readLink casts the code straight to render::LinkType, so these numbers must agree with it too.
constexpr Choice kLinkTypes[] = {
    {"object_shader", 0}, {"root_shader", 1}, {"patch_shader", 2}, {"parent", 3}, {"joint", 4}};

// readRenderSettings takes both the permitted member names and the setter calls from this table,
// so a new row is all that a further switch needs there.
constexpr std::pair<std::string_view, render::TRenderSettings::Switch> kSwitches[] = {
    {"depth_write", render::TRenderSettings::Switch::DepthWrite},
    {"fog", render::TRenderSettings::Switch::Fog},
    {"fragment_program", render::TRenderSettings::Switch::FragmentProgram},
    {"lighting", render::TRenderSettings::Switch::Lighting},
    {"line_smooth", render::TRenderSettings::Switch::LineSmooth},
    {"normalize", render::TRenderSettings::Switch::Normalize},
    {"point_smooth", render::TRenderSettings::Switch::PointSmooth},
    {"poly_smooth", render::TRenderSettings::Switch::PolySmooth},
    {"rescale_normal", render::TRenderSettings::Switch::RescaleNormal},
    {"separate_color", render::TRenderSettings::Switch::SeparateColor},
    {"smooth_shading", render::TRenderSettings::Switch::SmoothShading},
    {"texturing", render::TRenderSettings::Switch::Texturing},
    {"two_sided", render::TRenderSettings::Switch::TwoSided},
    {"vertex_program", render::TRenderSettings::Switch::VertexProgram},
};

// Unlike the switches, these names are also spelled out in the list of permitted members in
// readTextureSettings; a new row needs its name there as well.
constexpr std::pair<std::string_view, render::TTextureSettings::Target> kTargets[] = {
    {"texture_1d", render::TTextureSettings::Target::Texture1D},
    {"texture_2d", render::TTextureSettings::Target::Texture2D},
    {"texture_3d", render::TTextureSettings::Target::Texture3D},
    {"texture_cubemap", render::TTextureSettings::Target::Cubemap},
};

std::uint8_t triState(const Node& n) {
    return static_cast<std::uint8_t>(n.choice(kTriState));
}

render::Rgba color(const Node& n) {
    const std::vector<float> c = n.reals(3, 4);
    // Three numbers make an opaque colour: [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    return {c[0], c[1], c[2], c.size() == 4 ? c[3] : 1.0f};
}

// A shader name, which must name an asset of the description.
std::string shaderName(const Node& n, const SceneBuilder& builder) {
    std::string name = n.name();
    // Looks at what the builder holds at this moment, so the asset sections must be read before
    // anything that names a shader. Models are read after the meshes, so objects and links can
    // name the materials a model brought, but the root and the meshes cannot.
    if (!builder.hasShader(name)) n.fail("no asset is called \"" + name + "\"");
    return name;
}

std::vector<std::string> shaderNames(const Node& n, const SceneBuilder& builder) {
    std::vector<std::string> names;
    // Each name is checked as its own node, so a failure points at the element and not at the
    // whole array.
    n.each([&](const Node& item) { names.push_back(shaderName(item, builder)); });
    return names;
}

// ---- the view ---------------------------------------------------------------------------------

void readView(const Node& doc, SceneBuilder& builder) {
    if (const auto view = doc.get("view")) {
        const std::vector<float> m = view->reals(16, 16);
        math::TMat4f matrix{};
        // The numbers are taken in storage order, which is column by column as lookAt lays its
        // matrix out: a translation sits in the 13th to 15th number.
        std::copy(m.begin(), m.end(), matrix.m);
        builder.setView(matrix);
    }
    // Read after "view", so the camera wins when a description has both.
    if (const auto camera = doc.get("camera")) {
        camera->object({"position", "target", "up"});
        const TVec3f up = camera->has("up") ? camera->at("up").vec3() : TVec3f{0, 1, 0};
        const std::optional<math::TMat4f> view = lookAt(camera->at("position").vec3(), camera->at("target").vec3(), up);
        if (!view) camera->fail("the camera looks nowhere: its target is its position or lies straight along up");
        builder.setView(*view);
    }
}

// ---- assets ------------------------------------------------------------------------------------

void readMaterial(const Node& n, SceneBuilder& builder) {
    n.object({"name", "face", "ambient", "diffuse", "specular", "emission", "shininess"});
    render::TMaterial& material = builder.addMaterial(n.at("name").name());
    // Members left out keep what the builder's new material started with.
    if (const auto face = n.get("face")) material.SetFace(face->choice(kFaces));
    using Color = render::TMaterial::Color;
    // Pairs each member name with the colour it sets, so the four share one way of being read.
    for (const auto& [key, which] : {std::pair{"ambient", Color::Ambient}, std::pair{"diffuse", Color::Diffuse},
                                     std::pair{"specular", Color::Specular}, std::pair{"emission", Color::Emission}})
        if (const auto c = n.get(key)) material.setColor(which, 1, color(*c));
    if (const auto shininess = n.get("shininess")) material.SetShininess(1, shininess->real());
}

void readTexture(const Node& n, SceneBuilder& builder) {
    n.object({"name", "kind", "file", "components", "min_filter", "mag_filter", "mipmap", "width", "height", "size"});
    const std::string name = n.at("name").name();
    const std::string kind = n.has("kind") ? n.at("kind").text() : "2d";
    const std::int32_t components = n.has("components") ? n.at("components").choice(kComponents) : GL_RGB;
    // Stays null until one of the branches below recognises the kind, which is what the test after
    // them asks.
    render::TTexture* texture = nullptr;
    const std::pair<std::string_view, PictureKind> fileKinds[] = {{"1d", PictureKind::Texture1D},
                                                                   {"2d", PictureKind::Texture2D},
                                                                   {"3d", PictureKind::Texture3D},
                                                                   {"cubemap", PictureKind::Cubemap}};
    for (const auto& [word, picture] : fileKinds)
        if (kind == word) {
            try {
                texture = &builder.addPictureTexture(picture, name, n.at("file").text(), components);
            } catch (const SceneBuildError& error) {
                // Gives the builder's message the place and path of the "file" member.
                n.at("file").fail(error.what());
            }
        }
    if (kind == "dynamic_2d") {
        auto dynamic = std::make_unique<render::TDynamicTexture2D>();
        // A dynamic texture has no picture to take its size from, so both sides are required here,
        // each from 1 to 4096.
        dynamic->Rescale(n.at("width").integer(1, 4096), n.at("height").integer(1, 4096));
        texture = &builder.addTexture(std::move(dynamic), name);
    } else if (kind == "dynamic_cubemap") {
        auto dynamic = std::make_unique<render::TDynamicTextureCubemap>();
        dynamic->Rescale(n.at("size").integer(1, 4096));
        texture = &builder.addTexture(std::move(dynamic), name);
    } else if (kind == "default") {
        texture = &builder.addTexture(std::make_unique<render::TTextureDefault>(), name);
    }
    // at("kind") finds its member here: without one the kind is "2d", which has already made a
    // texture or thrown.
    if (texture == nullptr)
        n.at("kind").fail("\"" + kind + "\" is none of 1d, 2d, 3d, cubemap, dynamic_2d, dynamic_cubemap, default");
    // File textures received their components while decoding; for the dynamic and default kinds
    // this is the first time. Filters and mipmap flag follow for all kinds, and those left out
    // stay as the texture has them.
    texture->setComponents(components);
    if (const auto f = n.get("min_filter")) texture->SetMinFilter(f->choice(kFilters));
    if (const auto f = n.get("mag_filter")) texture->SetMagFilter(f->choice(kFilters));
    if (const auto mipmap = n.get("mipmap")) texture->setGenerateMipmap(mipmap->flag() ? 1 : 0);
}

void readRenderSettings(const Node& n, SceneBuilder& builder) {
    std::vector<std::string_view> keys = {"name",       "alpha_test", "blend",      "cull_face", "depth_test",
                                          "color",      "line_width", "point_size", "poly_mode"};
    // The table's names join the list before the check, since object refuses whatever is not in
    // it.
    for (const auto& entry : kSwitches)
        keys.push_back(entry.first);
    n.object(keys);
    render::TRenderSettings& settings = builder.addRenderSettings(n.at("name").name());
    for (const auto& [key, which] : kSwitches)
        if (const auto s = n.get(key)) settings.setSwitch(which, triState(*s));
    // Once the block is there its state is required. The fallbacks, GL_ALWAYS and 0, make a test
    // that lets every fragment pass.
    if (const auto a = n.get("alpha_test")) {
        a->object({"state", "func", "ref"});
        settings.SetAlphaTest(triState(a->at("state")), a->has("func") ? a->at("func").choice(kFunctions) : GL_ALWAYS,
                              a->has("ref") ? a->at("ref").real() : 0);
    }
    // The fallback factors give ordinary transparency: a fragment with alpha 0.25 contributes a
    // quarter of its colour and keeps three quarters of what is there.
    if (const auto b = n.get("blend")) {
        b->object({"state", "src", "dst"});
        settings.SetBlendFunc(triState(b->at("state")),
                              b->has("src") ? b->at("src").choice(kBlendFactors) : GL_SRC_ALPHA,
                              b->has("dst") ? b->at("dst").choice(kBlendFactors) : GL_ONE_MINUS_SRC_ALPHA);
    }
    // Without a mode the back faces are the ones culled.
    if (const auto c = n.get("cull_face")) {
        c->object({"state", "mode"});
        settings.SetCullFace(triState(c->at("state")), c->has("mode") ? c->at("mode").choice(kFaces) : GL_BACK);
    }
    // The fallback GL_LEQUAL also passes equal depths, so geometry drawn a second time in the same
    // place still shows.
    if (const auto d = n.get("depth_test")) {
        d->object({"state", "func"});
        settings.SetDepthTest(triState(d->at("state")), d->has("func") ? d->at("func").choice(kFunctions) : GL_LEQUAL);
    }
    if (const auto c = n.get("color")) {
        const render::Rgba rgba = color(*c);
        settings.SetColor(1, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    if (const auto w = n.get("line_width")) settings.SetLineWidth(1, w->real());
    if (const auto s = n.get("point_size")) settings.SetPointSize(1, s->real());
    // One call sets both sides, so both members are required.
    if (const auto p = n.get("poly_mode")) {
        p->object({"front", "back"});
        settings.SetPolyMode(1, p->at("front").choice(kPolygonModes), p->at("back").choice(kPolygonModes));
    }
}

void readTextureSettings(const Node& n, SceneBuilder& builder) {
    n.object({"name", "unit", "texture_1d", "texture_2d", "texture_3d", "texture_cubemap", "env_mode", "env_color",
              "reflect"});
    render::TTextureSettings& settings = builder.addTextureSettings(n.at("name").name());
    // The description counts units from 0 and GL numbers them upwards from GL_TEXTURE0: unit 3
    // becomes GL_TEXTURE0 + 3.
    if (const auto unit = n.get("unit")) settings.SetTexActive(true, GL_TEXTURE0 + unit->integer(0, 31));
    for (const auto& [key, target] : kTargets)
        if (const auto s = n.get(key)) settings.setTarget(target, triState(*s));
    // Mode and colour go in with one call, so the colour is read just when a mode is given;
    // without one it is (0, 0, 0, 0).
    if (const auto mode = n.get("env_mode")) {
        const render::Rgba c = n.has("env_color") ? color(n.at("env_color")) : render::Rgba{0, 0, 0, 0};
        settings.SetTexEnv(1, mode->choice(kEnvModes), c[0], c[1], c[2], c[3]);
    }
    if (const auto r = n.get("reflect")) settings.SetTexReflect(triState(*r));
}

void readProgram(const Node& n, SceneBuilder& builder, bool fragment) {
    n.object({"name", "file", "text"});
    std::string text;
    // The file is used when both members are there. With neither, the failure asks for "text".
    if (const auto file = n.get("file")) {
        try {
            text = builder.programFile(file->text());
        } catch (const SceneBuildError& error) {
            file->fail(error.what());
        }
    } else {
        text = n.at("text").text();
    }
    builder.addProgram(fragment, n.at("name").name(), text);
}

// ---- the root surface ---------------------------------------------------------------------------

// A patch address [column, row] inside the root's grid.
std::pair<std::int32_t, std::int32_t> patchOf(const Node& n, const mesh::TEvaluator2D& root) {
    if (n.size() != 2) n.fail("expected [column, row]");
    // The limits come from the surface itself, so readRootGrid must have set its dimensions. In a
    // grid of 4 columns and 3 rows, columns run from 0 to 3 and rows from 0 to 2.
    return {n.item(0).integer(0, root.patchesU() - 1), n.item(1).integer(0, root.patchesV() - 1)};
}

void readRootGrid(const Node& n, mesh::TEvaluator2D& root) {
    const Node patches = n.at("patches");
    if (patches.size() != 2) patches.fail("expected [columns, rows]");
    const std::vector<float> origin = n.has("origin") ? n.at("origin").reals(2, 2) : std::vector<float>{0, 0};
    const std::vector<float> size = n.at("size").reals(2, 2);
    // At least one patch each way; the upper end is left to gridProblem.
    const std::int32_t u = patches.item(0).integer(1), v = patches.item(1).integer(1);
    // Asked before the surface is changed. An empty answer means the grid can be made; otherwise
    // the text becomes the message.
    if (const std::string problem = mesh::TEvaluator2D::gridProblem(u, v, origin[0], origin[1], size[0], size[1]);
        !problem.empty())
        n.fail(problem);
    mesh::SurfaceOptions options;
    // A root is ground: filled unless the description says otherwise.
    options.meshMode = n.has("mesh_mode") ? n.at("mesh_mode").choice(kPolygonModes) : GL_FILL;
    // The options not named in the description keep the defaults of SurfaceOptions; the mesh mode
    // above is the one given its own default here.
    if (const auto f = n.get("auto_normal")) options.autoNormal = f->flag();
    if (const auto f = n.get("texturing")) options.texturing = f->flag();
    if (const auto f = n.get("normals_up")) options.normalsUp = f->flag();
    root.SetOptions(options);
    // Display lists are on unless the description turns them off.
    root.UseDisplayLists(n.has("display_lists") ? n.at("display_lists").flag() : true);
    root.SetDimensions(u, v, origin[0], origin[1], size[0], size[1]);
    if (const auto r = n.get("resolution")) {
        if (r->size() != 2) r->fail("expected [steps along u, steps along v]");
        root.SetResolution(r->item(0).integer(1, mesh::kMaxSurfaceResolution),
                           r->item(1).integer(1, mesh::kMaxSurfaceResolution));
    }
}

void readRootPatches(const Node& n, mesh::TEvaluator2D& root, SceneBuilder& builder) {
    if (const auto heights = n.get("heights")) {
        // A patch spans three points each way and shares its edge points with its neighbours, so n
        // patches need 2n + 1 points. A root of 4 columns and 3 rows takes 7 rows of 9 heights.
        const std::size_t rows = static_cast<std::size_t>(2 * root.patchesV() + 1);
        const std::size_t columns = static_cast<std::size_t>(2 * root.patchesU() + 1);
        if (heights->size() != rows) heights->fail("expected " + std::to_string(rows) + " rows of heights");
        for (std::size_t g = 0; g < rows; ++g) {
            const std::vector<float> row = heights->item(g).reals(columns, columns);
            for (std::size_t k = 0; k < columns; ++k) {
                // The point is read, changed and written back so that its x and z stay where the
                // grid put them; a height replaces y alone. The row comes first in these calls,
                // while patch addresses begin with the column.
                TVec3f p = root.gridPoint(static_cast<std::int32_t>(g), static_cast<std::int32_t>(k));
                p.y = row[k];
                root.setGridPoint(static_cast<std::int32_t>(g), static_cast<std::int32_t>(k), p);
            }
        }
    }
    // Comes before "patch_tex_coords", whose set numbers are checked against the sets made here.
    if (const auto sets = n.get("tex_coord_sets")) {
        root.CreatePatchTexCoordSets(static_cast<std::int32_t>(sets->size()));
        for (std::size_t i = 0; i < sets->size(); ++i) {
            // One set is four coordinate pairs in a row, eight numbers.
            const std::vector<float> c = sets->item(i).reals(8, 8);
            root.SetPatchTexCoordSet(static_cast<std::int32_t>(i), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        }
    }
    if (const auto uses = n.get("patch_tex_coords"))
        uses->each([&](const Node& use) {
            use.object({"patch", "set"});
            const auto [c, r] = patchOf(use.at("patch"), root);
            // With two sets the numbers 0 and 1 are accepted; with none the upper limit is -1 and
            // every number is refused.
            root.SetPatchTexCoord(c, r, use.at("set").integer(0, static_cast<std::int64_t>(root.texCoordSets().size()) - 1));
        });
    // setPatchFlags writes both flags at once, so the one not meant is read back and passed on.
    // That way a patch listed under "hidden" and "flat" ends up with both, as the flat loop below
    // keeps Visible in the same manner.
    if (const auto hidden = n.get("hidden"))
        hidden->each([&](const Node& p) {
            const auto [c, r] = patchOf(p, root);
            root.setPatchFlags(c, r, root.patch(c, r)->Flat, false);
        });
    if (const auto flat = n.get("flat"))
        flat->each([&](const Node& p) {
            const auto [c, r] = patchOf(p, root);
            root.setPatchFlags(c, r, true, root.patch(c, r)->Visible);
        });
    // Covers the whole grid, last patch included. This and SetBoundings come after the heights and
    // flags, so that they work from the final ones.
    root.SetFlatPatchEdges(0, 0, root.patchesU() - 1, root.patchesV() - 1);
    root.SetBoundings();
    // Links name their object, and the surface goes by "Root", the name readLink uses for it as
    // well.
    if (const auto shaders = n.get("shaders"))
        for (const std::string& shader : shaderNames(*shaders, builder))
            builder.addLink({render::LinkType::RootShader, "Root", 0, shader});
    if (const auto patchShaders = n.get("patch_shaders"))
        patchShaders->each([&](const Node& entry) {
            entry.object({"patch", "shaders"});
            // The link carries a single patch number, counted along the rows: column 2 of row 1 in
            // a grid 4 columns wide is 2 + 1 * 4 = 6.
            const auto [c, r] = patchOf(entry.at("patch"), root);
            for (const std::string& shader : shaderNames(entry.at("shaders"), builder))
                builder.addLink({render::LinkType::PatchShader, "Root", c + r * root.patchesU(), shader});
        });
}

void readRoot(const Node& n, SceneBuilder& builder) {
    n.object({"patches", "origin", "size", "resolution", "display_lists", "mesh_mode", "auto_normal",
              "texturing", "normals_up", "heights", "tex_coord_sets", "patch_tex_coords", "hidden", "flat", "shaders",
              "patch_shaders"});
    mesh::TEvaluator2D& root = builder.root();
    // Has to come first: the expected number of heights and the limits of patch addresses follow
    // from the grid it sets.
    readRootGrid(n, root);
    readRootPatches(n, root, builder);
}

// ---- meshes and objects -------------------------------------------------------------------------

struct MeshList {
    // Triangle numbers from 0, with `last` included: a list of one triangle has both equal.
    std::int32_t first, last;
    std::vector<std::string> shaders;
};

// A mesh of the description, read once and given to every object that uses it.
struct MeshData {
    std::vector<TVec3f> vertices;
    std::vector<math::TTriIndices> triangles;
    mesh::VertexArrays arrays;
    std::vector<MeshList> lists;

    // Leaves the data unchanged, so that the next object can be filled from it. The lists are
    // added in their order here, because readObject uses the index in `lists` as the list number
    // in its shader links.
    void fill(mesh::TTriMesh& obj) const {
        obj.SetMesh(mesh::meshOf(vertices, triangles));
        obj.arrays = arrays;
        for (const MeshList& list : lists)
            obj.addTriList(list.first, list.last);
    }
};

// `count` entries of `components` numbers each (per vertex).
std::vector<float> perVertex(const Node& n, std::size_t count, std::size_t least, std::size_t most,
                             std::int32_t& components) {
    if (n.size() != count) n.fail("expected one entry per vertex, " + std::to_string(count));
    // All entries end up in one flat list: two colours of three numbers each make six values.
    std::vector<float> values;
    for (std::size_t i = 0; i < count; ++i) {
        const std::vector<float> entry = n.item(i).reals(least, most);
        // The first entry decides for all. Where 3 to 4 numbers are permitted and the first has 4,
        // a later entry with 3 is refused.
        if (i == 0) components = static_cast<std::int32_t>(entry.size());
        if (static_cast<std::int32_t>(entry.size()) != components) n.item(i).fail("entries differ in length");
        values.insert(values.end(), entry.begin(), entry.end());
    }
    return values;
}

MeshData readMesh(const Node& n, const SceneBuilder& builder) {
    n.object({"name", "vertices", "triangles", "normals", "colors", "tex_coords", "tex_coord_sets", "lists", "shaders"});
    MeshData data;
    n.at("vertices").each([&data](const Node& v) { data.vertices.push_back(v.vec3()); });
    // Signed on purpose of the limits below: without vertices vertexCount - 1 is -1, where an
    // unsigned count would wrap to a huge number.
    const auto vertexCount = static_cast<std::int64_t>(data.vertices.size());
    // Read after the vertices, whose number bounds the indices: with 8 vertices they run from 0 to
    // 7.
    n.at("triangles").each([&](const Node& t) {
        if (t.size() != 3) t.fail("expected three vertex numbers");
        data.triangles.push_back({{t.item(0).integer(0, vertexCount - 1), t.item(1).integer(0, vertexCount - 1),
                                   t.item(2).integer(0, vertexCount - 1)}});
    });
    const std::size_t count = data.vertices.size();
    std::int32_t components = 0;
    if (const auto normals = n.get("normals")) {
        // The flat values are regrouped in threes; the normal of vertex 2 is made of the values 6,
        // 7 and 8.
        const std::vector<float> values = perVertex(*normals, count, 3, 3, components);
        for (std::size_t i = 0; i < count; ++i)
            data.arrays.Normals.push_back({values[3 * i], values[3 * i + 1], values[3 * i + 2]});
    }
    if (const auto colors = n.get("colors")) {
        // Colours stay flat, so the number of components per vertex is stored with them.
        data.arrays.Colors = perVertex(*colors, count, 3, 4, components);
        data.arrays.ColorComponents = components;
    }
    // "tex_coords" is the short form for one set. Given together with "tex_coord_sets" it comes
    // first and takes unit 0, and the others follow from unit 1.
    std::vector<Node> sets;
    if (const auto one = n.get("tex_coords")) sets.push_back(*one);
    if (const auto many = n.get("tex_coord_sets")) many->each([&sets](const Node& set) { sets.push_back(set); });
    // Tested before the loop, which uses the position of a set as index into TexCoords.
    if (sets.size() > mesh::kMaxVertexSets) n.fail("a mesh has at most 32 texture coordinate sets");
    for (std::size_t i = 0; i < sets.size(); ++i) {
        mesh::VertexSet& set = data.arrays.TexCoords[i];
        // Each set has its own number of components, 1 to 4, so one set may hold pairs and the
        // next triples.
        set.Values = perVertex(sets[i], count, 1, 4, set.Components);
        set.Id = mesh::kTexture0 + static_cast<std::int32_t>(i);
    }
    data.arrays.TexUnits = static_cast<std::int32_t>(sets.size());
    const auto triangleCount = static_cast<std::int64_t>(data.triangles.size());
    if (const auto lists = n.get("lists")) {
        lists->each([&](const Node& list) {
            list.object({"first", "last", "shaders"});
            const std::int32_t first = list.at("first").integer(0, triangleCount - 1);
            // The lower limit is the list's own `first`, so an accepted list holds at least one
            // triangle.
            const std::int32_t last = list.at("last").integer(first, triangleCount - 1);
            data.lists.push_back(
                {first, last, list.has("shaders") ? shaderNames(list.at("shaders"), builder) : std::vector<std::string>{}});
        });
        // Shaders for the whole mesh would leave open which list they belong to, so the two
        // members exclude each other.
        if (n.has("shaders")) n.at("shaders").fail("a mesh with lists names its shaders per list");
    } else {
        // Without "lists" one list covers the whole mesh: 12 triangles give the list 0 to 11.
        data.lists.push_back({0, static_cast<std::int32_t>(triangleCount - 1),
                              n.has("shaders") ? shaderNames(n.at("shaders"), builder) : std::vector<std::string>{}});
    }
    return data;
}

// Touches just the fields the description names. This matters for the top object of a model, which
// comes here already placed by the import.
void readObjectFields(const Node& n, mesh::TTriMesh& obj) {
    // Position, and scale below, are assigned and not combined with what the object had, so for a
    // model they replace the placement from the file.
    if (const auto p = n.get("position")) obj.Position = p->vec3();
    if (const auto r = n.get("rotation")) {
        const TVec3f degrees = r->vec3();
        obj.SetCoordAngle(degrees.x, degrees.y, degrees.z);
    }
    if (const auto s = n.get("scale")) obj.Scale = s->vec3();
    if (const auto v = n.get("visible")) obj.Visible = v->flag();
    if (const auto t = n.get("transparent")) obj.SetTransparency(t->flag());
    if (const auto f = n.get("frustum_cull")) obj.FrustumCull = f->flag();
    if (const auto tag = n.get("tag")) obj.Tag = tag->integer();
    if (const auto shadow = n.get("shadow")) {
        // "mode" is required in this block; "cull" and "flag" keep the object's values when left
        // out. The ranges make the casts to a byte lossless.
        shadow->object({"mode", "cull", "flag"});
        obj.ShadowMode = static_cast<std::uint8_t>(shadow->at("mode").integer(0, 2));
        if (shadow->has("cull")) obj.CullShadow = static_cast<std::uint8_t>(shadow->at("cull").integer(0, 255));
        if (shadow->has("flag")) obj.ShadowFlag = static_cast<std::uint8_t>(shadow->at("flag").integer(0, 255));
    }
}

// Holds what later sections need from earlier ones: the parsed meshes by name, the mesh behind
// each described object, the object names still to be checked, and the warnings of imported
// models. It is made for one call of read, which moves the warnings out.
class DescriptionReader {
  public:
    DescriptionReader(const Node& doc, SceneBuilder& builder) : doc_(doc), builder_(builder) {}

    std::vector<std::string> read() {
        // Checked before any section is read, so a misspelt section name fails while the builder
        // is still untouched by this description.
        doc_.object({"view", "camera", "materials", "textures", "render_settings", "texture_settings",
                     "vertex_programs", "fragment_programs", "root", "meshes", "models", "objects", "links"});
        readView(doc_, builder_);
        eachOf("materials", [&](const Node& n) { readMaterial(n, builder_); });
        eachOf("textures", [&](const Node& n) { readTexture(n, builder_); });
        eachOf("render_settings", [&](const Node& n) { readRenderSettings(n, builder_); });
        eachOf("texture_settings", [&](const Node& n) { readTextureSettings(n, builder_); });
        eachOf("vertex_programs", [&](const Node& n) { readProgram(n, builder_, false); });
        eachOf("fragment_programs", [&](const Node& n) { readProgram(n, builder_, true); });
        if (const auto root = doc_.get("root")) readRoot(*root, builder_);
        eachOf("meshes", [&](const Node& n) {
            const std::string name = n.at("name").name();
            // Tested first because emplace would keep the earlier mesh and drop this one without a
            // word.
            if (meshes_.count(name) != 0) n.at("name").fail("a second mesh of that name");
            meshes_.emplace(name, readMesh(n, builder_));
        });
        // Before the objects, so that "instance_of" can name an object of a model, and so that an
        // object whose name a model has taken is refused.
        eachOf("models", [&](const Node& n) { readModel(n); });
        eachOf("objects", [&](const Node& n) { readObject(n); });
        // A scene with objects needs a root to hold them: an empty one draws nothing.
        if (doc_.has("objects") && doc_.at("objects").size() > 0) builder_.root();
        // Links come after the objects; shader names in them are looked up at once, object names
        // are set aside for the loop below.
        eachOf("links", [&](const Node& n) { readLink(n); });
        // Parents and links may name objects that come later in the description.
        for (const Node& reference : objectReferences_)
            if (builder_.object(reference.name()) == nullptr) reference.fail("no object is called \"" + reference.name() + "\"");
        return std::move(warnings_);
    }

  private:
    template <typename Visit>
    void eachOf(std::string_view key, Visit visit) {
        // A missing section counts as an empty one.
        if (const auto list = doc_.get(key)) list->each(visit);
    }

    // A model file imported as kx import imports it, without a view of its own; its top object
    // takes the description's name and placement.
    void readModel(const Node& n) {
        n.object({"file", "name", "position", "rotation", "scale", "parent"});
        const Node file = n.at("file");
        const std::string name = n.at("name").name();
        // ImportOptions reads an empty name as "keep the node's own", and then the top object
        // could not be found by name below.
        if (name.empty()) n.at("name").fail("a model needs a name for its top object");
#if KX_WITH_IMPORT
        ImportOptions options;
        // Otherwise the import would put its own view over the one readView has set.
        options.camera = false;
        options.name = name;
        try {
            // The file name is resolved against the description's folder here, as importModel is
            // handed a plain path.
            for (const std::string& warning : importModel(builder_.pathOf(file.text()), builder_, options))
                warnings_.push_back(file.place() + ": " + warning);
        } catch (const SceneBuildError& error) {
            file.fail(error.what());
        }
        // Not tested for null: importModel either gives its top object this name or throws.
        mesh::TTriMesh& top = *builder_.object(name);
        readObjectFields(n, top);
        if (const auto parent = n.get("parent")) {
            // The parent may be an object read later, so its name is noted for the check at the
            // end of read and linked unseen.
            objectReferences_.push_back(*parent);
            builder_.addLink({render::LinkType::Parent, parent->name(), 0, name});
        }
#else
        file.fail("this kx is built without model import");
#endif
    }

    void readObject(const Node& n) {
        n.object({"name", "mesh", "instance_of", "class", "position", "rotation", "scale", "parent", "visible",
                  "transparent", "frustum_cull", "tag", "shadow", "shaders"});
        const std::string name = n.at("name").name();
        // Covers the objects of imported models too, since they are in the same builder.
        if (builder_.object(name) != nullptr) n.at("name").fail("a second object of that name");
        const auto cls = static_cast<render::SceneClass>(n.has("class") ? n.at("class").choice(kClasses) : 0);
        // Equal answers mean both members or neither, and one comparison refuses the two cases.
        if (n.has("mesh") == n.has("instance_of")) n.fail("needs either \"mesh\" or \"instance_of\"");
        mesh::TTriMesh* obj = nullptr;
        const MeshData* data = nullptr;
        if (const auto source = n.get("instance_of")) {
            try {
                // The source has to exist already, so unlike a parent it cannot come later in the
                // description, and copies cannot form a circle.
                obj = &builder_.addInstance(name, source->name(), cls);
            } catch (const SceneBuildError& error) {
                source->fail(error.what());
            }
            // An object of an imported model has no mesh of the description: its copy takes the
            // shaders its lists were given.
            const auto described = meshOfObject_.find(source->name());
            // A copy of a copy works either way: a described copy is entered in meshOfObject_ like
            // its source, and a copy of a model's object has links of its own for the next one to
            // repeat.
            if (described == meshOfObject_.end())
                builder_.linkShadersLike(source->name(), name);
            else
                data = described->second;
        } else {
            const Node meshName = n.at("mesh");
            const auto mesh = meshes_.find(meshName.name());
            if (mesh == meshes_.end()) meshName.fail("no mesh of that name");
            // Points into meshes_, which is complete by now; the entries of a std::map do not move
            // anyway.
            data = &mesh->second;
            obj = &builder_.addObject(name, cls);
            data->fill(*obj);
        }
        // An instance copies its source's lists before any link gave them shaders (links follow the
        // objects in the file), so every object gets the links of its mesh's shaders.
        if (data != nullptr) {
            // Recorded for instances as well as for objects with "mesh", so that a later instance
            // finds the mesh through either.
            meshOfObject_[name] = data;
            for (std::size_t list = 0; list < data->lists.size(); ++list)
                builder_.linkListShaders(*obj, static_cast<std::int32_t>(list), data->lists[list].shaders);
        }
        // Read for copies too, after their geometry is in place, so an instance can have a
        // placement and flags of its own.
        readObjectFields(n, *obj);
        if (const auto parent = n.get("parent")) {
            objectReferences_.push_back(*parent);
            builder_.addLink({render::LinkType::Parent, parent->name(), 0, name});
        }
        // Added after the links from the mesh, so they follow those in the file. They belong to
        // this object alone: a copy of a described object gets the shaders of the mesh and not
        // these.
        if (const auto shaders = n.get("shaders"))
            shaders->each([&](const Node& s) {
                s.object({"list", "shader"});
                builder_.addLink({render::LinkType::ObjectShader, name, s.at("list").integer(),
                                  shaderName(s.at("shader"), builder_)});
            });
    }

    void readLink(const Node& n) {
        // Read ahead of the member check, because the type decides which members are permitted.
        const auto type = static_cast<render::LinkType>(n.at("type").choice(kLinkTypes));
        switch (type) {
            case render::LinkType::ObjectShader:
                n.object({"type", "object", "list", "shader"});
                return add(type, object(n.at("object")), n.at("list").integer(), shader(n.at("shader")));
            case render::LinkType::RootShader:
                n.object({"type", "shader"});
                return add(type, "Root", 0, shader(n.at("shader")));
            case render::LinkType::PatchShader:
                n.object({"type", "patch", "shader"});
                // The patch is the single number column + row * columns here, not the pair that
                // "patch_shaders" takes.
                return add(type, "Root", n.at("patch").integer(), shader(n.at("shader")));
            case render::LinkType::Parent:
                n.object({"type", "parent", "child"});
                // The parent goes first and the child second, the order readModel and readObject
                // use.
                return add(type, object(n.at("parent")), 0, object(n.at("child")));
            // Takes joint links, and also a raw number that fits no case above, which is handed on
            // with the same three members.
            default:
                n.object({"type", "object", "joint", "other"});
                return add(type, object(n.at("object")), n.at("joint").integer(), object(n.at("other")));
        }
    }

    std::string object(const Node& n) {
        // Sets the whole node aside instead of looking the name up, so a name that turns out to be
        // unknown is still reported with its place and path.
        objectReferences_.push_back(n);
        return n.name();
    }
    std::string shader(const Node& n) const { return shaderName(n, builder_); }

    void add(render::LinkType type, std::string first, std::int32_t number, std::string second) {
        builder_.addLink({type, std::move(first), number, std::move(second)});
    }

    const Node& doc_;
    SceneBuilder& builder_;
    std::map<std::string, MeshData> meshes_;
    // Points into meshes_, so that map must keep its entries for as long as objects are read.
    std::map<std::string, const MeshData*> meshOfObject_;
    std::vector<Node> objectReferences_;
    std::vector<std::string> warnings_;
};

}  // namespace

std::vector<std::string> buildSceneFromJson(const json::Value& description, SceneBuilder& builder) {
    // A named local because the reader keeps a reference to it; it lives until read has returned.
    const Node doc(description, "scene");
    return DescriptionReader(doc, builder).read();
}

}  // namespace kx::tool
