// The scene loader. Reading builds a StagedScene: the assets in lists of their own, the root and
// the objects owned here, the links applied to them. Only a file read to its end record without
// a problem is committed: assets into the registries, objects without a parent under the root,
// the view matrix into the renderer, the root shown. A refused file's staged scene is destroyed
// whole.
#include "render/scene_loader.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/byte_stream.h"
#include "mesh/evaluator_2d.h"
#include "mesh/tri_mesh.h"
#include "render/asset_registries.h"
#include "render/program.h"
#include "render/scene_file.h"
#include "render/scene_objects.h"
#include "render/gl/gl_api.h"
#include "scene/display_list.h"
#include "scene/frustum.h"
#include "scene/renderer_state.h"
#include "scene/view.h"

namespace kx::render {

namespace {

using mesh::TEvaluator2D;
using mesh::TTriMesh;

// The hierarchy limit of the scene graph: a chain from an object up to its top holds at most 64.
constexpr std::size_t kMaxChain = 64;

// ---- the root reference --------------------------------------------------------------------

struct RootReference {
    // Only points at the root and does not own it; null before the first load and after loading a
    // scene without a root.
    TEvaluator2D* root = nullptr;
    // Clears root as soon as that object is destroyed, whoever freed it, so sceneRoot answers null
    // instead of a dangling pointer. The lambda keeps this, so the struct has to stay at one
    // address; rootReference allocates it once and hands out references to it.
    core::DestroyedSubscription watch = core::onObjectDestroyed([this](core::TObject& object) {
        if (static_cast<core::TObject*>(root) == &object) root = nullptr;
    });
};

RootReference& rootReference() {
    static auto* reference = new RootReference;  // outlives every object
    return *reference;
}

// ---- the staged scene ----------------------------------------------------------------------

template <typename T>
using Owned = std::vector<std::unique_ptr<T>>;

// Everything a file has yielded so far, owned here until commit takes it. The root and the objects
// are raw pointers with manual ownership, which is why copying is deleted: two copies would free
// the same objects.
struct StagedScene {
    StagedScene() = default;
    StagedScene(const StagedScene&) = delete;
    StagedScene& operator=(const StagedScene&) = delete;
    // The destructor body runs before the members are destroyed, so the objects and the root go
    // first and the shading assets after them. Objects that links have given staged shaders are
    // therefore gone before those shaders are freed.
    ~StagedScene() { discard(); }

    math::TMat4f view{};
    Owned<TMaterial> materials;
    Owned<TTexture> textures;
    Owned<TRenderSettings> renderSettings;
    Owned<TTextureSettings> textureSettings;
    Owned<scene::TShader> vertexPrograms;
    Owned<scene::TShader> fragmentPrograms;
    TEvaluator2D* root = nullptr;       // owned until committed
    std::vector<TTriMesh*> objects;     // owned until committed, whatever links do to them
    // The first object of each name.
    std::unordered_map<std::string, TTriMesh*> byName;

    // The first object of that name, in file order; null when none.
    TTriMesh* object(const std::string& name) const {
        const auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second;
    }
    // Takes ownership of obj, which must already carry its final name because the index is filled
    // from it here. emplace keeps an existing entry: of two objects named "a" both are owned, but
    // links and instance sources reach only the first.
    void addObject(TTriMesh* obj) {
        objects.push_back(obj);
        byName.emplace(obj->GetName(), obj);
    }

