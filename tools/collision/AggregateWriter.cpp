#include "tools/collision/AggregateWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>
#include <tuple>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "tools/collision/CollisionArenaWriter.h"
#include "ztphysics_base/collision/ClusteredMesh.h"
#include "ztphysics_base/collision/KDTree.h"
#include "ztphysics_base/collision/MappedArray.h"
#include "ztphysics_base/collision/TriangleKDTreeProcedural.h"

namespace corvalo::tools::collision {

using zt::collision::AABBox;
using zt::collision::KDTree;
using zt::collision::Volume;

namespace {

float Comp(const Vec3& v, uint32_t a) { return (&v.x)[a]; }

// Overlays a stored record at `at` of a byte image.
template <typename T> T* At(std::vector<uint8_t>& bytes, uint32_t at) { return reinterpret_cast<T*>(bytes.data() + at); }

struct TreeBuilder {
    const std::vector<AABBox>& boxes;
    uint32_t leafSize;
    BuiltKDTree& out;

    // Fills the child slot (content, index) for entries [b, e) of out.order at `depth` (the
    // depth a branch made here would have).
    void Node(uint32_t b, uint32_t e, uint32_t depth, uint32_t parent, uint32_t& content, uint32_t& index) {
        const uint32_t n = e - b;
        uint32_t axis = 0;
        bool split = n > leafSize && depth <= 31;
        if (split) {
            Vec3 lo = Centre(out.order[b]), hi = lo;
            for (uint32_t k = b + 1; k < e; ++k) lo = zt::math::fpu::Min(lo, Centre(out.order[k])), hi = zt::math::fpu::Max(hi, Centre(out.order[k]));
            const Vec3 size = hi - lo;
            axis = size.y > size.x ? 1 : 0;
            if (size.z > Comp(size, axis)) axis = 2;
            split = Comp(size, axis) > 0.0f;
        }
        if (!split) {
            content = n, index = b;
            return;
        }
        const uint32_t mid = b + n / 2;
        std::nth_element(out.order.begin() + b, out.order.begin() + mid, out.order.begin() + e,
                         [&](uint32_t x, uint32_t y) { return Comp(Centre(x), axis) < Comp(Centre(y), axis); });
        const uint32_t me = uint32_t(out.branches.size());
        out.branches.push_back({});
        float e0 = Comp(boxes[out.order[b]].m_max, axis), e1 = Comp(boxes[out.order[mid]].m_min, axis);
        for (uint32_t k = b; k < mid; ++k) e0 = std::max(e0, Comp(boxes[out.order[k]].m_max, axis));
        for (uint32_t k = mid; k < e; ++k) e1 = std::min(e1, Comp(boxes[out.order[k]].m_min, axis));
        uint32_t c0, i0, c1, i1;
        Node(b, mid, depth + 1, me, c0, i0);
        Node(mid, e, depth + 1, me, c1, i1);
        out.branches[me] = {parent, axis, {c0, c1}, {i0, i1}, {e0, e1}};
        content = KDTree::kBranch, index = me;
    }
    Vec3 Centre(uint32_t i) const { return (boxes[i].m_min + boxes[i].m_max) * 0.5f; }
};

}  // namespace

BuiltKDTree BuildKDTree(const std::vector<AABBox>& boxes, uint32_t leafSize) {
    BuiltKDTree t;
    t.box = AABBox(0, 0, 0, 0, 0, 0);
    const uint32_t n = uint32_t(boxes.size());
    for (uint32_t i = 0; i < n; ++i) {
        t.order.push_back(i);
        t.box = i ? zt::collision::Union(t.box, boxes[i]) : boxes[i];
    }
    if (n == 0) return t;
    TreeBuilder b{boxes, leafSize ? leafSize : 1, t};
    uint32_t content, index;
    b.Node(0, n, 1, 0, content, index);
    return t;  // a root leaf means no branches: the whole tree is one leaf
}

uint32_t BuiltKDTree::Depth() const {
    std::vector<uint32_t> depth(branches.size(), 1);
    uint32_t deepest = 0;
    for (uint32_t i = 0; i < branches.size(); ++i) {
        if (i) depth[i] = depth[branches[i].parent] + 1;
        deepest = std::max(deepest, depth[i]);
    }
    return deepest;
}

std::vector<uint8_t> BuiltKDTree::Bytes(uint32_t objectOffset) const {
    const uint32_t nb = uint32_t(branches.size());
    std::vector<uint8_t> bytes(48 + 32 * nb, 0);
    auto* tree = At<KDTree>(bytes, 0);
    tree->m_branchNodes.setAddress(nb ? objectOffset + 48 : 0);
    tree->m_numBranchNodes = nb;
    tree->m_numEntries = uint32_t(order.size());
    tree->m_bbox.Set(box);
    for (uint32_t i = 0; i < nb; ++i) {
        auto* node = At<KDTree::BranchNode>(bytes, 48 + 32 * i);
        const Branch& b = branches[i];
        node->m_parent = b.parent;
        node->m_axis = b.axis;
        for (int k = 0; k < 2; ++k) {
            node->m_childRefs[k].m_content = b.content[k];
            node->m_childRefs[k].m_index = b.index[k];
            node->m_extents[k] = b.extents[k];
        }
    }
    return bytes;
}

// ---- OBJ ----

bool ReadObj(const std::string& text, TriangleSoup& out, std::string& error) {
    std::istringstream in(text);
    std::string line;
    uint32_t lineNo = 0;
    uint16_t group = 0, surface = 0;
    auto fail = [&](const char* why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::istringstream ls(line);
        std::string key;
        if (!(ls >> key) || key[0] == '#') continue;
        if (key == "v") {
            float x, y, z;
            if (!(ls >> x >> y >> z)) return fail("a vertex needs three numbers");
            out.vertices.push_back({x, y, z});
        } else if (key == "f") {
            std::vector<uint32_t> idx;
            std::string word;
            while (ls >> word) {
                long v = 0;
                if (std::sscanf(word.c_str(), "%ld", &v) != 1 || v == 0) return fail("bad face index");
                const long n = long(out.vertices.size());
                const long i = v > 0 ? v - 1 : n + v;
                if (i < 0 || i >= n) return fail("face index out of range");
                idx.push_back(uint32_t(i));
            }
            if (idx.size() < 3) return fail("a face needs three vertices");
            for (size_t k = 1; k + 1 < idx.size(); ++k)
                out.triangles.push_back({{idx[0], idx[k], idx[k + 1]}, group, surface});
        } else if (key == "usemtl") {
            std::string name;
            unsigned g = 0, s = 0;
            char tail = 0;
            if (!(ls >> name) || std::sscanf(name.c_str(), "g%u_s%u%c", &g, &s, &tail) != 2 || g > 0xFFFF || s > 0xFFFF)
                return fail("usemtl names gGROUP_sSURFACE (decimal, up to 65535)");
            group = uint16_t(g), surface = uint16_t(s);
        }
    }
    return true;
}

// ---- Mapped arrays and triangle trees ----

std::vector<uint8_t> SimpleMappedArrayBytes(const std::vector<Volume>& volumes) {
    const uint32_t n = uint32_t(volumes.size());
    std::vector<uint8_t> bytes(80 * n + 44, 0);
    auto* a = new (bytes.data()) zt::collision::MappedArray(n, &zt::collision::SimpleMappedArray::sm_vTable);
    a->m_volumes.setAddress(44);
    std::memcpy(bytes.data() + 44, volumes.data(), 80 * n);
    AABBox all, box;
    for (uint32_t i = 0; i < n; ++i)
        if (volumes[i].Type() != zt::collision::VOLUMETYPEAGGREGATE && volumes[i].GetBBox(nullptr, 0, box))
            all = i ? Union(all, box) : box;
    if (n) a->m_AABB.Set(all);
    return bytes;
}

std::vector<uint8_t> KDTreeMappedArrayBytes(const std::vector<Volume>& volumes, uint32_t leafSize) {
    const uint32_t n = uint32_t(volumes.size());
    std::vector<AABBox> boxes(n);
    for (uint32_t i = 0; i < n; ++i) volumes[i].GetBBox(nullptr, 0, boxes[i]);
    const BuiltKDTree tree = BuildKDTree(boxes, leafSize);
    const uint32_t treeAt = zt::SizeAlign(48 + 80 * n, 16);
    const std::vector<uint8_t> treeBytes = tree.Bytes(treeAt);
    std::vector<uint8_t> bytes(treeAt + treeBytes.size(), 0);
    new (bytes.data()) zt::collision::MappedArray(n, &zt::collision::KDTreeMappedArray::sm_vTable);
    auto* a = At<zt::collision::KDTreeMappedArray>(bytes, 0);
    a->m_volumes.setAddress(48);
    a->m_map.setAddress(treeAt);
    a->m_AABB.Set(tree.box);
    for (uint32_t k = 0; k < n; ++k) std::memcpy(bytes.data() + 48 + 80 * k, &volumes[tree.order[k]], 80);
    std::memcpy(bytes.data() + treeAt, treeBytes.data(), treeBytes.size());
    return bytes;
}

std::vector<Volume> TriangleVolumes(const TriangleSoup& soup) {
    std::vector<Volume> out;
    for (const SoupTriangle& t : soup.triangles) {
        Volume v(zt::collision::VOLUMETYPETRIANGLE);
        auto& tri = static_cast<zt::collision::TriangleVolume&>(v);
        tri.SetPoints(soup.vertices[t.v[0]], soup.vertices[t.v[1]], soup.vertices[t.v[2]]);
        tri.SetEdgeCos(-1.0f, -1.0f, -1.0f);
        Vec3 n;
        tri.GetNormal(n, nullptr);  // stored with its normal
        v.groupID = t.group;
        v.surfaceID = t.surface;
        out.push_back(v);
    }
    return out;
}

std::vector<uint8_t> TriangleKDTreeBytes(const TriangleSoup& soup, const std::vector<uint8_t>& flags,
                                         uint32_t leafSize) {
    using Tree = zt::collision::TriangleKDTreeProcedural;
    const uint32_t nv = uint32_t(soup.vertices.size()), nt = uint32_t(soup.triangles.size());
    std::vector<AABBox> boxes(nt);
    for (uint32_t i = 0; i < nt; ++i) {
        const SoupTriangle& t = soup.triangles[i];
        const Vec3& p0 = soup.vertices[t.v[0]];
        boxes[i] = AABBox(p0, p0);
        for (uint32_t k = 1; k < 3; ++k) {
            boxes[i].m_min = zt::math::fpu::Min(boxes[i].m_min, soup.vertices[t.v[k]]);
            boxes[i].m_max = zt::math::fpu::Max(boxes[i].m_max, soup.vertices[t.v[k]]);
        }
    }
    const BuiltKDTree tree = BuildKDTree(boxes, leafSize);
    const uint32_t treeAt = Tree::DataSize(nv, nt);
    const std::vector<uint8_t> treeBytes = tree.Bytes(treeAt);
    std::vector<uint8_t> bytes(treeAt + treeBytes.size(), 0);
    new (bytes.data()) zt::collision::Procedural(nt, &Tree::sm_vTable);
    auto* a = At<Tree>(bytes, 0);
    const uint32_t vAt = 60, tAt = vAt + 12 * nv, fAt = tAt + 16 * nt;
    a->m_numVerts = nv;
    a->m_verts.setAddress(vAt);
    a->m_tris.setAddress(tAt);
    a->m_flags.setAddress(fAt);
    a->m_map.setAddress(treeAt);
    a->m_AABB.Set(tree.box);
    for (uint32_t i = 0; i < nv; ++i) {
        auto* v = At<zt::collision::StoredVector3>(bytes, vAt + 12 * i);
        v->x = soup.vertices[i].x, v->y = soup.vertices[i].y, v->z = soup.vertices[i].z;
    }
    for (uint32_t k = 0; k < nt; ++k) {
        const uint32_t src = tree.order[k];
        const SoupTriangle& t = soup.triangles[src];
        auto* out = At<Tree::Triangle>(bytes, tAt + 16 * k);
        for (int j = 0; j < 3; ++j) out->indices[j] = t.v[j];
        out->id = t.surface;
        if (src < flags.size()) {
            auto* word = At<be<uint32_t>>(bytes, fAt + 4 * (k / 8));
            *word = uint32_t(*word) | uint32_t(flags[src] & 0xF) << (4 * (k % 8));
        }
    }
    std::memcpy(bytes.data() + treeAt, treeBytes.data(), treeBytes.size());
    return bytes;
}

}  // namespace corvalo::tools::collision

