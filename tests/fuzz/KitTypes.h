#pragma once
// The persistable classes that the motion kit's target reads and its seeds write: a node with
// an owned child, a reference, a shared leaf, a list and a matrix. The first input byte says
// which formatter reads the rest.
#include <cstdint>
#include <vector>

#include "motionkit/aptr.h"
#include "motionkit/archive.h"
#include "motionkit/matrixDynamic.h"
#include "motionkit/persistContainers.h"
#include "motionkit/persistent.h"

namespace corvalo::fuzz {

class kitLeaf : public RuRode::persistable<kitLeaf> {
public:
    void persist(RuRode::archive& ar) override { ar.persist("weight", weight); }
    static const char* getTypeNameStatic() { return "fuzzLeaf"; }
    float weight = 0.0f;
};

class kitNode : public RuRode::persistable<kitNode> {
public:
    ~kitNode() override {
        RuRode::kitDelete(child);
        RuRode::kitDelete(list);
        RuRode::kitDelete(matrix);
    }
    void persist(RuRode::archive& ar) override {
        ar.persist("value", value);
        ar.persistOwnedPointer("child", child);
        ar.persistReference("link", link);
        ar.persistPointer("shared", shared);
        ar.persistOwnedPointer("list", list);
        ar.persistOwnedPointer("matrix", matrix);
    }
    static const char* getTypeNameStatic() { return "fuzzNode"; }
    int32_t value = 0;
    kitNode* child = nullptr;
    kitNode* link = nullptr;
    RuRode::aptr<kitLeaf> shared;
    RuRode::consolePersistList<RuRode::kitString>* list = nullptr;
    RuRode::matrixDynamic<float>* matrix = nullptr;
};

enum class KitFormat : uint8_t { Binary = 0, Block = 1 };

// Opens the kit over the C heap and registers the classes, once.
void OpenKit();
// The bytes of `root` written as the field "p", behind the format byte.
std::vector<uint8_t> SaveKit(KitFormat format, RuRode::persistent* root);
// Reads the field "p" back (format byte first); null when the load failed.
RuRode::persistent* LoadKit(const uint8_t* data, size_t size);

}  // namespace corvalo::fuzz
