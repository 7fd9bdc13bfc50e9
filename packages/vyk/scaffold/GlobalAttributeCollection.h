#pragma once
// The default tuning instances that physics, animation, audio and scoring read every step: one
// attribute instance per (class, collection) pair, made once at boot and kept for the run. A pair
// the database lacks (or no database at all) reads the attribute system's default data.

#include "dizov/SingletonHolder.h"

namespace Attrib {
class Instance;
namespace Gen {
#define VYK_GLOBAL_ATTRIB_DECLARE(member, cls, collection) class cls;
#define VYK_GLOBAL_ATTRIB_SKIP(member, cls, collection)
#include "scaffold/GlobalAttributeList.h"
VYK_GLOBAL_ATTRIBUTES(VYK_GLOBAL_ATTRIB_DECLARE, VYK_GLOBAL_ATTRIB_SKIP)
#undef VYK_GLOBAL_ATTRIB_DECLARE
#undef VYK_GLOBAL_ATTRIB_SKIP
}  // namespace Gen
}  // namespace Attrib

namespace Vyk {

class GlobalAttributeCollection {
public:
    GlobalAttributeCollection();   // every member, in order; a member is null only when memory ran out
    ~GlobalAttributeCollection();  // gives every instance back (the game never does)
    GlobalAttributeCollection(const GlobalAttributeCollection&) = delete;
    GlobalAttributeCollection& operator=(const GlobalAttributeCollection&) = delete;

#define VYK_GLOBAL_ATTRIB_GEN(member, cls, collection) Attrib::Gen::cls* member = nullptr;
#define VYK_GLOBAL_ATTRIB_PLAIN(member, cls, collection) Attrib::Instance* member = nullptr;
    VYK_GLOBAL_ATTRIBUTES(VYK_GLOBAL_ATTRIB_GEN, VYK_GLOBAL_ATTRIB_PLAIN)
#undef VYK_GLOBAL_ATTRIB_GEN
#undef VYK_GLOBAL_ATTRIB_PLAIN
};

}  // namespace Vyk

template <> const char* dizov::SingletonHolder<Vyk::GlobalAttributeCollection>::sName;
