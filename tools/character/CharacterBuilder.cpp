#include "tools/character/CharacterBuilder.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "didarez/Didarez.h"
#include "dizov/MemCategoryMap.h"
#include "renderengine_base/RenderTypes.h"
#include "renderengine_base/Resources.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/Description.h"
#include "tools/level/LevelBuilder.h"
#include "tools/render/RenderResourceWriter.h"
#include "tools/tpl/TplWriter.h"
#include "vykrecipes/CharacterCategory.h"
#include "ztcore/StringHash.h"

namespace corvalo::tools::character {

namespace {

using level::Attr;
using level::Element;
using level::Number;

struct Bone {
    const char* name;
    float at[3];
};

// The skater skeleton, in hierarchy order: the bones every model lists.
constexpr Bone kSkeleton[] = {
#define SKATER_BONE(name, parent, x, y, z) {name, {x, y, z}},
#include "tools/disc/anim/SkaterSkeleton.inc"
#undef SKATER_BONE
};
constexpr uint32_t kBones = sizeof kSkeleton / sizeof kSkeleton[0];

int BoneIndex(const std::string& name) {
    for (uint32_t i = 0; i < kBones; ++i)
        if (name == kSkeleton[i].name) return int(i);
    return -1;
}

struct Param {
    std::string name;
    uint64_t texture = 0;
};
struct Variant {
    uint64_t id = 0;
    std::string name;
};
struct Part {
    level::ObjMesh mesh;   // positions and normals; weights per vertex when from a file
    int bone = -1;         // a box's one bone
};
struct Lod {
    uint32_t level = 0;
    uint64_t instance = 0, arena = 0;
    std::string kind;
    std::vector<Part> parts;
    std::vector<std::vector<Variant>> matinsts;
};
struct Model {
    uint64_t id = 0;
    std::string name;
    std::vector<Lod> lods;
};
struct Component {
    std::string name;
    std::vector<Model> models;
};
struct Texture {
    uint64_t id = 0;
    render::TextureRecord record;
};
struct Desc {
    std::string name, category, schema, version;
    uint32_t clone = 1;
    std::vector<Texture> textures;
    std::map<uint64_t, std::vector<Param>> materials;  // by id, with the order of first definition kept below
    std::vector<uint64_t> materialOrder;
    std::vector<Component> components;
};

std::string Hex(uint64_t id) {
    char text[19];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, id);
    return text;
}

void Put(std::vector<uint8_t>& b, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutString(std::vector<uint8_t>& b, const std::string& s) {
    Put(b, s.size(), 4);
    b.insert(b.end(), s.begin(), s.end());
}

class Builder {
public:
    Builder(const std::string& folder, CharacterFiles& out, std::string& error) : mFolder(folder), mOut(out), mError(error) {}

    bool Run(const std::vector<Element>& e) {
        if (e.empty() || e[0].name != "character") return Fail("the root element is not <character>");
        if (!Text(e[0], "name", mDesc.name) || !Text(e[0], "category", mDesc.category) || !Text(e[0], "schema", mDesc.schema))
            return false;
        if (const std::string* v = Attr(e[0], "version")) mDesc.version = *v;
        if (const std::string* c = Attr(e[0], "clone")) {
            uint64_t v = 0;
            if (!Number(*c, v) || v > 4) return Fail("bad clone type");
            mDesc.clone = uint32_t(v);
        }
        if (Character::GetCategory(mDesc.category.c_str()) == Character::Category_Undefined && mDesc.category != "undefined")
            return Fail("unknown category " + mDesc.category);
        if (!Character::IsSafePathName(mDesc.name.c_str()) || !Character::IsSafePathName(Folder().c_str()))
            return Fail("names become folders: letters, digits, '_', '.', '-' only");
        for (size_t i = 1; i < e.size(); ++i) {
            if (e[i].parent != 0) continue;
            if (e[i].name == "texture" && !TextureOf(e[i])) return false;
            else if (e[i].name == "material" && !MaterialOf(e, int(i))) return false;
            else if (e[i].name == "component" && !ComponentOf(e, int(i))) return false;
            else if (e[i].name != "texture" && e[i].name != "material" && e[i].name != "component")
                return Fail("unknown element <" + e[i].name + ">");
        }
        mOut.name = mDesc.name;
        WriteRecipe();
        Pack();
        for (const char* content : {"content", "content_fe"}) {
            mOut.files.push_back({std::string(content) + "/recipe/" + mDesc.category + "/" + mDesc.name + ".xml",
                                  std::vector<uint8_t>(mOut.recipe.begin(), mOut.recipe.end())});
            for (const Texture& t : mDesc.textures)
                mOut.files.push_back({std::string(content) + "/" + mDesc.category + "/texture/" + Hex(t.id) + ".rg2", TextureArena(t)});
            for (const Component& c : mDesc.components)
                for (const Model& m : c.models)
                    for (const Lod& l : m.lods)
                        mOut.files.push_back({std::string(content) + "/" + mDesc.category + "/model/" + Folder() + "/" + c.name + "/" +
                                                  Hex(l.arena) + ".rg2",
                                              GeometryArena(c, m, l)});
        }
        return true;
    }

private:
    bool Fail(const std::string& why) {
        mError = why;
        return false;
    }
    bool Text(const Element& e, const char* name, std::string& out) {
        const std::string* v = Attr(e, name);
        if (!v || v->empty()) return Fail("<" + e.name + "> has no " + name);
        out = *v;
        return true;
    }
    bool Id(const Element& e, const char* name, uint64_t& out) {
        const std::string* v = Attr(e, name);
        if (!v || !Number(*v, out)) return Fail("<" + e.name + "> needs a number in " + name);
        return true;
    }
    std::string Folder() const {
        std::string f = mDesc.schema;
        if (mDesc.category == "livingworld")
            if (size_t at = f.find("_KOBANIX"); at != std::string::npos) f.resize(at);
        return f;
    }

    bool TextureOf(const Element& e) {
        Texture t;
        if (!Id(e, "id", t.id)) return false;
        uint32_t format = renderengine::PIXELFORMAT_NA;
        const std::string* formatName = Attr(e, "format");
        if (!render::ParsePixelFormat(formatName ? *formatName : "RGB565", &format)) return Fail("texture " + Hex(t.id) + ": unknown format");
        std::vector<uint32_t> rgba;
        uint32_t width = 0, height = 0;
        std::string why;
        if (const std::string* file = Attr(e, "file")) {
            tpl::Image image;
            if (!level::InsideFolder(*file) || !tpl::ReadPng((std::filesystem::path(mFolder) / *file).string(), image, why, 1024))
                return Fail(*file + ": " + (why.empty() ? "not inside the description's folder" : why));
            rgba = image.rgba, width = image.width, height = image.height;
        } else {
            uint64_t colour = 0, size = 8;
            const std::string* c = Attr(e, "color");
            if (!c || !Number("0x" + *c, colour) || colour > 0xFFFFFFFFull) return Fail("texture " + Hex(t.id) + " needs a file or a color");
            if (const std::string* s = Attr(e, "size"); s && (!Number(*s, size) || size == 0 || size > 256)) return Fail("bad texture size");
            width = height = uint32_t(size);
            rgba.assign(width * height, uint32_t(colour));
        }
        if (!render::EncodeTexture(format, width, height, rgba, false, t.record, why)) return Fail("texture " + Hex(t.id) + ": " + why);
        mDesc.textures.push_back(std::move(t));
        return true;
    }

    bool MaterialOf(const std::vector<Element>& e, int at) {
        uint64_t id = 0;
        if (!Id(e[at], "id", id)) return false;
        if (mDesc.materials.count(id)) return Fail("material " + Hex(id) + " given twice");
        std::vector<Param>& params = mDesc.materials[id];
        mDesc.materialOrder.push_back(id);
        for (size_t j = size_t(at) + 1; j < e.size(); ++j) {
            if (e[j].parent != at) continue;
            Param p;
            if (e[j].name != "param" || !Text(e[j], "name", p.name) || !Id(e[j], "texture", p.texture))
                return Fail("material " + Hex(id) + ": <param name texture> expected");
            for (const Param& q : params)
                if (q.name == p.name) return Fail("material " + Hex(id) + ": parameter " + p.name + " given twice");
            params.push_back(p);
        }
        return true;
    }

    bool ComponentOf(const std::vector<Element>& e, int at) {
        Component c;
        if (!Text(e[at], "name", c.name)) return false;
        if (!Character::IsSafePathName(c.name.c_str())) return Fail("component " + c.name + ": names become folders");
        for (const Component& other : mDesc.components)
            if (other.name == c.name) return Fail("component " + c.name + " given twice");
        for (size_t j = size_t(at) + 1; j < e.size(); ++j) {
            if (e[j].parent != at) continue;
            if (e[j].name != "model") return Fail("component " + c.name + ": <model> expected");
            Model m;
            if (!Id(e[j], "id", m.id) || !Text(e[j], "name", m.name)) return false;
            for (size_t k = j + 1; k < e.size(); ++k) {
                if (e[k].parent != int(j)) continue;
                if (e[k].name != "lod") return Fail("model " + m.name + ": <lod> expected");
                Lod l;
                uint64_t level = 0;
                if (!Id(e[k], "level", level) || level > 255 || !Id(e[k], "instance", l.instance) || !Id(e[k], "arena", l.arena) ||
                    !Text(e[k], "kind", l.kind))
                    return Fail("model " + m.name + ": a lod needs level (0-255), instance, arena and kind");
                if (l.kind != "createacharacter" && l.kind != "marquee" && l.kind != "livingworld") return Fail("unknown instance kind " + l.kind);
                l.level = uint32_t(level);
                if (!LodContents(e, int(k), l)) return false;
                if (l.parts.empty()) return Fail("model " + m.name + ": a lod without a mesh");
                m.lods.push_back(std::move(l));
            }
            c.models.push_back(std::move(m));
        }
        mDesc.components.push_back(std::move(c));
        return true;
    }

    bool LodContents(const std::vector<Element>& e, int at, Lod& l) {
        for (size_t j = size_t(at) + 1; j < e.size(); ++j) {
            if (e[j].parent != at) continue;
            if (e[j].name == "box") {
                Part p;
                float lo[3], hi[3];
                const std::string *a = Attr(e[j], "min"), *b = Attr(e[j], "max"), *bone = Attr(e[j], "bone");
                if (!a || !b || !bone || !level::FloatList(*a, lo, 3) || !level::FloatList(*b, hi, 3) || (p.bone = BoneIndex(*bone)) < 0)
                    return Fail("<box> needs min, max and a skeleton bone");
                p.mesh = Box(lo, hi);
                l.parts.push_back(std::move(p));
            } else if (e[j].name == "mesh") {
                Part p;
                std::string text, why;
                const std::string* file = Attr(e[j], "file");
                if (!file || !level::InsideFolder(*file) || !ReadHostFile((std::filesystem::path(mFolder) / *file).string(), text))
                    return Fail("<mesh> needs a readable file inside the description's folder");
                if (!level::ReadObjMesh(text, p.mesh, why)) return Fail(*file + ": " + why);
                if (p.mesh.bones > kBones) return Fail(*file + ": names more bones than the skeleton has");
                // The skinned copy is drawn through 16-bit indices, one a vertex.
                if (p.mesh.vertices.size() / (level::kVertexStride / 4) > 65536)
                    return Fail(*file + ": more than 65536 vertices (the skinned copy's indices are 16-bit)");
                l.parts.push_back(std::move(p));
            } else if (e[j].name == "matinst") {
                std::vector<Variant> variants;
                for (size_t k = j + 1; k < e.size(); ++k) {
                    if (e[k].parent != int(j)) continue;
                    Variant v;
                    if (e[k].name != "variant" || !Id(e[k], "id", v.id)) return Fail("<matinst> holds <variant id name>");
                    if (const std::string* n = Attr(e[k], "name")) v.name = *n;
                    if (!mDesc.materials.count(v.id)) return Fail("variant " + Hex(v.id) + " names no material defined before it");
                    variants.push_back(v);
                }
                l.matinsts.push_back(std::move(variants));
            } else {
                return Fail("unknown element <" + e[j].name + "> in a lod");
            }
        }
        return true;
    }

    // Twelve triangles, each face's normal along its axis.
    static level::ObjMesh Box(const float lo[3], const float hi[3]) {
        level::ObjMesh m;
        const float c[8][3] = {{lo[0], lo[1], lo[2]}, {hi[0], lo[1], lo[2]}, {hi[0], hi[1], lo[2]}, {lo[0], hi[1], lo[2]},
                               {lo[0], lo[1], hi[2]}, {hi[0], lo[1], hi[2]}, {hi[0], hi[1], hi[2]}, {lo[0], hi[1], hi[2]}};
        const struct {
            int v[4];
            float n[3];
        } faces[6] = {{{0, 3, 2, 1}, {0, 0, -1}}, {{4, 5, 6, 7}, {0, 0, 1}}, {{0, 4, 7, 3}, {-1, 0, 0}},
                      {{1, 2, 6, 5}, {1, 0, 0}},  {{0, 1, 5, 4}, {0, -1, 0}}, {{3, 7, 6, 2}, {0, 1, 0}}};
        for (const auto& f : faces)
            for (int t : {0, 1, 2, 0, 2, 3}) {
                const float* p = c[f.v[t]];
                m.vertices.insert(m.vertices.end(), {p[0], p[1], p[2], f.n[0], f.n[1], f.n[2], 0, 0, 0, 0});
            }
        for (int k = 0; k < 3; ++k) m.min[k] = lo[k], m.max[k] = hi[k];
        return m;
    }

    static int16_t Fixed(float v, int frac) {
        const float scaled = std::round(v * float(1 << frac));
        return int16_t(std::clamp(scaled, -32768.0f, 32767.0f));
    }

    // The part's vertices in the skinning layout and the skeleton bones of its slots.
    static std::vector<uint8_t> Vertices(const Part& p, std::vector<uint16_t>& remap) {
        const uint32_t floats = level::kVertexStride / 4;
        const size_t count = p.mesh.vertices.size() / floats;
        std::vector<uint8_t> out;
        remap.clear();
        if (p.bone >= 0) remap.push_back(uint16_t(p.bone));
        else for (uint32_t b = 0; b < std::max(p.mesh.bones, 1u); ++b) remap.push_back(uint16_t(b));
        for (size_t i = 0; i < count; ++i) {
            const float* v = &p.mesh.vertices[i * floats];
            for (int k = 0; k < 3; ++k) Put(out, uint16_t(Fixed(v[k], 13)), 2);
            for (int k = 0; k < 3; ++k) Put(out, uint16_t(Fixed(v[3 + k], 15)), 2);
            uint8_t weights[4] = {255, 0, 0, 0}, slots[4] = {0, 0, 0, 0};
            if (p.bone < 0 && !p.mesh.weights.empty()) {
                const float* w = &p.mesh.weights[i * 4];  // b0, w0, b1, w1
                weights[0] = uint8_t(std::lround(std::clamp(w[1], 0.0f, 1.0f) * 255.0f));
                weights[1] = uint8_t(std::lround(std::clamp(w[3], 0.0f, 1.0f) * 255.0f));
                slots[0] = uint8_t(w[0]), slots[1] = uint8_t(w[2]);
            }
            out.insert(out.end(), weights, weights + 4);
            out.insert(out.end(), slots, slots + 4);
        }
        return out;
    }

    // The first texture coordinates of each vertex, 1.15 fixed point.
    static std::vector<uint8_t> UVs(const Part& p) {
        const uint32_t floats = level::kVertexStride / 4;
        std::vector<uint8_t> out;
        for (size_t v = 0; v + floats <= p.mesh.vertices.size(); v += floats)
            for (int k = 6; k < 8; ++k) Put(out, uint16_t(Fixed(p.mesh.vertices[v + k], 15)), 2);
        return out;
    }

    std::vector<uint8_t> GeometryArena(const Component& c, const Model& m, const Lod& l) {
        using namespace renderengine;
        render::RenderResourceWriter w(uint32_t(l.arena) | 1u);
        VertexDescriptor::Parameters vd;
        // Stream 0 is the skinning source; stream 1 the texture coordinates the skinned copy is
        // drawn with (1.15 fixed point).
        const struct {
            uint32_t type, format, offset;
            uint8_t frac, stride, stream;
        } elements[5] = {{ELEMENTTYPE_POS, VERTEXFORMAT_SHORT3, 0, 13, uint8_t(kVertexStride), 0},
                         {ELEMENTTYPE_NRM, VERTEXFORMAT_SHORT3, 6, 15, uint8_t(kVertexStride), 0},
                         {ELEMENTTYPE_TEX0 + 1, VERTEXFORMAT_UBYTE3, 12, 0, uint8_t(kVertexStride), 0},
                         {ELEMENTTYPE_TEX0 + 2, VERTEXFORMAT_UBYTE3, 16, 0, uint8_t(kVertexStride), 0},
                         {ELEMENTTYPE_TEX0, VERTEXFORMAT_SHORT2, 0, 15, uint8_t(kUVStride), 1}};
        for (int i = 0; i < 5; ++i) {
            vd.elements[i].type = elements[i].type;
            vd.elements[i].format = elements[i].format;
            vd.elements[i].offset = elements[i].offset;
            vd.elements[i].frac = elements[i].frac;
            vd.elements[i].stride = elements[i].stride;
            vd.elements[i].stream = elements[i].stream;
        }
        const uint32_t descriptor = w.AddVertexDescriptor(vd);
        // One material: the technique, then an image channel per parameter of the first variant.
        worlddata::MaterialRecord materials;
        materials.channels.push_back({"shader", 0, 0, 0, "", {}, 0});
        materials.channels.push_back({"technique", 0, 0, 0, "diff_" + c.name, {}, 0});
        if (!l.matinsts.empty() && !l.matinsts[0].empty()) {
            const uint64_t first = std::min_element(l.matinsts[0].begin(), l.matinsts[0].end(),
                                                    [](const Variant& a, const Variant& b) { return a.id < b.id; })->id;
            for (const Param& p : mDesc.materials[first]) materials.channels.push_back({p.name, 0, 0, p.texture, p.name, {}, 0});
        }
        materials.materials.push_back({0, 0, uint32_t(materials.channels.size())});
        const uint32_t material = w.World().AddMaterials(materials);
        worlddata::ModelRecord model;
        for (uint32_t b = 0; b < kBones; ++b) {
            model.boneNames.push_back(kSkeleton[b].name);
            const float* at = kSkeleton[b].at;
            model.inverseBindPoses.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -at[0], -at[1], -at[2], 1});
        }
        bool first = true;
        for (const Part& p : l.parts) {
            std::vector<uint16_t> remap;
            const std::vector<uint8_t> vertices = Vertices(p, remap);
            const uint32_t count = uint32_t(vertices.size() / kVertexStride);
            worlddata::MeshRecord r;
            r.vertexDescriptor = descriptor;
            r.vertexBuffer = w.AddVertexBuffer(vertices);
            r.meshHelper = w.AddMeshHelper(render::kNullId, {r.vertexBuffer, w.AddVertexBuffer(UVs(p))});
            r.remapTable = w.AddIndexBuffer(16, remap);
            // The skinned copy is drawn indexed (16-bit), one index a vertex.
            std::vector<uint16_t> order(count);
            for (uint32_t i = 0; i < count; ++i) order[i] = uint16_t(i);
            r.indexBuffer = w.AddIndexBuffer(16, order);
            r.indexed = true;
            r.numVerts = count;
            r.numBoneMats = uint32_t(remap.size());
            r.draw = {0, count, PRIMITIVETYPE_TRIANGLES};
            for (int k = 0; k < 3; ++k) r.box.min[k] = p.mesh.min[k], r.box.max[k] = p.mesh.max[k];
            model.meshes.push_back({w.World().AddMesh(r), w.World().Element(material, 0)});
            model.totalBones = uint16_t(model.totalBones + remap.size());
            for (int k = 0; k < 3; ++k) {
                model.box.min[k] = first ? p.mesh.min[k] : std::min(model.box.min[k], p.mesh.min[k]);
                model.box.max[k] = first ? p.mesh.max[k] : std::max(model.box.max[k], p.mesh.max[k]);
            }
            first = false;
        }
        const uint32_t modelObject = w.World().AddModel(model);
        worlddata::InstanceRecord instance;
        instance.guid = instance.guidLocal = l.instance;
        instance.rmodel = modelObject;
        instance.name = m.name;
        instance.component = c.name;
        instance.category = l.kind;
        instance.transform = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        instance.box = model.box;
        const uint32_t kind = l.kind == "marquee"     ? uint32_t(didarez::kAssetType_Instance_Marquee)
                              : l.kind == "livingworld" ? uint32_t(didarez::kAssetType_Instance_LivingWorld)
                                                        : uint32_t(didarez::kAssetType_Instance_CreateACharacter);
        const uint32_t list = w.World().AddInstances(kind, {instance});
        const std::string stem = mDesc.name + "." + c.name + "." + Hex(l.arena);
        w.World().AddTableOfContents({{stem + ".materials", level::LevelObjectKey(stem, "materials", "Materials"),
                                       didarez::ZTOBJECTTYPE_RENDERMATERIALDATA, material},
                                      {stem + ".model", level::LevelObjectKey(stem, m.name, "Model"), didarez::ZTOBJECTTYPE_RENDERMODELDATA,
                                       modelObject},
                                      {stem + ".instances", level::LevelObjectKey(stem, "instances", "Instances"),
                                       didarez::ZTOBJECTTYPE_INSTANCEDATA, list}},
                                     {});
        return w.Write();
    }

