#include "tests/fuzz/FuzzTypes.h"

namespace corvalo::fuzz {

using namespace zt::core::arena;

namespace {

struct tTagged {
    be<uint16_t> atom;
    be<uint16_t> pad;
};
int TaggedFixup(void* object, ArenaIterator* it) {
    if (!ArenaObjectFits<tTagged>(object, it)) return 0;
    auto* t = static_cast<tTagged*>(object);
    t->atom = it->FixupAtom(t->atom);
    return uint16_t(t->atom) != ArenaIterator::kNoAtom;
}
SizeAndAlignment* TaggedUnfix(void* object, SizeAndAlignment* sizes) {
    auto* t = static_cast<tTagged*>(object);
    t->atom = sizes->m_iterator->UnfixAtom(object, t->atom);
    return sizes;
}
void TaggedRefix(void* object, void*, ArenaIterator* it) {
    auto* t = static_cast<tTagged*>(object);
    t->atom = it->RefixAtom(object, t->atom);
}

struct tPlain {
    be<uint32_t> a;
    be<float> b;
    template <typename Archive> void Serialize(Archive& ar, uint32_t) {
        ar & Qe::Serialization::MakeNamedValue(a, "a");
        ar & Qe::Serialization::MakeNamedValue(b, "b");
    }
};

}  // namespace

void RegisterArenaTypes() {
    static const bool done = [] {
        ArenaTypeReg* node = ArenaTypeRegGetType(kNodeType);
        node->SetFixup(ArenaFixupBySerialize<tFuzzNode>, "fuzz::tFuzzNode::Fixup");
        node->SetUnfix(ArenaUnfixBySerialize<tFuzzNode>, "fuzz::tFuzzNode::Unfix");
        node->SetRefix(ArenaRefixBySerialize<tFuzzNode>, "fuzz::tFuzzNode::Refix");
        ArenaTypeRegGetType(kPlainType)->SetFixup(ArenaFixupBySerialize<tPlain>, "fuzz::tPlain::Fixup");
        ArenaTypeReg* tagged = ArenaTypeRegGetType(kTaggedType);
        tagged->SetFixup(TaggedFixup, "fuzz::Tagged::Fixup");
        tagged->SetUnfix(TaggedUnfix, "fuzz::Tagged::Unfix");
        tagged->SetRefix(TaggedRefix, "fuzz::Tagged::Refix");
        return true;
    }();
    (void)done;
}

}  // namespace corvalo::fuzz
