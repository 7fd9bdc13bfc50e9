#pragma once
// The skater's phone: the 95 calls of the game in a fixed table, released by the career (each
// rings a few seconds later, counted once a second while the player may be disturbed), rung or
// answered automatically, listed once received, played through the speech director, and
// followed by the mentor's comments and, after some comments, a challenge's sign-up screen. The
// live state of every call (not received, counting down, received, new) is the profile's, so it
// is saved with it. Embedded in the front-end manager, which calls Init from InitHandlers and
// Update once per front-end frame. Main thread.
//
// Call ids index the tables: every entry point refuses an id outside 0-94 (a code that names no
// call gives eIncomingCalls_Unknown, 96), so an id from a script or a profile is never an index.

#include <array>
#include <cstdint>
#include <vector>

namespace Vyk::BE {
class ProfileBackEnd;
}

namespace Vyk::FE {

class FrontEndManager;

enum eIncomingCalls : int32_t {
    eIncomingCalls_FirstComment = 1,        // after it a tutorial screen was due
    eIncomingCalls_ParisComment = 7,        // not played while at Paris
    eIncomingCalls_ParisInvitation = 8,     // rung with the phone open on the first visit to Paris
    eIncomingCalls_ParisSecondCall = 11,    // answered automatically
    eIncomingCalls_BoardSponsor = 26,       // the board-sponsor offer
    eIncomingCalls_ShoeSponsor = 50,        // the shoe-sponsor comment
    eIncomingCalls_LastProCallsFirst = 86,  // 86-92: the last pro calls of chapter 7, answered with the phone open
    eIncomingCalls_LastProCallsLast = 92,
    eIncomingCalls_FinalComment = 93,       // leads into the end game
    eIncomingCalls_Count = 95,
    eIncomingCalls_Unknown = 96,  // also: no call
};

enum eIncomingCallTypes : int32_t { eIncomingCallType_Pro = 0, eIncomingCallType_Yoln = 1 };

struct sIncomingCallTemplates {
    eIncomingCalls mCallID;
    eIncomingCallTypes mCallType;
    int32_t mCaller;          // an eVykCharacters: the pro, or the mentor for comments
    int32_t mChallengeState;  // the speech selectors of the spoken line (bit sets)
    int32_t mChallengeType;
    int32_t mSponsor;
    int32_t mLocation;          // comments only
    const char* mShortText;     // "$" and the label of the title in the phone's list
    const char* mLongText;      // "$" and the label of the call's text
    int32_t mStatus;            // 0: the live status is the profile's
    int32_t mTimer;             // seconds between release and ringing
    eIncomingCalls mYolnComment;               // the comment that follows, 96 for none
    const char* mPostCommentSignupChallenge;  // the challenge offered after the comment, or "NONE"
};

extern const std::array<const char*, eIncomingCalls_Count> gIncomingCallCodes;
extern const std::array<sIncomingCallTemplates, eIncomingCalls_Count> gIncomingCallTemplates;

// True for an id that names a call (0-94).
constexpr bool IsValidCall(int32_t id) { return id >= 0 && id < eIncomingCalls_Count; }

class IncomingCallManager {
public:
    static constexpr int32_t kCommentRequestFrames = 16;
    static constexpr const char* kPhoneScreen = "fe/backpack/G11_Cellmo";
    static constexpr const char* kNoSignup = "NONE";
    static constexpr int32_t kBoardSponsorNone = 7;  // the progression's "no board sponsor yet"
    static constexpr int32_t kShoeSponsorNone = 5;

    explicit IncomingCallManager(FrontEndManager* owner = nullptr) : mOwner(owner) {}
    ~IncomingCallManager() = default;
    IncomingCallManager(const IncomingCallManager&) = delete;
    IncomingCallManager& operator=(const IncomingCallManager&) = delete;

    static eIncomingCalls GetCallIdFromCode(const char* code);  // 96 for a code no call has
    static const sIncomingCallTemplates* GetTemplate(int32_t id);  // null outside 0-94

    void Init();                                    // the back end's profile
    void Init(BE::ProfileBackEnd* profile);         // tests: a profile of their own
    void Update(float seconds);                     // 1/60 s a front-end frame

    void MarkCallNotRung(const char* code);         // releases a call: it counts down to ringing
    void MarkCallNotRung(eIncomingCalls id);
    void AddCommentToPendingList(eIncomingCalls id);  // the same for a comment to be played
    void MarkCallRingin(eIncomingCalls id, bool openScreen);
    void CallAutoAnswer(eIncomingCalls id, bool force);
    void SetDateOnCellCall(eIncomingCalls id);      // today's date from the console's calendar
    const sIncomingCallTemplates* MarkIncomingCallComplete(int32_t id);  // heard; null for a bad id
    void CheckCallPending();
    void ForcePendingMessageToRing();               // every pending call delivered as heard
    void GeneratePendingList();                     // from the profile: negative statuses
    void GenerateVisibleList();                     // from the profile: statuses above 0
    void PlayCall(int32_t id);
    bool AllowedToComment(int32_t id) const;
    void StartCommenting(int32_t id, bool force);
    const char* GetCommentTextToPlay();             // "" when no comment is due

    bool HasPendingCall() const { return !mPendingList.empty(); }
    bool HasCallToListen() const { return mPendingCallToListen != 0; }
    int32_t GetStatus(int32_t id) const;           // the profile's; 0 without one or for a bad id
    BE::ProfileBackEnd* GetProfile() const { return mProfileBackEnd; }

    std::array<eIncomingCalls, eIncomingCalls_Count> mVisibleList{};
    std::vector<const sIncomingCallTemplates*> mPendingList;
    std::vector<const sIncomingCallTemplates*> mSecondaryCommentPendingList;
    uint8_t mShowHUDOverlay = 0;
    uint8_t mPendingCallToListen = 0;  // a received call has not been heard yet (the phone icon reads it)
    eIncomingCalls mLastPlayedCall = eIncomingCalls_Unknown;
    eIncomingCalls mLastReceivedCall = eIncomingCalls_Unknown;
    uint8_t mIsPlaying = 0;
    float mUpdateTimer = 0.0f;  // seconds since the last countdown tick
    BE::ProfileBackEnd* mProfileBackEnd = nullptr;
    eIncomingCalls mCommentCallToPlay = eIncomingCalls_Unknown;
    eIncomingCalls mPostCommentWithSignupRequest = eIncomingCalls_Unknown;
    eIncomingCalls mPostCommentWith101Request = eIncomingCalls_Unknown;
    int32_t mWaitAFewFrames = 0;
    int32_t mVisibleListCount = 0;
    uint8_t mIsCellmoCheat = 0;  // no end-game step after the final comment

private:
    bool PlayerMayBeDisturbed() const;
    void CountdownTick();
    // A tick off the countdown of each call in `list`; the calls whose countdown is over move to
    // `due` (comments as not received: they are played, not rung).
    void CountDown(std::vector<const sIncomingCallTemplates*>& list, std::vector<const sIncomingCallTemplates*>& due, bool comments);
    void CommentRequests();
    void Deliver(const sIncomingCallTemplates& call);
    void SetStatus(int32_t id, int32_t status);
    void SaveProgression();
    void OpenPhoneScreen();

    FrontEndManager* mOwner;
};

// The front-end manager's; null while there is none.
IncomingCallManager* GetIncomingCallManager();

}  // namespace Vyk::FE
