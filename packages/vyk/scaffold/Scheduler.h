#pragma once
// A caller-driven task scheduler. Periodic tasks are called with their fixed period as often as
// their countdown says; non-periodic tasks are called once per update with the elapsed time, and
// again at once for as long as they report failure. Every list has a fixed capacity inside the
// object: adding, removing and updating never allocate.

#include <array>
#include <cstdint>

namespace Vyk {

class IScheduler;

class ITask {
public:
    virtual void OnTask(float seconds, IScheduler* scheduler, uint32_t taskHandle) = 0;
    virtual bool Failed() { return false; }  // asked right after OnTask: did that call miss its work?
    virtual ~ITask() = default;
    virtual const char* GetTaskName() = 0;
};

enum DeleteOnRemoveChoice : int32_t {
    DO_NOT_DELETE_ON_REMOVE = 0,
    DELETE_ON_REMOVE = 1,
};

class IScheduler {
public:
    virtual void Update(float seconds) = 0;
    // Both return the task's handle, or 0 when its list is full (the caller keeps the task). A
    // period above 0 makes a periodic task; the three-argument form first calls it one period on.
    virtual uint32_t AddTask(ITask* task, DeleteOnRemoveChoice choice, float secondsBetweenUpdates) = 0;
    virtual uint32_t AddTask(ITask* task, DeleteOnRemoveChoice choice, float secondsBetweenUpdates,
                             float secondsUntilFirstUpdate) = 0;
    virtual void RemoveTask(uint32_t taskHandle) = 0;  // takes effect at the start of the next update
    virtual void SetUpdateRate(uint32_t taskHandle, float seconds) = 0;  // no effect
    virtual float GetSchedulerCurrentTime() = 0;
    virtual void SetSchedulerCurrentTime(float seconds) = 0;
    virtual uint32_t GetMaxDeterministicTasksAbleToBeScheduled() = 0;
    virtual uint32_t GetMaxNonDeterministicTasksAbleToBeScheduled() = 0;
    // An update at least this long does not advance the periodic tasks.
    virtual void SetSecondsBeforeIgnorePassageOfTime(float seconds) = 0;
    virtual ~IScheduler() = default;
};

// P periodic slots, N non-periodic slots, T slots for distinct tasks.
template <uint32_t P, uint32_t N, uint32_t T>
class Scheduler : public IScheduler {
    static_assert(T >= P + N, "every record may name a distinct task");

public:
    struct TaskRecord {
        uint32_t mTaskHandle;
        ITask* mitask;
        float mSecondsBetweenUpdates;
        float mSecondsUntilNextUpdate;
    };
    struct NonDeterministicTaskRecord {
        uint32_t mTaskHandle;
        ITask* mitask;
    };
    struct ITaskReferenceTrackingRecord {
        ITask* mitask;
        DeleteOnRemoveChoice mdeleteonremove;
        uint32_t mNumReferences;  // records of either list that name this task
    };

    Scheduler() = default;
    ~Scheduler() override = default;  // tasks still registered are neither called nor deleted
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    void Update(float seconds) override;
    uint32_t AddTask(ITask* task, DeleteOnRemoveChoice choice, float secondsBetweenUpdates) override;
    uint32_t AddTask(ITask* task, DeleteOnRemoveChoice choice, float secondsBetweenUpdates,
                     float secondsUntilFirstUpdate) override;
    void RemoveTask(uint32_t taskHandle) override;
    void SetUpdateRate(uint32_t, float) override {}
    float GetSchedulerCurrentTime() override { return mCurrentTime; }
    void SetSchedulerCurrentTime(float seconds) override { mCurrentTime = seconds; }
    uint32_t GetMaxDeterministicTasksAbleToBeScheduled() override { return P; }
    uint32_t GetMaxNonDeterministicTasksAbleToBeScheduled() override { return N; }
    void SetSecondsBeforeIgnorePassageOfTime(float seconds) override { mSecondsBeforeIgnoringPassageofTime = seconds; }

    // For inspection: the countdown of a periodic task, or null when the handle names none.
    const TaskRecord* FindDeterministicTask(uint32_t taskHandle) const;
    uint32_t GetNumDeterministicTasks() const { return mNumDeterministicTasks; }
    uint32_t GetNumNonDeterministicTasks() const { return mNumNonDeterministicTasks; }

private:
    bool NamesTask(uint32_t taskHandle) const;
    bool IsPending(uint32_t taskHandle) const;
    void AddReference(ITask* task, DeleteOnRemoveChoice choice);
    void ReleaseReference(ITask* task);
    void DeletePendingTasks();
    void CallDeterministicTasks(float seconds);
    void CallNonDeterministicTasks(float seconds);

    uint32_t mTaskIDMaker = 0;  // last handle given out; 0 is never a handle
    float mCurrentTime = 0.0f;
    float mSecondsBeforeIgnoringPassageofTime = 999999.9f;
    std::array<ITaskReferenceTrackingRecord, T> mTaskReferenceTracking{};
    uint32_t mNumTaskReferences = 0;
    std::array<TaskRecord, P> mDeterministicTasks{};
    uint32_t mNumDeterministicTasks = 0;
    std::array<NonDeterministicTaskRecord, N> mNonDeterministicTasks{};
    uint32_t mNumNonDeterministicTasks = 0;
    std::array<NonDeterministicTaskRecord, N> mFailedNonDeterministicTasks{};
    uint32_t mNumFailedNonDeterministicTasks = 0;
    std::array<uint32_t, T> mDeletePendingTasks{};
    uint32_t mNumDeletePendingTasks = 0;
    std::array<TaskRecord*, P> mUpdateTasks{};
    uint32_t mNumUpdateTasks = 0;
};

// The game's three schedulers: the system scheduler, the root scheduler and the simulation's.
extern template class Scheduler<2, 5, 7>;
extern template class Scheduler<10, 5, 15>;
extern template class Scheduler<5, 5, 10>;

}  // namespace Vyk
