#pragma once
// What the game asks of the data system (record and restore of frames): the client interface.
// The application's version that records nothing is Vyk::vemmStubDataSysClient.

#include <cstdint>

namespace DataSystem {

class ITimeController;
class IStreamerController;
class DataProvider;

class IDataSysClient {
public:
    using ReadInputFunction = void (*)(void* context);

    virtual ~IDataSysClient() = default;
    virtual void ReadInput() = 0;
    virtual void ResetSystem() = 0;
    virtual void SetTimeController(ITimeController* controller) = 0;
    virtual ITimeController* GetTimeController() = 0;
    virtual void SetStreamerController(IStreamerController* controller) = 0;
    virtual IStreamerController* GetStreamerController() = 0;
    virtual uint32_t GetPreviousFrameNumber(uint32_t frame) = 0;
    virtual uint32_t GetNextFrameNumber(uint32_t frame) = 0;
    virtual uint32_t SkipForward(uint32_t frame) = 0;
    virtual uint32_t SkipBackward(uint32_t frame) = 0;
    virtual uint32_t GetLastFrameNumberWritten() = 0;
    virtual uint32_t GetOldestFrameNumberWritten() = 0;
    virtual uint32_t GetCurrentRestoredFrame() = 0;
    virtual DataProvider* RequestProvider(uint32_t kind) = 0;
    virtual void RegisterReadInput(ReadInputFunction function, void* context) = 0;
    virtual void DeregisterReadInput(ReadInputFunction function, void* context) = 0;
    virtual void DeleteProvider(DataProvider* provider) = 0;
    virtual void IgnoreSubmissions() = 0;
    virtual void AllowSubmissions() = 0;
    virtual void EnableCompression() = 0;
    virtual void DisableCompression() = 0;
    virtual bool IsRestoreAllowed() = 0;
    virtual void EraseAllButLastNFrames(uint32_t frames) = 0;
};

}  // namespace DataSystem