namespace corvalo::tools::collision {

int RunCollisionBuild(int argc, const char* const* argv) {
    static const char kUsage[] =
        "usage: corvalo-tool collision build [--kind mesh|procedural|array|simple] [--mode 0|1|2] "
        "[--granularity G] IN.obj OUT.arena\n";
    std::string kind = "mesh";
    MeshOptions options;
    std::vector<std::string> files;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--kind" && hasValue) {
            kind = argv[++i];
        } else if (a == "--mode" && hasValue) {
            const std::string m = argv[++i];
            if (m != "0" && m != "1" && m != "2") return std::fputs(kUsage, stderr), 2;
            options.compressionMode = uint32_t(m[0] - '0');
        } else if (a == "--granularity" && hasValue) {
            char* end = nullptr;
            options.granularity = std::strtof(argv[++i], &end);
            if (!end || *end || !(options.granularity > 0.0f)) return std::fputs(kUsage, stderr), 2;
        } else if (!a.empty() && a[0] == '-') {
            return std::fputs(kUsage, stderr), 2;
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2 || (kind != "mesh" && kind != "procedural" && kind != "array" && kind != "simple"))
        return std::fputs(kUsage, stderr), 2;
    std::ifstream in(files[0], std::ios::binary);
    if (!in) return std::fprintf(stderr, "collision: cannot read %s\n", files[0].c_str()), 1;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TriangleSoup soup;
    std::string error;
    if (!ReadObj(text, soup, error)) return std::fprintf(stderr, "collision: %s: %s\n", files[0].c_str(), error.c_str()), 1;
    std::vector<uint8_t> object;
    uint32_t type = 0, align = 16;
    if (kind == "mesh") {
        if (!ClusteredMeshBytes(soup, options, object, error))
            return std::fprintf(stderr, "collision: %s\n", error.c_str()), 1;
        type = zt::collision::ZTCOBJECTTYPE_CLUSTEREDMESH;
    } else if (kind == "procedural") {
        object = TriangleKDTreeBytes(soup);
        type = zt::collision::ZTCOBJECTTYPE_TRIANGLEKDTREEPROCEDURAL;
    } else if (kind == "array") {
        object = KDTreeMappedArrayBytes(TriangleVolumes(soup));
        type = zt::collision::ZTCOBJECTTYPE_KDTREEMAPPEDARRAY;
    } else {
        object = SimpleMappedArrayBytes(TriangleVolumes(soup));
        type = zt::collision::ZTCOBJECTTYPE_SIMPLEMAPPEDARRAY;
    }
    CollisionArenaWriter w(0x00C03000u);
    const uint32_t id = w.Arena().AddObject(type, std::move(object), align);
    w.AddAggregateVolume(Volume(zt::collision::VOLUMETYPEAGGREGATE), id);
    const std::vector<uint8_t> image = w.Write();
    std::ofstream outFile(files[1], std::ios::binary);
    outFile.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!outFile) return std::fprintf(stderr, "collision: cannot write %s\n", files[1].c_str()), 1;
    std::printf("%s: %zu vertices, %zu triangles, %zu bytes\n", files[1].c_str(), soup.vertices.size(),
                soup.triangles.size(), image.size());
    return 0;
}

}  // namespace corvalo::tools::collision
// ---- Clustered meshes ----

