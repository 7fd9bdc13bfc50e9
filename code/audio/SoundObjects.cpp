#include "code/audio/SoundObjects.h"

#include <climits>

#include "audiocore/AudioUtils.h"
#include "platform/os/OSReport.h"

namespace Vyk::Audio {

namespace {

// The registries: fixed arrays of records, appended to by the Register calls.
struct SoundTypeRegistries {
    const SndBase::TypeInfo* objects[CSTATEMGR_Base::kMaxRegistered];
    const SndBase::TypeInfo* controllers[CSTATEMGR_Base::kMaxRegistered];
    const CSTATE_Base::StateInfo* states[CSTATEMGR_Base::kMaxRegistered];
    const CSTATEMGR_Base::StateInfo* managers[CSTATEMGR_Base::kMaxRegistered];
    int32_t counts[4];
};
constinit SoundTypeRegistries sSoundTypes = {};

template <typename Record>
bool AppendSoundType(const Record** list, int32_t which, const Record* info, const char* what) {
    int32_t& count = sSoundTypes.counts[which];
    if (!info) return false;
    // A record registered again (a second Initialize) is kept once.
    for (int32_t i = 0; i < count; ++i)
        if (list[i] == info) return true;
    if (count >= CSTATEMGR_Base::kMaxRegistered) {
        OSReport("SoundObjects: %d %s types registered; one more refused\n", CSTATEMGR_Base::kMaxRegistered, what);
        return false;
    }
    list[count++] = info;
    return true;
}

// Whether `other` is in the record's base chain. Bounded: a chain that loops (a registration
// fault) ends the walk.
template <typename Record>
bool RecordHasBase(const Record* record, const Record* other, const Record* const Record::*base) {
    int32_t depth = 0;
    for (const Record* b = record->*base; b && depth < 64; b = b->*base, ++depth)
        if (b == other) return true;
    return false;
}

// The instance type a state record stands for (bits 0-15 of its StateID).
int32_t StateInstanceType(int32_t stateID) { return int32_t(uint32_t(stateID) & 0xFFFFu); }

template <typename Object>
void DeleteSoundList(Object*& head) {
    while (Object* o = head) {
        head = static_cast<Object*>(o->m_pNextSFX);
        o->Destroy();
        delete o;
    }
}

void AppendSound(SndBase*& head, SndBase* object) {
    object->m_pNextSFX = nullptr;
    SndBase** at = &head;
    while (*at) at = &(*at)->m_pNextSFX;
    *at = object;
}

}  // namespace

int32_t SoundTruncToInt(float value) { return Utils::SaturatingInt(value); }

// ---- SndBase ----

const SndBase::TypeInfo SndBase::s_TypeInfo = {-1, "SndBase", nullptr, nullptr};
const SndBase::TypeInfo SFXCTL::s_TypeInfo = {-1, "SFXCTL", &SndBase::s_TypeInfo, nullptr};

SndBase* SndBase::TypeInfo::CreateObject() const {
    return createObject ? createObject(SoundTypeId::Allocator(ObjectID)) : nullptr;
}

bool SndBase::TypeInfo::HasInBaseChain(const TypeInfo* other) const { return RecordHasBase(this, other, &TypeInfo::baseTypeInfo); }

int32_t SndBase::GetController(int32_t) const { return -1; }
void SndBase::AttachController(SndBase*) {}
void SndBase::SetupSFX(CSTATE_Base* state) { m_pStateBase = state; }
void SndBase::SetupLoadData() { InitSFX(); }
void SndBase::InitSFX() {
    if (m_pDMixIO) m_pDMixIO->TurnOnMixOutput();
}
void SndBase::Destroy() {}
void SndBase::UpdateParams(float) {}
void SndBase::ProcessUpdate() {}
void SndBase::Detach() {}
void SndBase::UpdateMixerOutputs() {}

void SndBase::TurnOffMixer() {
    if (m_pDMixIO) m_pDMixIO->TurnOffMixOutput();
}

void SndBase::SetDMIX_Input(int32_t index, int32_t value) {
    if (m_pDMixIO) m_pDMixIO->SetDMixInput(index, value < 0 ? 0 : value > 32767 ? 32767 : value);
}

int32_t SndBase::GetDMIX_InputValue(int32_t index) const { return m_pDMixIO ? m_pDMixIO->GetDMixInput(index) : 0; }

int32_t SndBase::GetDMixOutput(int32_t slot, Kestrin::DMX_PRESET_TYPE type) const {
    return m_pDMixIO ? m_pDMixIO->GetDMixOutput(slot, type) : 0;
}

// ---- CSTATE_Base ----

const CSTATE_Base::StateInfo CSTATE_Base::s_StateInfo = {0, "CSTATE_Base", nullptr, &CSTATE_Base::CreateState};

CSTATE_Base* CSTATE_Base::StateInfo::CreateState() const {
    return createState ? createState(SoundTypeId::Allocator(StateID)) : nullptr;
}

bool CSTATE_Base::StateInfo::HasInBaseChain(const StateInfo* other) const {
    return RecordHasBase(this, other, &StateInfo::baseStateInfo);
}

CSTATE_Base* CSTATE_Base::CreateState(int32_t) { return new CSTATE_Base(); }

CSTATE_Base::~CSTATE_Base() { Destroy(); }

void CSTATE_Base::Setup(int32_t flags) {
    m_SFXFlags = flags;
    m_pAttachment = nullptr;
    bIsAttached = false;
    CreateSFXObjs();
    CreateSFXCtrls();
}

void CSTATE_Base::Attach(void* attachment) {
    m_pAttachment = attachment;
    bIsAttached = true;
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) c->InitSFX();
    LoadData();
}

