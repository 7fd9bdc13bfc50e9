#include "code/wii/be/CACBackEnd.h"

#include <algorithm>

#include "scaffold/ByteStream.h"

namespace Vyk::BE {

static_assert(CACBackEnd::kSavedPartsBytes >= tPlayerPartsRecord::kCapacity, "a whole parts record fits in the block");

tPlayerPartsRecord CACBackEnd::mPlayer[CAC::NUM_PLAYERS] = {};

tPlayerPartsRecord* CACBackEnd::GetPlayerPartsRecord(CAC::PLAYERS player) {
    return &mPlayer[player >= 0 && player < CAC::NUM_PLAYERS ? player : 0];
}

bool CACBackEnd::LoadData(ByteStream& stream) {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);  // fails the stream as a short read would
        return false;
    }
    uint32_t length = 0;
    stream.ReadValue(mStance);
    stream.ReadValue(mGestures);
    stream.ReadValue(length);
    tPlayerPartsRecord& parts = mPlayer[CAC::PLAYER_1];
    stream.ReadBytes(parts.mData, tPlayerPartsRecord::kCapacity);
    stream.Skip(kSavedPartsBytes - tPlayerPartsRecord::kCapacity);
    parts.mLength = std::min(length, tPlayerPartsRecord::kCapacity);
    return !stream.GetError();
}

bool CACBackEnd::SaveData(ByteStream& stream) const {
    if (stream.GetRemaining() < kSaveBlockSize) {
        stream.Skip(kSaveBlockSize);
        return false;
    }
    const tPlayerPartsRecord& parts = mPlayer[CAC::PLAYER_1];
    const uint32_t length = std::min(parts.mLength, tPlayerPartsRecord::kCapacity);
    stream.WriteValue(mStance);
    stream.WriteValue(mGestures);
    stream.WriteValue(length);
    stream.WriteBytes(parts.mData, length);
    static constexpr uint8_t kZeros[256] = {};
    for (uint32_t left = kSavedPartsBytes - length; left > 0;) {
        const uint32_t n = std::min<uint32_t>(left, sizeof(kZeros));
        stream.WriteBytes(kZeros, n);
        left -= n;
    }
    return !stream.GetError();
}

void CACBackEnd::DefaultData() {
    mStance = 0;
    mGestures = 0;
    mPlayer[CAC::PLAYER_1].mLength = 0;
}

}  // namespace Vyk::BE
