// The sound interface broker over interface files from our writer: binding in two passes, the
// newest file first, expiry after re-subscription, the result codes, key wrap, instances and
// their clients, global variables, and files refused untouched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MivoTestSupport.h"

namespace {

using namespace mivotest;

struct Calls {
    std::vector<std::string> order;
    std::vector<int32_t> values;
};
Calls gCalls;

void RecordA(Dulk::Parameter* p, void*) { gCalls.order.push_back("a"), gCalls.values.push_back(p ? p->intVal() : -999); }
void RecordB(Dulk::Parameter* p, void*) { gCalls.order.push_back("b"), gCalls.values.push_back(p ? p->intVal() : -999); }

// A constructor client that attaches an update and a destroy client placed after itself.
struct Attach {
    Dulk::ClassConstructorClient ctor;
    Dulk::FunctionClient update;
    Dulk::ClassDestructorClient dtor;
};
void OnUpdate(Dulk::Parameter* p, void*) { gCalls.order.push_back("update"), gCalls.values.push_back(p[0].intVal()); }
void OnDestroy(Dulk::Class* c, void* data) {
    gCalls.order.push_back("destroy");
    Dulk::Class::UnsubscribeDestructorFast(c, &static_cast<Attach*>(data)->dtor);
    Dulk::Class::UnsubscribeMemberDataFast(c, &static_cast<Attach*>(data)->update);
}
void OnConstruct(Dulk::Class* c, Dulk::Parameter*, void* data) {
    gCalls.order.push_back("construct");
    auto* a = static_cast<Attach*>(data);
    Dulk::Class::SubscribeMemberDataFast(c, &a->update);
    Dulk::Class::SubscribeDestructorFast(c, &a->dtor);
}

const uint32_t kRecordA = RegisterClient(&RecordA, "RecordA");
const uint32_t kRecordB = RegisterClient(&RecordB, "RecordB");
const uint32_t kOnUpdate = RegisterClient(&OnUpdate, "OnUpdate");
const uint32_t kOnDestroy = RegisterClient(&OnDestroy, "OnDestroy");
const uint32_t kOnConstruct = RegisterClient(&OnConstruct, "OnConstruct");

class BrokerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dulk::System::Restore();
        ASSERT_EQ(Dulk::System::SetAllocator(&ConsoleHeap::Get()), 0);
        ASSERT_EQ(Dulk::System::Init(), 0);
        gCalls = {};
        live = ConsoleHeap::Get().live;
    }
    void TearDown() override {
        for (uint8_t* f : files) ConsoleHeap::Get().Free(f, 0);
        Dulk::System::Init();  // forget the files before their memory is reused
        for (void* c : clients) ConsoleHeap::Get().Free(c, 0);
        EXPECT_EQ(ConsoleHeap::Get().live, live) << "every instance was freed";
    }
    uint8_t* Subscribe(const std::string& text, Dulk::Result expect = 0) {
        const std::vector<uint8_t> bytes = Csi(text);
        uint8_t* f = ConsoleHeap::Get().Copy(bytes);
        files.push_back(f);
        EXPECT_EQ(Dulk::System::Subscribe(f, uint32_t(bytes.size())), expect);
        return f;
    }
    template <class T> T* Client(uint32_t fn, void* data = nullptr) {
        auto* c = static_cast<T*>(ConsoleHeap::Get().Alloc(sizeof(T), "client", 0, 16, 0));
        std::memset(c, 0, sizeof(T));
        c->pClientFunc.setId(fn);
        c->pClientData = data;
        clients.push_back(c);
        return c;
    }
    std::vector<uint8_t*> files;
    std::vector<void*> clients;
    int live = 0;
};

