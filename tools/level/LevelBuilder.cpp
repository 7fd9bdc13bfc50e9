#include "tools/level/LevelBuilder.h"
#include "tools/level/LevelDump.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "AttribSys/runtime/Key.h"
#include "assman/AssetType.h"
#include "didarez/Didarez.h"
#include "renderengine_base/RenderTypes.h"
#include "renderengine_base/Resources.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/Description.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/tpl/TplWriter.h"
#include "tools/worlddata/LevelArena.h"
#include "ztcore/Xml.h"
#include "ztcore/ZtHash.h"

namespace corvalo::tools::level {

namespace {

using worlddata::kNoId;

// Bones a skinned mesh may name.
constexpr float kMaxBones = 64;

// ---- OBJ ----

bool Floats(std::istringstream& in, float* out, int n) {
    for (int i = 0; i < n; ++i)
        if (!(in >> out[i]) || !std::isfinite(out[i])) return false;
    return true;
}

// "v/t/n", "v//n", "v/t" or "v"; 1-based, negative from the end; -1 when absent.
bool Corner(const std::string& word, const size_t counts[3], long out[3]) {
    out[0] = out[1] = out[2] = -1;
    size_t start = 0;
    for (int k = 0; k < 3 && start <= word.size(); ++k) {
        const size_t slash = word.find('/', start);
        const std::string part = word.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!part.empty()) {
            char* end = nullptr;
            const long v = std::strtol(part.c_str(), &end, 10);
            if (*end != 0 || v == 0) return false;
            const long index = v > 0 ? v - 1 : long(counts[k]) + v;
            if (index < 0 || size_t(index) >= counts[k]) return false;
            out[k] = index;
        } else if (k == 0) {
            return false;
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return true;
}

struct Built {
    uint32_t object = 0;
    uint32_t bones = 0;  // of a skinned mesh
    float min[3], max[3];
};

class Builder {
public:
    Builder(const std::string& folder, LevelFiles& out, std::string& error)
        : mFolder(folder), mOut(out), mError(error) {}

    bool Run(const std::vector<Element>& elements) {
        if (elements.empty() || elements[0].name != "level") return Fail("the root element is not <level>");
        const Element& root = elements[0];
        const std::string* name = Attr(root, "name");
        if (!name || name->empty()) return Fail("<level> has no name");
        mOut.name = *name;
        if (!InsideFolder(*name + ".arena") || name->find('/') != std::string::npos) return Fail("bad level name");
        uint64_t id = 0x4C01;
        if (const std::string* a = Attr(root, "models"); a && (!Number(*a, id) || id > 0xFFFFFFFFu))
            return Fail("bad models arena id");
        mOut.modelArenaId = uint32_t(id);
        id = 0x4C02;
        if (const std::string* a = Attr(root, "textures"); a && (!Number(*a, id) || id > 0xFFFFFFFFu))
            return Fail("bad textures arena id");
        mOut.textureArenaId = uint32_t(id);
        if (mOut.modelArenaId == mOut.textureArenaId) return Fail("the two arenas need different ids");
        if (const std::string* a = Attr(root, "space")) {
            if (*a != "model" && *a != "world") return Fail("space is \"model\" or \"world\"");
            mWorldSpace = *a == "world";
        }

        render::RenderResourceWriter models(mOut.modelArenaId), textures(mOut.textureArenaId);
        mModels = &models;
        mTextures = &textures;
        MakeVertexLayout();
        // Textures and meshes first, materials next (all in one object), then models, instances
        // and dynamic objects.
        for (size_t i = 1; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.parent == 0 && e.name == "texture" && !Texture(e)) return false;
            if (e.parent == 0 && e.name == "mesh" && !Mesh(e)) return false;
        }
        if (!Materials(elements)) return false;
        for (size_t i = 1; i < elements.size(); ++i)
            if (elements[i].parent == 0 && elements[i].name == "model" && !Model(elements, int(i))) return false;
        for (size_t i = 1; i < elements.size(); ++i)
            if (elements[i].parent == 0 && elements[i].name == "indicator" && !Indicator(elements[i])) return false;
        if (!Splines(elements) || !Instances(elements) || !DynamicObjects(elements)) return false;
        for (size_t i = 1; i < elements.size(); ++i) {
            static const char* const kKnown[] = {"texture", "mesh",   "material", "model",    "instance",
                                                 "dmo",     "indicator", "spline", "flashzone"};
            const Element& e = elements[i];
            if (e.parent != 0) continue;
            bool known = false;
            for (const char* k : kKnown) known |= e.name == k;
            if (!known) return Fail("unknown element <" + e.name + ">");
        }

        std::vector<std::pair<std::string, uint32_t>> table(mTextureIds.begin(), mTextureIds.end());
        mOut.textureToc = textures.AddTextureTable(table);
        mOut.modelToc = models.World().AddTableOfContents(mToc, {});
        mOut.models = models.Write();
        mOut.textures = textures.Write();
        return true;
    }

private:
    bool Fail(const std::string& why) {
        mError = why;
        return false;
    }
    bool ReadFile(const Element& e, std::string& text) {
        const std::string* file = Attr(e, "file");
        if (!file || !InsideFolder(*file)) return Fail("<" + e.name + "> needs a file inside the description's folder");
        if (!ReadHostFile((std::filesystem::path(mFolder) / *file).string(), text)) return Fail("cannot read " + *file);
        return true;
    }
    bool Named(const Element& e, std::string& name) {
        const std::string* n = Attr(e, "name");
        if (!n || n->empty()) return Fail("<" + e.name + "> has no name");
        name = *n;
        return true;
    }

    void MakeVertexLayout() {
        using namespace renderengine;
        VertexDescriptor::Parameters p;
        const uint32_t types[4] = {ELEMENTTYPE_POS, ELEMENTTYPE_NRM, ELEMENTTYPE_TEX0, ELEMENTTYPE_TEX0 + 1};
        const uint32_t formats[4] = {VERTEXFORMAT_FLOAT3, VERTEXFORMAT_FLOAT3, VERTEXFORMAT_FLOAT2, VERTEXFORMAT_FLOAT2};
        for (int i = 0; i < 4; ++i) {
            p.elements[i].type = types[i];
            p.elements[i].format = formats[i];
            p.elements[i].stride = uint8_t(kVertexStride);
        }
        mVertexDescriptor = mModels->AddVertexDescriptor(p);
        // Meshes are not skinned: they share one bone remap table holding bone 0.
        mRemapTable = mModels->AddIndexBuffer(16, {0});
    }

    bool Texture(const Element& e) {
        std::string name, why;
        if (!Named(e, name)) return false;
        if (mTextureIds.count(name)) return Fail("texture " + name + " given twice");
        const std::string* file = Attr(e, "file");
        if (!file || !InsideFolder(*file)) return Fail("<texture> needs a file inside the description's folder");
        uint32_t format = renderengine::PIXELFORMAT_NA;
        const std::string* formatName = Attr(e, "format");
        if (!render::ParsePixelFormat(formatName ? *formatName : "RGBA8", &format))
            return Fail("texture " + name + ": unknown format");
        const std::string* mips = Attr(e, "mips");
        tpl::Image image;
        if (!tpl::ReadPng((std::filesystem::path(mFolder) / *file).string(), image, why, 1024))
            return Fail(*file + ": " + why);
        render::TextureRecord record;
        if (!render::EncodeTexture(format, image.width, image.height, image.rgba, mips && *mips == "1", record, why))
            return Fail("texture " + name + ": " + why);
        mTextureIds[name] = mTextures->AddTexture(record);
        return true;
    }

    bool Mesh(const Element& e) {
        std::string name, text, why;
        if (!Named(e, name) || !ReadFile(e, text)) return false;
        if (mMeshes.count(name)) return Fail("mesh " + name + " given twice");
        ObjMesh obj;
        if (!ReadObjMesh(text, obj, why)) return Fail(name + ": " + why);
        AddMesh(name, obj);
        return true;
    }

    static std::vector<uint8_t> BigEndian(const std::vector<float>& floats) {
        std::vector<uint8_t> bytes(floats.size() * 4);
        for (size_t i = 0; i < floats.size(); ++i) {
            uint32_t bits;
            std::memcpy(&bits, &floats[i], 4);
            for (int k = 0; k < 4; ++k) bytes[4 * i + k] = uint8_t(bits >> (24 - 8 * k));
        }
        return bytes;
    }

    void AddMesh(const std::string& name, const ObjMesh& obj) {
        const uint32_t count = uint32_t(obj.vertices.size() * 4 / kVertexStride);
        const uint32_t buffer = mModels->AddVertexBuffer(BigEndian(obj.vertices));
        worlddata::MeshRecord r;
        for (int k = 0; k < 3; ++k) r.box.min[k] = obj.min[k], r.box.max[k] = obj.max[k];
        r.vertexDescriptor = mVertexDescriptor;
        r.vertexBuffer = buffer;
        r.numVerts = count;
        r.remapTable = mRemapTable;
        if (obj.bones) {
            // The weights ride in the helper's second stream; the mesh's bones are the model's
            // first `bones`, in order.
            const uint32_t weights = mModels->AddVertexBuffer(BigEndian(obj.weights));
            r.meshHelper = mModels->AddMeshHelper(render::kNullId, {buffer, weights});
            std::vector<uint16_t> remap(obj.bones);
            for (uint32_t i = 0; i < obj.bones; ++i) remap[i] = uint16_t(i);
            r.remapTable = mModels->AddIndexBuffer(16, remap);
            r.numBoneMats = obj.bones;
        } else {
            r.meshHelper = mModels->AddMeshHelper(render::kNullId, {buffer});
        }
        r.draw = {0, count, renderengine::PRIMITIVETYPE_TRIANGLES};
        Built b;
        b.object = mModels->World().AddMesh(r);
        b.bones = obj.bones;
        mSources[name] = obj;
        std::memcpy(b.min, obj.min, sizeof b.min), std::memcpy(b.max, obj.max, sizeof b.max);
        mMeshes[name] = b;
    }

    bool Materials(const std::vector<Element>& elements) {
        worlddata::MaterialRecord r;
        for (size_t i = 1; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.parent != 0 || e.name != "material") continue;
            std::string name;
            if (!Named(e, name)) return false;
            if (mMaterials.count(name)) return Fail("material " + name + " given twice");
            worlddata::MaterialRecord::Material m;
            m.firstChannel = uint32_t(r.channels.size());
            r.channels.push_back({"shader", 0, 0, 0, "", {}, 0});
            r.channels.push_back({"technique", 0, 0, 0, name, {}, 0});
            for (size_t j = i + 1; j < elements.size(); ++j) {
                const Element& c = elements[j];
                if (c.parent != int(i)) continue;
                const std::string* input = Attr(c, "input");
                if (!input || input->empty()) return Fail("material " + name + ": a channel without an input");
                worlddata::MaterialRecord::Channel ch{*input, 0, 0, 0, "", {}, 0};
                if (c.name == "channel") {
                    const std::string* texture = Attr(c, "texture");
                    if (!texture || !mTextureIds.count(*texture))
                        return Fail("material " + name + ": channel " + *input + " names no texture given");
                    ch.guid = render::TextureKey(*texture);
                    ch.streamName = *texture;
                } else if (c.name == "constants") {
                    const std::string* value = Attr(c, "value");
                    if (!value || !FloatList(*value, ch.constants.data(), 4))
                        return Fail("material " + name + ": constants " + *input + " need four numbers");
                    ch.flags = didarez::tRMaterial::tChannel::kFlagConstants;
                } else {
                    return Fail("material " + name + ": unknown element <" + c.name + ">");
                }
                if (const std::string* at = Attr(c, "image")) {
                    uint64_t v = 0;
                    if (!Number(*at, v) || v > 0xFFFF) return Fail("material " + name + ": bad image channel");
                    ch.imageChannel = uint16_t(v);
                }
                r.channels.push_back(ch);
            }
            m.numChannels = uint32_t(r.channels.size()) - m.firstChannel;
            mMaterials[name] = uint32_t(r.materials.size());
            r.materials.push_back(m);
        }
        if (r.materials.empty()) return true;
        mMaterialObject = mModels->World().AddMaterials(r);
        mToc.push_back({mOut.name + ".materials", LevelObjectKey(mOut.name, "materials", "Materials"),
                        didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, mMaterialObject});
        return true;
    }

