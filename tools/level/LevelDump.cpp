#include "tools/level/LevelDump.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>

#include "didarez/Didarez.h"
#include "didarez/WorldRender.h"
#include "renderengine_base/ArenaCallbacks.h"
#include "renderengine_base/Resources.h"
#include "tools/arena/ArenaLoader.h"
#include "tools/cli/Appendf.h"
#include "tools/cli/HostFiles.h"
#include "tools/level/LevelBuilder.h"
#include "tools/render/RenderResourceWriter.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/Volume.h"

namespace corvalo::tools::level {

namespace {

using didarez::tInstance;
using didarez::tRMeshData;
using didarez::tRModelData;
using didarez::tTableOfContents;

float F(const be<float>& v) { return float(v); }

// A mesh's vertices as floats and the stride they were stored with (0: no buffer).
struct MeshFloats {
    std::vector<float> v;
    uint32_t stride = 0;  // floats a vertex
};
MeshFloats ReadMesh(const tRMeshData& mesh) {
    MeshFloats out;
    const auto* descriptor = static_cast<const renderengine::VertexDescriptor*>(mesh.m_pVertexDescriptor.get());
    const auto* buffer = static_cast<const renderengine::VertexBuffer*>(mesh.m_pVertexBuffer.get());
    if (!descriptor || !buffer || descriptor->m_numElements == 0) return out;
    const uint32_t strideBytes = descriptor->Elements()[0].stride;
    const uint32_t count = mesh.m_uiNumVerts;
    if (strideBytes == 0 || strideBytes % 4 || uint64_t(strideBytes) * count > buffer->m_bufferSize) return out;
    out.stride = strideBytes / 4;
    const auto* f = reinterpret_cast<const be<float>*>(buffer->Data());
    // Flash-zone vertices keep their texture pair as 16-bit integers after the position: only
    // the three position floats are read there.
    const uint32_t floats = strideBytes == kVertexStride ? out.stride : 3;
    out.v.reserve(size_t(count) * floats);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t k = 0; k < floats; ++k) out.v.push_back(F(f[size_t(i) * out.stride + k]));
    out.stride = floats;
    return out;
}

std::string Number(float f) {
    if (f == 0) f = 0;  // no "-0"
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", double(f));
    return b;
}
std::string Triple(const std::array<float, 3>& v) { return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]); }

// Solves baked = source * scale + at, axis by axis, over all parts' vertices; false when the
// parts differ in count or the vertices do not fit within 1e-4 (texture coordinates equal, the
// normals those of the scaled source).
bool FitPlacement(const std::vector<MeshFloats>& source, const std::vector<MeshFloats>& baked,
                  std::array<float, 3>& at, std::array<float, 3>& scale) {
    if (source.size() != baked.size() || source.empty()) return false;
    for (size_t m = 0; m < source.size(); ++m)
        if (source[m].stride != 10 || baked[m].stride != 10 || source[m].v.size() != baked[m].v.size() ||
            source[m].v.empty())
            return false;
    for (int j = 0; j < 3; ++j) {
        const double a0 = source[0].v[size_t(j)], b0 = baked[0].v[size_t(j)];
        double a1 = a0, b1 = b0;
        for (size_t m = 0; m < source.size(); ++m)
            for (size_t i = 0; i < source[m].v.size(); i += 10)
                if (std::fabs(source[m].v[i + size_t(j)] - a0) > std::fabs(a1 - a0))
                    a1 = source[m].v[i + size_t(j)], b1 = baked[m].v[i + size_t(j)];
        // A source flat along the axis says nothing of its scale there: 1 places it the same.
        const double s = std::fabs(a1 - a0) > 1e-6 ? (b1 - b0) / (a1 - a0) : 1.0;
        if (s == 0 || !std::isfinite(s)) return false;
        scale[size_t(j)] = float(s);
        at[size_t(j)] = float(b0 - a0 * s);
    }
    for (size_t m = 0; m < source.size(); ++m) {
        const std::vector<float>& a = source[m].v;
        const std::vector<float>& b = baked[m].v;
        for (size_t i = 0; i < a.size(); i += 10) {
            double n[3], len = 0;
            for (size_t j = 0; j < 3; ++j) {
                const double want = double(a[i + j]) * scale[j] + at[j];
                if (std::fabs(want - b[i + j]) > 1e-4 * (1 + std::fabs(want))) return false;
                n[j] = a[i + 3 + j] / double(scale[j]);
                len += n[j] * n[j];
            }
            len = len > 0 ? std::sqrt(len) : 1;
            for (size_t j = 0; j < 3; ++j)
                if (std::fabs(n[j] / len - b[i + 3 + j]) > 1e-4) return false;
            for (size_t j = 6; j < 10; ++j)
                if (a[i + j] != b[i + j]) return false;
        }
    }
    return true;
}

