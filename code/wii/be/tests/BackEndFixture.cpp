#include "code/wii/be/tests/BackEndFixture.h"

#include <mutex>

#include "dizov/MemCategoryMap.h"
#include "packages/vyk/challenge/tests/ChallengeFixture.h"
#include "scaffold/CallTrace.h"

namespace betest {

namespace {

std::mutex sTraceMutex;
std::vector<std::string> sTrace;

void Record(const char* call) {
    std::lock_guard<std::mutex> lock(sTraceMutex);
    sTrace.push_back(call);
}

}  // namespace

void BackEndTest::SetUp() {
    challenge_test::EnsureRuntime();
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Create(dizov::kMemCategory_BE);
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
    Vyk::BE::BackEndManager::Initialize();
}

void BackEndTest::TearDown() {
    Vyk::SetCallTrace(nullptr);
    dizov::SingletonHolder<Vyk::BE::BackEndManager>::Destroy();
    Vyk::BE::GameBackEnd::sGameInfo = Vyk::BE::GameInfo{};
}

void BackEndTest::StartTrace() {
    TakeTrace();
    Vyk::SetCallTrace(&Record);
}

std::vector<std::string> BackEndTest::TakeTrace() {
    std::lock_guard<std::mutex> lock(sTraceMutex);
    std::vector<std::string> taken;
    taken.swap(sTrace);
    return taken;
}

}  // namespace betest