    bool Model(const std::vector<Element>& elements, int at) {
        std::string name;
        if (!Named(elements[at], name)) return false;
        if (mModelIds.count(name)) return Fail("model " + name + " given twice");
        worlddata::ModelRecord r;
        bool first = true;
        uint32_t used = 0, matrices = 0;  // bones the skinned parts name; bone matrices of all parts
        for (size_t j = size_t(at) + 1; j < elements.size(); ++j) {
            const Element& p = elements[j];
            if (p.parent != at) continue;
            if (p.name == "bone") {
                const std::string* bone = Attr(p, "name");
                float bind[3] = {0, 0, 0};
                if (!bone || bone->empty() || bone->size() > 30) return Fail("model " + name + ": a bone needs a name of 1-30 characters");
                if (std::find(r.boneNames.begin(), r.boneNames.end(), *bone) != r.boneNames.end())
                    return Fail("model " + name + ": bone " + *bone + " given twice");
                if (const std::string* a = Attr(p, "at"); a && !FloatList(*a, bind, 3))
                    return Fail("model " + name + ": bone " + *bone + ": bad position");
                r.boneNames.push_back(*bone);
                r.inverseBindPoses.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -bind[0], -bind[1], -bind[2], 1});
                continue;
            }
            const std::string* mesh = Attr(p, "mesh");
            const std::string* material = Attr(p, "material");
            if (p.name != "part" || !mesh || !material) return Fail("model " + name + ": a part needs a mesh and a material");
            auto m = mMeshes.find(*mesh);
            auto t = mMaterials.find(*material);
            if (m == mMeshes.end()) return Fail("model " + name + ": no mesh " + *mesh);
            if (t == mMaterials.end()) return Fail("model " + name + ": no material " + *material);
            r.meshes.push_back({m->second.object, mModels->World().Element(mMaterialObject, t->second)});
            mModelParts[name].push_back({*mesh, t->second});
            used = std::max(used, m->second.bones);
            matrices += m->second.bones;
            for (int k = 0; k < 3; ++k) {
                r.box.min[k] = first ? m->second.min[k] : std::fmin(r.box.min[k], m->second.min[k]);
                r.box.max[k] = first ? m->second.max[k] : std::fmax(r.box.max[k], m->second.max[k]);
            }
            first = false;
        }
        if (r.meshes.empty()) return Fail("model " + name + " has no parts");
        if (used > r.boneNames.size())
            return Fail("model " + name + ": its parts use " + std::to_string(used) + " bones, it has " +
                        std::to_string(r.boneNames.size()));
        // Each skinned part keeps its own run of bone matrices in an instance.
        r.totalBones = uint16_t(matrices);
        Built b;
        b.object = mModels->World().AddModel(r);
        for (int k = 0; k < 3; ++k) b.min[k] = r.box.min[k], b.max[k] = r.box.max[k];
        mModelIds[name] = b;
        mToc.push_back({mOut.name + "." + name, LevelObjectKey(mOut.name, name, "Model"),
                        didarez::ZTOBJECTTYPE_RENDERMODELDATA, b.object});
        return true;
    }

    bool Indicator(const Element& e) {
        std::string name;
        if (!Named(e, name)) return false;
        const std::string* shape = Attr(e, "shape");
        const std::string* material = Attr(e, "material");
        auto t = material ? mMaterials.find(*material) : mMaterials.end();
        if (mMeshes.count(name) || mModelIds.count(name)) return Fail("indicator " + name + ": the name is taken");
        if (t == mMaterials.end()) return Fail("indicator " + name + " names no material given");
        ObjMesh mesh;
        if (shape && *shape == "box") mesh = IndicatorBox();
        else if (shape && *shape == "arrow") mesh = IndicatorArrow();
        else if (shape && *shape == "post") mesh = IndicatorPost();
        else return Fail("indicator " + name + ": the shape is \"box\", \"arrow\" or \"post\"");
        AddMesh(name, mesh);
        const Built& m = mMeshes[name];
        worlddata::ModelRecord r;
        r.meshes.push_back({m.object, mModels->World().Element(mMaterialObject, t->second)});
        for (int k = 0; k < 3; ++k) r.box.min[k] = m.min[k], r.box.max[k] = m.max[k];
        Built b = m;
        b.object = mModels->World().AddModel(r);
        mModelIds[name] = b;
        mToc.push_back({mOut.name + "." + name, LevelObjectKey(mOut.name, name, "Model"),
                        didarez::ZTOBJECTTYPE_RENDERMODELDATA, b.object});
        return true;
    }

    // A placed model: `<instance>` or `<dmo>` with name, model, at, scale and guid (FNV-1 64 of the
    // name by default).
    struct Placement {
        std::string name;
        uint64_t guid = 0;
        uint32_t model = 0;
        std::array<float, 12> transform{};
        worlddata::BoxRecord box;
    };
    bool Place(const Element& e, Placement& out) {
        if (!Named(e, out.name)) return false;
        const std::string what = e.name + " " + out.name;
        const std::string* model = Attr(e, "model");
        auto m = model ? mModelIds.find(*model) : mModelIds.end();
        if (m == mModelIds.end()) return Fail(what + " names no model given");
        float at[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
        if (const std::string* a = Attr(e, "at"); a && !FloatList(*a, at, 3)) return Fail(what + ": bad position");
        if (const std::string* a = Attr(e, "scale"); a && !FloatList(*a, scale, 3)) return Fail(what + ": bad scale");
        out.guid = ztHash64(out.name);
        if (const std::string* a = Attr(e, "guid"); a && !Number(*a, out.guid)) return Fail(what + ": bad guid");
        out.model = m->second.object;
        // Rows: the three scaled axes, then the position.
        out.transform = {scale[0], 0, 0, 0, scale[1], 0, 0, 0, scale[2], at[0], at[1], at[2]};
        for (int k = 0; k < 3; ++k) {
            const float a = m->second.min[k] * scale[k] + at[k], b = m->second.max[k] * scale[k] + at[k];
            out.box.min[k] = std::fmin(a, b), out.box.max[k] = std::fmax(a, b);
        }
        return true;
    }
    static worlddata::InstanceRecord InstanceOf(const Placement& p, uint64_t guid, const char* category) {
        worlddata::InstanceRecord r;
        r.name = p.name;
        r.guid = r.guidLocal = guid;
        r.rmodel = p.model;
        r.transform = p.transform;
        r.box = p.box;
        r.category = category;
        return r;
    }

    bool Instances(const std::vector<Element>& elements) {
        std::vector<worlddata::InstanceRecord> list;
        for (size_t i = 1; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.parent != 0 || e.name != "instance") continue;
            Placement p;
            if (!Place(e, p)) return false;
            if (mWorldSpace && !Bake(e, p)) return false;
            list.push_back(InstanceOf(p, p.guid, "environment"));
            if (const std::string* a = Attr(e, "spline")) {
                auto sp = mSplineIndex.find(*a);
                if (sp == mSplineIndex.end()) return Fail("instance " + p.name + " follows no spline given: " + *a);
                worlddata::EmbeddedRecord embedded;
                embedded.lists[3] = {{0, mModels->World().Element(mTypedSplines, sp->second)}};
                list.back().embedded = mModels->World().AddEmbedded(1, embedded);
            }
        }
        for (size_t i = 1; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.parent != 0 || e.name != "flashzone") continue;
            Placement p;
            if (!FlashZone(e, p)) return false;
            list.push_back(InstanceOf(p, p.guid, "environment"));
        }
        if (list.empty()) return true;
        const uint32_t object = mModels->World().AddInstances(didarez::kAssetType_Instance_Environment, list);
        mToc.push_back({mOut.name + ".instances", LevelObjectKey(mOut.name, "instances", "Instances"),
                        didarez::ZTOBJECTTYPE_INSTANCEDATA, object});
        return true;
    }

    // `<flashzone name material corners>`: a quad where spectators' camera flashes go off, an
    // environment instance of a model of one mesh: four 16-byte vertices (position as floats,
    // texture pair as 16-bit integers, 512 = 1), the corners ("x y z, x y z, x y z, x y z", in
    // world space) taking the pairs (0, 0), (512, 0), (512, 512) and (0, 512) in order, drawn as
    // one quad.
    bool FlashZone(const Element& e, Placement& out) {
        if (!Named(e, out.name)) return false;
        const std::string what = "flashzone " + out.name;
        const std::string* material = Attr(e, "material");
        auto t = material ? mMaterials.find(*material) : mMaterials.end();
        if (t == mMaterials.end()) return Fail(what + " names no material given");
        const std::string* list = Attr(e, "corners");
        std::vector<std::array<float, 3>> corners;
        std::stringstream in(list ? *list : std::string());
        for (std::string item; std::getline(in, item, ',');) {
            std::array<float, 3> c{};
            if (!FloatList(item, c.data(), 3)) return Fail(what + ": bad corner \"" + item + "\"");
            corners.push_back(c);
        }
        if (corners.size() != 4) return Fail(what + " needs four corners");
        if (mMeshes.count(out.name)) return Fail(what + ": the name is taken");
        if (!mZoneVertexDescriptor) {
            using namespace renderengine;
            VertexDescriptor::Parameters vd;
            vd.elements[0].type = ELEMENTTYPE_POS, vd.elements[0].format = VERTEXFORMAT_FLOAT3;
            vd.elements[1].type = ELEMENTTYPE_TEX0, vd.elements[1].format = VERTEXFORMAT_SHORT2, vd.elements[1].frac = 9;
            vd.elements[0].stride = vd.elements[1].stride = uint8_t(kFlashZoneStride);
            mZoneVertexDescriptor = mModels->AddVertexDescriptor(vd);
        }
        static const int16_t kPairs[4][2] = {{0, 0}, {512, 0}, {512, 512}, {0, 512}};
        std::vector<uint8_t> bytes;
        worlddata::MeshRecord r;
        for (int k = 0; k < 4; ++k) {
            const std::vector<uint8_t> position = BigEndian({corners[k][0], corners[k][1], corners[k][2]});
            bytes.insert(bytes.end(), position.begin(), position.end());
            for (int16_t c : kPairs[k]) bytes.push_back(uint8_t(uint16_t(c) >> 8)), bytes.push_back(uint8_t(c));
            for (int j = 0; j < 3; ++j) {
                r.box.min[j] = k == 0 ? corners[k][j] : std::fmin(r.box.min[j], corners[k][j]);
                r.box.max[j] = k == 0 ? corners[k][j] : std::fmax(r.box.max[j], corners[k][j]);
            }
        }
        const uint32_t buffer = mModels->AddVertexBuffer(bytes);
        r.vertexDescriptor = mZoneVertexDescriptor;
        r.vertexBuffer = buffer;
        r.numVerts = 4;
        r.remapTable = mRemapTable;
        r.meshHelper = mModels->AddMeshHelper(render::kNullId, {buffer});
        r.draw = {0, 4, renderengine::PRIMITIVETYPE_QUADS};
        Built mesh;
        mesh.object = mModels->World().AddMesh(r);
        mMeshes[out.name] = mesh;
        worlddata::ModelRecord model;
        model.meshes.push_back({mesh.object, mModels->World().Element(mMaterialObject, t->second)});
        model.box = r.box;
        out.model = mModels->World().AddModel(model);
        out.guid = ztHash64(out.name);
        out.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        out.box = r.box;
        return true;
    }

    // `<spline name points loop>`: a spline path, straight between its points ("x y z, x y z,
    // ..."), closed back to its first point with loop="1". All of them form one typed spline list
    // of paths; spline i has the guid FNV-1 64 of its name and, as its local id, the attribute key
    // of its name (the key of its presentation_splinepaths collection). An <instance> with
    // spline="NAME" follows that spline.
    bool Splines(const std::vector<Element>& elements) {
        worlddata::SplineRecord record;
        for (size_t i = 1; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.parent != 0 || e.name != "spline") continue;
            std::string name;
            if (!Named(e, name)) return false;
            if (mSplineIndex.count(name)) return Fail("spline " + name + " given twice");
            const std::string* points = Attr(e, "points");
            std::vector<std::array<float, 3>> at;
            std::stringstream in(points ? *points : std::string());
            for (std::string item; std::getline(in, item, ',');) {
                std::array<float, 3> p{};
                if (!FloatList(item, p.data(), 3)) return Fail("spline " + name + ": bad point \"" + item + "\"");
                at.push_back(p);
            }
            const std::string* loop = Attr(e, "loop");
            if (loop && *loop == "1" && !at.empty()) at.push_back(at.front());
            if (at.size() < 2) return Fail("spline " + name + " needs two points or more");
            mSplineIndex[name] = uint32_t(record.AddPolyline(ztHash64(name), Attrib::StringToKey(name.c_str()), at));
        }
        if (mSplineIndex.empty()) return true;
        record.ClosePathRuns();  // a path's tail is the segment behind its last
        mTypedSplines = mModels->World().AddTypedSplines(assman::AssetTypeHashName("TypeSpline_Path"), record);
        mToc.push_back({mOut.name + ".splinepaths", LevelObjectKey(mOut.name, "splinepaths", "Splines"),
                        didarez::ZTOBJECTTYPE_TYPEDSPLINEDATA, mTypedSplines});
        return true;
    }

    // Each `<dmo>` becomes a dynamic object and the instance it names by guid (instance="..."
    // gives that guid; FNV-1 64 of "<name>.instance" by default), both placed alike. The
    // instances go to a list of their own kind, so the environment pass never draws them.
    // collision="box" gives the instance a collision model of one box, the model's box scaled,
    // about the object's origin: the simulation writes the object's transform into it, so the
    // model is best centred on its origin. object="none" writes the instance alone, for an object
    // whose record another arena (the level's simulation world) holds.
    bool DynamicObjects(const std::vector<Element>& elements) {
        std::vector<worlddata::InstanceRecord> instances;
        std::vector<worlddata::DMORecord> objects;
        for (size_t i = 1; i < elements.size(); ++i) {
            const Element& e = elements[i];
            if (e.parent != 0 || e.name != "dmo") continue;
            Placement p;
            if (!Place(e, p)) return false;
            uint64_t instance = ztHash64(p.name + ".instance");
            if (const std::string* a = Attr(e, "instance"); a && !Number(*a, instance))
                return Fail("dmo " + p.name + ": bad instance guid");
            if (instance == p.guid) return Fail("dmo " + p.name + ": the object and its instance need different guids");
            instances.push_back(InstanceOf(p, instance, "dmo"));
            if (const std::string* a = Attr(e, "collision")) {
                if (*a != "box") return Fail("dmo " + p.name + ": collision is \"box\"");
                std::array<float, 3> half{}, at{};
                for (int k = 0; k < 3; ++k) {
                    half[k] = 0.5f * (p.box.max[k] - p.box.min[k]);
                    at[k] = 0.5f * (p.box.max[k] + p.box.min[k]) - p.transform[9 + k];
                }
                if (!(half[0] > 0 && half[1] > 0 && half[2] > 0)) return Fail("dmo " + p.name + ": its model's box is empty");
                worlddata::CollisionModelRecord model;
                model.meshes.push_back(
                    {mModels->Arena().AddObject(didarez::kCollisionVolumeType, worlddata::BoxVolumeBytes(half, at)), 0});
                instances.back().cmodel = mModels->World().AddCollisionModel(model);
            }
            if (const std::string* a = Attr(e, "object")) {
                if (*a != "none") return Fail("dmo " + p.name + ": object is \"none\" when given");
                continue;
            }
            worlddata::DMORecord r;
            r.guid = r.guidLocal = p.guid;
            r.guidInstance = instance;
            r.name = p.name;
            r.transform = p.transform;
            r.box = p.box;
            objects.push_back(std::move(r));
        }
        if (instances.empty()) return true;
        const uint32_t list = mModels->World().AddInstances(didarez::kAssetType_Instance_DMO, instances);
        mToc.push_back({mOut.name + ".dmoinstances", LevelObjectKey(mOut.name, "dmoinstances", "Instances"),
                        didarez::ZTOBJECTTYPE_INSTANCEDATA, list});
        if (objects.empty()) return true;
        const uint32_t dmos = mModels->World().AddDMOs(didarez::kAssetType_Instance_DMO, objects);
        mToc.push_back({mOut.name + ".dmos", LevelObjectKey(mOut.name, "dmos", "DMOs"), didarez::ZTOBJECTTYPE_DMODATA,
                        dmos});
        return true;
    }

    // A level in world space: each environment instance gets a model of its own whose meshes hold
    // the placed vertices (positions scaled and moved, normals through the inverse scale), so the
    // renderer draws them as they are; the instance's transform becomes the identity.
    bool Bake(const Element& e, Placement& p) {
        const std::string& model = *Attr(e, "model");
        auto parts = mModelParts.find(model);
        if (parts == mModelParts.end()) return Fail("instance " + p.name + ": model " + model + " cannot be placed in world space");
        const float sx = p.transform[0], sy = p.transform[4], sz = p.transform[8];
        const float at[3] = {p.transform[9], p.transform[10], p.transform[11]};
        const float scale[3] = {sx, sy, sz};
        if (sx == 0 || sy == 0 || sz == 0) return Fail("instance " + p.name + ": a scale of 0 cannot be baked");
        worlddata::ModelRecord r;
        for (size_t k = 0; k < parts->second.size(); ++k) {
            const auto& [meshName, material] = parts->second[k];
            ObjMesh placed = mSources[meshName];
            if (placed.bones) return Fail("instance " + p.name + ": a skinned mesh cannot be baked");
            const uint32_t floats = kVertexStride / 4;
            for (size_t v = 0; v + floats <= placed.vertices.size(); v += floats) {
                float* d = &placed.vertices[v];
                float len = 0;
                for (int j = 0; j < 3; ++j) {
                    d[j] = d[j] * scale[j] + at[j];
                    d[3 + j] /= scale[j];
                    len += d[3 + j] * d[3 + j];
                }
                len = len > 0 ? std::sqrt(len) : 1;
                for (int j = 0; j < 3; ++j) d[3 + j] /= len;
            }
            for (int j = 0; j < 3; ++j) {
                const float a = placed.min[j] * scale[j] + at[j], b = placed.max[j] * scale[j] + at[j];
                placed.min[j] = std::fmin(a, b), placed.max[j] = std::fmax(a, b);
            }
            const std::string name = p.name + "#" + std::to_string(k);
            if (mMeshes.count(name)) return Fail("instance " + p.name + ": mesh name " + name + " is taken");
            AddMesh(name, placed);
            r.meshes.push_back({mMeshes[name].object, mModels->World().Element(mMaterialObject, material)});
            for (int j = 0; j < 3; ++j) {
                r.box.min[j] = k == 0 ? placed.min[j] : std::fmin(r.box.min[j], placed.min[j]);
                r.box.max[j] = k == 0 ? placed.max[j] : std::fmax(r.box.max[j], placed.max[j]);
            }
        }
        p.model = mModels->World().AddModel(r);
        p.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        return true;
    }

    static uint64_t ztHash64(const std::string& s) { return zt::ZtHash64String(s.c_str(), zt::ZTHASH64_INIT); }

    std::string mFolder;
    LevelFiles& mOut;
    std::string& mError;
    render::RenderResourceWriter* mModels = nullptr;
    render::RenderResourceWriter* mTextures = nullptr;
    uint32_t mVertexDescriptor = 0, mZoneVertexDescriptor = 0, mRemapTable = 0, mMaterialObject = 0;
    std::map<std::string, uint32_t> mTextureIds, mMaterials;
    std::map<std::string, Built> mMeshes, mModelIds;
    std::map<std::string, uint32_t> mSplineIndex;  // header index in the typed spline list
    uint32_t mTypedSplines = 0;
    std::map<std::string, ObjMesh> mSources;                                        // meshes as read
    std::map<std::string, std::vector<std::pair<std::string, uint32_t>>> mModelParts;  // mesh, material
    bool mWorldSpace = false;
    std::vector<worlddata::TocEntry> mToc;
};

}  // namespace