TEST_F(BrokerTest, BindingPrefersTheFilesChecksumThenAnyFileAndTheNewestFileWithinAPass) {
    Subscribe("system A 100\nfunction play 7\n");
    Subscribe("system B 200\nfunction play 7\nfunction only_b 8\n");
    Subscribe("system C 300\nfunction play 7\n");
    struct Case {
        Dulk::InterfaceId id;
        Dulk::Result result;
        int16_t system;  // of the file the handle binds to; 0 when none
    } cases[] = {
        {{"play", 100, 7}, 0, 100},   // first pass: the file with that checksum, though not the newest
        {{"play", 999, 7}, 0, 300},   // second pass: any file, the newest first
        {{"only_b", 999, 8}, 0, 200},
        {{"play", 100, 9}, Dulk::RESULT_ERR_NOTFOUND, 0},  // name matches, checksum does not
        {{"missing", 100, 7}, Dulk::RESULT_ERR_NOTFOUND, 0},
    };
    for (const Case& c : cases) {
        Dulk::FunctionHandle h;
        EXPECT_EQ(Dulk::FunctionHandle::Set(&h, c.id), c.result) << c.id.pString;
        if (c.result != 0) {
            EXPECT_EQ(int32_t(h.mKey), Dulk::RESULT_ERR_HANDLEEXPIRED) << "a failed binding leaves the handle unchanged";
            continue;
        }
        // The bound descriptor lies in the file of the expected system.
        const uint8_t* file = nullptr;
        for (uint8_t* f : files)
            if (int16_t(reinterpret_cast<DulkDef::SystemDesc*>(f)->crc) == c.system) file = f;
        const auto* d = static_cast<const uint8_t*>(h.mpPrivate.get());
        EXPECT_TRUE(d > file && d < file + 200) << c.id.pString << " bound in system " << c.system;
    }
}

