// Animation databases: indexing a block, then every lookup that reads what the check let through.
// A refused block must come back unwritten.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Zadivo/BlendPoseBuffer.h"
#include "Zadivo/TreeNodes.h"
#include "ZadivoFormat/DataBase.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// A built tree runs through what a character does with it each step, short of pose commands:
// settable attributes, speed and time, attributes, weights and blend poses.
void Exercise(Zadivo::Animation& tree, const Zadivo::HierarchyData* hierarchy) {
    Zadivo::SettableAtts atts;
    for (const char* name : {"speed", "lean", "x"}) {
        Zadivo::SettableAtt a;
        a.mAttr = Zadivo::Attribute(Util::FastString<30>(name), 0.7f);
        atts.Push(a);
    }
    tree.SetAttributes(atts);
    tree.SetSpeed(1.5f);
    tree.SetTime(0.1f);
    for (int step = 0; step < 6; ++step) {
        Zadivo::AnimProperty prop;
        tree.AddTime(float(step) * 0.05f, &prop);
        Zadivo::Attributes out;
        tree.GetAttributes(out, 31);
        Zadivo::Attribute one;
        tree.GetAttribute(Util::FastString<30>("speed"), one, 15);
        if (hierarchy)
            for (Zadivo::Attribute& a : out) a.Mirror(*hierarchy);
        Zadivo::Weights weights;
        tree.GetWeight(1.0f, weights);
        Zadivo::BlendPoseBuffer::Reset();
        Zadivo::BlendPoseBuffer buffer;
        tree.EvalBlendPose(buffer);
        for (int32_t s = 0; s < buffer.GetNbStreams(); ++s) (void)buffer.GetStream(s);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    corvalo::fuzz::Platform();
    std::vector<corvalo::fuzz::AlignedLine> block = corvalo::fuzz::AlignedCopy(data, size);
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    if (!db.SetDBContent(block.data(), uint32_t(size), Zadivo::E_DONT_DELETE)) {
        if (size && std::memcmp(block.data(), data, size) != 0) std::abort();
        return 0;
    }
    Zadivo::AnimPool pool(8192, 64, nullptr, 0, "fuzz trees");
    Zadivo::ConstructionMap map;
    map.Set(Util::FastString<30>("mode"), Util::FastString<30>("off"));
    for (const auto& [name, header] : db.GetAnimations()) {
        if (db.GetClipByName(name) != header) std::abort();
        // A refused tree must leave the pool as it was.
        Zadivo::Animation* tree = db.GetAnimTree(pool, name, &map);
        if (!tree && pool.GetNbElements() != 0) std::abort();
        if (tree) Exercise(*tree, db.GetHierarchy());
        pool.Clear();
        (void)db.GetPose(name);
        (void)db.GetPhysicsParam(name);
    }
    for (uint32_t index = 0; index < 4096; index += 1) {
        const uint32_t id = db.GetSlot() | (index << 5);
        if (!manager.GetClipHeader(id) && !manager.GetPoseHeader(id)) break;
    }
    if (const Zadivo::HierarchyData* h = db.GetHierarchy()) {
        const Util::StoredFastString<30>* names = h->GetNames();
        for (uint32_t i = 0; i < h->mNbBones; ++i) {
            if (h->GetBone(names[i].Get()) > int32_t(i)) std::abort();
        }
    }
    // A second indexing of the same block must hold as well.
    if (!db.SetDBContent(block.data(), uint32_t(size), Zadivo::E_DONT_DELETE)) std::abort();
    return 0;
}