    // Frees what was not handed over. The links may have made objects children of others, so
    // every object leaves its parent first and none is freed twice.
    void discard() {
        for (TTriMesh* obj : objects)
            if (scene::TObj* parent = obj->GetParent()) parent->RemoveChild(obj);
        // The list is emptied before the deletes, and the root is nulled in the same way below, so
        // a second discard, or one after commit took both, finds nothing to free.
        for (TTriMesh* obj : std::exchange(objects, {}))
            delete obj;
        delete std::exchange(root, nullptr);
    }
};

// Shader names resolve as FindShader resolves them once the file's assets are registered: kind
// by kind, the registered assets of a kind before the file's.
template <typename Registered, typename Staged>
scene::TShader* findIn(const ShaderRegistry<Registered>& registry, const Owned<Staged>& staged,
                       const std::string& name) {
    // The first match wins on both sides, so among assets of one kind with equal names the one
    // registered or read earliest is used.
    for (std::size_t i = 0; i < registry.size(); ++i)
        if (registry.at(i)->GetName() == name) return registry.at(i);
    for (const auto& asset : staged)
        if (asset->GetName() == name) return asset.get();
    return nullptr;
}

// Kinds are tried in a fixed order, and kind counts before origin. If the file holds a texture
// "stone" and the registry a fragment program "stone", the file's texture is found, because
// textures come first; a registered texture "stone" would beat both. Null when no kind has the
// name.
scene::TShader* findShader(const StagedScene& staged, const std::string& name) {
    const AssetRegistries& r = assetRegistries();
    for (scene::TShader* found :
         {findIn(r.materials, staged.materials, name), findIn(r.textures, staged.textures, name),
          findIn(r.renderSettings, staged.renderSettings, name), findIn(r.textureSettings, staged.textureSettings, name),
          findIn(r.vertexPrograms, staged.vertexPrograms, name),
          findIn(r.fragmentPrograms, staged.fragmentPrograms, name)})
        if (found != nullptr) return found;
    return nullptr;
}

// ---- reading -------------------------------------------------------------------------------

class SceneReader {
  public:
    // The reader holds a cursor into content and a reference to staged, so both must outlive it.
    // What has been read stays in staged when a later step throws.
    SceneReader(std::string_view content, StagedScene& staged) : in_(content, "scene file"), staged_(staged) {}

    // The steps follow the order of the file, and later ones lean on earlier ones: objects need
    // the root to be known, links look up objects and shaders by name, and the depth check needs
    // the parents the links have set.
    void read() {
        readView();
        readAssets("material", staged_.materials, [] { return std::make_unique<TMaterial>(); });
        readTextures();
        readAssets("render settings", staged_.renderSettings, [] { return std::make_unique<TRenderSettings>(); });
        readAssets("texture settings", staged_.textureSettings, [] { return std::make_unique<TTextureSettings>(); });
        readAssets("vertex program", staged_.vertexPrograms,
                   []() -> std::unique_ptr<scene::TShader> { return std::make_unique<TVertexProgram>(); });
        readAssets("fragment program", staged_.fragmentPrograms,
                   []() -> std::unique_ptr<scene::TShader> { return std::make_unique<TFragmentProgram>(); });
        readRoot();
        readObjects();
        readLinks();
        checkDepth();
    }

  private:
    // Being noreturn, it lets callers go on without an else: namedObject, for one, dereferences
    // its pointer right after the null check.
    [[noreturn]] static void refuse(const std::string& problem) { throw SceneError("scene file: " + problem); }

    // The elements go into m in file order, and commit hands the same array to glLoadMatrixf,
    // which takes it column by column.
    void readView() {
        for (float& element : staged_.view.m)
            element = in_.read<float>("view matrix");
    }

    // Reads a count and then that many records. make supplies the empty asset of the right class,
    // which fills itself from the stream. An asset joins the list only once it was read
    // completely; one whose read throws is freed by its unique_ptr.
    template <typename T, typename Make>
    void readAssets(const char* what, Owned<T>& list, Make make) {
        const std::uint32_t count = in_.count(std::string(what) + " count", scene::TShader::kHeaderSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            auto asset = make();
            asset->ReadFromStream(in_);
            list.push_back(std::move(asset));
        }
    }

    void readTextures() {
        // An entry takes at least the 4 bytes of its kind code plus a shader header, which is the
        // smallest size passed along with the count.
        const std::uint32_t count = in_.count("texture count", 4 + scene::TShader::kHeaderSize);
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto kind = in_.read<std::int32_t>("texture kind");
            std::unique_ptr<TTexture> texture = textureOfKind(kind);
            if (!texture)
                refuse("texture " + std::to_string(i) + " has the unknown kind code " + std::to_string(kind) +
                       " (kinds are 2 to 8)");
            texture->ReadFromStream(in_);
            staged_.textures.push_back(std::move(texture));
        }
    }

    void readRoot() {
        if (in_.read<std::uint8_t>("root flag") != 0) return;
        // Stored in staged before it is read, so that a root whose record breaks off midway is
        // still freed by the staged scene.
        staged_.root = new TEvaluator2D;
        staged_.root->ReadFromStream(in_);
    }

