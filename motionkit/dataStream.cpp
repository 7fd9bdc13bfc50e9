#include "motionkit/dataStream.h"

#include <cstring>

namespace RuRode {

inputDataStream::~inputDataStream() { commit(); }

void inputDataStream::close() {
    commit();
    dataStream::close();
}

bool inputDataStream::readCopy(void* destination, uint32_t size) {
    char* out = static_cast<char*>(destination);
    while (true) {
        if (mRemaining >= size) {
            std::memcpy(out, mCursor, size);
            mCursor += size;
            mRemaining -= size;
            return true;
        }
        if (mRemaining > 0) {
            std::memcpy(out, mCursor, mRemaining);
            out += mRemaining;
            size -= mRemaining;
            mCursor += mRemaining;
            mRemaining = 0;
        }
        serialIPC* channel = mChannel.get();
        if (!channel || (channel->getStatus() & serialIPC::kStatusBlocked)) {
            mFailed = true;
            return false;
        }
        getData(size);
    }
}

void inputDataStream::getData(uint32_t size) {
    commit();
    serialIPC* channel = mChannel.get();
    if (!channel) return;
    const char* pointer = nullptr;
    uint32_t got = mGreedy ? kGreedySize : size;
    channel->peek(pointer, got);
    mCursor = pointer;
    mRemaining = pointer ? got : 0;
    mObtained = mRemaining;
}

void inputDataStream::commit() {
    serialIPC* channel = mChannel.get();
    if (channel && mObtained != 0 && mRemaining < mObtained) {
        const char* pointer = nullptr;
        uint32_t used = mObtained - mRemaining;
        channel->read(pointer, used);
        channel->release(const_cast<char*>(pointer));
    }
    mObtained = 0;
    mCursor = nullptr;
    mRemaining = 0;
}

uint32_t inputDataStream::available() const {
    serialIPC* channel = mChannel.get();
    if (!channel) return mRemaining;
    uint32_t unpeeked = channel->bytesLeft();
    if (unpeeked == UINT32_MAX) return UINT32_MAX;
    // The channel still counts the bytes handed out by the last peek.
    return mRemaining + (unpeeked - mObtained);
}

outputDataStream::~outputDataStream() { flush(); }

void outputDataStream::close() {
    flush();
    dataStream::close();
}

bool outputDataStream::writeCopy(const void* source, uint32_t size) {
    const char* in = static_cast<const char*>(source);
    while (size > 0) {
        if (mRemaining == 0) {
            _flush();
            serialIPC* channel = mChannel.get();
            uint32_t granted = kChunkSize;
            char* chunk = channel && !(channel->getStatus() & serialIPC::kStatusBlocked) ? channel->request(granted) : nullptr;
            if (!chunk || granted == 0) {
                mFailed = true;
                return false;
            }
            mChunkStart = mCursor = chunk;
            mChunkSize = mRemaining = granted;
        }
        uint32_t n = size < mRemaining ? size : mRemaining;
        std::memcpy(mCursor, in, n);
        mCursor += n;
        mRemaining -= n;
        in += n;
        size -= n;
    }
    return true;
}

void outputDataStream::_flush() {
    serialIPC* channel = mChannel.get();
    if (mChunkStart && channel) channel->write(mChunkStart, uint32_t(mCursor - mChunkStart));
    mChunkStart = mCursor = nullptr;
    mChunkSize = mRemaining = 0;
}

void outputDataStream::flush() { _flush(); }

}  // namespace RuRode
