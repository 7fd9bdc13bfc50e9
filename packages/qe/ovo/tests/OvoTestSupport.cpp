#include "OvoTestSupport.h"

#include "dizov/cCHeap.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoArray.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoScriptFunction.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"

namespace ovotest {

namespace {

constexpr uint32_t kHeapBytes = 48u << 20;
int sLive = 0;
int sFailAfter = -1;

dizov::cCHeap& Heap() {
    static dizov::cCHeap heap("OvoTestHeap", OSAllocFromMEM2ArenaLo(kHeapBytes, 32), kHeapBytes);
    return heap;
}

void* Alloc(uint32_t size) {
    if (sFailAfter == 0) return nullptr;
    if (sFailAfter > 0) --sFailAfter;
    void* p = Heap().MallocAligned(size ? size : 1, 8, 0, 0, dizov::MemCategoryID(0));
    if (p) ++sLive;
    return p;
}

void Free(void* p) {
    if (!p) return;
    --sLive;
    Heap().Free(p);
}

void FreeSize(void* p, uint32_t) { Free(p); }

}  // namespace

void InstallHost() {
    gOvoFuncs.pfnMemAlloc = Alloc;
    gOvoFuncs.pfnMemAllocPerm = Alloc;
    gOvoFuncs.pfnMemFree = Free;
    gOvoFuncs.pfnMemFreeSize = FreeSize;
}

int LiveHostBlocks() { return sLive; }
void FailHostAfter(int allocations) { sFailAfter = allocations; }
void UseSizedFree(bool sized) { gOvoFuncs.pfnMemFreeSize = sized ? FreeSize : nullptr; }

std::vector<std::string>* TestNode::spLog = nullptr;

TestNode::TestNode(uint8_t kind, const char* name) : OvoValueGC(kind), mpName(name) {
    if (kind == OvoVFT_Prototype || kind == OvoVFT_NativeFunction) SetAllowDelayedDeletion(false);
}

TestNode::~TestNode() {
    if (spLog) spLog->push_back(std::string("del ") + mpName);
    DestroyGCPointers();
}

void TestNode::RegisterReferences() {
    RegisterReference(this, &mpA, "TestNode::mpA", kOvoSlot_Value);
    RegisterReference(this, &mpB, "TestNode::mpB", kOvoSlot_CIH);
    if (mpHash) mpHash->RegisterReferences(this);
}

void TestNode::PreDestroy() {
    if (spLog) spLog->push_back(std::string("pre ") + mpName);
}

void TestNode::DestroyGCPointers() {
    if (spLog && (mpA || mpB || mpHash)) spLog->push_back(std::string("gc ") + mpName);
    SetA(nullptr);
    SetB(nullptr);
    delete mpHash;
    mpHash = nullptr;
}

namespace {
void Store(OvoValue*& slot, OvoValue* v) {
    if (v) v->AddRef();
    OvoValue* old = slot;
    slot = v;
    if (old) old->Release();
}
}  // namespace

void TestNode::SetA(OvoValue* v) { Store(mpA, v); }
void TestNode::SetB(OvoValue* v) { Store(mpB, v); }

void TestNode::SetMember(const char* name, OvoValue* v) {
    if (!mpHash) mpHash = new OvoNativeHash(8);
    ASSERT_NE(mpHash, nullptr);
    mpHash->Set(QeStringC(name), v);
}

static_assert(sizeof(TestNode) >= sizeof(OvoArray) && sizeof(TestNode) >= sizeof(OvoScriptFunction2) &&
                  sizeof(TestNode) >= sizeof(OvoPrototype) && sizeof(TestNode) >= sizeof(OvoNativeFunction),
              "the test node stands in for these kinds and must be as large as each");

void RegisterTestKinds() {
    for (uint8_t kind : {OvoVFT_NativeFunction, OvoVFT_Object, OvoVFT_Prototype, OvoVFT_ScriptFunction1, OvoVFT_Array})
        OvoRegisterValueSize(kind, sizeof(TestNode));
}

OvoValue* CallMethod(OvoValue* self, const char* name, std::initializer_list<OvoValue*> args) {
    const QeStringC key(name);
    OvoValue* method = self->objectMemberLookup(self, &key);
    if (!method || !method->isNativeFunction()) return nullptr;
    std::vector<OvoValue*> list(args);
    return OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, int(list.size()), list.data());
}

std::string TextOf(const OvoValue* v) {
    if (!v) return "(null)";
    QeStringC s;
    v->toString(s);
    return s.c_str();
}

void OvoRuntimeTest::SetUp() {
    InstallHost();
    FailHostAfter(-1);
    RegisterTestKinds();
    mHostBlocksBefore = LiveHostBlocks();
    ASSERT_TRUE(OvoAllocatorInitialize(0x10000, 0x4000, 0x10000, 0x4000));
    ASSERT_TRUE(OvoReleaseVectorInitialize(gOvoInitParms.iDeferedVectorSize));
    ASSERT_TRUE(StringPool::Initialize(64));
    ASSERT_TRUE(OvoValueInitialize());
    OvoSetSwfVersion(7);
}

void OvoRuntimeTest::Flush() { OvoReleaseDeferredValues(); }

void OvoRuntimeTest::TearDown() {
    TestNode::spLog = nullptr;
    FailHostAfter(-1);
    OvoValueShutdown(1);
    OvoGC::CleanAll();
    OvoReleaseDeferredValues();
    OvoValueShutdownRemaining();
    StringPool::Teardown();
    OvoReleaseVectorShutdown();
    OvoInteger::ClearPool();
    OvoFloat::ClearPool();
    StringPool::ClearTemporaryPool();
    ASSERT_NE(gpNonGCPoolManager, nullptr);
    EXPECT_EQ(gpNonGCPoolManager->GetItemsAllocated(), 0) << "a non-collected block outlived shutdown";
    EXPECT_EQ(gpGCPoolManager->GetItemsAllocated(), 0) << "a collected value outlived shutdown";
    OvoAllocatorShutdown();
    EXPECT_EQ(LiveHostBlocks(), mHostBlocksBefore);
}

}  // namespace ovotest
