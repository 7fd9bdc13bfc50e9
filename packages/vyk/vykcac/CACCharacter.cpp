#include "vykcac/CACCharacter.h"

#include <cstdio>
#include <new>

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "vykcac/CACPartDB.h"
#include "vykcac/CACRecord.h"
#include "vykcac/CACTransform.h"
#include "vykrecipes/CharacterAssetManager.h"

namespace Vyk::CAC {

namespace {

using Loader = Character::CharacterRecipeLoader;

bool In(const Loader* loader, Loader::State state) { return loader && loader->GetState() == state; }

void DeleteLoader(Loader*& loader) {
    dizov::Delete(loader);
    loader = nullptr;
}

Matrix44 Identity() { return zt::math::fpu::GetMatrix44_IdentityTemplate<float>(); }

}  // namespace

// ---- FECharacter ----

FECharacter::~FECharacter() { DeleteLoader(mRecipeLoader); }

bool FECharacter::IsLoaded() { return LoaderIn(Loader::State_Loaded); }

void FECharacter::Load() {
    if (LoaderIn(Loader::State_Unloaded)) mRecipeLoader->Load();
    mCharacterHasBeenDrawn = 0;
    mStatus = eFECharacterStatus_InitialLoad;
}

void FECharacter::Unload() {
    if (LoaderIn(Loader::State_Loaded)) mRecipeLoader->Unload(nullptr);
    mStatus = eFECharacterStatus_Unloading;
}

Character::CharacterEntity* FECharacter::GetRecipe() { return mRecipeLoader ? mRecipeLoader->GetRecipe() : nullptr; }

assman::cAssetID FECharacter::GetAssetID() { return mRecipeLoader ? mRecipeLoader->GetAssetID() : assman::kNullAssetID; }

bool FECharacter::UpdateCharacterTransform(const Matrix44& mat) {
    if (!mCharacterHasBeenDrawn) {
        mCharacterHasBeenDrawn = 1;
    } else if (mMsgHandler) {
        mMsgHandler->SendRenderCharacter(GetAssetID(), eCharacterMode_Morphable, mat, eRenderCommand_Transform);
    }
    return GetRecipe() != nullptr;
}

void FECharacter::Rotate(float rotation) {
    UpdateCharacterTransform(CACTransform().Translate(mPosition[0], mPosition[1], mPosition[2]).RotateY(rotation).m);
}

void FECharacter::MoveAndRotate(const Vector3& pos, float rotation) {
    mPosition[0] = pos.x, mPosition[1] = pos.y, mPosition[2] = pos.z;
    mRotation = rotation;
    Rotate(rotation);
}

// An unload asked for while the recipe was still loading is made once it has loaded.
void FECharacter::UpdateUnloading() {
    if (LoaderIn(Loader::State_Loaded)) mRecipeLoader->Unload(nullptr);
    if (!mRecipeLoader || LoaderIn(Loader::State_Unloaded)) {
        mStatus = eFECharacterStatus_Unloaded;
        mCharacterHasBeenDrawn = 0;
    }
}

// ---- ProCharacter ----

ProCharacter::ProCharacter(const char* name, ICACMessageHandler* handler, ICACEntityLoader* loader, bool isProSkater)
    : FECharacter(loader, handler) {
    if (loader) mRecipeLoader = loader->CreateMarqueeLoader(name, isProSkater);
}

void ProCharacter::Update(float) {
    if (mStatus == eFECharacterStatus_InitialLoad && IsLoaded()) mStatus = eFECharacterStatus_Idle;
    else if (mStatus == eFECharacterStatus_Unloading) UpdateUnloading();
}

// ---- CACCharacter ----

uint32_t CACCharacter::sSwapPartNum = 1;
uint8_t CACCharacter::sPendingOperationDone = 0;
Qe::Thread::Mutex CACCharacter::sPendingOperationDoneMutex;

CACCharacter::CACCharacter(const char* name, const tPartMap& parts, ICACMessageHandler* handler, Character::CharacterEntity* cacmaster,
                           CharacterAssetManager* assetman, ICACEntityLoader* loader)
    : FECharacter(loader, handler), mCACMaster(cacmaster), mAssetMan(assetman) {
    if (loader) mRecipeLoader = loader->CreateCaCLoader(name, cacmaster, handler, Character::CloneType_NoCloneNeedRebind, parts);
}

CACCharacter::~CACCharacter() { DeleteLoader(mSwapPart); }

void CACCharacter::SwapParts(const tPartMap& parts) {
    for (const auto& [slot, id] : parts) mPartsQueue[slot] = id;
}

void CACCharacter::PartSwapCompleted() {
    sPendingOperationDoneMutex.Lock();
    sPendingOperationDone = 1;
    sPendingOperationDoneMutex.Unlock();
}

void CACCharacter::StartSwap() {
    if (mMsgHandler) mMsgHandler->SendRenderCharacter(GetAssetID(), eCharacterMode_Morphable, Identity(), eRenderCommand_Transform);
    if (sSwapPartNum > kMaxRecipeNumber) sSwapPartNum = 1;
    char name[64];
    std::snprintf(name, sizeof name, "swappart_%u", sSwapPartNum);
    mSwapPart = mCACLoader ? mCACLoader->CreateCaCPartsLoader(name, mCACMaster, mPartsQueue) : nullptr;
    if (mSwapPart) mSwapPart->Load();
    ++sSwapPartNum;
    mPartsQueue.clear();
    mStatus = mSwapPart ? eFECharacterStatus_LoadingSwapRecipe : eFECharacterStatus_Idle;
}

void CACCharacter::SwapPart(Character::CharacterEntity* replacement) {
    mFullRecipeOperationInProgress = true;
    mReplacementPartSchema = replacement;
    if (mAssetMan && replacement && GetRecipe()) {
        mAssetMan->RequestReplace(GetRecipe(), replacement, &CACCharacter::PartSwapCompleted);
    } else {
        // A swap recipe or character that failed to load: nothing to replace.
        OSReport("CACCharacter: no part swap into %s\n", GetRecipe() ? GetRecipe()->mSchemaName.c_str() : "a character that did not load");
        PartSwapCompleted();
    }
    mStatus = eFECharacterStatus_Swapping;
}

bool CACCharacter::FinishSwap() {
    if (!mSwapPart) return true;
    if (mFullRecipeOperationInProgress) {
        sPendingOperationDoneMutex.Lock();
        const bool done = sPendingOperationDone != 0;
        sPendingOperationDoneMutex.Unlock();
        if (!done) return false;
    }
    if (In(mSwapPart, Loader::State_Loaded)) mSwapPart->Unload(nullptr);
    if (!In(mSwapPart, Loader::State_Unloaded)) return false;
    sPendingOperationDoneMutex.Lock();
    if (mFullRecipeOperationInProgress) sPendingOperationDone = 0;
    sPendingOperationDoneMutex.Unlock();
    mReplacementPartSchema = nullptr;
    DeleteLoader(mSwapPart);
    mFullRecipeOperationInProgress = false;
    return true;
}

void CACCharacter::Update(float) {
    switch (mStatus) {
        case eFECharacterStatus_InitialLoad:
            if (IsLoaded()) mStatus = eFECharacterStatus_Idle;
            break;
        case eFECharacterStatus_Idle:
            if (!mPartsQueue.empty()) StartSwap();
            break;
        case eFECharacterStatus_LoadingSwapRecipe:
            if (In(mSwapPart, Loader::State_Loaded)) SwapPart(mSwapPart->GetRecipe());
            break;
        case eFECharacterStatus_Swapping:
            if (FinishSwap()) mStatus = eFECharacterStatus_Idle;  // parts queued meanwhile wait for this
            break;
        case eFECharacterStatus_Unloading:
            // A swap in flight ends first: its replacement writes into the character.
            if (FinishSwap()) UpdateUnloading();
            break;
        case eFECharacterStatus_Unloaded: break;
    }
}

// ---- CACSkateboard ----

const Vector3 CACSkateboard::kOffscreenPos{0.0f, -50.0f, 0.0f};

CACSkateboard::CACSkateboard(ICACMessageHandler* handler, Character::CharacterEntity* cacmaster, ICACEntityLoader* loader, const CACPartDB* partdb)
    : mMsgHandler(handler), mCACMaster(cacmaster), mCACEntityLoader(loader), mCACPartDB(partdb) {
    for (PARTSLOT slot : {DOZOZ_DECK, DOZOZ_TRUCK, DOZOZ_WHEEL}) mParts[slot] = kInvalidPartID;
}

CACSkateboard::~CACSkateboard() {
    DeleteLoader(mSkateboard);
    for (Loader*& l : mLoading) DeleteLoader(l);
    for (Loader*& l : mUnloading) DeleteLoader(l);
}

void CACSkateboard::SetPart(const _CACPartID& partid, PARTSLOT slot) {
    if (!IsValidPart(partid) || mParts.find(slot) == mParts.end() || mParts[slot] == partid) return;
    _CACPartID stored = partid;
    if (slot == DOZOZ_DECK && mCACPartDB) mCACPartDB->GetDisplayOnlySkateboard(stored, partid);
    mParts[slot] = stored;
    if (IsValid() && mStatus != eCACSkateboardStatus_Unloading && mStatus != eCACSkateboardStatus_Unloaded) mStatus = eCACSkateboardStatus_Swapping;
}

void CACSkateboard::SwapParts(const tPartMap& parts) {
    for (const auto& [slot, id] : parts) SetPart(id, slot);
}

bool CACSkateboard::IsValid() const {
    for (const auto& [slot, id] : mParts)
        if (!IsValidPart(id)) return false;
    return true;
}

bool CACSkateboard::IsLoaded() const { return !mSkateboard || In(mSkateboard, Loader::State_Loaded); }

Loader* CACSkateboard::NewBoard() {
    char name[64];
    std::snprintf(name, sizeof name, "cac_board_%u", mBoardRecipeCount++);
    Loader* board = mCACEntityLoader ? mCACEntityLoader->CreateCaCPartsLoader(name, mCACMaster, mParts) : nullptr;
    if (board) board->Load();
    return board;
}

void CACSkateboard::Load() {
    if (!IsValid()) {
        mStatus = eCACSkateboardStatus_Idle;
        return;
    }
    mSkateboard = NewBoard();
    mStatus = eCACSkateboardStatus_InitialLoad;
}

Matrix44 CACSkateboard::GetTransformationMatrix(const Vector3& pos, float xrot, float yrot) {
    return CACTransform().Translate(pos.x, pos.y, pos.z).RotateY(yrot).RotateX(xrot).m;
}

void CACSkateboard::SendTransform(const Matrix44& mat, eRenderCommand command) {
    if (mSkateboard && mMsgHandler) mMsgHandler->SendRenderCharacter(mSkateboard->GetAssetID(), eCharacterMode_None, mat, command);
}

void CACSkateboard::Display() { SendTransform(GetTransformationMatrix(), eRenderCommand_Recipe); }
void CACSkateboard::UpdateTransform(const Matrix44& mat) { SendTransform(mat, eRenderCommand_Transform); }
void CACSkateboard::Rotate(float yrot) { UpdateTransform(GetTransformationMatrix(mPosition, mXRotation, yrot)); }

void CACSkateboard::MoveAndRotate(const Vector3& pos, float xrot, float yrot) {
    mPosition = pos, mXRotation = xrot, mYRotation = yrot;
    UpdateTransform(GetTransformationMatrix());
}

void CACSkateboard::ProcessUnloading() {
    for (auto it = mUnloading.begin(); it != mUnloading.end();) {
        if (In(*it, Loader::State_Loaded)) (*it)->Unload(nullptr);
        if (!*it || In(*it, Loader::State_Unloaded)) {
            DeleteLoader(*it);
            it = mUnloading.erase(it);
        } else {
            ++it;
        }
    }
}

void CACSkateboard::Update(float) {
    switch (mStatus) {
        case eCACSkateboardStatus_InitialLoad:
            if (In(mSkateboard, Loader::State_Loaded)) {
                Display();
                mStatus = eCACSkateboardStatus_Idle;
            } else if (!mSkateboard) {
                mStatus = eCACSkateboardStatus_Idle;
            }
            break;
        case eCACSkateboardStatus_Swapping:
            if (IsValid()) {
                if (Loader* board = NewBoard()) {
                    mLoading.push_back(board);
                    mStatus = eCACSkateboardStatus_Idle;
                }
            }
            break;
        case eCACSkateboardStatus_Idle:
            if (!mLoading.empty() && In(mLoading.back(), Loader::State_Loaded)) {
                if (mSkateboard) {
                    UpdateTransform(GetTransformationMatrix(kOffscreenPos, mXRotation, mYRotation));
                    mUnloading.push_back(mSkateboard);
                }
                mSkateboard = mLoading.back();
                mLoading.pop_back();
                Display();
                mUnloading.insert(mUnloading.end(), mLoading.begin(), mLoading.end());
                mLoading.clear();
            }
            ProcessUnloading();
            break;
        case eCACSkateboardStatus_Unloading:
            if (!mSkateboard && mLoading.empty() && mUnloading.empty()) {
                mStatus = eCACSkateboardStatus_Unloaded;
                break;
            }
            if (In(mSkateboard, Loader::State_Loaded)) mSkateboard->Unload(nullptr);
            else if (In(mSkateboard, Loader::State_Unloaded)) DeleteLoader(mSkateboard);
            mUnloading.insert(mUnloading.end(), mLoading.begin(), mLoading.end());
            mLoading.clear();
            ProcessUnloading();
            break;
        case eCACSkateboardStatus_Loading:
        case eCACSkateboardStatus_Unloaded: break;
    }
}

// ---- CaCCharacterManager ----

CaCCharacterManager::CaCCharacterManager(ICACAnimator* anim) : mCACAnim(anim) {
    if (mCACAnim) mCACAnim->AssociateToEntity(this);
}

CaCCharacterManager::~CaCCharacterManager() {
    if (mCACAnim) mCACAnim->DisassociateFromEntity();
    dizov::Delete(mCharacter);
    dizov::Delete(mSkateboard);
}

uint32_t CaCCharacterManager::NextLoadingId() {
    if (mLoadingId > kMaxLoadingId) mLoadingId = 1;
    return mLoadingId++;
}

void CaCCharacterManager::Startup(const tPartMap& playerParts, CACRecord* record, ICACMessageHandler* msghandler,
                                  Character::CharacterEntity* cacmaster, CharacterAssetManager* assetman, ICACEntityLoader* loader,
                                  const CACPartDB* partdb) {
    mCACRecord = record;
    mCharacterRot = 0.0f;
    if (mCharacter && mSkateboard) {
        mStatus = CACCHARACTERMANAGER_NONE;
        return;
    }
    if (!mCharacter) {
        char name[64];
        std::snprintf(name, sizeof name, "cacplayer_%u", NextLoadingId());
        mCharacter = new (dizov::kMemCategory_CAC, "CACCharacterManager::DisplayCharacter", 0)
            CACCharacter(name, playerParts, msghandler, cacmaster, assetman, loader);
        if (mCharacter) mCharacter->Load();
    }
    if (!mSkateboard) {
        mSkateboard = new (dizov::kMemCategory_CAC, "CACCharacterManager::DisplaySkateboard", 0) CACSkateboard(msghandler, cacmaster, loader, partdb);
        if (mSkateboard && record)
            for (PARTSLOT slot : {DOZOZ_DECK, DOZOZ_TRUCK, DOZOZ_WHEEL}) mSkateboard->SetPart(record->GetInstalledPartID(slot), slot);
        if (mSkateboard) mSkateboard->Load();
    }
    mStatus = CACCHARACTERMANAGER_LOADING;
}

void CaCCharacterManager::Startup(const char* name, ICACMessageHandler* msghandler, ICACEntityLoader* loader, bool isProSkater) {
    mCharacterRot = 0.0f;
    if (mCharacter) {
        mStatus = CACCHARACTERMANAGER_NONE;
        return;
    }
    NextLoadingId();
    mCharacter = new (dizov::kMemCategory_CAC, "CACCharacterManager::DisplayCharacter", 0) ProCharacter(name, msghandler, loader, isProSkater);
    if (mCharacter) mCharacter->Load();
    mStatus = CACCHARACTERMANAGER_LOADING;
}

void CaCCharacterManager::Shutdown() {
    if (!mCharacter) return;
    mStatus = CACCHARACTERMANAGER_UNLOADING;
    mCharacter->Unload();
    if (mSkateboard) mSkateboard->Unload();
    mCACRecord = nullptr;
    if (mCACAnim) mCACAnim->DisassociateFromEntity();
    mCACAnim = nullptr;
}

void CaCCharacterManager::Update(uint32_t dT) {
    const float elapsed = float(dT);
    switch (mStatus) {
        case CACCHARACTERMANAGER_LOADING:
            if (mCharacter) mCharacter->Update(elapsed);
            if (mSkateboard) mSkateboard->Update(elapsed);
            if (mCharacter && mCharacter->IsLoaded() && (!mSkateboard || mSkateboard->IsLoaded())) {
                mStatus = CACCHARACTERMANAGER_READY;
                if (mCACAnim) mCACAnim->PlayAnimation(eCaCAnimation_Idle);
            }
            break;
        case CACCHARACTERMANAGER_READY:
            if (mCharacter) mCharacter->Update(elapsed);
            if (mSkateboard) mSkateboard->Update(elapsed);
            if (mCACAnim) mCACAnim->Update(dT);
            break;
        case CACCHARACTERMANAGER_UNLOADING:
            if (mCharacter) mCharacter->Update(elapsed);
            if (mSkateboard) mSkateboard->Update(elapsed);
            // The board goes once every loader of it has unloaded: a loader deleted earlier
            // would wait in its destructor for an unload only these updates complete.
            if ((!mCharacter || mCharacter->GetStatus() == eFECharacterStatus_Unloaded) &&
                (!mSkateboard || mSkateboard->GetStatus() == eCACSkateboardStatus_Unloaded)) {
                dizov::Delete(mCharacter);
                mCharacter = nullptr;
                dizov::Delete(mSkateboard);
                mSkateboard = nullptr;
                mCACRecord = nullptr;
                mStatus = CACCHARACTERMANAGER_NONE;
            }
            break;
        case CACCHARACTERMANAGER_NONE: break;
    }
}

void CaCCharacterManager::RotateCharacter(float delta) {
    if (!mCharacter) return;
    mCharacterRot += delta;
    mCharacter->Rotate(mCharacterRot);
    if (mSkateboard) mSkateboard->Rotate(mCharacterRot);
}

void CaCCharacterManager::SetCharacterPosition(const Vector3& pos, float degrees) {
    if (mCharacter) mCharacter->MoveAndRotate(pos, degrees * kDegreesToRadians);
}

void CaCCharacterManager::SetSkateboardPosition(const Vector3& pos, float xdeg, float ydeg) {
    if (mSkateboard) mSkateboard->MoveAndRotate(pos, xdeg * kDegreesToRadians, ydeg * kDegreesToRadians);
}

void CaCCharacterManager::PlayAnimation(eCaCAnimation anim) {
    if (mCACAnim) mCACAnim->PlayAnimation(anim);
}

bool CaCCharacterManager::IsLoaded() { return mCharacter && mCharacter->IsLoaded() && (!mSkateboard || mSkateboard->IsLoaded()); }

}  // namespace Vyk::CAC