class Dumper {
public:
    Dumper(DumpedLevel& out, std::string& error) : mOut(out), mError(error) {}

    bool Textures(const tTableOfContents& toc) {
        for (uint32_t k = 0; k < toc.m_uiItemsCount; ++k) {
            const tTableOfContents::tTOCEntry& e = toc.m_pArray.get()[k];
            if (uint32_t(e.m_Type) != renderengine::Texture::kTypeId || !e.m_pObject.get()) continue;
            const auto& t = *static_cast<const renderengine::Texture*>(e.m_pObject.get());
            DumpedTexture d;
            d.name = e.m_Name.Get() ? e.m_Name.Get() : "";
            d.format = t.m_format, d.width = t.m_width, d.height = t.m_height, d.levels = t.m_numMipLevels;
            mOut.textures.push_back(d);
        }
        return true;
    }

    bool Models(const tTableOfContents& toc) {
        const tTableOfContents::tTOCEntry* entries = toc.m_pArray.get();
        // The materials first, so that parts can name theirs whatever the table's order.
        for (uint32_t k = 0; k < toc.m_uiItemsCount; ++k)
            if (uint32_t(entries[k].m_Type) == didarez::ZTOBJECTTYPE_RENDERMATERIALDATA && entries[k].m_pObject.get())
                mMaterialData = static_cast<const didarez::tRMaterialData*>(entries[k].m_pObject.get());
        for (uint32_t k = 0; k < toc.m_uiItemsCount; ++k) {
            const tTableOfContents::tTOCEntry& e = entries[k];
            const char* name = e.m_Name.Get() ? e.m_Name.Get() : "";
            const char* dot = std::strchr(name, '.');
            if (mOut.name.empty() && dot) mOut.name.assign(name, size_t(dot - name));
            const std::string object = dot ? dot + 1 : name;
            const uint32_t type = e.m_Type;
            if (!e.m_pObject.get()) continue;
            if (type == didarez::ZTOBJECTTYPE_RENDERMODELDATA) {
                const auto* model = static_cast<const tRModelData*>(e.m_pObject.get());
                mListed[model] = mOut.models.size();
                mOut.models.push_back(Model(object, *model));
            } else if (type == didarez::ZTOBJECTTYPE_INSTANCEDATA) {
                (object == "dmoinstances" ? mDMOInstances : mInstances) =
                    static_cast<const didarez::tInstanceData*>(e.m_pObject.get());
            } else if (type == didarez::ZTOBJECTTYPE_DMODATA) {
                mDMOs = static_cast<const didarez::tDMOData*>(e.m_pObject.get());
            } else if (type == didarez::ZTOBJECTTYPE_TYPEDSPLINEDATA) {
                if (!Splines(static_cast<const didarez::tTypedSplineData*>(e.m_pObject.get())->m_Data)) return false;
            }
        }
        if (mOut.name.empty()) return Fail("the table of contents names no level object");
        for (uint32_t i = 0; mMaterialData && i < mMaterialData->m_uiNumMaterials; ++i)
            Material(mMaterialData->m_pMaterials.get()[i]);
        return true;
    }

