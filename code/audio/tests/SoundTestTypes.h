#pragma once
// Sound object, controller, state and manager types for the tests: each object type names the
// controllers it asks for, and every object logs its calls ("name:Call") in one shared list.

#include <string>
#include <vector>

#include "code/audio/SoundObjects.h"

namespace corvalo::test::sound {

using Vyk::Audio::CSTATE_Base;
using Vyk::Audio::CSTATEMGR_Base;
using Vyk::Audio::SndBase;

inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

struct TestType {
    SndBase::TypeInfo info;
    int wants[4];  // controller numbers asked for, ended by -1
};

class TestSound : public Vyk::Audio::SFXObjBase {
public:
    explicit TestSound(const TestType* type) : mType(type) {}
    const TypeInfo* GetTypeInfo() const override { return &mType->info; }
    int32_t GetController(int32_t index) const override { return index < 4 ? mType->wants[index] : -1; }
    void AttachController(SndBase* controller) override {
        mAttached.push_back(controller);
        Note("Attach");
    }
    void InitSFX() override {
        SFXObjBase::InitSFX();
        Note("InitSFX");
    }
    void UpdateParams(float seconds) override {
        mSeconds += seconds;
        mLastOutput = GetVolumeFromMixer(0);  // reads the mixer's block, as a sound object does
        Note("UpdateParams");
    }
    void UpdateMixerOutputs() override { Note("UpdateMixerOutputs"); }
    void ProcessUpdate() override { Note("ProcessUpdate"); }
    void Detach() override { Note("Detach"); }
    void Note(const char* call) const { Calls().push_back(std::string(mType->info.typeName) + ":" + call); }

    const TestType* mType;
    std::vector<SndBase*> mAttached;
    float mSeconds = 0.0f;
    int32_t mLastOutput = 0;
};

template <const TestType* T> SndBase* MakeTestSound(int32_t) { return new TestSound(T); }

// States and managers of the test kinds.
class TestState : public CSTATE_Base {
public:
    explicit TestState(const StateInfo* info) : mInfo(info) {}
    const StateInfo* GetStateInfo() const override { return mInfo; }
    const StateInfo* mInfo;
};
template <const CSTATE_Base::StateInfo* I> CSTATE_Base* MakeTestState(int32_t) { return new TestState(I); }

template <typename Manager> CSTATEMGR_Base* MakeManager(int32_t) { return new Manager(); }

}  // namespace corvalo::test::sound
