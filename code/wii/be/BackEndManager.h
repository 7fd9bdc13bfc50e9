#pragma once
// The back-end manager: owns the back-end modules, one per slot of eBE_MODULE, and hands them out
// by slot. Its state is class-wide; the singleton "Vyk::BE::TheBackEnd" only marks that the back
// end exists. The modules are built once while the application initialises and live until the
// program ends.
//
// Threads: Initialize runs on the load thread while the main thread keeps updating. The slots are
// published with mbIsValid: until Initialize has finished, GetInterface answers null on every
// other thread, while the modules' own Init calls on the building thread see the slots as they
// fill. Purge runs inside Initialize and when the manager is destroyed.

#include <array>
#include <atomic>
#include <cstdint>

#include "code/wii/be/IBackEndModule.h"
#include "dizov/SingletonHolder.h"

namespace Vyk::BE {

class BackEndManager {
public:
    BackEndManager() = default;
    virtual ~BackEndManager() { Purge(); }  // the back end ends with it (at program exit, or a test's)

    // The module of the slot; null for slots 4 and 7, outside 0-13, and before Initialize.
    static IBackEndModule* GetInterface(int32_t slot);
    // The module of T's slot as a T.
    template <typename T> static T* Get() { return static_cast<T*>(GetInterface(T::kSlot)); }

    // Purges, then creates the twelve modules (an allocation that fails leaves its slot null),
    // calls each Init in slot order and publishes the slots.
    static void Initialize();
    static void InitHandlers();  // each module's, in slot order, when a simulation starts
    static void Purge();         // each module's Purge, then deletes it; nothing before Initialize
    static bool IsValid() { return mbIsValid.load(std::memory_order_acquire); }

private:
    static inline std::array<IBackEndModule*, eBE_MODULE_Total> mBEModules{};  // written by the building thread
    static inline std::atomic<bool> mbIsValid{false};
    static inline std::atomic<Qe::Thread::ThreadId> sBuildingThread{Qe::Thread::kThreadIdInvalid};
};

}  // namespace Vyk::BE

template <> const char* dizov::SingletonHolder<Vyk::BE::BackEndManager>::sName;
