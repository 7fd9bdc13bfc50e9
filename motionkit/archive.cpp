#include "motionkit/archive.h"

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/consoleObjectManager.h"
#include "motionkit/dataStream.h"

namespace RuRode {

const char* consoleIOException::msg(int index) {
    static const char* const texts[] = {
        "size mismatch reading an array or collection value into a single field",
        "size mismatch reading a single value into an array or collection",
        "unexpected data type mismatch",
        "array/collection size mismatch",
    };
    return index >= 0 && index < 4 ? texts[index] : nullptr;
}

uint32_t version::runtimeVersion = 0;

version::version() : versionID(runtimeVersion) {}

version::~version() { kitDelete(metaData); }

void version::persist(archive& ar) {
    if (ar.isWriting() && versionID == 0) versionID = runtimeVersion;
    ar.persist("versionID", versionID);
    ar.persistOwnedPointer("metaData", metaData);
}

archive::archive() = default;

archive::~archive() { cleanupDynamicObjects(); }

void archive::cleanupDynamicObjects() {
    bool discard = discarding();
    kitDelete(mFormatter);
    mFormatter = nullptr;
    if (mManager) mManager->finishRequests(discard);
    kitDelete(mManager);
    mManager = nullptr;
}

void archive::adoptFormatter(consoleFormatterBase* formatter) {
    kitDelete(mFormatter);
    kitDelete(mManager);
    mFormatter = formatter;
    mManager = kitNew<consoleObjectManager>();
    mWriting = !formatter->getReading();
    dataStream* stream = formatter->getDataStream();
    mChannel = stream ? stream->getIPC() : nullptr;
    formatter->consoleInit(this, mManager);
}

void archive::appendFormatter(consoleFormatterBase* formatter) {
    if (mManager) mManager->finishRequests(discarding());
    kitDelete(mFormatter);
    kitDelete(mManager);
    mFormatter = formatter;
    mManager = kitNew<consoleObjectManager>();
    dataStream* stream = formatter->getDataStream();
    mChannel = stream ? stream->getIPC() : nullptr;
    formatter->consoleInit(this, mManager);
}

void archive::persistDynamic(int32_t typeIndex, int32_t nameIndex, void** field, const typeTraitsBase* descriptor,
                             int** sharedCount, pointerKind kind) {
    int32_t id = -1;
    if (mWriting) {
        void* object = *field;
        if (!object) {
            mFormatter->pointerReference(typeIndex, nameIndex, id);
            return;
        }
        bool isNew = false;
        mManager->addObjectImpl(object, sharedCount ? *sharedCount : nullptr, descriptor, id, isNew, false);
        // The reader would refuse these: an owned object met first elsewhere, or a reference
        // that meets its object before the owner does.
        if ((kind == pointerKind::owned && !isNew) || (kind == pointerKind::reference && isNew)) fail();
        if (!isNew) {
            mFormatter->pointerReference(typeIndex, nameIndex, id);
            return;
        }
        int32_t count = -1;
        if (mFormatter->beginBlock(typeIndex, nameIndex, count, true)) {
            descriptor->persist(*this, object);
            mFormatter->endBlock();
        }
        return;
    }
    if (failed()) return;
    int32_t firstNewId = mManager->getNextId();
    mFormatter->pointerReference(typeIndex, nameIndex, id);
    if (failed()) return;
    if (id < -1) {
        fail();
        return;
    }
    bool created = id >= 0 && id == firstNewId && mManager->getNextId() > firstNewId;
    if ((kind == pointerKind::owned && id >= 0 && !created) || (kind == pointerKind::reference && created)) {
        // The object left untaken is destroyed when the archive finishes.
        fail();
        return;
    }
    if (id >= 0 && !mManager->request(id, field, descriptor, sharedCount, kind != pointerKind::reference)) fail();
}

void archive::persistVersion() { persist("ver", mVersion); }

void archive::close() {
    if (mFormatter) mFormatter->close();
}

bool archive::finish() {
    if (mManager) mManager->finishRequests(discarding());
    return !failed();
}

// Only a failed load is thrown away; a failed save leaves the caller's objects alone.
bool archive::discarding() const { return !mWriting && failed(); }

bool archive::failed() const {
    return mFailed || (mFormatter && mFormatter->failed()) || (mManager && mManager->refused());
}

void archive::fail() { mFailed = true; }

uint32_t archive::readLimit() const { return mFormatter ? mFormatter->bytesLeft() : 0; }

bool archive::countsAgree(int32_t expected, int32_t got) {
    if (mWriting || expected == got) return true;
    // The data holds a different count than the field: damaged data, not a reason to stop.
    consoleExceptionUtil::ignoref("%s", consoleIOException::msg(expected == -1 ? 0 : 1));
    fail();
    return false;
}

}  // namespace RuRode