bool ReadObjMesh(const std::string& text, ObjMesh& out, std::string& error) {
    std::vector<std::array<float, 3>> positions, normals;
    std::vector<std::array<float, 2>> uv0, uv1;
    std::vector<std::array<float, 4>> weights;  // b0, w0, b1, w1 per position
    out = ObjMesh{};
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    std::vector<std::array<long, 3>> faces;  // corners, three per triangle
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string tag;
        if (!(in >> tag)) continue;
        const std::string where = "line " + std::to_string(number);
        if (tag == "v" || tag == "vn") {
            std::array<float, 3> v;
            if (!Floats(in, v.data(), 3)) return error = where + ": three numbers expected", false;
            (tag == "v" ? positions : normals).push_back(v);
        } else if (tag == "vt" || tag == "vt2") {
            std::array<float, 2> t;
            if (!Floats(in, t.data(), 2)) return error = where + ": two numbers expected", false;
            (tag == "vt" ? uv0 : uv1).push_back(t);
        } else if (tag == "vb") {
            std::array<float, 4> b{0, 0, 0, 0};
            int n = 0;
            while (n < 4 && in >> b[size_t(n)] && std::isfinite(b[size_t(n)])) ++n;
            std::string rest;
            const bool shape = (n == 2 || n == 4) && !(in.clear(), in >> rest);
            const bool bonesOk = b[0] >= 0 && b[2] >= 0 && b[0] < kMaxBones && b[2] < kMaxBones &&
                                 b[0] == std::floor(b[0]) && b[2] == std::floor(b[2]);
            if (!shape || !bonesOk || b[1] < 0 || b[3] < 0 || !(b[1] + b[3] > 0))
                return error = where + ": vb needs one or two bone indices, each with a weight", false;
            const float sum = b[1] + b[3];
            b[1] /= sum, b[3] /= sum;
            weights.push_back(b);
        } else if (tag == "f") {
            const size_t counts[3] = {positions.size(), uv0.size(), normals.size()};
            std::vector<std::array<long, 3>> corners;
            std::string word;
            while (in >> word) {
                std::array<long, 3> c;
                if (!Corner(word, counts, c.data())) return error = where + ": bad corner " + word, false;
                corners.push_back(c);
            }
            if (corners.size() < 3) return error = where + ": a face needs three corners", false;
            for (size_t k = 1; k + 1 < corners.size(); ++k)
                faces.insert(faces.end(), {corners[0], corners[k], corners[k + 1]});
        } else if (tag != "o" && tag != "g" && tag != "s" && tag != "usemtl" && tag != "mtllib") {
            return error = where + ": unknown line " + tag, false;
        }
    }
    if (!uv1.empty() && uv1.size() != uv0.size()) return error = "vt2 lines must match the vt lines one for one", false;
    if (faces.empty()) return error = "no faces", false;
    if (!weights.empty() && weights.size() != positions.size())
        return error = "vb lines must match the v lines one for one", false;
    for (size_t i = 0; i < faces.size(); ++i) {
        const std::array<long, 3>& c = faces[i];
        const std::array<float, 3>& p = positions[size_t(c[0])];
        std::array<float, 3> n{0, 1, 0};
        if (c[2] >= 0) n = normals[size_t(c[2])];
        std::array<float, 2> t0{0, 0}, t1{0, 0};
        if (c[1] >= 0) t0 = uv0[size_t(c[1])], t1 = uv1.empty() ? t0 : uv1[size_t(c[1])];
        out.vertices.insert(out.vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], t0[0], t0[1], t1[0], t1[1]});
        if (!weights.empty()) {
            const std::array<float, 4>& b = weights[size_t(c[0])];
            out.weights.insert(out.weights.end(), b.begin(), b.end());
            out.bones = std::max(out.bones, uint32_t(std::max(b[1] > 0 ? b[0] : 0.0f, b[3] > 0 ? b[2] : 0.0f)) + 1);
        }
        for (int k = 0; k < 3; ++k) {
            out.min[k] = i == 0 ? p[k] : std::fmin(out.min[k], p[k]);
            out.max[k] = i == 0 ? p[k] : std::fmax(out.max[k], p[k]);
        }
    }
    return true;
}

