#include "dataman/Serialization.h"

#include <cstring>

#include "dataman/DataMan.h"
#include "dataman/DataTrackerSerialization.h"
#include "dataman/ReplayFormat.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"

namespace DataSystem::Serialization {

namespace {

template <typename T, typename... Args> T* NewInCategory(const char* name, Args&&... args) {
    return new (dizov::kMemCategory_DataMan, name, Qe::Allocator::MEM_PERM) T(static_cast<Args&&>(args)...);
}

}  // namespace

struct Serializer::Implementation {
    // Nested, so that the field's type shares the class's linkage.
    enum SerializationPhase : int32_t {
        SerializationPhase_VersionNumber = 0,
        SerializationPhase_Header = 1,
        SerializationPhase_DataTracker = 2,
        SerializationPhase_End = 3,
        SerializationPhase_Dormant = 4,
    };
    DataMan* mDataMan;
    uint32_t mStartFrame, mEndFrame;
    SerializationPhase mPhase = SerializationPhase_VersionNumber;
    DataTracker::Serializer* mTrackerSerializer = nullptr;
    bool mFailed = false;
};

Serializer::Serializer(DataMan* dataMan, uint32_t startFrame, uint32_t endFrame)
    : mImpl(NewInCategory<Implementation>("Serializer:Serializer_Implementation", Implementation{dataMan, startFrame, endFrame})) {}

Serializer::~Serializer() {
    if (!mImpl) return;
    dizov::Delete(mImpl->mTrackerSerializer);
    dizov::Delete(mImpl);
}

bool Serializer::HasFailed() const { return mImpl && mImpl->mFailed; }

int32_t Serializer::Serialize(uint8_t* block, int32_t capacity) {
    if (!mImpl || !block || !mImpl->mDataMan || !mImpl->mDataMan->GetDataTracker()) return 0;
    using enum Implementation::SerializationPhase;
    Implementation& s = *mImpl;
    int32_t written = 0;
    if (s.mPhase == SerializationPhase_VersionNumber) {
        if (capacity < int32_t(sizeof(StreamHeader))) return 0;
        const be<uint32_t> version = kDataSystemVersionNumber;
        std::memcpy(block, &version, 4);
        written = 4;
        s.mPhase = SerializationPhase_Header;
    }
    if (s.mPhase == SerializationPhase_Header) {
        const be<uint32_t> range[2] = {s.mStartFrame, s.mEndFrame};
        std::memcpy(block + written, range, 8);
        written += 8;
        s.mPhase = SerializationPhase_DataTracker;
    }
    if (s.mPhase == SerializationPhase_DataTracker) {
        if (!s.mTrackerSerializer)
            s.mTrackerSerializer = NewInCategory<DataTracker::Serializer>("DataSystem:DataTracker:Serializer",
                                                                          *s.mDataMan->GetDataTracker(), s.mStartFrame, s.mEndFrame);
        if (!s.mTrackerSerializer) {
            s.mFailed = true;
            s.mPhase = SerializationPhase_End;
            return written;
        }
        written += s.mTrackerSerializer->Serialize(block + written, capacity - written);
        if (s.mTrackerSerializer->IsFinished()) {
            s.mFailed = s.mTrackerSerializer->HasFailed();
            s.mPhase = SerializationPhase_End;
        }
        return written;
    }
    if (s.mPhase == SerializationPhase_End) {
        dizov::Delete(s.mTrackerSerializer);
        s.mTrackerSerializer = nullptr;
        s.mPhase = SerializationPhase_Dormant;
    }
    return 0;
}

struct Deserializer::Implementation {
    // Nested, so that the field's type shares the class's linkage.
    enum DeserializationPhase : int32_t {
        DeserializationPhase_VersionNumber = 0,
        DeserializationPhase_Header = 1,
        DeserializationPhase_DataTracker = 2,
        DeserializationPhase_End = 3,
        DeserializationPhase_Dormant = 4,
    };
    DataMan* mDataMan;
    uint32_t mReadVersion = 0;
    struct {
        uint32_t StartFrameNumber = 0;
        uint32_t EndFrameNumber = 0;
    } mSerHeader;
    DeserializationPhase mPhase = DeserializationPhase_VersionNumber;
    DataTracker::Deserializer* mTrackerDeserializer = nullptr;
    bool mStoreTouched = false;
    bool mFinished = false;
    const char* mError = nullptr;
};

namespace {
Deserializer::Implementation MakeReader(DataMan* dataMan) {
    Deserializer::Implementation d{};
    d.mDataMan = dataMan;
    return d;
}
}  // namespace

Deserializer::Deserializer(DataMan* dataMan)
    : mImpl(NewInCategory<Implementation>("DataSystem:Serialization:Deserializer:Deserializer", MakeReader(dataMan))) {
    if (dataMan) dataMan->LockForSerialization();
}

Deserializer::~Deserializer() {
    if (!mImpl) return;
    dizov::Delete(mImpl->mTrackerDeserializer);
    if (mImpl->mDataMan) {
        if (mImpl->mStoreTouched && !mImpl->mFinished) mImpl->mDataMan->Reset();
        mImpl->mDataMan->UnlockForSerialization();
    }
    dizov::Delete(mImpl);
}

bool Deserializer::IsFinished() const { return mImpl && mImpl->mFinished; }
bool Deserializer::HasFailed() const { return !mImpl || mImpl->mError; }
const char* Deserializer::GetError() const { return !mImpl ? "no memory" : mImpl->mError ? mImpl->mError : ""; }

int32_t Deserializer::Deserialize(const uint8_t* block, int32_t length) {
    if (!mImpl || !block || length < 0 || !mImpl->mDataMan || !mImpl->mDataMan->GetDataTracker()) return 0;
    using enum Implementation::DeserializationPhase;
    Implementation& d = *mImpl;
    int32_t consumed = 0;
    if (d.mPhase == DeserializationPhase_VersionNumber) {
        if (length < 4) return 0;
        be<uint32_t> version;
        std::memcpy(&version, block, 4);
        d.mReadVersion = version;
        consumed = 4;
        if (d.mReadVersion != kDataSystemVersionNumber) {
            d.mError = "unknown replay version";
            d.mPhase = DeserializationPhase_Dormant;
            return consumed;
        }
        d.mPhase = DeserializationPhase_Header;
    }
    if (d.mPhase == DeserializationPhase_Header) {
        if (length - consumed < 8) {
            d.mError = "the replay's range is cut short";
            d.mPhase = DeserializationPhase_Dormant;
            return consumed;
        }
        be<uint32_t> range[2];
        std::memcpy(range, block + consumed, 8);
        d.mSerHeader.StartFrameNumber = range[0];
        d.mSerHeader.EndFrameNumber = range[1];
        consumed += 8;
        d.mDataMan->Reset();
        d.mStoreTouched = true;
        d.mPhase = DeserializationPhase_DataTracker;
    }
    if (d.mPhase == DeserializationPhase_DataTracker) {
        if (!d.mTrackerDeserializer)
            d.mTrackerDeserializer = NewInCategory<DataTracker::Deserializer>(
                "DataSystem:DataTracker:Deserializer", *d.mDataMan->GetDataTracker(), d.mSerHeader.StartFrameNumber,
                d.mSerHeader.EndFrameNumber, d.mDataMan->GetTempBufferSize());
        if (!d.mTrackerDeserializer) {
            d.mError = "no memory";
            d.mPhase = DeserializationPhase_Dormant;
            return 0;
        }
        consumed += d.mTrackerDeserializer->Deserialize(block + consumed, length - consumed);
        if (d.mTrackerDeserializer->HasFailed()) {
            d.mError = d.mTrackerDeserializer->GetError();
            d.mDataMan->Reset();
            d.mPhase = DeserializationPhase_Dormant;
            return 0;
        }
        if (d.mTrackerDeserializer->IsFinished()) {
            d.mFinished = true;
            d.mPhase = DeserializationPhase_End;
        }
        return consumed;
    }
    if (d.mPhase == DeserializationPhase_End) {
        dizov::Delete(d.mTrackerDeserializer);
        d.mTrackerDeserializer = nullptr;
        d.mPhase = DeserializationPhase_Dormant;
    }
    return 0;
}

}  // namespace DataSystem::Serialization
