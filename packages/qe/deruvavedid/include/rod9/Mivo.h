#pragma once
// The sound-event runtime: module banks whose modules listen to broker classes, and one engine
// timer that interprets every live module instance each tick (three engine frames, 24 ms, with
// the engine's 8 ms frame). Bank changes, instance creation and the tick all hold the engine's
// system lock, which the game's audio core makes the broker's mutex.

#include <cstdint>

#include "rod9/MivoDef.h"
#include "rod9/MivoSamplePlayer.h"

namespace zt::audio::core {
class PlugIn;
}

// Returns the bank's final memory of at least `newSize` bytes (the image itself to resolve in
// place), or null.
using MivoRelocateFn = void* (*)(void* image, uint32_t newSize, uint32_t oldSize);

// Adds a bank from an image of `imageSize` bytes in console memory. The whole bank is checked
// first (offsets inside the image, operation numbers, routings, fix-ups, handles, states, tables,
// sample groups and samples); a bank that fails any check is refused with -6 and left untouched,
// as is one whose relocation fails. Returns the positive bank handle.
int32_t SNDMIVO_addmodulebank(void* image, uint32_t imageSize, const char* streamPath, uint32_t streamOffset,
                              MivoRelocateFn relocate);

namespace Rod9 {

inline constexpr int32_t kMivoBadBank = -6;
inline constexpr int32_t kMivoNoSuchBank = -10;

// Why a bank was refused; `SNDMIVO_addmodulebank` only says -6.
enum class MivoCheck : uint8_t {
    kOk,
    kHeader,        // header, sizes or table offsets outside the image
    kFixup,         // a fix-up table inside the kept part, an entry outside it or not on a pointer slot
    kInterface,     // an interface reference or its id outside the load-time tail, or not on a handle
    kModule,        // a module record, its code or template outside the bank
    kCode,          // an operation number, record, state or routing outside its bounds
    kState,         // a state whose settings break its own layout
    kHandle,        // a handle slot neither bound by a fix-up nor unbound
    kSampleBank,    // sample bank, sample group or sample index outside its bounds
};
const char* MivoCheckName(MivoCheck check);
MivoCheck CheckModuleBank(const void* image, uint32_t imageSize);

class Mivo {
public:
    static int32_t BeginRemoveModuleBank(int32_t handle);  // 0, or -10 for an unknown handle
    static int32_t IsModuleBankRemoved(int32_t handle);    // 1 once no added bank has the handle
    static void SetSamplePlayerFactory(IMivoSamplePlayerFactory* factory);
    static IMivoSamplePlayerFactory* GetSamplePlayerFactory();
    static void SetDrySubMix(zt::audio::core::PlugIn* subMix);
    static zt::audio::core::PlugIn* GetDrySubMix();

    // For tests and tools: what the runtime holds now.
    static uint32_t NumBanks();
    static uint32_t NumInstances();
    static bool IsTimerAdded();
    static void SetNextBankHandleForTest(int32_t last);
};

void GetSampleInfoFromBank(const MivoDef::Snd10SampleBankHeader* bank, int32_t index, const void** out);

// The interpreter and its operation table.
using MivoOperation = int32_t (*)(uint8_t* state);
extern const MivoOperation sndmivofuncs[MivoDef::kNumOperations];
void InterpretModule(const uint8_t* code, uint8_t* state);

// The six words of the generator behind the random components (all 0 at start).
extern uint32_t SNDIrandseed[6];
uint32_t iSNDrandom();
int32_t iSNDsin(int32_t angle);
int32_t SNDI_clipint32(int32_t value, int32_t low, int32_t high);
int32_t SNDI_ftoiround(float value);  // halves away from zero; NaN 0, saturating

extern float gMivoMinimumUpdateRate;   // Hz
extern float gMivoTimerPeriod;         // ms per module tick
extern float gMivoPreviousTimeToNextCall;
extern int32_t gMivoTimerMultiplier;
extern int32_t gMivoTimerSkip;
void CalculateMivoTimerFrequency(float timeToNextCall);
void SNDMIVOI_timerupdate(void* context, float timeToNextCall);

// Players of player components, by slot (the component's word holds slot + 1).
inline constexpr uint32_t kMaxPlayers = 256;
IMivoSamplePlayer* PlayerOfSlot(uint32_t word);
uint32_t AddPlayer(IMivoSamplePlayer* player);  // 0 when the table is full
void RemovePlayer(uint32_t word);

// Destroys an instance: unsubscribes its clients, stops its players, releases the classes it
// created, frees it. Holding the system lock.
void DestroyModuleInstance(MivoDef::DestroyState* destroy);

}  // namespace Rod9