    void readObjects() {
        // The 2 stands for the class byte and the instance flag that precede each object's record.
        const std::uint32_t count = in_.count("object count", 2 + scene::TObj::kBasicInfoSize);
        if (count > 0 && staged_.root == nullptr)
            refuse("the scene has " + std::to_string(count) + " objects but no root surface to hold them");
        for (std::uint32_t i = 0; i < count; ++i) {
            const auto cls = in_.read<std::uint8_t>("object class");
            // The range is checked before the cast because meshObjectOfClass makes a plain
            // TTriMesh of any value it does not recognise, which would hide a bad byte.
            if (cls >= kSceneClassCount)
                refuse("object " + std::to_string(i) + " has the class byte " + std::to_string(cls) +
                       " (classes are 0 to 2)");
            const bool instance = in_.read<std::uint8_t>("object instance flag") != 0;
            std::unique_ptr<TTriMesh> obj = meshObjectOfClass(static_cast<SceneClass>(cls));
            if (instance) {
                const std::string source = in_.shortString(63, "instance source name");
                // Only objects added in earlier rounds can be found, so an instance cannot name
                // itself or a later object. An instance may serve as the source of another one.
                TTriMesh* original = staged_.object(source);
                if (original == nullptr)
                    refuse("object " + std::to_string(i) + " is a copy of \"" + source +
                           "\", but no object before it has that name");
                copyGeometry(*original, *obj);
            } else {
                readMeshRecord(*obj, in_);
            }
            // Basic info follows the geometry in the stream for instances and full records alike.
            // It has to be read before addObject, which indexes the object by name.
            obj->ReadBasicInfo(in_);
            staged_.addObject(obj.release());
        }
    }

    // ---- links ---------------------------------------------------------------------------

    TTriMesh& namedObject(const std::string& name, const std::string& link) const {
        TTriMesh* obj = staged_.object(name);
        if (obj == nullptr) refuse(link + " names the object \"" + name + "\", which the scene does not hold");
        return *obj;
    }

    scene::TShader& namedShader(const std::string& name, const std::string& link) const {
        scene::TShader* shader = findShader(staged_, name);
        if (shader == nullptr) refuse(link + " names the shader \"" + name + "\", which no registry holds");
        return *shader;
    }

    TEvaluator2D& root(const std::string& link) const {
        if (staged_.root == nullptr) refuse(link + " needs a root surface, and the scene has none");
        return *staged_.root;
    }

    std::string name(const char* what) { return in_.shortString(63, what); }

    // Applies links one after another until the End byte; nothing behind that byte is read. The
    // number in messages counts type bytes, including those passed over: after one unknown byte,
    // the first real link is "link 1". For an unknown type only the type byte itself is consumed.
    void readLinks() {
        for (std::size_t number = 0;; ++number) {
            const auto type = in_.read<std::uint8_t>("link type");
            const std::string link = "link " + std::to_string(number);
            switch (static_cast<LinkType>(type)) {
                case LinkType::ObjectShader: objectShader(link); break;
                case LinkType::RootShader: rootShader(link); break;
                case LinkType::PatchShader: patchShader(link); break;
                case LinkType::Parent: parent(link); break;
                case LinkType::JointConnection: jointConnection(link); break;
                case LinkType::End: return;
                default: break;  // a type byte of no link is passed over
            }
        }
    }

    // The whole record is read before any name is resolved, so a truncated record is reported as
    // such and not as an unknown name.
    void objectShader(const std::string& link) {
        const std::string objName = name("link object name");
        const auto list = in_.read<std::int32_t>("link triangle list");
        const std::string shaderName = name("link shader name");
        TTriMesh& obj = namedObject(objName, link);
        scene::TShader& shader = namedShader(shaderName, link);
        // With 3 triangle lists the indices 0 to 2 pass, while -1 and 3 are refused. Checking this
        // first lets a false from AddShader be reported as a full list.
        if (list < 0 || list >= obj.GetTriListNum())
            refuse(link + " names triangle list " + std::to_string(list) + " of \"" + objName + "\", which has " +
                   std::to_string(obj.GetTriListNum()));
        if (!obj.AddShader(list, &shader))
            refuse(link + ": triangle list " + std::to_string(list) + " of \"" + objName + "\" has no room for \"" +
                   shaderName + "\"");
    }

