#include "scaffold/Scheduler.h"

namespace Vyk {

namespace {

// Marks a periodic task removed from inside this update's calls so that no pass calls it again.
constexpr float kRemovedCountdown = 9999.9f;

}  // namespace

template <uint32_t P, uint32_t N, uint32_t T>
uint32_t Scheduler<P, N, T>::AddTask(ITask* task, DeleteOnRemoveChoice choice, float secondsBetweenUpdates) {
    return AddTask(task, choice, secondsBetweenUpdates, secondsBetweenUpdates);
}

template <uint32_t P, uint32_t N, uint32_t T>
uint32_t Scheduler<P, N, T>::AddTask(ITask* task, DeleteOnRemoveChoice choice, float secondsBetweenUpdates,
                                     float secondsUntilFirstUpdate) {
    uint32_t handle;
    if (secondsBetweenUpdates > 0.0f) {
        if (mNumDeterministicTasks == P) return 0;
        handle = ++mTaskIDMaker;
        mDeterministicTasks[mNumDeterministicTasks++] = {handle, task, secondsBetweenUpdates, secondsUntilFirstUpdate};
    } else {
        // Zero, negative or not a number: called once per update with the elapsed time.
        if (mNumNonDeterministicTasks == N) return 0;
        handle = ++mTaskIDMaker;
        mNonDeterministicTasks[mNumNonDeterministicTasks++] = {handle, task};
    }
    AddReference(task, choice);
    return handle;
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::RemoveTask(uint32_t taskHandle) {
    // A handle naming no task, or one already pending, changes nothing; so the pending list never
    // holds more handles than there are records.
    if (!NamesTask(taskHandle) || IsPending(taskHandle)) return;
    mDeletePendingTasks[mNumDeletePendingTasks++] = taskHandle;
    for (uint32_t i = 0; i < mNumUpdateTasks; ++i)
        if (mUpdateTasks[i]->mTaskHandle == taskHandle) mUpdateTasks[i]->mSecondsUntilNextUpdate = kRemovedCountdown;
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::Update(float seconds) {
    mCurrentTime += seconds;
    DeletePendingTasks();
    CallDeterministicTasks(seconds);
    CallNonDeterministicTasks(seconds);
}

template <uint32_t P, uint32_t N, uint32_t T>
const typename Scheduler<P, N, T>::TaskRecord* Scheduler<P, N, T>::FindDeterministicTask(uint32_t taskHandle) const {
    for (uint32_t i = 0; i < mNumDeterministicTasks; ++i)
        if (mDeterministicTasks[i].mTaskHandle == taskHandle) return &mDeterministicTasks[i];
    return nullptr;
}

template <uint32_t P, uint32_t N, uint32_t T>
bool Scheduler<P, N, T>::NamesTask(uint32_t taskHandle) const {
    if (FindDeterministicTask(taskHandle)) return true;
    for (uint32_t i = 0; i < mNumNonDeterministicTasks; ++i)
        if (mNonDeterministicTasks[i].mTaskHandle == taskHandle) return true;
    return false;
}

template <uint32_t P, uint32_t N, uint32_t T>
bool Scheduler<P, N, T>::IsPending(uint32_t taskHandle) const {
    for (uint32_t i = 0; i < mNumDeletePendingTasks; ++i)
        if (mDeletePendingTasks[i] == taskHandle) return true;
    return false;
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::AddReference(ITask* task, DeleteOnRemoveChoice choice) {
    for (uint32_t i = 0; i < mNumTaskReferences; ++i) {
        if (mTaskReferenceTracking[i].mitask == task) {
            ++mTaskReferenceTracking[i].mNumReferences;  // the first addition's choice stands
            return;
        }
    }
    mTaskReferenceTracking[mNumTaskReferences++] = {task, task ? choice : DO_NOT_DELETE_ON_REMOVE, 1};
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::ReleaseReference(ITask* task) {
    for (uint32_t i = 0; i < mNumTaskReferences; ++i) {
        ITaskReferenceTrackingRecord& record = mTaskReferenceTracking[i];
        if (record.mitask != task) continue;
        if (--record.mNumReferences > 0) return;
        bool destroy = record.mdeleteonremove == DELETE_ON_REMOVE && task;
        for (uint32_t j = i + 1; j < mNumTaskReferences; ++j) mTaskReferenceTracking[j - 1] = mTaskReferenceTracking[j];
        --mNumTaskReferences;
        if (destroy) delete task;
        return;
    }
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::DeletePendingTasks() {
    for (uint32_t p = 0; p < mNumDeletePendingTasks; ++p) {
        uint32_t handle = mDeletePendingTasks[p];
        for (uint32_t i = 0; i < mNumDeterministicTasks; ++i) {
            if (mDeterministicTasks[i].mTaskHandle != handle) continue;
            ReleaseReference(mDeterministicTasks[i].mitask);
            for (uint32_t j = i + 1; j < mNumDeterministicTasks; ++j) mDeterministicTasks[j - 1] = mDeterministicTasks[j];
            --mNumDeterministicTasks;
            break;
        }
        for (uint32_t i = 0; i < mNumNonDeterministicTasks; ++i) {
            if (mNonDeterministicTasks[i].mTaskHandle != handle) continue;
            ReleaseReference(mNonDeterministicTasks[i].mitask);
            for (uint32_t j = i + 1; j < mNumNonDeterministicTasks; ++j)
                mNonDeterministicTasks[j - 1] = mNonDeterministicTasks[j];
            --mNumNonDeterministicTasks;
            break;
        }
    }
    mNumDeletePendingTasks = 0;
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::CallDeterministicTasks(float seconds) {
    // A stall at or above the threshold (or a time that is not a number) is lost to the periodic
    // tasks, so it never turns into a burst of catch-up calls.
    if (mNumDeterministicTasks == 0 || !(seconds < mSecondsBeforeIgnoringPassageofTime)) return;
    for (uint32_t i = 0; i < mNumDeterministicTasks; ++i) {
        TaskRecord& record = mDeterministicTasks[i];
        record.mSecondsUntilNextUpdate -= seconds;
        if (record.mSecondsUntilNextUpdate <= 0.0f) mUpdateTasks[mNumUpdateTasks++] = &record;
    }
    // Pass after pass, so tasks that are behind by several periods interleave.
    for (bool called = true; called;) {
        called = false;
        for (uint32_t i = 0; i < mNumUpdateTasks; ++i) {
            TaskRecord* record = mUpdateTasks[i];
            if (record->mSecondsUntilNextUpdate > 0.0f) continue;
            record->mitask->OnTask(record->mSecondsBetweenUpdates, this, record->mTaskHandle);
            record->mSecondsUntilNextUpdate += record->mSecondsBetweenUpdates;
            called = true;
        }
    }
    mNumUpdateTasks = 0;
}

template <uint32_t P, uint32_t N, uint32_t T>
void Scheduler<P, N, T>::CallNonDeterministicTasks(float seconds) {
    if (mNumNonDeterministicTasks == 0) return;
    for (uint32_t i = 0; i < mNumNonDeterministicTasks; ++i) {
        NonDeterministicTaskRecord record = mNonDeterministicTasks[i];
        record.mitask->OnTask(seconds, this, record.mTaskHandle);
        if (record.mitask->Failed()) mFailedNonDeterministicTasks[mNumFailedNonDeterministicTasks++] = record;
    }
    // The update ends only when every task has succeeded once: a failing task holds its caller.
    while (mNumFailedNonDeterministicTasks > 0) {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < mNumFailedNonDeterministicTasks; ++i) {
            NonDeterministicTaskRecord record = mFailedNonDeterministicTasks[i];
            record.mitask->OnTask(seconds, this, record.mTaskHandle);
            if (record.mitask->Failed()) mFailedNonDeterministicTasks[kept++] = record;
        }
        mNumFailedNonDeterministicTasks = kept;
    }
}

template class Scheduler<2, 5, 7>;
template class Scheduler<10, 5, 15>;
template class Scheduler<5, 5, 10>;

}  // namespace Vyk
