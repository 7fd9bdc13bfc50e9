#pragma once
// The log book (slot 9) and movable-object (slot 12) back ends. Their records and saved blocks
// come with the career; until then the log book only holds its slot and the movable-object
// module counts the commits of the objects' layout.

#include <cstdint>

#include "code/wii/be/IBackEndModule.h"

namespace Vyk::BE {

class LogBookBackend : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_LogBook;

    LogBookBackend() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}
};

class MovableBackEnd : public IBackEndModule {
public:
    static constexpr eBE_MODULE kSlot = eBE_MODULE_Movable;

    MovableBackEnd() : IBackEndModule(kSlot) {}
    void Init() override {}
    void Purge() override {}

    // Keeps the current layout of the movable objects for saving.
    void CommitMOData() { ++mCommits; }
    uint32_t GetCommits() const { return mCommits; }

private:
    uint32_t mCommits = 0;  // main thread
};

}  // namespace Vyk::BE