void CSTATE_Base::LoadData() {
    for (SndBase* o = m_pHeadSFXObj; o; o = o->m_pNextSFX) o->SetupLoadData();
}

void CSTATE_Base::UpdateParams(float seconds) {
    t_CurTime += seconds;
    t_DeltaTime = seconds;
    if (!bIsAttached) return;
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) c->UpdateParams(seconds), c->UpdateMixerOutputs();
    for (SndBase* o = m_pHeadSFXObj; o; o = o->m_pNextSFX) o->UpdateParams(seconds), o->UpdateMixerOutputs();
}

void CSTATE_Base::ProcessUpdate() {
    for (SndBase* o = m_pHeadSFXObj; o; o = o->m_pNextSFX) o->ProcessUpdate();
}

bool CSTATE_Base::Detach() {
    m_pAttachment = nullptr;
    bIsAttached = false;
    const auto zeroInputs = [](SndBase* s) {
        if (int32_t* in = s->GetDMixInputPtr())
            for (int32_t w = 0; w < Kestrin::DMixIO::kWords; ++w) in[w] = 0;
    };
    for (SndBase* o = m_pHeadSFXObj; o; o = o->m_pNextSFX) {
        o->Detach();
        o->TurnOffMixer();
        zeroInputs(o);
    }
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) {
        c->Detach();
        zeroInputs(c);
    }
    return true;
}

void CSTATE_Base::Destroy() {
    DeleteSoundList(m_pHeadSFXCTL);
    DeleteSoundList(m_pHeadSFXObj);
    m_NumLoadedSFXCTL = 0;
    m_NumLoadedSFXObj = 0;
}

SndBase* CSTATE_Base::GetSFXObject(int32_t number) const {
    for (SndBase* o = m_pHeadSFXObj; o; o = o->m_pNextSFX)
        if (SoundTypeId::ObjectNumber(o->objectID) == number) return o;
    return nullptr;
}

SndBase* CSTATE_Base::GetSFXCTLObject(int32_t number) const {
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        if (SoundTypeId::ObjectNumber(c->objectID) == number) return c;
    return nullptr;
}

SndBase* CSTATE_Base::HasCtrlBeenAdded(int32_t number) const {
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX)
        if (SoundTypeId::Number(c->GetTypeInfo()->ObjectID) == number) return c;
    return nullptr;
}

void CSTATE_Base::CreateSFXObjs() {
    for (int32_t i = 0; i < 32; ++i)
        if (uint32_t(m_SFXFlags) & (1u << i)) NewSFXObj(i);
}

void CSTATE_Base::NewSFXObj(int32_t number) {
    if (!m_pStateMgr) return;
    SndBase* o = m_pStateMgr->CreateSFX(m_InstNum, number);
    if (!o) return;  // no registered type for the number: skipped
    o->SetupSFX(this);
    AppendSound(m_pHeadSFXObj, o);
    ++m_NumLoadedSFXObj;
}

