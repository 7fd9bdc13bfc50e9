#include "vykchallenge/SignUpPoster.h"

#include "activity/Activity.h"
#include "challengeeventbroadcaster/ChallengeEventBroadcaster.h"
#include "vykgenerated/eventsys/Messages.h"

namespace Vyk::Challenge {

namespace {
constexpr int32_t kChallengeType_Tutorial = 2;
}

void SignUpPoster::OpenPoster(uint64_t challengeKey) {
    const int32_t type = ChallengeRuntime::cActivity::GetGlobalDataFromChallenge(challengeKey).ChallengeType();
    cMsgOpenInGameScreen open(kScreenName, type != kChallengeType_Tutorial);
    mBroadcaster->Post(open);  // under the broadcaster's mutex
}

}  // namespace Vyk::Challenge
