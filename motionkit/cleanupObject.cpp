#include "motionkit/cleanupObject.h"

namespace RuRode {

cleanupObject* cleanupObject::first = nullptr;

cleanupObject::cleanupObject() : mNext(first) { first = this; }

void cleanupObject::cleanupAll() {
    for (cleanupObject* entry = first; entry; entry = entry->mNext) entry->cleanup();
}

}  // namespace RuRode