    bool Placements() {
        if (mInstances) {
            bool allIdentity = mInstances->m_uiNumInstances > 0;
            for (uint32_t i = 0; i < mInstances->m_uiNumInstances; ++i) {
                const tInstance& inst = mInstances->m_Instances.get()[i];
                if (IsFlashZone(inst)) continue;
                allIdentity &= IsIdentity(inst.m_TransformMatrix) && !mListed.count(inst.m_pRModel.get());
                mOut.instances.push_back(Place(inst));
            }
            mOut.worldSpace = allIdentity && !mOut.instances.empty();
        }
        if (mDMOs) {
            for (uint32_t i = 0; i < mDMOs->m_uiNumDMOs; ++i) {
                const didarez::tDMO& d = mDMOs->m_DMOs.get()[i];
                DumpedPlacement p = Affine(d.m_TransformMatrix, d.m_BBox);
                p.name = d.m_Name.Get() ? d.m_Name.Get() : "";
                p.guid = d.m_uiGuid;
                p.model = "?";
                for (uint32_t k = 0; mDMOInstances && k < mDMOInstances->m_uiNumInstances; ++k) {
                    const tInstance& inst = mDMOInstances->m_Instances.get()[k];
                    if (uint64_t(inst.m_uiGuid) != uint64_t(d.m_uiGuidInstance)) continue;
                    auto listed = mListed.find(inst.m_pRModel.get());
                    if (listed != mListed.end()) p.model = mOut.models[listed->second].name;
                }
                mOut.dmos.push_back(p);
            }
        }
        // Instances of movable objects whose records another arena holds: listed by their own
        // placement (the guid is the instance's).
        for (uint32_t k = 0; mDMOInstances && k < mDMOInstances->m_uiNumInstances; ++k) {
            const tInstance& inst = mDMOInstances->m_Instances.get()[k];
            bool named = false;
            for (uint32_t i = 0; mDMOs && i < mDMOs->m_uiNumDMOs; ++i)
                named |= uint64_t(mDMOs->m_DMOs.get()[i].m_uiGuidInstance) == uint64_t(inst.m_uiGuid);
            if (!named) mOut.dmos.push_back(Place(inst));
        }
        return true;
    }

    void Text() {
        std::string& t = mOut.text;
        Appendf(t, "<level name=\"%s\" models=\"0x%X\" textures=\"0x%X\" space=\"%s\">\n", mOut.name.c_str(),
                mOut.modelArenaId, mOut.textureArenaId, mOut.worldSpace ? "world" : "model");
        for (const DumpedTexture& x : mOut.textures) {
            const char* format = render::PixelFormatName(x.format);
            Appendf(t, "  <texture name=\"%s\" format=\"%s\" size=\"%ux%u\" mips=\"%u\"/>\n", x.name.c_str(),
                    format ? format : "?", x.width, x.height, x.levels);
        }
        for (const std::string& m : mOut.materials) t += "  " + m + "\n";
        for (const DumpedModel& m : mOut.models) {
            Appendf(t, "  <model name=\"%s\">", m.name.c_str());
            for (const DumpedPart& p : m.parts)
                Appendf(t, "<part mesh=\"%s\" material=\"%s\" vertices=\"%u\" box=\"%s, %s\"/>", p.mesh.c_str(),
                        p.material.c_str(), p.vertices, Triple(p.min).c_str(), Triple(p.max).c_str());
            t += "</model>\n";
        }
        for (const DumpedPlacement& p : mOut.instances) Placement(t, "instance", p);
        for (const DumpedFlashZone& z : mOut.flashZones) {
            Appendf(t, "  <flashzone name=\"%s\" material=\"%s\" corners=\"", z.name.c_str(), z.material.c_str());
            for (size_t k = 0; k < 4; ++k) t += (k ? ", " : "") + Triple(z.corners[k]);
            t += "\"/>\n";
        }
        for (const DumpedPlacement& p : mOut.dmos) Placement(t, "dmo", p);
        for (const DumpedSpline& sp : mOut.splines) {
            Appendf(t, "  <spline guid=\"0x%" PRIX64 "\" local=\"0x%" PRIX64 "\" points=\"", sp.guid, sp.guidLocal);
            for (size_t k = 0; k < sp.points.size(); ++k) t += (k ? ", " : "") + Triple(sp.points[k]);
            t += "\"";
            if (sp.loop) t += " loop=\"1\"";
            if (sp.curved) t += " curve=\"bezier\"";
            t += "/>\n";
        }
        t += "</level>\n";
    }

private:
    bool Fail(const std::string& why) {
        mError = why;
        return false;
    }