SndBase* CSTATE_Base::NewSFXCtrl(int32_t number) {
    if (SndBase* shared = HasCtrlBeenAdded(number)) return shared;
    if (number == -1 || !m_pStateMgr) return nullptr;
    // The sort holds 64 entries keyed on the number: a controller it could not hold is refused.
    if (number < 0 || number >= kMaxControllers) {
        OSReport("SoundObjects: state %s asks for controller %d; numbers stop at %d\n", GetStateName(), number, kMaxControllers - 1);
        return nullptr;
    }
    if (m_NumLoadedSFXCTL >= kMaxControllers) {
        OSReport("SoundObjects: state %s holds %d controllers; controller %d refused\n", GetStateName(), kMaxControllers, number);
        return nullptr;
    }
    SndBase* c = m_pStateMgr->CreateSFXCTL(m_InstNum, number);
    if (!c) {
        OSReport("SoundObjects: state %s asks for controller %d, which no type registers\n", GetStateName(), number);
        return nullptr;
    }
    c->SetupSFX(this);
    AppendSound(m_pHeadSFXCTL, c);
    ++m_NumLoadedSFXCTL;
    return c;
}

void CSTATE_Base::CreateSFXCtrls() {
    // The count is rebuilt here; a walk that found nothing leaves an empty list.
    m_NumLoadedSFXCTL = 0;
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) ++m_NumLoadedSFXCTL;
    const auto askFor = [this](SndBase* owner) {
        for (int32_t i = 0;; ++i) {
            const int32_t number = owner->GetController(i);
            if (number == -1 || i >= 4096) break;  // bounded against an owner that never says -1
            if (SndBase* c = NewSFXCtrl(number)) owner->AttachController(c);
        }
    };
    for (SndBase* o = m_pHeadSFXObj; o; o = o->m_pNextSFX) askFor(o);
    // Controllers appended during this walk are asked in turn.
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) askFor(c);
    SortSFXCtl();
}

void CSTATE_Base::SortSFXCtl() {
    SndBase* entries[kMaxControllers] = {};
    int32_t n = 0;
    for (SndBase* c = m_pHeadSFXCTL; c; c = c->m_pNextSFX) {
        if (n == kMaxControllers) {
            // NewSFXCtrl keeps the list within the array; a list grown past it elsewhere keeps
            // its tail unsorted rather than writing past the array.
            OSReport("SoundObjects: state %s has more than %d controllers; the rest stay unsorted\n", GetStateName(), kMaxControllers);
            break;
        }
        entries[n++] = c;
    }
    SndBase* rest = n == kMaxControllers ? entries[n - 1]->m_pNextSFX : nullptr;
    m_pHeadSFXCTL = nullptr;
    SndBase** tail = &m_pHeadSFXCTL;
    for (int32_t taken = 0; taken < n; ++taken) {
        int32_t best = -1;
        for (int32_t i = 0; i < n; ++i)
            if (entries[i] && (best < 0 || SoundTypeId::ObjectNumber(entries[i]->objectID) <
                                               SoundTypeId::ObjectNumber(entries[best]->objectID)))
                best = i;
        *tail = entries[best];
        tail = &entries[best]->m_pNextSFX;
        entries[best] = nullptr;
    }
    *tail = rest;
}

// ---- CSTATEMGR_Base ----

CSTATEMGR_Base* CSTATEMGR_Base::StateInfo::CreateStateManager() const {
    return createStatemanager ? createStatemanager(SoundTypeId::Allocator(StateID)) : nullptr;
}

CSTATEMGR_Base::~CSTATEMGR_Base() {
    while (CSTATE_Base* s = m_pHeadStateObj) {
        m_pHeadStateObj = s->m_pNextState;
        delete s;
    }
}

bool CSTATEMGR_Base::RegisterSFX(const SndBase::TypeInfo* info) { return AppendSoundType(sSoundTypes.objects, 0, info, "sound object"); }
bool CSTATEMGR_Base::RegisterSFXCTL(const SndBase::TypeInfo* info) {
    return AppendSoundType(sSoundTypes.controllers, 1, info, "controller");
}
bool CSTATEMGR_Base::RegisterSTATE(const CSTATE_Base::StateInfo* info) { return AppendSoundType(sSoundTypes.states, 2, info, "state"); }
bool CSTATEMGR_Base::RegisterSTATEMANAGERS(const StateInfo* info) {
    return AppendSoundType(sSoundTypes.managers, 3, info, "state manager");
}
int32_t CSTATEMGR_Base::GetNumRegistered(int32_t list) { return list >= 0 && list < 4 ? sSoundTypes.counts[list] : 0; }
void CSTATEMGR_Base::ClearRegistries() { sSoundTypes = {}; }

