#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "command/Command.h"
#include "command/CommandManager.h"

namespace {

using Vyk::Command;
using Vyk::CommandMatrix;

CommandMatrix Sample() { return CommandMatrix(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); }

uint32_t Word(const Command& c, uint32_t at) {
    return uint32_t(c.mData[at]) << 24 | uint32_t(c.mData[at + 1]) << 16 | uint32_t(c.mData[at + 2]) << 8 | c.mData[at + 3];
}

float FloatAt(const Command& c, uint32_t at) {
    const uint32_t w = Word(c, at);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

void PutBytes(Command& c, const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) std::memcpy(c.mData, bytes.data(), bytes.size());
    c.mDataSize = uint32_t(bytes.size());
}

// A contact as the lists pack it: compressed normal, half-vector point (1, 2, -0.5).
void PutListedContact(std::vector<uint8_t>& out, uint32_t normal) {
    for (int i = 3; i >= 0; --i) out.push_back(uint8_t(normal >> (8 * i)));
    for (uint16_t h : {uint16_t(0x3C00), uint16_t(0x4000), uint16_t(0xB800)}) {
        out.push_back(uint8_t(h >> 8));
        out.push_back(uint8_t(h));
    }
}

TEST(Command, PackedSizesAndLayoutsOfTheSentPayloads) {
    Vyk::PlayerUnSpawnData unspawn;
    unspawn.mPlayerIndex = 2;
    unspawn.mDisconnected = 1;
    Vyk::PlayerPinData pin;
    pin.mPlayerIndex = -1;
    pin.mPin = 1;
    Vyk::PlayerTeleportData teleport;
    teleport.mPlayerIndex = 3;
    teleport.mFootForward = Vyk::Skater::FOOTFORWARD_LEFT;
    teleport.mWhere = Sample();
    Vyk::PlayerSpawnData spawn;
    spawn.mWhere = Sample();

    const struct {
        const char* name;
        Command command;
        uint32_t type, size;
    } cases[] = {
        {"unspawn", Command(1, unspawn), 4, 5},
        {"pin", Command(1, pin), 7, 5},
        {"teleport", Command(1, teleport), 5, 56},
        {"spawn", Command(1, spawn), 3, 52},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.command.mType, c.type) << c.name;
        EXPECT_EQ(c.command.mDataSize, c.size) << c.name;
        EXPECT_EQ(c.command.mReceiverID, 1u) << c.name;
    }
    EXPECT_EQ(Word(cases[0].command, 0), 2u);
    EXPECT_EQ(cases[0].command.mData[4], 1u);
    EXPECT_EQ(Word(cases[1].command, 0), 0xFFFFFFFFu);
    const Command& t = cases[2].command;
    EXPECT_EQ(Word(t, 0), 3u);
    EXPECT_EQ(Word(t, 4), 1u) << "foot forward is a whole word";
    for (int i = 0; i < 12; ++i) EXPECT_EQ(FloatAt(t, 8 + 4 * i), float(i + 1)) << "matrix rows in order, big-endian";

    Vyk::PlayerTeleportData back;
    t.GetData(back);
    EXPECT_EQ(back.mPlayerIndex, 3);
    EXPECT_EQ(back.mFootForward, Vyk::Skater::FOOTFORWARD_LEFT);
    EXPECT_EQ(back.mWhere.wAxis.z, 12.0f);
}