TEST_F(BrokerTest, CallsReachEveryClientNewestFirstAndAFunctionWithoutClientsIsUnused) {
    Subscribe("system A 1\nfunction f 2\n");
    Dulk::FunctionHandle h;
    ASSERT_EQ(Dulk::FunctionHandle::Set(&h, {"f", 1, 2}), 0);
    Dulk::Parameter p[1];
    p[0].setInt(42);
    EXPECT_EQ(Dulk::Function::Call(&h, p), Dulk::RESULT_ERR_UNUSED);
    EXPECT_TRUE(gCalls.order.empty());
    Dulk::FunctionClient* a = Client<Dulk::FunctionClient>(kRecordA);
    Dulk::FunctionClient* b = Client<Dulk::FunctionClient>(kRecordB);
    ASSERT_EQ(Dulk::Function::Subscribe(&h, a), 0);
    ASSERT_EQ(Dulk::Function::Subscribe(&h, b), 0);
    EXPECT_EQ(Dulk::Function::Call(&h, p), 0);
    EXPECT_EQ(gCalls.order, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(gCalls.values, (std::vector<int32_t>{42, 42}));
    Dulk::System::Lock();
    EXPECT_EQ(Dulk::Function::UnsubscribeFast(&h, b), 0);
    Dulk::System::Unlock();
    gCalls = {};
    Dulk::Function::Call(&h, p);
    EXPECT_EQ(gCalls.order, (std::vector<std::string>{"a"}));
}

TEST_F(BrokerTest, HandlesReportNeverBoundUninitialisedExpiredAndTheAllocatorCannotChangeAfterInit) {
    Dulk::FunctionHandle never;
    Dulk::Parameter p[1] = {};
    EXPECT_EQ(Dulk::Function::Call(&never, p), Dulk::RESULT_ERR_HANDLEEXPIRED);
    Dulk::FunctionHandle empty;
    empty.mKey = 5;
    EXPECT_EQ(Dulk::Function::Call(&empty, p), Dulk::RESULT_ERR_UNINITIALIZED);
    EXPECT_EQ(Dulk::System::SetAllocator(nullptr), Dulk::RESULT_ERR_ILLEGALOP);
    void* block = Dulk::System::Alloc(16);
    EXPECT_NE(block, nullptr) << "the earlier allocator stays";
    Dulk::System::Free(block);

    // Reloading a file into the memory of a subscribed one gives its items new keys.
    const std::string text = "system A 1\nfunction f 2\nclass k 3\n";
    uint8_t* f = Subscribe(text);
    Dulk::FunctionHandle h;
    ASSERT_EQ(Dulk::FunctionHandle::Set(&h, {"f", 1, 2}), 0);
    Dulk::FunctionClient* a = Client<Dulk::FunctionClient>(kRecordA);
    ASSERT_EQ(Dulk::Function::Subscribe(&h, a), 0);
    const std::vector<uint8_t> fresh = Csi(text);
    std::memcpy(f, fresh.data(), fresh.size());
    ASSERT_EQ(Dulk::System::Subscribe(f, uint32_t(fresh.size())), 0);
    EXPECT_EQ(Dulk::Function::Call(&h, p), Dulk::RESULT_ERR_HANDLEEXPIRED);
    EXPECT_EQ(int32_t(h.mKey), Dulk::RESULT_ERR_HANDLEEXPIRED);
    EXPECT_EQ(h.mpPrivate.address(), 0u);
    EXPECT_EQ(Dulk::FunctionHandle::Set(&h, {"f", 1, 2}), 0) << "the reloaded file binds again";
    EXPECT_EQ(Dulk::Function::Call(&h, p), Dulk::RESULT_ERR_UNUSED) << "its client list starts empty";
}

TEST_F(BrokerTest, KeysRunFromOneTo32767AndStartAgainAtOne) {
    Dulk::System::SetUniqueKeyIdForTest(32765);
    uint8_t* f = Subscribe("system A 1\nfunction a\nfunction b\nclass c\nglobal d\n");
    const auto* sys = reinterpret_cast<DulkDef::SystemDesc*>(f);
    EXPECT_EQ(int16_t(sys->pFunctionDesc->key), 32766);
    EXPECT_EQ(int16_t(sys->pFunctionDesc.get()[1].key), 32767);
    EXPECT_EQ(int16_t(sys->pClassDesc->key), 1);
    EXPECT_EQ(int16_t(sys->pGlobalVariableDesc->key), 2);
    Dulk::System::SetUniqueKeyIdForTest(0);
}

TEST_F(BrokerTest, AGlobalVariableNotifiesOnChangeOnlyAndANewSubscriberAtOnce) {
    Subscribe("system A 1\nglobal volume 5 value=7\n");
    Dulk::GlobalVariableHandle h;
    ASSERT_EQ(Dulk::GlobalVariableHandle::Set(&h, {"volume", 1, 5}), 0);
    Dulk::System::Lock();
    EXPECT_EQ(Dulk::GlobalVariable::SubscribeFast(&h, Client<Dulk::FunctionClient>(kRecordA)), 0);
    Dulk::System::Unlock();
    EXPECT_EQ(gCalls.values, (std::vector<int32_t>{7})) << "told the current value on subscription";
    Dulk::Parameter v;
    v.setInt(7);
    EXPECT_EQ(Dulk::GlobalVariable::Set(&h, &v), 0);
    EXPECT_EQ(gCalls.values.size(), 1u) << "the same value notifies nobody";
    v.setInt(9);
    EXPECT_EQ(Dulk::GlobalVariable::Set(&h, &v), 0);
    EXPECT_EQ(gCalls.values, (std::vector<int32_t>{7, 9}));
}

TEST_F(BrokerTest, AnInstanceGivesItsMembersToNewUpdateClientsAndLivesUntilItsLastReference) {
    Subscribe("system A 1\nclass sound 4\n");
    Dulk::ClassHandle h;
    ASSERT_EQ(Dulk::ClassHandle::Set(&h, {"sound", 1, 4}), 0);
    Dulk::Parameter members[1];
    members[0].setInt(1234);
    // Without clients the game's release frees it (reference count 1 to 0).
    Dulk::Class* plain = nullptr;
    const int before = ConsoleHeap::Get().live;
    ASSERT_EQ(Dulk::Class::CreateInstance(&h, members, &plain), 0);
    EXPECT_EQ(ConsoleHeap::Get().live, before + 1);
    Dulk::Class::Release(plain);
    EXPECT_EQ(ConsoleHeap::Get().live, before);

    auto* attach = static_cast<Attach*>(ConsoleHeap::Get().Alloc(sizeof(Attach), "attach", 0, 16, 0));
    clients.push_back(attach);
    std::memset(attach, 0, sizeof(Attach));
    attach->ctor.pClientFunc.setId(kOnConstruct), attach->ctor.pClientData = attach;
    attach->update.pClientFunc.setId(kOnUpdate), attach->update.pClientData = attach;
    attach->dtor.pClientFunc.setId(kOnDestroy), attach->dtor.pClientData = attach;
    Dulk::System::Lock();
    ASSERT_EQ(Dulk::Class::SubscribeConstructorFast(&h, &attach->ctor), 0);
    Dulk::System::Unlock();
    Dulk::Class* c = nullptr;
    ASSERT_EQ(Dulk::Class::CreateInstance(&h, members, &c), 0);
    int32_t refs = 0;
    Dulk::Class::GetRefCount(c, &refs);
    EXPECT_EQ(refs, 3) << "the game's reference, the update client's and the destroy client's";
    EXPECT_EQ(gCalls.order, (std::vector<std::string>{"construct", "update"}));
    EXPECT_EQ(gCalls.values, (std::vector<int32_t>{1234})) << "the initial members reach the new update client";
    members[0].setInt(99);
    Dulk::Class::SetMemberData(c, members);
    EXPECT_EQ(gCalls.values.back(), 99);
    Dulk::Class::Release(c);  // the destroy client unsubscribes itself and the update client
    EXPECT_EQ(gCalls.order.back(), "destroy");
    EXPECT_EQ(ConsoleHeap::Get().live, before + 1) << "only the client records remain";
    Dulk::System::Lock();
    Dulk::Class::UnsubscribeConstructorFast(&h, &attach->ctor);
    Dulk::System::Unlock();
    ConsoleHeap::Get().refuse = true;
    EXPECT_EQ(Dulk::Class::CreateInstance(&h, members, &c), Dulk::RESULT_ERR_MEM);
    EXPECT_EQ(c, nullptr);
    ConsoleHeap::Get().refuse = false;
}

TEST_F(BrokerTest, FilesWhoseCountsOrNamesLeaveThemAreRefusedUntouched) {
    const std::vector<uint8_t> good = Csi("system A 1\nfunction f 2\nclass c 3\nglobal g 4\n");
    struct Case {
        const char* what;
        uint32_t at;
        std::vector<uint8_t> bytes;
        uint32_t size;
    } cases[] = {
        {"function count past the end", 10, {0x40, 0x00}, 0},
        {"global count past the end", 14, {0x00, 0x09}, 0},
        {"a name offset past the end", 44, {0x00, 0x01, 0x00, 0x00}, 0},
        {"a name without its end inside the file", 0, {}, 0xFFFFFFFF},
        {"a file shorter than its header", 0, {}, 39},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
        uint8_t* f = ConsoleHeap::Get().Copy(bad);
        files.push_back(f);
        // The last name (the global's, at 40 + 24 + 8) cut before its end.
        const uint32_t lastName = uint32_t(good[72]) << 24 | uint32_t(good[73]) << 16 | uint32_t(good[74]) << 8 | good[75];
        const uint32_t size = c.size == 0xFFFFFFFF ? lastName + 1 : c.size ? c.size : uint32_t(bad.size());
        EXPECT_EQ(Dulk::System::Subscribe(f, size), Dulk::RESULT_ERR_ILLEGALOP) << c.what;
        EXPECT_EQ(std::memcmp(f, bad.data(), bad.size()), 0) << c.what << ": nothing patched";
    }
    Dulk::FunctionHandle h;
    EXPECT_EQ(Dulk::FunctionHandle::Set(&h, {"f", 1, 2}), Dulk::RESULT_ERR_NOTFOUND) << "no refused file was linked";
    // An image already patched is refused too (its name slots now hold addresses).
    uint8_t* f = ConsoleHeap::Get().Copy(good);
    files.push_back(f);
    ASSERT_EQ(Dulk::System::Subscribe(f, uint32_t(good.size())), 0);
    EXPECT_EQ(Dulk::System::Subscribe(f, uint32_t(good.size())), Dulk::RESULT_ERR_ILLEGALOP);
    EXPECT_EQ(Dulk::FunctionHandle::Set(&h, {"f", 1, 2}), 0);
}

}  // namespace