    void rootShader(const std::string& link) {
        // Read all the same, because the shader name comes after it in the stream.
        name("link name");  // not used
        const std::string shaderName = name("link shader name");
        scene::TShader& shader = namedShader(shaderName, link);
        if (!root(link).AddDefaultShader(&shader))
            refuse(link + ": the root's shader list has no room for \"" + shaderName + "\"");
    }

    void patchShader(const std::string& link) {
        name("link name");  // not used
        const auto patch = in_.read<std::int32_t>("link patch");
        const std::string shaderName = name("link shader name");
        scene::TShader& shader = namedShader(shaderName, link);
        TEvaluator2D& surface = root(link);
        // The count is made signed so that the comparison below does not turn a negative patch
        // into a huge unsigned number.
        const auto patches = static_cast<std::int64_t>(surface.patches().size());
        if (patch < 0 || patch >= patches)
            refuse(link + " names patch " + std::to_string(patch) + " of a root with " + std::to_string(patches));
        if (!surface.addPatchShader(patch, &shader))
            refuse(link + ": patch " + std::to_string(patch) + " has no room for \"" + shaderName + "\"");
    }

    void parent(const std::string& link) {
        const std::string parentName = name("link parent name");
        const std::string childName = name("link child name");
        TTriMesh& parentObj = namedObject(parentName, link);
        TTriMesh& childObj = namedObject(childName, link);
        // Tested before AddChild, while the graph is still unchanged. The first half catches an
        // object named as its own parent. The second catches a parent that already hangs under the
        // child: after "a" became the parent of "b", a link making "b" the parent of "a" is
        // refused.
        if (&parentObj == &childObj || childObj.IsChild(&parentObj))
            refuse(link + " makes \"" + childName + "\" a child of \"" + parentName +
                   "\", which would close a cycle of parents");
        parentObj.AddChild(&childObj);
    }

    void jointConnection(const std::string& link) {
        const std::string objName = name("link object name");
        const auto joint = in_.read<std::int32_t>("link joint");
        const std::string otherName = name("link other name");
        TTriMesh& obj = namedObject(objName, link);
        TTriMesh& other = namedObject(otherName, link);
        // The joint range is not tested here; SetJointConnection reports a joint it does not
        // accept by returning false.
        if (!obj.SetJointConnection(joint, &other))
            refuse(link + " names joint " + std::to_string(joint) + " of \"" + objName + "\", which has " +
                   std::to_string(obj.skeleton().jointCount()) + " joints");
    }

    // Every chain from an object up through its parents to the root stays within the limit.
    void checkDepth() const {
        for (const TTriMesh* obj : staged_.objects) {
            // The objects do not hang under the root yet, so it is counted in advance. An object
            // with 62 parents gives 2 + 62 = 64 and passes; with 63 it gives 65 and is refused.
            // Stopping at the limit also keeps the walk finite.
            std::size_t chain = 2;  // the object and the root
            for (const scene::TObj* p = obj->GetParent(); p != nullptr; p = p->GetParent())
                if (++chain > kMaxChain)
                    refuse("the parent links of \"" + obj->GetName() + "\" make a chain of more than " +
                           std::to_string(kMaxChain) + " objects");
        }
    }