TEST(Command, ReceivedOnlyPayloadsUnpackTheirFields) {
    Vyk::PlayerTeleportData teleport;
    teleport.mPlayerIndex = 7;
    teleport.mWhere = Sample();
    Command c(1, teleport);  // index, a word, then the matrix: the same bytes as a set-transform lacks
    Vyk::PlayerWipeoutData wipeout;
    c.GetData(wipeout);
    EXPECT_EQ(wipeout.mPlayerIndex, 7);

    std::vector<uint8_t> ai(92, 0);
    ai[3] = 1;                     // player
    ai[7] = 9;                     // recipe
    ai[56 + 3] = Vyk::AC_TEST;     // client type after the matrix
    std::memcpy(&ai[60], "pro_skater", 10);
    Command a;
    PutBytes(a, ai);
    Vyk::AiSpawnData spawn;
    a.GetData(spawn);
    EXPECT_EQ(spawn.mPlayerIndex, 1);
    EXPECT_EQ(spawn.mRecipeId, 9);
    EXPECT_EQ(spawn.mClientType, Vyk::AC_TEST);
    EXPECT_STREQ(spawn.mSkaterProfileName, "pro_skater");
}

TEST(Command, CompressedNormalsDecodeToUnitVectors) {
    const struct {
        uint32_t w;
        float x, y, z;
    } cases[] = {
        {0u, 0, 0, 1},                          // w = 0
        {4u, 0, 0, -1},                         // only z negative
        {32767u << 17, 1, 0, 0},                // |x| full
        {(16383u << 3) | 2u, 0, -1, 0},         // |y| full, negative
        {(32767u << 17) | (16383u << 3), 0.70710677f, 0.70710677f, 0},  // both full: z 0, then normalised
    };
    for (const auto& c : cases) {
        const Vyk::CommandVector v = Vyk::DecodeCompressedNormal(c.w);
        EXPECT_NEAR(v.x, c.x, 1e-6f) << std::hex << c.w;
        EXPECT_NEAR(v.y, c.y, 1e-6f) << std::hex << c.w;
        EXPECT_NEAR(v.z, c.z, 1e-6f) << std::hex << c.w;
    }
}

TEST(Command, HalfFloatsDecode) {
    const struct {
        uint16_t h;
        float f;
    } cases[] = {{0x0000, 0.0f}, {0x3C00, 1.0f}, {0xC000, -2.0f}, {0x3555, 0.33325195f}, {0x0001, 5.9604645e-08f},
                 {0x7BFF, 65504.0f}};
    for (const auto& c : cases) EXPECT_EQ(Vyk::HalfToFloat(c.h), c.f) << std::hex << c.h;
    EXPECT_TRUE(std::isinf(Vyk::HalfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(Vyk::HalfToFloat(0x7E00)));
}

TEST(Command, ContactListsStopWhereThePayloadOrTheArrayEnds) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 23; ++i) {
        PutListedContact(bytes, 0);
        bytes.push_back(uint8_t(int8_t(i - 5)));
    }
    bytes.push_back(0xAA);
    bytes.push_back(0xBB);
    ASSERT_EQ(bytes.size(), 255u);
    Command c;
    PutBytes(c, bytes);
    Vyk::SkeletonContactsData skeleton;
    c.GetData(skeleton);
    EXPECT_EQ(skeleton.mCount, 23u) << "the array is full; 2 bytes stay unread";
    EXPECT_EQ(skeleton.mPartIndex[0], -5) << "a signed part byte";
    EXPECT_EQ(skeleton.mPartIndex[22], 17);
    EXPECT_EQ(skeleton.mPoint[4].y, 2.0f);
    EXPECT_EQ(skeleton.mPoint[4].z, -0.5f);
    EXPECT_EQ(skeleton.mNormal[4].z, 1.0f);

    const struct {
        uint32_t bytes, skateboard, skeleton;
    } cuts[] = {{0, 0, 0}, {9, 0, 0}, {10, 1, 0}, {11, 1, 1}, {21, 2, 1}, {22, 2, 2}, {255, 25, 23}};
    std::vector<uint8_t> board;
    for (int i = 0; i < 30; ++i) PutListedContact(board, 4);
    for (const auto& cut : cuts) {
        Command b;
        PutBytes(b, std::vector<uint8_t>(board.begin(), board.begin() + cut.bytes));
        Vyk::SkateboardContactsData sb;
        b.GetData(sb);
        EXPECT_EQ(sb.mCount, cut.skateboard) << cut.bytes;
        Vyk::SkeletonContactsData sk;
        b.GetData(sk);
        EXPECT_EQ(sk.mCount, cut.skeleton) << cut.bytes;
    }
}

