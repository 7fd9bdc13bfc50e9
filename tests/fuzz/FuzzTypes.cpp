#include "tests/fuzz/FuzzTypes.h"

#include "tests/support/TaggedArenaType.h"

namespace corvalo::fuzz {

using namespace zt::core::arena;

namespace {

using corvalo::test::TaggedFixup;
using corvalo::test::TaggedRefix;
using corvalo::test::TaggedUnfix;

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