namespace {

// Appends the triangle fan of a convex polygon with one normal; each corner is x, y, z and its
// UV set 0. UV set 1 is (0, y).
void Polygon(ObjMesh& m, std::initializer_list<std::array<float, 5>> corners, const std::array<float, 3>& n) {
    const std::vector<std::array<float, 5>> c(corners);
    for (size_t k = 1; k + 1 < c.size(); ++k)
        for (const std::array<float, 5>* v : {&c[0], &c[k], &c[k + 1]}) {
            const std::array<float, 5>& p = *v;
            m.vertices.insert(m.vertices.end(), {p[0], p[1], p[2], n[0], n[1], n[2], p[3], p[4], 0.0f, p[1]});
            for (int i = 0; i < 3; ++i) m.min[i] = std::fmin(m.min[i], p[i]), m.max[i] = std::fmax(m.max[i], p[i]);
        }
}

}  // namespace

namespace {

// Four walls over x and z in -h..h and y in 0..1.
ObjMesh IndicatorWalls(float h) {
    ObjMesh m;
    Polygon(m, {{-h, 0, h, 0, 1}, {h, 0, h, 1, 1}, {h, 1, h, 1, 0}, {-h, 1, h, 0, 0}}, {0, 0, 1});
    Polygon(m, {{h, 0, h, 0, 1}, {h, 0, -h, 1, 1}, {h, 1, -h, 1, 0}, {h, 1, h, 0, 0}}, {1, 0, 0});
    Polygon(m, {{h, 0, -h, 0, 1}, {-h, 0, -h, 1, 1}, {-h, 1, -h, 1, 0}, {h, 1, -h, 0, 0}}, {0, 0, -1});
    Polygon(m, {{-h, 0, -h, 0, 1}, {-h, 0, h, 1, 1}, {-h, 1, h, 1, 0}, {-h, 1, -h, 0, 0}}, {-1, 0, 0});
    return m;
}

}  // namespace