    static bool IsIdentity(const didarez::tAffine& a) {
        const float want[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        const be<float>* f = &a.xAxis.x;
        for (int i = 0; i < 12; ++i)
            if (F(f[i]) != want[i]) return false;
        return true;
    }

    static DumpedPlacement Affine(const didarez::tAffine& a, const didarez::tAABB& box) {
        DumpedPlacement p;
        p.at = {F(a.wAxis.x), F(a.wAxis.y), F(a.wAxis.z)};
        p.scale = {F(a.xAxis.x), F(a.yAxis.y), F(a.zAxis.z)};
        p.rotated = F(a.xAxis.y) != 0 || F(a.xAxis.z) != 0 || F(a.yAxis.x) != 0 || F(a.yAxis.z) != 0 ||
                    F(a.zAxis.x) != 0 || F(a.zAxis.y) != 0;
        p.min = {F(box.m_Min.x), F(box.m_Min.y), F(box.m_Min.z)};
        p.max = {F(box.m_Max.x), F(box.m_Max.y), F(box.m_Max.z)};
        return p;
    }

    DumpedModel Model(const std::string& name, const tRModelData& model) {
        DumpedModel m;
        m.name = name;
        const uint32_t parts = model.m_iNumMeshes;
        for (uint32_t k = 0; k < parts && model.m_pMeshTable.get(); ++k) {
            const tRModelData::tMeshData& part = model.m_pMeshTable.get()[k];
            DumpedPart p;
            p.mesh = name + "#" + std::to_string(k);
            p.material = MaterialName(part.m_pMaterial.get());
            if (const tRMeshData* mesh = part.m_pMesh.get()) {
                p.vertices = mesh->m_uiNumVerts;
                p.min = {F(mesh->m_BBox.m_Min.x), F(mesh->m_BBox.m_Min.y), F(mesh->m_BBox.m_Min.z)};
                p.max = {F(mesh->m_BBox.m_Max.x), F(mesh->m_BBox.m_Max.y), F(mesh->m_BBox.m_Max.z)};
            }
            m.parts.push_back(p);
        }
        return m;
    }

    std::string MaterialName(const didarez::tRMaterial* m) const {
        for (uint32_t i = 0; mMaterialData && i < mMaterialData->m_uiNumMaterials; ++i)
            if (&mMaterialData->m_pMaterials.get()[i] == m) return m->Name();
        return "?";
    }

    void Material(const didarez::tRMaterial& m) {
        std::string s = "<material name=\"" + std::string(m.Name()) + "\"";
        std::string body;
        const didarez::tRMaterial::tChannel* c = m.m_pChannels.get();
        // The first two channels are the shader's and the technique's; the description's follow.
        for (uint32_t i = 2; c && i < m.m_uiNumChannels; ++i) {
            const char* input = c[i].m_ShaderInput.Get() ? c[i].m_ShaderInput.Get() : "";
            if (c[i].HasConstants()) {
                const didarez::tVector4& v = c[i].m_ShaderConstants;
                body += "<constants input=\"" + std::string(input) + "\" value=\"" + Number(F(v.x)) + " " + Number(F(v.y)) +
                        " " + Number(F(v.z)) + " " + Number(F(v.w)) + "\"/>";
            } else {
                const char* stream = c[i].m_Image.m_StreamName.Get();
                body += "<channel input=\"" + std::string(input) + "\" texture=\"" + (stream ? stream : "") + "\"/>";
            }
        }
        mOut.materials.push_back(body.empty() ? s + "/>" : s + ">" + body + "</material>");
    }

    static std::vector<MeshFloats> Meshes(const tRModelData* model) {
        std::vector<MeshFloats> out;
        for (uint32_t k = 0; model && model->m_pMeshTable.get() && k < model->m_iNumMeshes; ++k) {
            const tRMeshData* mesh = model->m_pMeshTable.get()[k].m_pMesh.get();
            out.push_back(mesh ? ReadMesh(*mesh) : MeshFloats{});
        }
        return out;
    }

    bool IsFlashZone(const tInstance& inst) {
        const tRModelData* model = inst.m_pRModel.get();
        if (!model || mListed.count(model) || model->m_iNumMeshes != 1 || !model->m_pMeshTable.get()) return false;
        const tRMeshData* mesh = model->m_pMeshTable.get()[0].m_pMesh.get();
        if (!mesh) return false;
        const MeshFloats m = ReadMesh(*mesh);
        if (m.stride != 3 || m.v.size() != 12) return false;
        DumpedFlashZone z;
        z.name = inst.m_Name.Get() ? inst.m_Name.Get() : "";
        z.material = MaterialName(model->m_pMeshTable.get()[0].m_pMaterial.get());
        for (size_t k = 0; k < 4; ++k) z.corners[k] = {m.v[3 * k], m.v[3 * k + 1], m.v[3 * k + 2]};
        mOut.flashZones.push_back(z);
        return true;
    }

    DumpedPlacement Place(const tInstance& inst) {
        DumpedPlacement p = Affine(inst.m_TransformMatrix, inst.m_BBox);
        p.name = inst.m_Name.Get() ? inst.m_Name.Get() : "";
        p.guid = inst.m_uiGuid;
        const tRModelData* model = inst.m_pRModel.get();
        if (auto listed = mListed.find(model); listed != mListed.end()) {
            p.model = mOut.models[listed->second].name;
            return p;
        }
        // A baked instance: the first listed model whose parts and materials match and whose
        // vertices it places.
        p.model = "?";
        if (!model || p.rotated || !IsIdentity(inst.m_TransformMatrix)) return p;
        const std::vector<MeshFloats> baked = Meshes(model);
        for (const auto& [source, index] : mListed) {
            if (source->m_iNumMeshes != model->m_iNumMeshes) continue;
            bool sameMaterials = true;
            for (uint32_t k = 0; k < model->m_iNumMeshes; ++k)
                sameMaterials &= source->m_pMeshTable.get()[k].m_pMaterial.get() == model->m_pMeshTable.get()[k].m_pMaterial.get();
            std::array<float, 3> at{}, scale{};
            if (!sameMaterials || !FitPlacement(Meshes(source), baked, at, scale)) continue;
            // The listed order decides between models that fit alike.
            if (p.model == "?" || index < mFitIndex) {
                p.model = mOut.models[index].name, p.at = at, p.scale = scale;
                mFitIndex = index;
            }
        }
        mFitIndex = ~size_t(0);
        return p;
    }

    // Each header's run of segments, head to tail: a typed path's tail names the segment after
    // its last (the list ends in one of no spline for the last path's tail). Runs outside the
    // list's segments are refused.
    bool Splines(const didarez::tSplineData& d) {
        const uint32_t count = d.m_uiNumSplines, segmentCount = d.m_uiNumSegments;
        const didarez::tSplineHeader* headers = d.m_Splines.get();
        const didarez::tSplineSegment* segments = d.m_Segments.get();
        if (count && !headers) return Fail("spline paths without their headers");
        const auto index = [&](const didarez::tSplineSegment* s, int64_t& at) {
            if (!s || !segments) return false;
            const auto offset = reinterpret_cast<uintptr_t>(s) - reinterpret_cast<uintptr_t>(segments);
            if (reinterpret_cast<uintptr_t>(s) < reinterpret_cast<uintptr_t>(segments) ||
                offset % sizeof(didarez::tSplineSegment))
                return false;
            at = int64_t(offset / sizeof(didarez::tSplineSegment));
            return at <= int64_t(segmentCount);
        };
        for (uint32_t i = 0; i < count; ++i) {
            const didarez::tSplineHeader& h = headers[i];
            DumpedSpline sp;
            sp.guid = h.m_uiGuid, sp.guidLocal = h.m_uiGuidLocal;
            int64_t head = 0, tail = 0;
            if (h.m_Head.Get() || h.m_Tail.Get()) {
                if (!index(h.m_Head.Get(), head) || !index(h.m_Tail.Get(), tail) || tail < head || tail > int64_t(segmentCount))
                    return Fail("spline path " + std::to_string(i) + ": its segments lie outside the list");
            }
            for (int64_t k = head; k < tail; ++k) {
                // [t^3 t^2 t 1] times the basis: the rows are the power form's a, b, c, d.
                const didarez::tMatrix44& m = segments[k].m_BasisMatrix;
                std::array<std::array<float, 3>, 4> r{};
                for (int row = 0; row < 4; ++row)
                    r[size_t(row)] = {F(m.row[row].x), F(m.row[row].y), F(m.row[row].z)};
                const auto& [a, b, c, d] = r;
                std::array<float, 3> p1{}, p2{}, end{};
                bool straight = true;
                for (size_t j = 0; j < 3; ++j) {
                    p1[j] = d[j] + c[j] / 3;
                    p2[j] = d[j] + 2 * c[j] / 3 + b[j] / 3;
                    end[j] = a[j] + b[j] + c[j] + d[j];
                    straight &= std::fabs(a[j]) <= 1e-6f && std::fabs(b[j]) <= 1e-6f;
                }
                if (sp.points.empty()) sp.points.push_back(d);
                if (!straight) {
                    sp.curved = true;
                    sp.points.push_back(p1);
                    sp.points.push_back(p2);
                }
                sp.points.push_back(end);
            }
            if (sp.points.size() > 2) {
                const std::array<float, 3>& first = sp.points.front();
                const std::array<float, 3>& last = sp.points.back();
                bool same = true;
                for (size_t j = 0; j < 3; ++j) same &= std::fabs(first[j] - last[j]) <= 1e-4f;
                if (same) sp.points.pop_back(), sp.loop = true;
            }
            mOut.splines.push_back(std::move(sp));
        }
        return true;
    }

    static void Placement(std::string& t, const char* element, const DumpedPlacement& p) {
        Appendf(t, "  <%s name=\"%s\" model=\"%s\" at=\"%s\" scale=\"%s\" guid=\"0x%" PRIX64 "\"", element, p.name.c_str(),
                p.model.c_str(), Triple(p.at).c_str(), Triple(p.scale).c_str(), p.guid);
        if (p.rotated) t += " rotated=\"1\"";
        if (p.model == "?") t += " box=\"" + Triple(p.min) + ", " + Triple(p.max) + "\"";
        t += "/>\n";
    }

    DumpedLevel& mOut;
    std::string& mError;
    const didarez::tRMaterialData* mMaterialData = nullptr;
    const didarez::tInstanceData* mInstances = nullptr;
    const didarez::tInstanceData* mDMOInstances = nullptr;
    const didarez::tDMOData* mDMOs = nullptr;
    std::map<const tRModelData*, size_t> mListed;  // the table's models and their index in mOut.models
    size_t mFitIndex = ~size_t(0);
};

const tTableOfContents* TableOf(zt::core::arena::Arena* arena) {
    zt::core::arena::ArenaDictEntry* dict = arena->Dict();
    for (uint32_t i = 0; i < arena->numUsed; ++i)
        if (uint32_t(dict[i].typeId) == didarez::ZTOBJECTTYPE_TABLEOFCONTENTS && dict[i].ptr.get())
            return static_cast<const tTableOfContents*>(dict[i].ptr.get());
    return nullptr;
}

}  // namespace

