#pragma once
// A test arena type holding one atom: the arena's own atom id in the file, the process-wide one
// once loaded. The arena tests and the arena fuzz target register it under their own names.

#include <cstdint>

#include "ztarena_base/Arena.h"
#include "ztarena_base/Atoms.h"
#include "ztarena_base/FixupArchive.h"

namespace corvalo::test {

struct tTagged {
    zt::core::be<uint16_t> atom;
    zt::core::be<uint16_t> pad;
};

inline int TaggedFixup(void* object, zt::core::arena::ArenaIterator* it) {
    if (!zt::core::arena::ArenaObjectFits<tTagged>(object, it)) return 0;
    auto* t = static_cast<tTagged*>(object);
    t->atom = it->FixupAtom(t->atom);
    return uint16_t(t->atom) != zt::core::arena::ArenaIterator::kNoAtom;
}

inline zt::core::arena::SizeAndAlignment* TaggedUnfix(void* object, zt::core::arena::SizeAndAlignment* sizes) {
    auto* t = static_cast<tTagged*>(object);
    t->atom = sizes->m_iterator->UnfixAtom(object, t->atom);
    return sizes;
}

inline void TaggedRefix(void* object, void*, zt::core::arena::ArenaIterator* it) {
    auto* t = static_cast<tTagged*>(object);
    t->atom = it->RefixAtom(object, t->atom);
}

}  // namespace corvalo::test