CSTATEMGR_Base* CSTATEMGR_Base::CreateStateMan(int32_t stateKind) {
    for (int32_t i = 0; i < sSoundTypes.counts[3]; ++i) {
        const StateInfo* info = sSoundTypes.managers[i];
        if (info->StateID != stateKind) continue;
        CSTATEMGR_Base* manager = info->CreateStateManager();
        if (manager) manager->Initialize(stateKind);
        return manager;
    }
    return nullptr;
}

CSTATE_Base* CSTATEMGR_Base::CreateState(int32_t instanceType) {
    const CSTATE_Base::StateInfo* candidate = nullptr;
    for (int32_t i = 0; i < sSoundTypes.counts[2]; ++i) {
        const CSTATE_Base::StateInfo* info = sSoundTypes.states[i];
        if (SoundTypeId::StateKind(info->StateID) != m_eStateType) continue;
        if (!candidate) {
            candidate = info;
            continue;
        }
        if (StateInstanceType(info->StateID) != instanceType) continue;
        if (StateInstanceType(candidate->StateID) != instanceType || info->HasInBaseChain(candidate)) candidate = info;
    }
    if (!candidate) return nullptr;
    CSTATE_Base* state = candidate->CreateState();
    if (!state) return nullptr;
    state->m_pStateMgr = this;
    state->m_InstNum = m_CurNumStates;
    state->m_eStateType = m_eStateType;
    state->m_StateInstType = instanceType;
    state->m_pNextState = nullptr;
    state->m_pPreviousState = nullptr;
    CSTATE_Base** at = &m_pHeadStateObj;
    CSTATE_Base* previous = nullptr;
    while (*at) previous = *at, at = &(*at)->m_pNextState;
    *at = state;
    state->m_pPreviousState = previous;
    ++m_CurNumStates;
    return state;
}

SndBase* CSTATEMGR_Base::CreateFrom(const SndBase::TypeInfo* const* list, int32_t count, int32_t instance, int32_t number) const {
    const SndBase::TypeInfo* candidate = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const SndBase::TypeInfo* info = list[i];
        if (SoundTypeId::Number(info->ObjectID) != number || SoundTypeId::StateKind(info->ObjectID) != m_eStateType) continue;
        // A later match wins only over one of its own bases: the most derived class, whichever
        // order they came in; unrelated duplicates keep the first.
        if (!candidate || info->HasInBaseChain(candidate)) candidate = info;
    }
    if (!candidate) return nullptr;
    SndBase* object = candidate->CreateObject();
    if (object) object->objectID = number * 16 + instance * 2048 + m_eStateType * 65536;
    return object;
}

SndBase* CSTATEMGR_Base::CreateSFX(int32_t instance, int32_t number) const {
    return CreateFrom(sSoundTypes.objects, sSoundTypes.counts[0], instance, number);
}

SndBase* CSTATEMGR_Base::CreateSFXCTL(int32_t instance, int32_t number) const {
    return CreateFrom(sSoundTypes.controllers, sSoundTypes.counts[1], instance, number);
}

CSTATE_Base* CSTATEMGR_Base::GetFreeState(void*) {
    for (CSTATE_Base* s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (!s->bIsAttached) return s;
    return nullptr;
}

CSTATE_Base* CSTATEMGR_Base::GetStateObj(int32_t instance) const {
    for (CSTATE_Base* s = m_pHeadStateObj; s; s = s->m_pNextState)
        if (s->m_InstNum == instance) return s;
    return nullptr;
}

void CSTATEMGR_Base::UpdateParams(float seconds) {
    if (!bIsInitialized) return;
    m_DeltaTime = seconds;
    m_CurTime += seconds;
    for (CSTATE_Base* s = m_pHeadStateObj; s; s = s->m_pNextState) s->UpdateParams(seconds);
}

void CSTATEMGR_Base::ProcessUpdate() {
    if (!bIsInitialized) return;
    for (CSTATE_Base* s = m_pHeadStateObj; s; s = s->m_pNextState) s->ProcessUpdate();
}

void CSTATEMGR_Base::ExitGamePlay() {
    bIsInitialized = false;
    m_CurNumStates = 0;
    while (CSTATE_Base* s = m_pHeadStateObj) {
        m_pHeadStateObj = s->m_pNextState;
        s->Detach();
        delete s;
    }
}

}  // namespace Vyk::Audio