    std::vector<uint8_t> TextureArena(const Texture& t) {
        render::RenderResourceWriter w(uint32_t(t.id) | 2u);
        const uint32_t object = w.AddTexture(t.record);
        worlddata::TocEntry e;
        e.name = Hex(t.id);
        e.guid = t.id;  // what shader parameters name
        e.type = renderengine::Texture::kTypeId;
        e.object = object;
        w.World().AddTableOfContents({e}, {});
        return w.Write();
    }

    void WriteRecipe() {
        std::string& x = mOut.recipe;
        x = "<compositeasset name=\"" + mDesc.schema + "\" category=\"" + mDesc.category + "\" recipe=\"" + mDesc.name +
            "\" tool=\"corvalo-tool\" version=\"" + (mDesc.version.empty() ? "1.0" : mDesc.version) + "\">\n";
        for (uint64_t id : mDesc.materialOrder) {
            x += "  <mat id=\"" + Hex(id) + "\">\n";
            for (const Param& p : mDesc.materials[id]) x += "    <sp tex=\"" + Hex(p.texture) + "\" name=\"" + p.name + "\"/>\n";
            x += "  </mat>\n";
        }
        for (const Component& c : mDesc.components) {
            x += "  <comp name=\"" + c.name + "\">\n";
            for (const Model& m : c.models) {
                x += "    <mod id=\"" + Hex(m.id) + "\" name=\"" + m.name + "\">\n";
                for (const Lod& l : m.lods) {
                    x += "      <lod level=\"" + std::to_string(l.level) + "\" instance=\"" + Hex(l.instance) + "\" arena=\"" + Hex(l.arena) +
                         "\">\n";
                    for (const auto& inst : l.matinsts) {
                        x += "        <matinst>\n";
                        for (const Variant& v : inst) x += "          <matvar id=\"" + Hex(v.id) + "\" name=\"" + v.name + "\"/>\n";
                        x += "        </matinst>\n";
                    }
                    x += "      </lod>\n";
                }
                x += "    </mod>\n";
            }
            x += "  </comp>\n";
        }
        x += "</compositeasset>\n";
    }

