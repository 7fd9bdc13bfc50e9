#pragma once
// A sound object's or sound controller's meeting point with the dynamic mixer: 16 input words the
// game writes, and 16 output words the mixer writes (30 packed 16-bit slots in words 0-14, slot k
// in word k/2, low half for an even k; word 15 bit 0 is the output-on flag).

#include <cstdint>

namespace Kestrin {

enum DMX_PRESET_TYPE : int32_t {
    DMX_PRESET_VOLUME = 0,   // Q15 volume
    DMX_PRESET_PITCH = 1,    // signed cents, read back as a Q12 pitch multiplier
    DMX_PRESET_LOWPASS = 2,  // low-pass cutoff in Hz, 25000 for none
    DMX_PRESET_AZIMUTH = 3,  // 0..65535 for a full turn
    DMX_PRESET_LEVEL = 4,    // Q15 level
};

// Object ids: kind in bits 29-31, state 16-23, instance 11-15; blocks (kinds 2 and 3) carry their
// sound id in bits 4-10 and an input slot in bits 0-3, other kinds a position in bits 0-7.
namespace MixId {
constexpr uint32_t kBlockMask = 0xE0FFFFF0u;  // kind, state, instance and sound id
constexpr uint32_t Kind(uint32_t id) { return id >> 29; }
constexpr uint32_t State(uint32_t id) { return (id >> 16) & 0xFFu; }
constexpr uint32_t Instance(uint32_t id) { return (id >> 11) & 0x1Fu; }
constexpr uint32_t Position(uint32_t id) { return id & 0xFFu; }
constexpr uint32_t SoundId(uint32_t id) { return (id >> 4) & 0x7Fu; }
constexpr uint32_t Slot(uint32_t id) { return id & 0xFu; }
constexpr uint32_t Shape(uint32_t id) { return (id >> 24) & 0xFu; }
constexpr bool IsSubMix(uint32_t id) { return (id & 0x10000000u) != 0; }
constexpr uint32_t WithInstance(uint32_t id, uint32_t instance) { return (id & ~0xF800u) | ((instance & 0x1Fu) << 11); }
enum : uint32_t { kMixCtl = 0, kChannel = 1, kSfxObj = 2, kSfxCtl = 3, k3DCtl = 4, kEvtCtl = 5 };
}  // namespace MixId

class DMixIO {
public:
    static constexpr uint32_t kUnassigned = 0xFFFFFFFFu;
    static constexpr int32_t kWords = 16;

    virtual ~DMixIO() = default;
    virtual void SetDMixInput(int32_t slot, int32_t value);
    virtual void SetDMixInput(int32_t slot, float value);  // truncated toward zero
    virtual int32_t GetDMixInput(int32_t slot) const;      // 0 without an input block
    virtual int32_t GetDMixOutput(int32_t slot, DMX_PRESET_TYPE type) const;  // 0 without an output block
    virtual void TurnOffMixOutput();
    virtual void TurnOnMixOutput();
    virtual void SetDMixInputPtr(int32_t* block) { m_pDMixInputBlock = block; }
    virtual void SetDMixOutputPtr(int32_t* block) { m_pDMixOutputBlock = block; }

    uint32_t GetDMixID() const { return m_ID; }
    void SetDMixID(uint32_t id) { m_ID = id; }
    uint32_t GetStateID() const { return MixId::State(m_ID); }
    uint32_t GetSFX_ID() const { return MixId::SoundId(m_ID); }
    uint32_t GetInstanceNum() const { return MixId::Instance(m_ID); }
    bool IsSFXObj() const { return MixId::Kind(m_ID) == MixId::kSfxObj; }
    int32_t* GetInputBlock() const { return m_pDMixInputBlock; }
    int32_t* GetOutputBlock() const { return m_pDMixOutputBlock; }

    // The signed 16-bit value of an output slot (0..29) of a block.
    static int32_t ReadSlot(const int32_t* block, int32_t slot);
    static void WriteSlot(int32_t* block, int32_t slot, int32_t value);  // the value's low 16 bits

private:
    uint32_t m_ID = kUnassigned;
    int32_t* m_pDMixInputBlock = nullptr;
    int32_t* m_pDMixOutputBlock = nullptr;
};

}  // namespace Kestrin
