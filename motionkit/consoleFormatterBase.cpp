#include "motionkit/consoleFormatterBase.h"

#include "motionkit/dataStream.h"
#include "motionkit/persistent.h"

namespace RuRode {

consoleInputFormatter* consoleInputFormatter::currentFormatter = nullptr;

consoleFormatterBase::consoleFormatterBase() {
    mDictionary = kitNew<typeDictionary>();
    if (mDictionary) mDictionary->init();
}

consoleFormatterBase::~consoleFormatterBase() {
    setDataStream(nullptr);
    kitDelete(mDictionary);
}

void consoleFormatterBase::close() {
    if (mStream) mStream->close();
}

bool consoleFormatterBase::hasMetadata() const { return true; }

void consoleFormatterBase::consoleInit(archive* ar, consoleObjectManager* manager) {
    mArchive = ar;
    mManager = manager;
}

bool consoleFormatterBase::getReading() const { return false; }

int32_t consoleFormatterBase::findNameIndex(const char* name, bool adding) {
    return mDictionary ? mDictionary->find(name, adding) : -1;
}

int32_t consoleFormatterBase::findTypeIndex(const char* name, bool adding) {
    return mDictionary ? mDictionary->find(name, adding) : -1;
}

int32_t consoleFormatterBase::setArrayWrap(int32_t) { return 0; }

void consoleFormatterBase::setDataStream(dataStream* stream) {
    if (stream == mStream) return;
    if (mStream) {
        mStream->close();
        kitDelete(mStream);
    }
    mStream = stream;
}

bool consoleFormatterBase::failed() const { return mFailed || (mStream && mStream->failed()); }

uint32_t consoleFormatterBase::bytesLeft() const {
    if (mStream && mStream->reads()) return static_cast<inputDataStream*>(mStream)->available();
    return UINT32_MAX;
}

void consoleInputFormatter::consoleInit(archive* ar, consoleObjectManager* manager) {
    currentFormatter = this;
    consoleFormatterBase::consoleInit(ar, manager);
    currentFormatter = nullptr;
}

void consoleOutputFormatter::close() {
    if (mStream) mStream->flush();
}

}  // namespace RuRode
