#include "TranslatorRuntime.h"

#include "Localizer/LocalizerManager.h"
#include "code/fe/FrontEndManager.h"
#include "code/fe/globalcmdtranslators/OvoBaseCmdTranslator.h"
#include "code/fe/globalcmdtranslators/VykCmdTranslatorMan.h"
#include "code/wii/be/BackEndManager.h"
#include "dizov/XAllocator.h"
#include "ovo/OvoGC.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoObjects.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoValueVector.h"
#include "ovo/StringPool.h"
#include "vykovoint/OvoLoadingIntegration.h"

namespace translatortest {

namespace {

Vyk::FE::VykCmdTranslatorMan* sManager = nullptr;

}  // namespace

bool StartRuntime() {
    gOvoFuncs = OvoUserFunctions{};
    // The binding's own memory: the front end's category of the game's allocator.
    gOvoFuncs.pfnMemAlloc = Vyk::FE::OvoLoadingIntegration::AllocateMemory;
    gOvoFuncs.pfnMemAllocPerm = Vyk::FE::OvoLoadingIntegration::AllocateMemoryPerm;
    gOvoFuncs.pfnMemFree = Vyk::FE::OvoLoadingIntegration::FreeMemory;
    if (!OvoAllocatorInitialize(0x20000, 0x8000, 0x40000, 0x10000)) return false;
    const OvoInitParmsT parms = OvoGameInitParms();
    if (!OvoUpdateInitialize(&parms, true) || !OvoRenderInitialize()) return false;
    sManager = new Vyk::FE::VykCmdTranslatorMan();
    return true;
}

void StopRuntime() {
    delete sManager;
    sManager = nullptr;
    OvoInterp::Clear();
    OvoUpdateShutdown(1);
    OvoRenderShutdown();
    OvoAllocatorShutdown();
    gOvoFuncs = OvoUserFunctions{};
}

uint32_t RegisteredTranslators() { return sManager ? sManager->GetTranslatorCount() : 0; }

OvoValue* Global(const char* name) { return Member(gpGlobalGlobalObject, name); }

OvoValue* Member(OvoValue* object, const char* name) {
    if (!object) return nullptr;
    const QeStringC key(name);
    if (OvoValue* v = object->objectMemberLookup(object, &key)) return v;
    return object->findChild(&key, nullptr, false);
}

OvoValue* Call(const char* global, const char* name, std::initializer_list<OvoValue*> args) {
    OvoValue* self = Global(global);
    OvoValue* method = Member(self, name);
    if (!method || !method->isNativeFunction()) return nullptr;
    OvoValue* list[16] = {};
    int n = 0;
    for (OvoValue* a : args)
        if (n < 16) list[n++] = a;
    return OvoInterp::CallNative(static_cast<OvoNativeFunction*>(method), self, n, list);
}

std::string Text(const OvoValue* v) {
    if (!v) return "(null)";
    QeStringC s;
    v->toString(s);
    return s.c_str() ? s.c_str() : "";
}

void EndUpdate() { OvoReleaseDeferredValues(); }

OvoValue* Int(int32_t n) { return OvoValueFactory::CreateInteger(n); }
OvoValue* Float(float f) { return OvoValueFactory::CreateFloat(f); }
OvoValue* Bool(bool b) { return OvoValueFactory::CreateBoolean(b ? 1 : 0); }
OvoValue* Str(const char* s) { return OvoValueFactory::CreateString(s); }

void ExpectMethods(const MethodTable& t) {
    auto* translator = static_cast<Vyk::FE::OvoBaseCmdTranslator*>(Global(t.global));
    ASSERT_NE(translator, nullptr) << t.global;
    EXPECT_EQ(translator->GetMethodCount(), t.count) << t.global;
    if (t.first) {
        EXPECT_STREQ(t.names[0], t.first) << t.global;
    }
    if (t.last) {
        EXPECT_STREQ(t.names[t.count - 1], t.last) << t.global;
    }
    for (uint32_t i = 0; i < t.count; ++i) {
        OvoValue* method = Member(Global(t.global), t.names[i]);
        EXPECT_TRUE(method && method->isNativeFunction()) << t.global << "." << t.names[i];
    }
}

void BackEndSuite::SetUpTestSuite() {
    dizov::XAllocator::Instance();
    Vyk::BE::BackEndManager::Initialize();
}

void BackEndSuite::TearDownTestSuite() { Vyk::BE::BackEndManager::Purge(); }

void FrontEndSuite::SetUp() {
    ASSERT_TRUE(StartRuntime());
    fe = dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Create(dizov::kMemCategory_FE);
    ASSERT_NE(fe, nullptr);
}

void FrontEndSuite::TearDown() {
    EndUpdate();
    Qe::Localizer::LocalizerManager::Shutdown();
    dizov::SingletonHolder<Vyk::FE::FrontEndManager>::Destroy();
    StopRuntime();
}

}  // namespace translatortest