    // The packed form the entity writes: components by the name's hash, models and variants by
    // id, levels ascending, parameters as defined.
    void Pack() {
        std::vector<uint8_t>& b = mOut.packed;
        const Character::Category category = Character::GetCategory(mDesc.category.c_str());
        const dizov::MemCategoryID memory = category == Character::Category_Marquee            ? dizov::kMemCategory_CharMarquee
                                            : category == Character::Category_CreateACharacter ? dizov::kMemCategory_CharCAC
                                                                                               : dizov::kMemCategory_CharUnknown;
        Put(b, 4, 4);
        PutString(b, mDesc.schema);
        Put(b, uint32_t(category), 4);
        Put(b, memory.mCatId, 4);
        Put(b, mDesc.clone, 4);
        std::vector<const Component*> components;
        for (const Component& c : mDesc.components) components.push_back(&c);
        std::sort(components.begin(), components.end(), [](const Component* a, const Component* c) {
            const uint32_t ha = stringhash32(a->name.c_str()), hc = stringhash32(c->name.c_str());
            return ha != hc ? ha < hc : a->name < c->name;
        });
        // A later model of the same id joins the earlier one, as the reader keeps the first.
        Put(b, components.size(), 4);
        for (const Component* c : components) {
            PutString(b, c->name);
            std::map<uint64_t, const Model*> models;
            for (const Model& m : c->models) models.emplace(m.id, &m);
            Put(b, models.size(), 4);
            for (const auto& [id, m] : models) {
                Put(b, id, 8);
                std::map<uint32_t, const Lod*> lods;
                for (const Lod& l : m->lods) lods.emplace(l.level, &l);
                Put(b, lods.size(), 4);
                for (const auto& [level, l] : lods) {
                    Put(b, level, 1);
                    Put(b, l->instance, 8);
                    Put(b, l->arena, 8);
                    Put(b, l->matinsts.size(), 4);
                    for (const auto& inst : l->matinsts) {
                        std::map<uint64_t, bool> variants;
                        for (const Variant& v : inst) variants[v.id] = true;
                        Put(b, variants.size(), 4);
                        for (const auto& [vid, unused] : variants) {
                            const std::vector<Param>& params = mDesc.materials[vid];
                            Put(b, vid, 8);
                            Put(b, params.size(), 4);
                            for (const Param& p : params) {
                                PutString(b, p.name);
                                Put(b, p.texture, 8);
                            }
                        }
                    }
                }
            }
        }
        Put(b, b.size(), 4);
    }