ObjMesh IndicatorBox() { return IndicatorWalls(0.5f); }
ObjMesh IndicatorPost() { return IndicatorWalls(0.05f); }

ObjMesh IndicatorArrow() {
    ObjMesh m;
    // The head from the tip up to 0.4, the shaft from there to the top.
    Polygon(m, {{0, 0, 0, 0.5f, 1}, {0.4f, 0.4f, 0, 0.9f, 0.6f}, {-0.4f, 0.4f, 0, 0.1f, 0.6f}}, {0, 0, 1});
    Polygon(m, {{-0.15f, 0.4f, 0, 0.35f, 0.6f}, {0.15f, 0.4f, 0, 0.65f, 0.6f}, {0.15f, 1, 0, 0.65f, 0},
                {-0.15f, 1, 0, 0.35f, 0}},
            {0, 0, 1});
    return m;
}

uint64_t LevelObjectKey(const std::string& level, const std::string& object, const char* kind) {
    const std::string text = level + "." + object + "." + kind;
    return zt::ZtHash64String(text.c_str(), zt::ZTHASH64_INIT);
}

bool BuildLevel(const std::string& description, const std::string& folder, LevelFiles& out, std::string& error) {
    std::vector<Element> elements;
    if (!ReadDescription(description, elements, error)) return false;
    out = LevelFiles{};
    Builder builder(folder, out, error);
    return builder.Run(elements);
}

