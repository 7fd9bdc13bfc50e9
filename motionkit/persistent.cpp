#include "motionkit/persistent.h"

#include <cstring>
#include <limits>

#include "motionkit/consoleExceptionUtil.h"

namespace RuRode {

const float Inf = std::numeric_limits<float>::infinity();

const char* const basicTypeNames[kBasicTypeCount] = {"int8",  "uint8", "int16",  "uint16", "int32",
                                                     "uint32", "int64", "uint64", "bool",   "float",
                                                     "double", "longDouble", "string"};

persistent::~persistent() = default;
void persistent::persist(archive&) {}
const typeTraitsBase* persistent::_r1_() const { return persistentStatics<persistent>::getR1(); }
const char* persistent::getTypeName() const { return getTypeNameStatic(); }
const typeTraitsBase* persistent::getR2() { return persistentStatics<persistent>::getR2(); }

typeTraitsBase* typeManager::registrationList = nullptr;
stringToIntMap* typeManager::theTD = nullptr;
consoleList<typeTraitsBase*>* typeManager::theTRB = nullptr;

typeTraitsBase::typeTraitsBase(const char* name, parentGetter parent)
    : mNext(typeManager::registrationList), mName(name), mParent(parent) {
    for (typeTraitsBase* d = typeManager::registrationList; d; d = d->mNext)
        if (d == this) return;
    typeManager::registrationList = this;
}

typeTraitsBase::typeTraitsBase(const typeTraitsBase& other)
    : mNext(other.mNext), mName(other.mName), mParent(other.mParent) {}

typeTraitsBase::~typeTraitsBase() {
    // A descriptor freed before the registry validated it must not stay listed.
    for (typeTraitsBase** link = &typeManager::registrationList; *link; link = &(*link)->mNext) {
        if (*link == this) {
            *link = mNext;
            break;
        }
    }
}

bool typeTraitsBase::isKindOf(const typeTraitsBase* declared) const {
    if (!declared) return false;
    for (const typeTraitsBase* d = this; d; d = d->mParent ? d->mParent() : nullptr)
        if (std::strcmp(d->mName, declared->mName) == 0) return true;
    return false;
}

namespace {

// Frees the registry's tables at kit close.
class registryCleanup : public cleanupObject {
public:
    void cleanup() override { typeManager::freeRegisteredTypes(); }
};

}  // namespace

void typeManager::validate() {
    typeTraitsBase* list = registrationList;
    registrationList = nullptr;
    while (list) {
        typeTraitsBase* next = list->mNext;
        add(list->mName, list);
        list = next;
    }
}

void typeManager::add(const char* name, typeTraitsBase* descriptor) {
    static registryCleanup class_registry;
    class_registry.ref();
    if (!theTD) theTD = kitNew<stringToIntMap>();
    if (!theTRB) theTRB = kitNew<consoleList<typeTraitsBase*>>();
    if (!theTD || !theTRB) return;
    if (theTD->getIndex(name) >= 0) return;
    theTD->add(name);
    theTRB->push_back(descriptor);
}

const typeTraitsBase* typeManager::getTypeTraits(const char* name) {
    validate();
    int32_t index = theTD ? theTD->getIndex(name) : -1;
    if (index < 0) {
        // A name from a file that nothing registered: the load fails instead of the program.
        consoleExceptionUtil::ignoref(
            "Unknown type '%s' in typeManager::getTypeTraits.\nAn IMPLEMENT_PERSISTENCE() may be missing, or "
            "the application's\nmain() procedure may need an IK_USING_PERSISTENT() macro.",
            name);
        return nullptr;
    }
    return (*theTRB)[size_t(index)];
}

const typeTraitsBase* typeManager::getTypeTraits(int32_t index) {
    validate();
    if (!theTRB || index < 0 || size_t(index) >= theTRB->size()) return nullptr;
    return (*theTRB)[size_t(index)];
}

void typeManager::freeRegisteredTypes() {
    kitDelete(theTD);
    theTD = nullptr;
    kitDelete(theTRB);
    theTRB = nullptr;
}

void typeManager::freeRegistrationList() { registrationList = nullptr; }

void typeDictionary::init() {
    for (const char* name : basicTypeNames) add(name);
}

}  // namespace RuRode