    std::string mFolder;
    CharacterFiles& mOut;
    std::string& mError;
    Desc mDesc;
};

// A cursor over packed bytes that fails once and stays failed.
struct Reader {
    const std::vector<uint8_t>& b;
    size_t at = 0;
    bool ok = true;
    uint64_t N(int bytes) {
        if (!ok || b.size() - at < size_t(bytes)) return ok = false, 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at++];
        return v;
    }
    std::string S() {
        const uint64_t n = N(4);
        if (!ok || b.size() - at < n) return ok = false, std::string();
        std::string s(b.begin() + long(at), b.begin() + long(at + n));
        at += n;
        return s;
    }
    // A count whose entries of at least `least` bytes each fit what is left.
    uint64_t Count(uint64_t least) {
        const uint64_t n = N(4);
        if (ok && n * least > b.size() - at) ok = false;
        return ok ? n : 0;
    }
};

}  // namespace

bool BuildCharacter(const std::string& description, const std::string& folder, CharacterFiles& out, std::string& error) {
    std::vector<Element> elements;
    if (!level::ReadDescription(description, elements, error)) return false;
    out = CharacterFiles{};
    Builder builder(folder, out, error);
    return builder.Run(elements);
}

bool DumpPacked(const std::vector<uint8_t>& bytes, std::string& out) {
    Reader r{bytes};
    char line[160];
    const uint64_t version = r.N(4);
    const std::string schema = r.S();
    const uint64_t category = r.N(4), memory = r.N(4), clone = r.N(4);
    std::snprintf(line, sizeof line, "version %" PRIu64 " schema %s category %" PRIu64 " memory %" PRIu64 " clone %" PRIu64 "\n", version,
                  schema.c_str(), category, memory, clone);
    out = line;
    for (uint64_t c = 0, components = r.Count(8); r.ok && c < components; ++c) {
        out += "comp " + r.S() + "\n";
        for (uint64_t m = 0, models = r.Count(12); r.ok && m < models; ++m) {
            std::snprintf(line, sizeof line, "  mod 0x%016" PRIx64 "\n", r.N(8));
            out += line;
            for (uint64_t l = 0, lods = r.Count(21); r.ok && l < lods; ++l) {
                const uint64_t level = r.N(1), instance = r.N(8), arena = r.N(8);
                std::snprintf(line, sizeof line, "    lod %" PRIu64 " instance 0x%016" PRIx64 " arena 0x%016" PRIx64 "\n", level, instance, arena);
                out += line;
                for (uint64_t i = 0, insts = r.Count(4); r.ok && i < insts; ++i) {
                    out += "      matinst\n";
                    for (uint64_t v = 0, variants = r.Count(12); r.ok && v < variants; ++v) {
                        std::snprintf(line, sizeof line, "        matvar 0x%016" PRIx64 "\n", r.N(8));
                        out += line;
                        for (uint64_t p = 0, params = r.Count(12); r.ok && p < params; ++p) {
                            const std::string name = r.S();
                            std::snprintf(line, sizeof line, "          sp %s 0x%016" PRIx64 "\n", name.c_str(), r.N(8));
                            out += line;
                        }
                    }
                }
            }
        }
    }
    const uint64_t trailer = r.N(4);
    if (!r.ok || r.at != bytes.size()) return false;
    std::snprintf(line, sizeof line, "trailer %" PRIu64 "\n", trailer);
    out += line;
    return true;
}