int RunLevel(int argc, const char* const* argv) {
    if (argc >= 2 && std::strcmp(argv[1], "dump") == 0) return RunLevelDump(argc, argv);
    if (argc != 4 || std::strcmp(argv[1], "build") != 0) {
        std::fputs("usage: corvalo-tool level build DESC.xml OUTDIR, or level dump LEVEL.arena [LEVEL.rg2]\n", stderr);
        return 2;
    }
    std::string text, error;
    if (!ReadHostFile(argv[2], text)) {
        std::fprintf(stderr, "level: cannot read %s\n", argv[2]);
        return 1;
    }
    LevelFiles files;
    const std::filesystem::path folder = std::filesystem::path(argv[2]).parent_path();
    if (!BuildLevel(text, folder.empty() ? "." : folder.string(), files, error)) {
        std::fprintf(stderr, "level: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const std::filesystem::path outDir(argv[3]);
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (!WriteHostBytes((outDir / (files.name + ".arena")).string(), files.models) || !WriteHostBytes((outDir / (files.name + ".rg2")).string(), files.textures)) {
        std::fprintf(stderr, "level: cannot write into %s\n", argv[3]);
        return 1;
    }
    std::printf("%s.arena: %zu bytes, %s.rg2: %zu bytes\n", files.name.c_str(), files.models.size(), files.name.c_str(),
                files.textures.size());
    return 0;
}

}  // namespace corvalo::tools::level
