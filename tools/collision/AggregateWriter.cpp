#include "tools/collision/AggregateWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <sstream>

#include "tools/collision/CollisionArenaWriter.h"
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
namespace corvalo::tools::collision {
bool ClusteredMeshBytes(const TriangleSoup&, const MeshOptions&, std::vector<uint8_t>&, std::string& error) {
    error = "TEMP";
    return false;
}
}