bool DumpLevel(const std::vector<uint8_t>& models, const std::vector<uint8_t>& textures, DumpedLevel& out,
               std::string& error) {
    out = DumpedLevel{};
    if (!arena::ConsoleStorage()) return error = "no console memory", false;
    renderengine::RegisterArenaReadCallbacks();
    renderengine::MeshHelper::RegisterArenaReadCallbacks();
    didarez::RegisterArenaTypes();
    // A movable object's instance may carry a collision box: volumes are known, stored as they are.
    zt::collision::RegisterAggregateArenaReadCallbacks();
    zt::core::arena::ArenaTypeRegGetType(zt::collision::ZTCOBJECTTYPE_VOLUME);
    // The texture arena first: the model arena's fix-up may name it.
    arena::ArenaFileLoader textureArena, modelArena;
    if (!textures.empty()) {
        if (const char* why = textureArena.Place(textures.data(), textures.size())) return error = std::string("textures: ") + why, false;
        if (const char* why = textureArena.Fixup()) return error = std::string("textures: ") + why, false;
    }
    if (const char* why = modelArena.Place(models.data(), models.size())) return error = std::string("models: ") + why, false;
    if (const char* why = modelArena.Fixup()) return error = std::string("models: ") + why, false;
    Dumper dumper(out, error);
    if (!textures.empty()) {
        out.textureArenaId = textureArena.arena()->id;
        if (const tTableOfContents* toc = TableOf(textureArena.arena())) dumper.Textures(*toc);
    }
    out.modelArenaId = modelArena.arena()->id;
    const tTableOfContents* toc = TableOf(modelArena.arena());
    if (!toc) return error = "models: no table of contents", false;
    if (!dumper.Models(*toc) || !dumper.Placements()) return false;
    dumper.Text();
    return true;
}

int RunLevelDump(int argc, const char* const* argv) {
    if (argc < 3 || argc > 4) {
        std::fputs("usage: corvalo-tool level dump LEVEL.arena [LEVEL.rg2]\n", stderr);
        return 2;
    }
    std::vector<uint8_t> models, textures;
    if (!ReadHostFile(argv[2], models)) {
        std::fprintf(stderr, "level: cannot read %s\n", argv[2]);
        return 1;
    }
    std::string rg2 = argc == 4 ? argv[3] : std::filesystem::path(argv[2]).replace_extension(".rg2").string();
    if (!ReadHostFile(rg2, textures)) {
        if (argc == 4) {
            std::fprintf(stderr, "level: cannot read %s\n", argv[3]);
            return 1;
        }
        textures.clear();  // no texture arena beside it: the dump lists no textures
    }
    DumpedLevel level;
    std::string error;
    if (!DumpLevel(models, textures, level, error)) {
        std::fprintf(stderr, "level: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::fputs(level.text.c_str(), stdout);
    return 0;
}

}  // namespace corvalo::tools::level
