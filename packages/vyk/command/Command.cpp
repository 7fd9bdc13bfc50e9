#include "command/Command.h"

#include <cmath>
#include <cstring>

#include "scaffold/ByteStream.h"

namespace Vyk {

CommandMatrix IdentityCommandMatrix() { return CommandMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0); }

namespace {

void PackVector(ByteStream& s, const CommandVector& v) {
    s.WriteValue(v.x);
    s.WriteValue(v.y);
    s.WriteValue(v.z);
}

void UnpackVector(ByteStream& s, CommandVector& v) {
    s.ReadValue(v.x);
    s.ReadValue(v.y);
    s.ReadValue(v.z);
}

// One contact of a contact list: false, with nothing read, when fewer bytes remain than it needs.
bool UnpackListedContact(ByteStream& s, uint32_t size, CommandVector& normal, CommandVector& point) {
    if (s.GetError() || s.GetRemaining() < size) return false;
    uint32_t w = 0;
    s.ReadValue(w);
    normal = DecodeCompressedNormal(w);
    UnpackHalfVector(s, point);
    return !s.GetError();
}

}  // namespace

void PackMatrix(ByteStream& s, const CommandMatrix& m) {
    PackVector(s, m.xAxis);
    PackVector(s, m.yAxis);
    PackVector(s, m.zAxis);
    PackVector(s, m.wAxis);
}

void UnpackMatrix(ByteStream& s, CommandMatrix& m) {
    UnpackVector(s, m.xAxis);
    UnpackVector(s, m.yAxis);
    UnpackVector(s, m.zAxis);
    UnpackVector(s, m.wAxis);
}

float HalfToFloat(uint16_t half) {
    const bool negative = (half & 0x8000u) != 0;
    const int exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FFu;
    float value;
    if (exponent == 0)
        value = std::ldexp(float(mantissa), -24);  // zero and subnormals
    else if (exponent == 31)
        value = mantissa ? std::nanf("") : INFINITY;
    else
        value = std::ldexp(float(mantissa | 0x400u), exponent - 25);
    return negative ? -value : value;
}

void UnpackHalfVector(ByteStream& s, CommandVector& v) {
    uint16_t h[3] = {0, 0, 0};
    for (uint16_t& part : h) s.ReadValue(part);
    v = CommandVector(HalfToFloat(h[0]), HalfToFloat(h[1]), HalfToFloat(h[2]));
}

CommandVector DecodeCompressedNormal(uint32_t w) {
    float x = float(w >> 17) / 32767.0f;
    float y = float((w >> 3) & 0x3FFFu) / 16383.0f;
    float z = std::sqrt(std::fmax(0.0f, 1.0f - x * x - y * y));
    if (w & 1u) x = -x;
    if (w & 2u) y = -y;
    if (w & 4u) z = -z;
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length <= 0.0f) return CommandVector(x, y, z);  // cannot happen: |z| fills what x and y leave
    const float r = 1.0f / length;
    return CommandVector(x * r, y * r, z * r);
}

void PlayerSpawnData::Pack(ByteStream& s) const {
    s.WriteValue(mPlayerIndex);
    PackMatrix(s, mWhere);
}
void PlayerSpawnData::Unpack(ByteStream& s) {
    s.ReadValue(mPlayerIndex);
    UnpackMatrix(s, mWhere);
}

void PlayerUnSpawnData::Pack(ByteStream& s) const {
    s.WriteValue(mPlayerIndex);
    s.WriteValue(mDisconnected);
}
void PlayerUnSpawnData::Unpack(ByteStream& s) {
    s.ReadValue(mPlayerIndex);
    s.ReadValue(mDisconnected);
}

void PlayerTeleportData::Pack(ByteStream& s) const {
    s.WriteValue(mPlayerIndex);
    s.WriteValue(uint32_t(mFootForward));
    PackMatrix(s, mWhere);
}
void PlayerTeleportData::Unpack(ByteStream& s) {
    s.ReadValue(mPlayerIndex);
    uint32_t foot = mFootForward;
    s.ReadValue(foot);
    mFootForward = Skater::FootForward(foot);
    UnpackMatrix(s, mWhere);
}

void PlayerWipeoutData::Pack(ByteStream& s) const { s.WriteValue(mPlayerIndex); }
void PlayerWipeoutData::Unpack(ByteStream& s) { s.ReadValue(mPlayerIndex); }

void PlayerPinData::Pack(ByteStream& s) const {
    s.WriteValue(mPlayerIndex);
    s.WriteValue(mPin);
}
void PlayerPinData::Unpack(ByteStream& s) {
    s.ReadValue(mPlayerIndex);
    s.ReadValue(mPin);
}

void PlayerSetTransformData::Pack(ByteStream& s) const {
    s.WriteValue(mPlayerIndex);
    PackMatrix(s, mTransform);
}
void PlayerSetTransformData::Unpack(ByteStream& s) {
    s.ReadValue(mPlayerIndex);
    UnpackMatrix(s, mTransform);
}

void GhostSpawnData::Pack(ByteStream& s) const {
    s.WriteValue(mSimPlayerIndex);
    PackMatrix(s, mWhere);
}
void GhostSpawnData::Unpack(ByteStream& s) {
    s.ReadValue(mSimPlayerIndex);
    UnpackMatrix(s, mWhere);
}

void AiSpawnData::Pack(ByteStream& s) const {
    s.WriteValue(mPlayerIndex);
    s.WriteValue(mRecipeId);
    PackMatrix(s, mWhere);
    s.WriteValue(uint32_t(mClientType));
    s.WriteBytes(mSkaterProfileName, kProfileNameSize);
}
void AiSpawnData::Unpack(ByteStream& s) {
    s.ReadValue(mPlayerIndex);
    s.ReadValue(mRecipeId);
    UnpackMatrix(s, mWhere);
    uint32_t client = mClientType;
    s.ReadValue(client);
    mClientType = AIClientType(client);
    s.ReadBytes(mSkaterProfileName, kProfileNameSize);
}

void AiUnSpawnData::Pack(ByteStream& s) const { s.WriteValue(mPlayerIndex); }
void AiUnSpawnData::Unpack(ByteStream& s) { s.ReadValue(mPlayerIndex); }

void ContactData::Unpack(ByteStream& s) {
    UnpackHalfVector(s, mPoint);
    UnpackHalfVector(s, mNormal);
    mPartIndex = 0;
    uint8_t part = 0;
    if (!s.GetError() && s.GetRemaining() > 0 && s.ReadValue(part)) mPartIndex = part;
}

void SkateboardContactsData::Unpack(ByteStream& s) {
    mCount = 0;
    while (mCount < kMaxContacts && UnpackListedContact(s, kPackedContactSize, mNormal[mCount], mPoint[mCount]))
        ++mCount;
}

void SkeletonContactsData::Unpack(ByteStream& s) {
    mCount = 0;
    while (mCount < kMaxContacts && UnpackListedContact(s, kPackedContactSize, mNormal[mCount], mPoint[mCount])) {
        int8_t part = 0;
        if (!s.ReadValue(part)) break;
        mPartIndex[mCount++] = part;
    }
}

uint32_t Command::PackWith(const void* payload, PackFunction pack) {
    ByteStream s;
    s.Attach(static_cast<void*>(mData), kMaxDataSize);
    pack(payload, s);
    return s.GetPos();
}

void Command::UnpackWith(void* payload, UnpackFunction unpack) const {
    ByteStream s;
    s.Attach(static_cast<const void*>(mData), mDataSize <= kMaxDataSize ? mDataSize : kMaxDataSize);
    unpack(payload, s);
}

}  // namespace Vyk