    core::ByteReader in_;
    StagedScene& staged_;
};

// Gives callers a single error type: a StreamError from the byte reader becomes a SceneError with
// the same text, and those thrown by refuse pass through unchanged.
void readScene(std::string_view content, StagedScene& staged) {
    try {
        SceneReader(content, staged).read();
    } catch (const core::StreamError& problem) {
        throw SceneError(problem.what());
    }
}

// ---- committing ----------------------------------------------------------------------------

template <typename T, typename Registered>
void registerAll(Owned<T>& staged, ShaderRegistry<Registered>& registry) {
    for (auto& asset : staged)
        registry.append(std::unique_ptr<Registered>(asset.release()));
    staged.clear();
}

// Runs only after the whole file was accepted, since nothing below undoes a step. Objects already
// point at shaders from the staged lists; handing over ownership leaves the assets at their
// addresses, so those pointers stay valid.
TEvaluator2D* commit(StagedScene& staged) {
    // The view as the renderer's view functions leave it: loaded, with its planes and inverse.
    scene::rendererState().viewMatrix = staged.view;
    gl::glMatrixMode(GL_MODELVIEW);
    gl::glLoadMatrixf(staged.view.m);
    scene::FrustumCalculate();
    scene::ViewComputeInvertedTextureMatrixList();
    AssetRegistries& r = assetRegistries();
    registerAll(staged.materials, r.materials);
    registerAll(staged.textures, r.textures);
    registerAll(staged.renderSettings, r.renderSettings);
    registerAll(staged.textureSettings, r.textureSettings);
    registerAll(staged.vertexPrograms, r.vertexPrograms);
    registerAll(staged.fragmentPrograms, r.fragmentPrograms);
    TEvaluator2D* root = std::exchange(staged.root, nullptr);
    // Without a root the list is empty, because readObjects refuses objects in such a scene, so
    // the null root is not dereferenced. Objects that have a parent are reached through it. With
    // root and list taken out, the staged scene's destructor no longer frees them.
    for (TTriMesh* obj : std::exchange(staged.objects, {}))
        if (obj->GetParent() == nullptr) root->AddChild(obj);
    // Set for a scene without a root too, so sceneRoot then answers null and not the root of an
    // earlier load.
    rootReference().root = root;
    scene::ShowObj(root);
    return root;
}

// Walks the graph with a stack of its own instead of recursion. Each object is prepared first,
// then published, and only then are its children looked up.
void visitSceneGraph(scene::TObj& top, const PublishObject& publish) {
    std::vector<scene::TObj*> pending{&top};
    while (!pending.empty()) {
        scene::TObj* obj = pending.back();
        pending.pop_back();
        if (auto* surface = dynamic_cast<TEvaluator2D*>(obj))
            surface->RecomputeAll();
        else if (auto* list = dynamic_cast<scene::TDisplayList*>(obj))
            list->Compile();
        publish(obj->GetName(), obj);
        // Pushed last to first, so that the first child is popped next. For a root with children A
        // and B the order is root, A, everything below A, then B.
        for (std::int32_t i = obj->GetChildren() - 1; i >= 0; --i)
            if (scene::TObj* child = obj->GetChild(i)) pending.push_back(child);
    }
}

// Compile comes before publish, so the receiver gets an asset that is already set up. For textures
// it issues OpenGL calls, so a current context is needed here.
template <typename T>
void publishAssets(const ShaderRegistry<T>& registry, const PublishObject& publish) {
    registry.forEach([&publish](T& asset) {
        asset.Compile();
        publish(asset.GetName(), &asset);
    });
}

}  // namespace

// Reads chunks of 1 MiB until the source returns 0; a short read does not end the loop. The string
// is grown first and then cut back to what arrived.
std::string readSceneContent(const SceneSource& source, std::size_t limit) {
    std::string content;
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (;;) {
        const std::size_t at = content.size();
        // Tested before each read, so exactly limit bytes are accepted and one more is refused on
        // the next round. The buffer therefore does not grow beyond limit plus one chunk.
        if (at > limit)
            throw SceneError("scene file: larger than " + std::to_string(limit) + " bytes decompressed");
        content.resize(at + kChunk);
        const std::size_t got = source(content.data() + at, kChunk);
        content.resize(at + got);
        if (got == 0) return content;
    }
}

// When reading throws, commit is not reached and the destructor of staged frees whatever was
// built. commit makes OpenGL calls, so a context must be current.
TEvaluator2D* LoadScene(std::string_view content) {
    StagedScene staged;
    readScene(content, staged);
    return commit(staged);
}

// Follows the same reading path without the commit. Shader links are also looked up in the live
// registries, so the verdict can depend on which assets are registered at the time of the call.
void checkSceneFile(std::string_view content) {
    StagedScene staged;
    readScene(content, staged);
}

TEvaluator2D* sceneRoot() {
    return rootReference().root;
}

void publishScene(const PublishObject& publish) {
    // The scene graph goes first and the assets after it. Without a root only the assets are
    // published.
    if (TEvaluator2D* root = sceneRoot()) {
        visitSceneGraph(*root, publish);
        publish("Root", root);
    }
    const AssetRegistries& r = assetRegistries();
    publishAssets(r.materials, publish);
    publishAssets(r.textures, publish);
    publishAssets(r.renderSettings, publish);
    publishAssets(r.textureSettings, publish);
    publishAssets(r.vertexPrograms, publish);
    publishAssets(r.fragmentPrograms, publish);
}

}  // namespace kx::render