int RunCharacter(int argc, const char* const* argv) {
    const bool build = argc == 4 && std::strcmp(argv[1], "build") == 0, pack = argc == 4 && std::strcmp(argv[1], "pack") == 0;
    const bool dump = argc == 3 && std::strcmp(argv[1], "dump") == 0;
    if (!build && !pack && !dump) {
        std::fputs("usage: corvalo-tool character build DESC.xml OUTDIR | pack DESC.xml OUT | dump FILE\n", stderr);
        return 2;
    }
    if (dump) {
        std::vector<uint8_t> bytes;
        std::string text;
        if (!ReadHostFile(argv[2], bytes)) return std::fprintf(stderr, "character: cannot read %s\n", argv[2]), 1;
        if (!DumpPacked(bytes, text)) return std::fprintf(stderr, "character: %s holds no whole packed recipe\n", argv[2]), 1;
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::string text, error;
    if (!ReadHostFile(argv[2], text)) return std::fprintf(stderr, "character: cannot read %s\n", argv[2]), 1;
    CharacterFiles files;
    const std::filesystem::path folder = std::filesystem::path(argv[2]).parent_path();
    if (!BuildCharacter(text, folder.empty() ? "." : folder.string(), files, error))
        return std::fprintf(stderr, "character: %s: %s\n", argv[2], error.c_str()), 1;
    if (pack) {
        if (!level::WriteHostBytes(argv[3], files.packed)) return std::fprintf(stderr, "character: cannot write %s\n", argv[3]), 1;
        std::printf("%s: %zu bytes\n", argv[3], files.packed.size());
        return 0;
    }
    const std::filesystem::path outDir(argv[3]);
    for (const BuiltFile& f : files.files) {
        const std::filesystem::path path = outDir / f.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!level::WriteHostBytes(path.string(), f.bytes)) return std::fprintf(stderr, "character: cannot write %s\n", path.string().c_str()), 1;
    }
    std::printf("%s: %zu files\n", files.name.c_str(), files.files.size());
    return 0;
}

}  // namespace corvalo::tools::character
