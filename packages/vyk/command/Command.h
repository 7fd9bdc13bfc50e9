#pragma once
// A command: a typed request with its payload packed field by field, big-endian, into a fixed
// buffer, delivered at once by the command manager to the receiver registered under its id.
// Payloads that are only ever received have Unpack alone.

#include <cstdint>

#include "skater/FootForward.h"
#include "ztmath/Matrix.h"

namespace Vyk {

class ByteStream;

using CommandMatrix = zt::math::fpu::Matrix44AffineTemplate<float>;
using CommandVector = zt::math::fpu::Vector3Template<float>;

enum AIClientType : uint32_t { AC_AMBIENT = 0, AC_CHALLENGE = 1, AC_TEST = 2, AC_TEST_SCENARIO = 3, AC_PLAYER = 4 };

// Receivers: the skater manager, and per skater its skeleton and skateboard bodies.
inline constexpr uint32_t kSkaterManagerReceiverID = 1;
inline constexpr uint32_t kSkeletonBodyReceiverBase = 40;    // + player id
inline constexpr uint32_t kSkateboardBodyReceiverBase = 50;  // + player id

enum eCommandType : uint32_t {
    kCommand_PlayerSpawn = 3,
    kCommand_PlayerUnSpawn = 4,
    kCommand_PlayerTeleport = 5,
    kCommand_PlayerWipeout = 6,
    kCommand_PlayerPin = 7,
    kCommand_PlayerSetTransform = 8,
    kCommand_GhostSpawn = 9,
    kCommand_AiSpawn = 10,
    kCommand_AiUnSpawn = 11,
    kCommand_Contact = 12,
    kCommand_SkateboardContacts = 13,
    kCommand_SkeletonContacts = 14,
};

CommandMatrix IdentityCommandMatrix();

// Packed forms shared by the payloads.
void PackMatrix(ByteStream& s, const CommandMatrix& m);    // 48 bytes: four rows of three floats
void UnpackMatrix(ByteStream& s, CommandMatrix& m);
float HalfToFloat(uint16_t half);                            // IEEE 754 binary16
void UnpackHalfVector(ByteStream& s, CommandVector& v);      // 6 bytes
CommandVector DecodeCompressedNormal(uint32_t w);            // sign bits 0-2, |y| 14 bits, |x| 15 bits

struct PlayerSpawnData {
    static constexpr uint32_t kType = kCommand_PlayerSpawn;
    int32_t mPlayerIndex = 0;
    CommandMatrix mWhere = IdentityCommandMatrix();
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct PlayerUnSpawnData {
    static constexpr uint32_t kType = kCommand_PlayerUnSpawn;
    int32_t mPlayerIndex = 0;
    uint8_t mDisconnected = 0;  // the player left through a disconnection
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct PlayerTeleportData {
    static constexpr uint32_t kType = kCommand_PlayerTeleport;
    int32_t mPlayerIndex = -1;
    Skater::FootForward mFootForward = Skater::FOOTFORWARD_RIGHT;  // a whole 32-bit word when packed
    CommandMatrix mWhere = IdentityCommandMatrix();
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct PlayerWipeoutData {
    static constexpr uint32_t kType = kCommand_PlayerWipeout;
    int32_t mPlayerIndex = 0;
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct PlayerPinData {
    static constexpr uint32_t kType = kCommand_PlayerPin;
    int32_t mPlayerIndex = 0;
    uint8_t mPin = 0;  // pin, or release
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct PlayerSetTransformData {
    static constexpr uint32_t kType = kCommand_PlayerSetTransform;
    int32_t mPlayerIndex = 0;
    CommandMatrix mTransform = IdentityCommandMatrix();
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct GhostSpawnData {
    static constexpr uint32_t kType = kCommand_GhostSpawn;
    int32_t mSimPlayerIndex = 0;
    CommandMatrix mWhere = IdentityCommandMatrix();
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct AiSpawnData {
    static constexpr uint32_t kType = kCommand_AiSpawn;
    static constexpr uint32_t kProfileNameSize = 32;
    int32_t mPlayerIndex = 0;
    int32_t mRecipeId = 0;
    CommandMatrix mWhere = IdentityCommandMatrix();
    AIClientType mClientType = AC_AMBIENT;
    char mSkaterProfileName[kProfileNameSize] = {};  // as stored: not always terminated
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

struct AiUnSpawnData {
    static constexpr uint32_t kType = kCommand_AiUnSpawn;
    int32_t mPlayerIndex = 0;
    void Pack(ByteStream& s) const;
    void Unpack(ByteStream& s);
};

// Point and normal as half vectors, then the part index as one byte when the payload holds it.
struct ContactData {
    static constexpr uint32_t kType = kCommand_Contact;
    CommandVector mPoint{0, 0, 0};
    CommandVector mNormal{0, 0, 0};
    int32_t mPartIndex = 0;
    void Unpack(ByteStream& s);
};

// Contacts until the payload ends: a compressed normal and a half-vector point each.
struct SkateboardContactsData {
    static constexpr uint32_t kType = kCommand_SkateboardContacts;
    static constexpr uint32_t kMaxContacts = 25;
    static constexpr uint32_t kPackedContactSize = 10;
    uint32_t mCount = 0;
    CommandVector mPoint[kMaxContacts] = {};
    CommandVector mNormal[kMaxContacts] = {};
    void Unpack(ByteStream& s);
};

// As the skateboard's, with a signed part byte after each point.
struct SkeletonContactsData {
    static constexpr uint32_t kType = kCommand_SkeletonContacts;
    static constexpr uint32_t kMaxContacts = 23;
    static constexpr uint32_t kPackedContactSize = 11;
    uint32_t mCount = 0;
    int32_t mPartIndex[kMaxContacts] = {};
    CommandVector mPoint[kMaxContacts] = {};
    CommandVector mNormal[kMaxContacts] = {};
    void Unpack(ByteStream& s);
};

class Command {
public:
    static constexpr uint32_t kMaxDataSize = 255;

    Command() = default;
    template <typename Payload> Command(uint32_t receiverID, const Payload& payload) : mReceiverID(receiverID) {
        SetData(payload);
    }

    // Packs the payload; mDataSize counts the bytes that fitted.
    template <typename Payload> void SetData(const Payload& payload) {
        mType = Payload::kType;
        mDataSize = PackWith(&payload, &Command::PackThunk<Payload>);
    }
    // Unpacks the first mDataSize bytes whatever mType says: the receiver chose the class from it.
    template <typename Payload> void GetData(Payload& payload) const {
        UnpackWith(&payload, &Command::UnpackThunk<Payload>);
    }

    uint32_t mType = 0;
    uint32_t mReceiverID = 0;
    uint32_t mDataSize = 0;
    uint8_t mData[kMaxDataSize] = {};

private:
    using PackFunction = void (*)(const void* payload, ByteStream& s);
    using UnpackFunction = void (*)(void* payload, ByteStream& s);
    template <typename Payload> static void PackThunk(const void* p, ByteStream& s) {
        static_cast<const Payload*>(p)->Pack(s);
    }
    template <typename Payload> static void UnpackThunk(void* p, ByteStream& s) { static_cast<Payload*>(p)->Unpack(s); }
    uint32_t PackWith(const void* payload, PackFunction pack);
    void UnpackWith(void* payload, UnpackFunction unpack) const;
};

}  // namespace Vyk