namespace corvalo::tools::collision {

namespace {

using zt::collision::ClusteredMesh;
using zt::collision::ClusteredMeshCluster;

using QVertex = std::array<int64_t, 3>;

struct MeshUnit {
    uint32_t kind;      // 1 triangle, 2 quad
    uint32_t v[4];      // welded vertex indices
    uint8_t codes[4];   // per vertex, in storage order
    uint16_t group, surface;
    uint32_t Count() const { return kind == 2 ? 4 : 3; }
};

Vec3 Normal(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = zt::math::fpu::Cross(b - a, c - a);
    const float l = zt::math::fpu::Dot(n, n);
    return l > 0.0f ? n * (1.0f / std::sqrt(l)) : n;
}

// The largest code whose cosine does not exceed `cosine` (0 when even code 0's does).
uint8_t CodeForCos(float cosine) {
    uint8_t k = 0;
    while (k < 31 && zt::collision::EdgeCosFromCode(k + 1) <= cosine) ++k;
    return k;
}

struct ClusterBuild {
    std::vector<uint32_t> vertices;             // welded indices
    std::vector<uint8_t> units;                 // unit bytes
    std::vector<std::pair<uint32_t, uint32_t>> unitOffsets;  // (unit, offset)
    uint32_t unitCount = 0;
};

}  // namespace

bool ClusteredMeshBytes(const TriangleSoup& soup, const MeshOptions& o, std::vector<uint8_t>& out, std::string& error) {
    const uint32_t mode = o.compressionMode;
    const float g = o.granularity;
    if (mode > 2 || !(g > 0.0f)) {
        error = "compression mode 0 to 2 and a positive granularity";
        return false;
    }
    // Weld vertices on what each encoding stores.
    std::map<QVertex, uint32_t> weld;
    std::vector<QVertex> q;
    std::vector<Vec3> pos;  // as the runtime decodes them
    std::vector<uint32_t> remap(soup.vertices.size());
    for (size_t i = 0; i < soup.vertices.size(); ++i) {
        const Vec3& v = soup.vertices[i];
        QVertex key;
        for (int k = 0; k < 3; ++k) {
            const float c = (&v.x)[k];
            if (mode == 0) {
                key[k] = std::bit_cast<uint32_t>(c == 0.0f ? 0.0f : c);
            } else {
                const double steps = std::nearbyint(double(c) / double(g));
                if (!(std::fabs(steps) < 2147483647.0)) {
                    error = "vertex " + std::to_string(i + 1) + " lies beyond the 32-bit grid";
                    return false;
                }
                key[k] = int64_t(steps);
            }
        }
        auto [it, fresh] = weld.emplace(key, uint32_t(q.size()));
        if (fresh) {
            q.push_back(key);
            pos.push_back(mode == 0 ? v : Vec3(g * float(int32_t(key[0])), g * float(int32_t(key[1])), g * float(int32_t(key[2]))));
        }
        remap[i] = it->second;
    }
    struct Tri {
        uint32_t v[3];
        uint16_t group, surface;
    };
    std::vector<Tri> tris;
    for (const SoupTriangle& t : soup.triangles) {
        const uint32_t a = remap[t.v[0]], b = remap[t.v[1]], c = remap[t.v[2]];
        if (a == b || b == c || a == c) continue;  // welded away
        tris.push_back({{a, b, c}, t.group, t.surface});
    }
    std::map<std::pair<uint32_t, uint32_t>, uint32_t> edges;  // directed edge -> a triangle having it
    for (uint32_t i = 0; i < tris.size(); ++i)
        for (int k = 0; k < 3; ++k) edges.emplace(std::make_pair(tris[i].v[k], tris[i].v[(k + 1) % 3]), i);
    auto triNormal = [&](uint32_t i) { return Normal(pos[tris[i].v[0]], pos[tris[i].v[1]], pos[tris[i].v[2]]); };
    auto third = [&](uint32_t i, uint32_t a, uint32_t b) {
        for (uint32_t v : tris[i].v)
            if (v != a && v != b) return v;
        return tris[i].v[0];
    };
    // The code byte of edge a->b of a face with unit normal n.
    auto codeFor = [&](uint32_t a, uint32_t b, const Vec3& n) -> uint8_t {
        const auto it = edges.find({b, a});
        if (it == edges.end()) return 0x20;  // an open edge: convex, widest code
        const Vec3 other = triNormal(it->second);
        const Vec3 opp = pos[third(it->second, a, b)];
        const bool convex = zt::math::fpu::Dot(n, opp - pos[a]) <= 0.0f;
        return uint8_t(CodeForCos(zt::math::fpu::Dot(n, other)) | (convex ? 0x20 : 0));
    };
    // Units: coplanar pairs with the same ids become quads (the shared edge their diagonal).
    std::vector<MeshUnit> units;
    std::vector<bool> used(tris.size(), false);
    for (uint32_t i = 0; i < tris.size(); ++i) {
        if (used[i]) continue;
        used[i] = true;
        const Tri& t = tris[i];
        const Vec3 n = triNormal(i);
        MeshUnit u{1, {t.v[0], t.v[1], t.v[2], 0}, {0, 0, 0, 0}, t.group, t.surface};
        for (int k = 0; k < 3 && o.quads; ++k) {
            const uint32_t p0 = t.v[k], p1 = t.v[(k + 1) % 3], p2 = t.v[(k + 2) % 3];
            const auto it = edges.find({p2, p1});
            if (it == edges.end() || used[it->second]) continue;
            const Tri& nb = tris[it->second];
            const uint32_t p3 = third(it->second, p1, p2);
            if (nb.group != t.group || nb.surface != t.surface || p3 == p0) continue;
            if (zt::math::fpu::Dot(n, triNormal(it->second)) < 0.99999f) continue;
            used[it->second] = true;
            u = MeshUnit{2, {p0, p1, p2, p3}, {0, 0, 0, 0}, t.group, t.surface};
            break;
        }
        if (o.edgeCodes) {
            if (u.kind == 1) {
                for (int k = 0; k < 3; ++k) u.codes[k] = codeFor(u.v[k], u.v[(k + 1) % 3], n);
            } else {
                const Vec3 nb = Normal(pos[u.v[3]], pos[u.v[2]], pos[u.v[1]]);
                u.codes[0] = codeFor(u.v[0], u.v[1], n);   // P0->P1
                u.codes[1] = codeFor(u.v[1], u.v[3], nb);  // P1->P3
                u.codes[3] = codeFor(u.v[3], u.v[2], nb);  // P3->P2
                u.codes[2] = codeFor(u.v[2], u.v[0], n);   // P2->P0
            }
        }
        units.push_back(u);
    }
    uint32_t maxGroup = 0, maxSurface = 0;
    for (const MeshUnit& u : units) maxGroup = std::max<uint32_t>(maxGroup, u.group), maxSurface = std::max<uint32_t>(maxSurface, u.surface);
    const uint8_t gSize = maxGroup > 255 ? 2 : 1, sSize = maxSurface > 255 ? 2 : 1;

    std::vector<AABBox> boxes;
    for (const MeshUnit& u : units) {
        AABBox b(pos[u.v[0]], pos[u.v[0]]);
        for (uint32_t k = 1; k < u.Count(); ++k)
            b.m_min = zt::math::fpu::Min(b.m_min, pos[u.v[k]]), b.m_max = zt::math::fpu::Max(b.m_max, pos[u.v[k]]);
        boxes.push_back(b);
    }
    BuiltKDTree tree = BuildKDTree(boxes, o.leafSize);

    // Clusters in tree order, each closed before it would exceed 255 vertices, 16-bit sizes or
    // (mode 1) a 16-bit span per axis.
    auto vertexBytes = [&](uint32_t n) { return mode == 1 ? 12 + 6 * n : 12 * n; };
    std::vector<ClusterBuild> clusters(1);
    std::vector<uint32_t> refs(units.size());
    std::map<uint32_t, uint8_t> local;
    QVertex lo{}, hi{};
    for (uint32_t k = 0; k < units.size(); ++k) {
        const MeshUnit& u = units[tree.order[k]];
        for (int attempt = 0; attempt < 2; ++attempt) {
            ClusterBuild& c = clusters.back();
            std::vector<uint32_t> fresh;
            QVertex nlo = lo, nhi = hi;
            for (uint32_t j = 0; j < u.Count(); ++j) {
                if (local.count(u.v[j]) || std::find(fresh.begin(), fresh.end(), u.v[j]) != fresh.end()) continue;
                fresh.push_back(u.v[j]);
                for (int a = 0; a < 3; ++a) {
                    const bool first = c.vertices.empty() && fresh.size() == 1;
                    nlo[a] = first ? q[u.v[j]][a] : std::min(nlo[a], q[u.v[j]][a]);
                    nhi[a] = first ? q[u.v[j]][a] : std::max(nhi[a], q[u.v[j]][a]);
                }
            }
            const uint32_t unitSize = 1 + u.Count() * (o.edgeCodes ? 2 : 1) + (u.group ? gSize : 0) + (u.surface ? sSize : 0);
            const uint32_t nv = uint32_t(c.vertices.size() + fresh.size());
            const uint32_t total = 16 + zt::SizeAlign(vertexBytes(nv), 16) + zt::SizeAlign(uint32_t(c.units.size()) + unitSize, 16);
            bool fits = nv <= 255 && total <= 0xFFF0;
            if (mode == 1)
                for (int a = 0; a < 3; ++a) fits = fits && nhi[a] - nlo[a] <= 0xFFFF;
            if (!fits) {
                if (attempt == 1 || c.unitCount == 0) {
                    error = "a unit does not fit in a cluster (its vertices span more than 16 bits of grid steps?)";
                    return false;
                }
                clusters.emplace_back();
                local.clear();
                continue;
            }
            for (uint32_t v : fresh) local[v] = uint8_t(c.vertices.size()), c.vertices.push_back(v);
            lo = nlo, hi = nhi;
            refs[k] = uint32_t(clusters.size() - 1) << (o.wideReferences ? 20 : 16) | uint32_t(c.units.size());
            c.units.push_back(uint8_t(u.kind | (o.edgeCodes ? 0x20 : 0) | (u.group ? 0x40 : 0) | (u.surface ? 0x80 : 0)));
            for (uint32_t j = 0; j < u.Count(); ++j) c.units.push_back(local[u.v[j]]);
            if (o.edgeCodes)
                for (uint32_t j = 0; j < u.Count(); ++j) c.units.push_back(u.codes[j]);
            for (auto [present, id, size] : {std::tuple{u.group != 0, u.group, gSize}, std::tuple{u.surface != 0, u.surface, sSize}}) {
                if (!present) continue;
                c.units.push_back(uint8_t(id & 0xFF));
                if (size == 2) c.units.push_back(uint8_t(id >> 8));
            }
            ++c.unitCount;
            break;
        }
    }
    if (units.empty()) clusters.clear();
    for (auto& b : tree.branches)
        for (int k = 0; k < 2; ++k)
            if (b.content[k] != KDTree::kBranch) b.index[k] = b.content[k] ? refs[b.index[k]] : 0;

    // Layout: record, tree, cluster offsets, clusters.
    const uint32_t treeAt = zt::SizeAlign(sizeof(ClusteredMesh), 16);
    const std::vector<uint8_t> treeBytes = tree.Bytes(treeAt);
    const uint32_t tableAt = treeAt + uint32_t(treeBytes.size());
    uint32_t at = zt::SizeAlign(tableAt + 4 * uint32_t(clusters.size()), 16);
    std::vector<uint32_t> clusterAt;
    uint32_t maxUnitData = 0;
    for (const ClusterBuild& c : clusters) {
        clusterAt.push_back(at);
        at += 16 + zt::SizeAlign(vertexBytes(uint32_t(c.vertices.size())), 16) + zt::SizeAlign(uint32_t(c.units.size()), 16);
        maxUnitData = std::max<uint32_t>(maxUnitData, uint32_t(c.units.size()));
    }
    out.assign(at, 0);
    new (out.data()) zt::collision::Procedural(uint32_t(tris.size()), &ClusteredMesh::sm_vTable);
    auto* mesh = At<ClusteredMesh>(out, 0);
    const uint32_t nc = uint32_t(clusters.size());
    mesh->m_AABB.Set(tree.box);
    mesh->m_numTagBits = zt::collision::HowManyBits(nc) + zt::collision::HowManyBits(maxUnitData / 4);
    mesh->mKDTree.setAddress(treeAt);
    mesh->mCluster.setAddress(tableAt);
    mesh->mClusterParams.mVertexCompressionGranularity = g;
    mesh->mClusterParams.mFlags = uint16_t((o.meshFlags & 0x10) | (o.wideReferences ? 0x4 : 0));
    mesh->mClusterParams.mGroupIdSize = gSize;
    mesh->mClusterParams.mSurfaceIdSize = sSize;
    mesh->mNumClusters = nc, mesh->mMaxClusters = nc;
    mesh->mNumUnits = uint32_t(units.size()), mesh->mMaxUnits = uint32_t(units.size());
    mesh->mSizeOfThis = at;
    mesh->mDefaultGroupId = uint16_t(0), mesh->mDefaultSurfaceId = uint16_t(0);
    mesh->mDefaultEdgeAngle = 0;
    std::memcpy(out.data() + treeAt, treeBytes.data(), treeBytes.size());
    for (uint32_t i = 0; i < nc; ++i) {
        *At<be<uint32_t>>(out, tableAt + 4 * i) = clusterAt[i];
        const ClusterBuild& c = clusters[i];
        auto* h = At<ClusteredMeshCluster>(out, clusterAt[i]);
        const uint32_t nv = uint32_t(c.vertices.size()), blocks = zt::SizeAlign(vertexBytes(nv), 16) / 16;
        h->unitCount = uint16_t(c.unitCount);
        h->unitDataSize = uint16_t(c.units.size());
        h->unitDataStart = uint16_t(blocks);
        h->normalStart = uint16_t(blocks);
        h->totalSize = uint16_t(16 + 16 * blocks + zt::SizeAlign(uint32_t(c.units.size()), 16));
        h->vertexCount = uint8_t(nv);
        h->normalCount = 0;
        h->compressionMode = uint8_t(mode);
        const uint32_t v = clusterAt[i] + 16;
        QVertex base{};
        if (mode == 1) {
            for (int a = 0; a < 3; ++a) {
                base[a] = q[c.vertices[0]][a];
                for (uint32_t w : c.vertices) base[a] = std::min(base[a], q[w][a]);
                *At<be<int32_t>>(out, v + 4 * a) = int32_t(base[a]);
            }
        }
        for (uint32_t j = 0; j < nv; ++j) {
            const uint32_t w = c.vertices[j];
            for (int a = 0; a < 3; ++a) {
                if (mode == 0) *At<be<float>>(out, v + 12 * j + 4 * a) = (&pos[w].x)[a];
                else if (mode == 1) *At<be<uint16_t>>(out, v + 12 + 6 * j + 2 * a) = uint16_t(q[w][a] - base[a]);
                else *At<be<int32_t>>(out, v + 12 * j + 4 * a) = int32_t(q[w][a]);
            }
        }
        std::memcpy(out.data() + clusterAt[i] + 16 + 16 * blocks, c.units.data(), c.units.size());
    }
    return true;
}

}  // namespace corvalo::tools::collision