TEST(Command, ASingleContactReadsItsPartOnlyWhenPresent) {
    std::vector<uint8_t> bytes = {0x3C, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3C, 0x00};
    Command c;
    PutBytes(c, bytes);
    Vyk::ContactData contact;
    contact.mPartIndex = 9;
    c.GetData(contact);
    EXPECT_EQ(contact.mPartIndex, 0) << "12 bytes: no part";
    EXPECT_EQ(contact.mPoint.y, 2.0f);
    EXPECT_EQ(contact.mNormal.z, 1.0f);
    bytes.push_back(200);
    PutBytes(c, bytes);
    c.GetData(contact);
    EXPECT_EQ(contact.mPartIndex, 200) << "13 bytes: an unsigned part";
}

TEST(Command, AStoredSizeBeyondTheBufferReadsOnlyTheBuffer) {
    Command c;
    c.mDataSize = 0xFFFFFFFFu;
    Vyk::SkeletonContactsData sk;
    c.GetData(sk);
    EXPECT_EQ(sk.mCount, 23u);
}

class Receiver : public Vyk::ICommandReceiver {
public:
    explicit Receiver(uint32_t id) : mId(id) {}
    void OnCommand(const Command& c) override { mGot.push_back(c.mType); }
    uint32_t GetReceiverID() const override { return mId; }
    uint32_t mId;
    std::vector<uint32_t> mGot;
};

TEST(CommandManager, DeliversAtOnceToTheFirstReceiverOfAnId) {
    Vyk::CommandManager manager;
    Receiver first(1), second(1), skeleton(40);
    Vyk::PlayerPinData pin;
    manager.DoCommand(Command(1, pin), true);  // nobody registered: dropped
    manager.RegisterReceiver(&first);
    manager.RegisterReceiver(&second);
    manager.RegisterReceiver(&skeleton);
    manager.DoCommand(Command(1, pin), true);
    manager.DoCommand(Command(41, pin), true);  // unknown id: dropped
    EXPECT_EQ(first.mGot, std::vector<uint32_t>{7});
    EXPECT_TRUE(second.mGot.empty());
    EXPECT_TRUE(skeleton.mGot.empty());

    manager.UnregisterReceiver(&second);  // same id: the entry goes
    manager.DoCommand(Command(1, pin), false);
    EXPECT_EQ(first.mGot.size(), 1u);
    manager.UnregisterReceiver(&second);  // nothing left under the id
    EXPECT_EQ(manager.GetReceiverCount(), 1u);
    EXPECT_EQ(manager.GetSyncLog().GetLevel(), Vyk::SL_High);
}

TEST(CommandManager, NodesPastThoseInPlaceComeFromTheHeapAndGoBack) {
    Vyk::CommandManager manager;
    std::vector<Receiver> receivers;
    receivers.reserve(60);
    for (uint32_t i = 0; i < 60; ++i) receivers.emplace_back(100 + i);
    for (uint32_t i = 0; i < 51; ++i) manager.RegisterReceiver(&receivers[i]);
    EXPECT_EQ(manager.GetHeapNodes(), 0u);
    for (uint32_t i = 51; i < 60; ++i) manager.RegisterReceiver(&receivers[i]);
    EXPECT_EQ(manager.GetHeapNodes(), 9u);
    EXPECT_EQ(manager.GetReceiverCount(), 60u);
    Command c;
    c.mType = Vyk::kCommand_PlayerWipeout;
    c.mReceiverID = 159;
    manager.DoCommand(c, true);
    EXPECT_EQ(receivers[59].mGot.size(), 1u);
    for (auto& r : receivers) manager.UnregisterReceiver(&r);
    EXPECT_EQ(manager.GetHeapNodes(), 0u);
}

}  // namespace
