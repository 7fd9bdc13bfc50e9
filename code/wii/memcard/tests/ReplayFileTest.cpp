#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "code/screenshot/ScreenshotManager.h"
#include "code/screenshot/tests/PictureFixture.h"
#include "code/util/ExceptionManager.h"
#include "code/wii/be/CACBackEnd.h"
#include "code/wii/be/ReplayBackEnd.h"
#include "code/wii/be/ScreenshotBackEnd.h"
#include "code/wii/memcard/FileProfiles.h"
#include "code/wii/memcard/FileReplay.h"
#include "code/wii/memcard/FileScreenshots.h"
#include "code/wii/memcard/MemCardMan.h"
#include "code/wii/memcard/SaveNotices.h"
#include "code/wii/memcard/tests/SaveFixture.h"
#include "packages/vyk/dataman/tests/DataManTestSupport.h"
#include "platform/nand/NANDHost.h"
#include "scaffold/Crc.h"
#include "tools/replay/ReplayFile.h"
#include "tools/save/SaveTool.h"
#include "vykovoint/OvoIntegration.h"
#include "vykrender/ScreenGrab.h"

namespace {

using namespace Vyk;
using namespace Vyk::MemCard;
namespace nand = platform::nand;
namespace replay = corvalo::tools::replay;
using FR = FileReplay;
using savetest::GetBE32;
using savetest::PutBE32;
using Bytes = std::vector<uint8_t>;

// The stream a store writes for frames first..end, with its chunk heads and end mark.
Bytes PackedStream(DataSystem::DataMan& store, uint32_t first, uint32_t end) {
    return replay::PackFile(replay::WriteBlocks(store, first, end));
}

DataSystem::DataManInitialization BigStore() {
    DataSystem::DataManInitialization init;
    init.desiredsize = 0x400000;
    return init;
}

// A grab whose texture is a test picture (the grab owns nothing).
struct Grab : Render::ScreenGrab {
    Grab(uint32_t w, uint32_t h, uint32_t seed) : picture(w, h, seed) { m_pTexture = picture.texture; }
    shottest::Picture picture;
};

class ReplayFile : public savetest::SaveTest {
protected:
    static constexpr uint32_t kFrameBytes = 300;
    void SetUp() override {
        SaveTest::SetUp();
        for (uint32_t i = 0; i < FR::kThumbnailBytes; ++i) thumbnail[i] = uint8_t(i * 5 + 1);
        GiveThumbnail(thumbnail);
        BE::GameBackEnd::sGameInfo.gameLevel = 6;
        BE::GameBackEnd::sGameInfo.character = BE::eCharacter_Custom;
    }
    void TearDown() override {
        StopManager();
        frames.reset();
        if (dizov::SingletonHolder<FE::OvoIntegration>::Get()) dizov::SingletonHolder<FE::OvoIntegration>::Destroy();
        SaveTest::TearDown();
        if (dizov::SingletonHolder<Screenshot::ScreenshotManager>::Get()) dizov::SingletonHolder<Screenshot::ScreenshotManager>::Destroy();
    }
    void Record(uint32_t steps, uint32_t bytes, const DataSystem::DataManInitialization& init = {}) {
        StopManager();
        frames.reset();
        frames = std::make_unique<savetest::ReplayStore>(init);
        frames->Record(steps, bytes);
    }
    BE::ReplayBackEnd& Replays() { return M<BE::ReplayBackEnd>(); }
    // Saves replay `slot` of frames start..end; answers the status.
    eMCOPStatus Save(int32_t slot, const char* name, int32_t start, int32_t end) {
        Replays().SaveReplayContextData(slot, name, 0, 0, start, end);
        EXPECT_TRUE(Cards().SaveReplay(slot));
        return WaitDone();
    }
    eMCOPStatus Run(bool (GameMemCardMan::*post)(int32_t), int32_t slot) {
        EXPECT_TRUE((Cards().*post)(slot));
        return WaitDone();
    }
    eMCOPStatus Run(bool (GameMemCardMan::*post)()) {
        const bool thumbnails = post == &GameMemCardMan::LoadReplayThumbnailData;
        if (thumbnails) M<BE::ScreenshotBackEnd>().LockSwapTextures();
        EXPECT_TRUE((Cards().*post)());
        const eMCOPStatus status = WaitDone();
        if (thumbnails) M<BE::ScreenshotBackEnd>().UnlockSwapTextures();
        return status;
    }
    // The screenshot module's side. The thumbnail the next save takes is the screenshot manager's
    // last one: a screenshot is taken and its compressed thumbnail then holds `pixels`.
    void GiveThumbnail(const uint8_t* pixels) {
        if (!dizov::SingletonHolder<Screenshot::ScreenshotManager>::Get())
            dizov::SingletonHolder<Screenshot::ScreenshotManager>::Create(dizov::kMemCategory_Render);
        Screenshot::ScreenshotManager& manager = *dizov::SingletonHolder<Screenshot::ScreenshotManager>::Get();
        Grab picture(320, 240, 1), small(96, 72, 2);
        Screenshot::ScreenshotManager::SetFrameOps(&shottest::kHeldPictures);
        M<BE::ScreenshotBackEnd>().TakeScreenshot();
        manager.UpdateScreenshot_GrabPhase(&picture);
        manager.UpdateScreenshot_ResizePhase(&picture, &small);
        Screenshot::ScreenshotManager::SetFrameOps(nullptr);
        ASSERT_NE(manager.mCompressedThumbnail, nullptr);
        std::memcpy(manager.mCompressedThumbnail->GetPixelData(), pixels, FR::kThumbnailBytes);
    }
    // A thumbnail read loads the swap textures, which the front end locks around it.
    const uint8_t* SwapThumbnail(int32_t i) { return M<BE::ScreenshotBackEnd>().GetSwapThumbnailTexture(i)->GetPixelData(); }
    Bytes Area(const Bytes& file, int32_t slot, size_t n) const {
        return Bytes(file.begin() + FR::FramesOffset(slot), file.begin() + FR::FramesOffset(slot) + std::ptrdiff_t(n));
    }
    // The slot's area holds the chunks of frames first..end: the blocks the store writes, each
    // after its CRC, then the end mark. (The headers in it carry the save's pin, so sizes are
    // compared here and the content by loading it.)
    void ExpectStream(const Bytes& file, int32_t slot, uint32_t first, uint32_t end) {
        const std::vector<replay::Block> blocks = replay::WriteBlocks(frames->Store(), first, end);
        std::vector<replay::Block> stored;
        std::string error;
        const Bytes area = Area(file, slot, FR::kFrameArea);
        ASSERT_TRUE(replay::UnpackFile(area, stored, error)) << error;
        ASSERT_EQ(stored.size(), blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(stored[i].bytes.size(), blocks[i].bytes.size()) << i;
    }

    uint8_t thumbnail[FR::kThumbnailBytes] = {};
    std::unique_ptr<savetest::ReplayStore> frames;
};

TEST_F(ReplayFile, AReplaySavedFromTheStoreLoadsBackFrameForFrame) {
    Record(300, kFrameBytes);
    ASSERT_EQ(Boot(), 0);
    const Bytes fresh = ReadFile("replay0");
    ASSERT_EQ(fresh.size(), size_t(FR::kBlocks) * 16384);
    CAC::RecipeData& parts = BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1)->mRecordData;
    for (uint32_t i = 0; i < 500; ++i) parts.recipeData[i] = uint8_t(i * 3);
    parts.recipeDatasize = 500;
    parts.gestures = CAC::eCACCharacterGestures(1);
    const uint32_t checksBefore = ExceptionManager::ChecksSoFar();
    ASSERT_EQ(Save(2, "PARK RUN", 50, 250), MCOP_COMPLETED);
    EXPECT_TRUE(Cards().GetLastMCOPWasWrite());
    EXPECT_GT(ExceptionManager::ChecksSoFar(), checksBefore) << "the system checks run between chunks";
    EXPECT_EQ(frames->Store().GetNumActivePins(), 0) << "the pin went back at the poll";

    const Bytes file = ReadFile("replay0");
    EXPECT_EQ(GetBE32(file, 0), 52u);
    EXPECT_EQ(GetBE32(file, 4), FR::kTotalSize);
    BE::tReplayContextData context;
    std::memcpy(&context, file.data() + FR::ContextOffset(2) + 4, sizeof context);
    EXPECT_EQ(GetBE32(file, FR::ContextOffset(2)), GetCRC(&context, sizeof context));
    EXPECT_STREQ(context.name, "PARK RUN");
    EXPECT_EQ(int32_t(context.level), 6);
    EXPECT_EQ(int32_t(context.character), int32_t(BE::eCharacter_Custom));
    EXPECT_EQ(int32_t(context.startMarkerFrame), 50);
    EXPECT_EQ(int32_t(context.endMarkerFrame), 250);
    EXPECT_EQ(0, std::memcmp(file.data() + FR::ThumbnailOffset(2) + 4, thumbnail, FR::kThumbnailBytes));
    EXPECT_EQ(GetBE32(file, FR::CACOffset(2)), GetCRC(file.data() + FR::CACOffset(2) + 4, FR::kCACBytes));
    ExpectStream(file, 2, 50, 250);
    // Nothing of the other slots changed.
    for (int32_t slot : {0, 1, 3, 4}) {
        EXPECT_EQ(Bytes(file.begin() + FR::ContextOffset(slot), file.begin() + FR::ContextOffset(slot) + FR::kContextRecord),
                  Bytes(fresh.begin() + FR::ContextOffset(slot), fresh.begin() + FR::ContextOffset(slot) + FR::kContextRecord));
        EXPECT_EQ(Area(file, slot, 64), Area(fresh, slot, 64));
    }

    // A fresh boot, a store that holds other frames, and the replay read back.
    Remount();
    Record(40, 77);
    parts.Reset();
    Replays().DefaultData();
    ASSERT_EQ(Boot(), 0);
    EXPECT_STREQ(Replays().GetContext(2)->name, "PARK RUN") << "the boot check reads the contexts";
    ASSERT_EQ(Run(&GameMemCardMan::LoadReplayThumbnailData), MCOP_COMPLETED);
    EXPECT_EQ(0, std::memcmp(SwapThumbnail(2), thumbnail, FR::kThumbnailBytes));
    ASSERT_EQ(Run(&GameMemCardMan::LoadReplayCACData, 2), MCOP_COMPLETED);
    const CAC::RecipeData& loaded = BE::CACBackEnd::GetPlayerPartsRecord(CAC::PLAYER_1)->mRecordData;
    EXPECT_EQ(int32_t(loaded.gestures), 1);
    EXPECT_EQ(loaded.recipeDatasize, 500u);
    const int loadsBefore = AnnouncedReplayLoads();
    ASSERT_EQ(Run(&GameMemCardMan::LoadReplayFrameData, 2), MCOP_COMPLETED);
    EXPECT_FALSE(Cards().GetLastMCOPWasWrite());
    EXPECT_EQ(AnnouncedReplayLoads(), loadsBefore + 1);
    EXPECT_EQ(Replays().currentReplayNumber.load(), 2);
    EXPECT_EQ(frames->Store().GetOldestFrameNumberWritten(), 50u);
    EXPECT_EQ(frames->Store().GetLastFrameNumberWritten(), 250u);
    for (uint32_t f : {51u, 120u, 249u}) EXPECT_TRUE(frames->Restores(f, kFrameBytes)) << f;
    EXPECT_EQ(ReadFile("replay0"), file) << "loading writes nothing";

    // An empty slot loads as an empty stream; its context checksum is that of 40 zero bytes.
    EXPECT_EQ(GetBE32(file, FR::ContextOffset(0)), GetCRC(std::vector<uint8_t>(40).data(), 40));
    ASSERT_EQ(Run(&GameMemCardMan::LoadReplayFrameData, 0), MCOP_COMPLETED);
    EXPECT_TRUE(frames->Store().GetDataTracker()->IsEmpty());
    EXPECT_EQ(ReadFile("replay0"), file);
}

// The frames a save keeps: at most the last 1,000, then 100 fewer at a time until the stream and
// its end mark fit the area.
TEST_F(ReplayFile, LongReplaysKeepTheirLastFramesAndShortenInHundreds) {
    Record(1600, 40);
    ASSERT_EQ(Boot(), 0);
    ASSERT_EQ(Save(0, "LONG", 100, 1600), MCOP_COMPLETED);
    EXPECT_EQ(Cards().Replays().LastSavedStart(), 600u) << "the last 1000 frames";
    Bytes file = ReadFile("replay0");
    EXPECT_EQ(int32_t(GetBE32(file, FR::ContextOffset(0) + 4 + 32)), 600) << "the context says what was kept";
    ExpectStream(file, 0, 600, 1600);

    Record(1000, 3000, BigStore());
    ASSERT_EQ(Boot(), 0);
    uint32_t expected = 0;
    while (PackedStream(frames->Store(), expected, 999).size() > FR::kFrameArea) expected += 100;
    ASSERT_GT(expected, 0u);
    ASSERT_EQ(Save(1, "BIG", 0, 999), MCOP_COMPLETED);
    EXPECT_EQ(Cards().Replays().LastSavedStart(), expected);
    file = ReadFile("replay0");
    ExpectStream(file, 1, expected, 999);

    // Frames of 30,000 bytes: even 100 of them overflow the area, so nothing is saved.
    DataSystem::DataManInitialization huge;
    huge.desiredsize = 0x800000;
    huge.tempbufsize = 0x8000;
    Record(101, 30000, huge);
    ASSERT_EQ(Boot(), 0);
    const Bytes before = ReadFile("replay0");
    EXPECT_EQ(Save(3, "HUGE", 0, 100), MCOP_CANCELLED);
    EXPECT_EQ(Cards().GetLastMCOPResult(), 0);
    EXPECT_EQ(ReadFile("replay0"), before);
    EXPECT_EQ(frames->Store().GetNumActivePins(), 0);
}


// The size of the stream of frames 0..1000 when each holds `size` bytes and the last `last`.
size_t StreamOf(uint32_t size, uint32_t last) {
    DataSystem::test::UseDataManCategory();
    DataSystem::DataMan store{BigStore()};
    store.Ready();
    DataSystem::test::SizedProvideable provider(store, savetest::ReplayStore::kProvider, size, 8000);
    for (uint32_t i = 0; i < 1001; ++i) {
        provider.mSize = i == 1000 ? last : size;
        store.GatherAllData();
    }
    const size_t bytes = PackedStream(store, 0, 1000).size();
    store.DeleteProvider(provider.mProvider);
    return bytes;
}

TEST_F(ReplayFile, TheEndMarkMustFitTheAreaToo) {
    // Frame sizes that make the last data chunk end exactly at the area's end, and 8 bytes before.
    for (const size_t gap : {size_t(0), size_t(8)}) {
        const size_t target = FR::kFrameArea + 8 - gap;
        uint32_t size = 2200, last = 2200;
        for (int i = 0; i < 20; ++i) {
            const size_t now = StreamOf(size, last);
            if (now == target) break;
            const int64_t delta = int64_t(target) - int64_t(now);
            if (std::llabs(delta) > 2000) size = uint32_t(int64_t(size) + delta / 1001);
            else last = uint32_t(int64_t(last) + delta);
        }
        ASSERT_EQ(StreamOf(size, last), target) << "frame sizes for the case";
        StopManager();
        frames.reset();
        frames = std::make_unique<savetest::ReplayStore>(BigStore());
        frames->Record(1000, size);
        frames->Record(1, last);
        ASSERT_EQ(Boot(), 0);
        ASSERT_EQ(Save(4, "EDGE", 0, 1000), MCOP_COMPLETED);
        EXPECT_EQ(Cards().Replays().LastSavedStart(), gap == 0 ? 100u : 0u) << "gap " << gap;
    }
}

TEST_F(ReplayFile, ReplayCommandsForASlotOutsideAreCancelledWithoutAStorageCall) {
    Record(50, kFrameBytes);
    ASSERT_EQ(Boot(), 0);
    nand::ResetCallCount();
    EXPECT_EQ(Run(&GameMemCardMan::LoadReplayCACData, 5), MCOP_CANCELLED);
    EXPECT_EQ(Run(&GameMemCardMan::LoadReplayFrameData, -1), MCOP_CANCELLED);
    EXPECT_EQ(Run(&GameMemCardMan::SaveReplay, 7), MCOP_CANCELLED);
    EXPECT_EQ(nand::CallCount(), 0u);
    EXPECT_EQ(frames->Store().GetNumActivePins(), 0);
}

TEST_F(ReplayFile, ASaveHoldsAPinWhileItWaitsAndIsRefusedWhenNoneIsFree) {
    Record(200, kFrameBytes);
    ASSERT_EQ(Boot(), 0);
    auto* ui = dizov::SingletonHolder<FE::OvoIntegration>::Create(dizov::kMemCategory_FE);
    ui->SetReady(false);  // holds the save thread in a boot check
    ASSERT_TRUE(Cards().Init());
    Replays().SaveReplayContextData(1, "FIRST", 0, 0, 10, 100);
    ASSERT_TRUE(Cards().SaveReplay(1));
    EXPECT_EQ(frames->Store().GetNumActivePins(), 1);
    Replays().SaveReplayContextData(1, "SECOND", 0, 0, 20, 120);
    ASSERT_TRUE(Cards().SaveReplay(1)) << "refreshes the waiting save";
    EXPECT_EQ(frames->Store().GetNumActivePins(), 1) << "the new range pinned, the old one given back";
    int32_t pins[3];
    for (int32_t i = 0; i < 3; ++i) pins[i] = frames->Store().RequestPin(130 + 10 * uint32_t(i), 135 + 10 * uint32_t(i), 0);
    Replays().SaveReplayContextData(3, "THIRD", 0, 0, 30, 130);
    EXPECT_FALSE(Cards().SaveReplay(3)) << "every pin is taken";
    ui->SetReady(true);
    EXPECT_EQ(WaitDone(), MCOP_COMPLETED);
    EXPECT_EQ(frames->Store().GetNumActivePins(), 3) << "only the test's own pins are left";
    EXPECT_STREQ(reinterpret_cast<const char*>(ReadFile("replay0").data() + FR::ContextOffset(1) + 4), "SECOND");
    for (int32_t pin : pins) frames->Store().ReleasePin(pin);
}

TEST_F(ReplayFile, DisabledSavingTouchesNothingAndGivesThePinBack) {
    Record(100, kFrameBytes);
    ASSERT_EQ(Boot(), 0);
    Cards().Registry().mCanSave = false;
    nand::ResetCallCount();
    EXPECT_EQ(Save(0, "OFF", 0, 90), MCOP_COMPLETED);
    EXPECT_TRUE(Cards().LastMCOPWasNotSaved());
    EXPECT_EQ(nand::CallCount(), 0u);
    EXPECT_EQ(frames->Store().GetNumActivePins(), 0);
}

// Hostile files, one per rule, re-signed where a CRC guards the damage: each is refused with the
// command's result, only the refused record or slot is repaired, and the other slots load as stored.
struct Hostile {
    const char* what;
    int32_t slot;
    bool (GameMemCardMan::*post)(int32_t);  // a slot command, or
    bool (GameMemCardMan::*postAll)();      // one for every slot
    void (*damage)(Bytes& file, int32_t slot);
    bool thumbnailRepair;  // the repair rewrites only the thumbnail record
    bool storeOnly = false;  // only the frame store sees it: save check does not read frames into one
};

void Context(Bytes& f, int32_t slot, uint32_t field, uint32_t value) {
    PutBE32(f, FR::ContextOffset(slot) + 4 + field, value);
    PutBE32(f, FR::ContextOffset(slot), GetCRC(f.data() + FR::ContextOffset(slot) + 4, FR::kContextBytes));
}
// A chunk head at `position` of the slot's area, with `length` and the CRC of what follows it.
void Chunk(Bytes& f, int32_t slot, uint32_t position, int32_t length) {
    const uint32_t at = FR::FramesOffset(slot) + position;
    PutBE32(f, at + 4, uint32_t(length));
    const uint32_t n = length > 0 && uint32_t(length) <= FR::kMaxChunk ? uint32_t(length) : 0;
    PutBE32(f, at, n ? GetCRC(f.data() + at + 8, n) : 0);
}

const Hostile kHostile[] = {
    {"level 21", 1, nullptr, &GameMemCardMan::LoadReplayContextData, [](Bytes& f, int32_t s) { Context(f, s, 24, 21); }, false},
    {"character 18", 1, nullptr, &GameMemCardMan::LoadReplayContextData, [](Bytes& f, int32_t s) { Context(f, s, 28, 18); }, false},
    {"start after end", 1, nullptr, &GameMemCardMan::LoadReplayContextData, [](Bytes& f, int32_t s) { Context(f, s, 32, 5000); }, false},
    {"negative start", 1, nullptr, &GameMemCardMan::LoadReplayContextData,
     [](Bytes& f, int32_t s) { Context(f, s, 32, uint32_t(-3)); }, false},
    {"name without terminator", 1, nullptr, &GameMemCardMan::LoadReplayContextData,
     [](Bytes& f, int32_t s) {
         std::memset(f.data() + FR::ContextOffset(s) + 4, 'N', 24);
         Context(f, s, 24, 2);
     },
     false},
    {"context CRC", 1, nullptr, &GameMemCardMan::LoadReplayContextData, [](Bytes& f, int32_t s) { f[FR::ContextOffset(s) + 6] ^= 1; }, false},
    {"chunk of 0x40001 bytes", 1, &GameMemCardMan::LoadReplayFrameData, nullptr, [](Bytes& f, int32_t s) { Chunk(f, s, 0, 0x40001); }, false},
    {"negative chunk", 1, &GameMemCardMan::LoadReplayFrameData, nullptr, [](Bytes& f, int32_t s) { Chunk(f, s, 0, -8); }, false},
    {"chunk past the area", 1, &GameMemCardMan::LoadReplayFrameData, nullptr,
     [](Bytes& f, int32_t s) {
         uint32_t at = 0;
         for (int i = 0; i < 8; ++i, at += 8 + FR::kMaxChunk) Chunk(f, s, at, int32_t(FR::kMaxChunk));
         Chunk(f, s, at, int32_t(FR::kMaxChunk));  // would end 72 bytes past the area
     },
     false},
    {"chunk CRC", 1, &GameMemCardMan::LoadReplayFrameData, nullptr, [](Bytes& f, int32_t s) { f[FR::FramesOffset(s) + 100] ^= 4; }, false},
    {"chunk the store refuses", 1, &GameMemCardMan::LoadReplayFrameData, nullptr,
     [](Bytes& f, int32_t s) {
         PutBE32(f, FR::FramesOffset(s) + 8 + 12, 77);  // the state's header count
         Chunk(f, s, 0, int32_t(GetBE32(f, FR::FramesOffset(s) + 4)));
     },
     false, true},
    {"frames behind a custom character", 1, &GameMemCardMan::LoadReplayCACData, nullptr,
     [](Bytes& f, int32_t s) { f[FR::FramesOffset(s) + 100] ^= 4; }, false},
    {"custom character CRC", 1, &GameMemCardMan::LoadReplayCACData, nullptr, [](Bytes& f, int32_t s) { f[FR::CACOffset(s) + 9] ^= 2; }, false},
    {"custom character of no body shape, signed", 1, &GameMemCardMan::LoadReplayCACData, nullptr,
     [](Bytes& f, int32_t s) {
         PutBE32(f, FR::CACOffset(s) + 4 + 8240, 9);
         PutBE32(f, FR::CACOffset(s), GetCRC(f.data() + FR::CACOffset(s) + 4, FR::kCACBytes));
     },
     false},
    {"thumbnail CRC", 1, nullptr, &GameMemCardMan::LoadReplayThumbnailData,
     [](Bytes& f, int32_t s) { f[FR::ThumbnailOffset(s) + 40] ^= 8; }, true},
};

TEST_F(ReplayFile, HostileFilesAreRefusedAndOnlyTheRefusedRecordIsRepaired) {
    Record(400, kFrameBytes);
    ASSERT_EQ(Boot(), 0);
    for (int32_t slot = 0; slot < 3; ++slot) ASSERT_EQ(Save(slot, ("SLOT " + std::to_string(slot)).c_str(), 10 + slot * 50, 300 + slot * 20), MCOP_COMPLETED);
    const Bytes good = ReadFile("replay0");
    const std::string home = mFolder + std::string(nand::kHomeDir);
    EXPECT_EQ(corvalo::tools::save::CheckSaveFolder(home), std::vector<std::string>{});
    const std::string dump = corvalo::tools::save::DumpSaveFolder(home);
    EXPECT_NE(dump.find("slot 1: \"SLOT 1\", level 6, character 1, frames 60-320, context ok"), std::string::npos) << dump;
    EXPECT_NE(dump.find("saved or damaged replays: 3 of 5"), std::string::npos) << dump;
    for (const Hostile& h : kHostile) {
        Bytes bad = good;
        h.damage(bad, h.slot);
        WriteFile("replay0", bad);
        // save check names the slot, with the game's own checks.
        const std::vector<std::string> faults = corvalo::tools::save::CheckSaveFolder(home);
        if (h.storeOnly) {
            EXPECT_TRUE(faults.empty()) << h.what;
        } else {
            EXPECT_EQ(faults.size(), 1u) << h.what;
            EXPECT_EQ(faults.empty() ? "" : faults[0].substr(0, 16), "replay0: slot " + std::to_string(h.slot) + ":") << h.what;
        }
        Replays().DefaultData();
        frames->Store().Reset();
        ASSERT_EQ(h.post ? Run(h.post, h.slot) : Run(h.postAll), MCOP_CANCELLED) << h.what;
        EXPECT_EQ(Cards().GetLastMCOPResult(), 0) << h.what;
        const Bytes after = ReadFile("replay0");
        // The file now: the damaged one with only the refused record or slot emptied.
        Bytes expected = bad;
        auto blank = [&](uint32_t at, uint32_t n) {
            std::fill(expected.begin() + at + 4, expected.begin() + at + 4 + n, 0);
            PutBE32(expected, at, GetCRC(expected.data() + at + 4, n));
        };
        if (h.thumbnailRepair) {
            blank(FR::ThumbnailOffset(h.slot), FR::kThumbnailBytes);
        } else {
            blank(FR::ContextOffset(h.slot), FR::kContextBytes);
            blank(FR::ThumbnailOffset(h.slot), FR::kThumbnailBytes);
            blank(FR::CACOffset(h.slot), FR::kCACBytes);
            for (uint32_t i = 0; i < 8; ++i) expected[FR::FramesOffset(h.slot) + i] = 0;
        }
        EXPECT_TRUE(after == expected) << h.what << ": something besides the refused record was written";
        if (h.post == &GameMemCardMan::LoadReplayFrameData) {
            EXPECT_TRUE(frames->Store().GetDataTracker()->IsEmpty()) << h.what;
        }
        if (h.postAll == &GameMemCardMan::LoadReplayContextData) {
            EXPECT_STREQ(Replays().GetContext(0)->name, "SLOT 0") << h.what;
            EXPECT_STREQ(Replays().GetContext(2)->name, "SLOT 2") << h.what;
            EXPECT_EQ(Replays().GetContext(1)->name[0], 0) << h.what;
        }
        // The other replays still load.
        ASSERT_EQ(Run(&GameMemCardMan::LoadReplayFrameData, 2), MCOP_COMPLETED) << h.what;
        EXPECT_TRUE(frames->Restores(330, kFrameBytes)) << h.what;
        if (h.thumbnailRepair) {
            EXPECT_EQ(SwapThumbnail(h.slot)[40], 0) << "shown blank";
            EXPECT_EQ(SwapThumbnail(0)[40], thumbnail[40]);
        }
        WriteFile("replay0", good);
    }
}

TEST_F(ReplayFile, TheBootCheckRepairsOnlyWhatIsMissingOrRefused) {
    Record(200, kFrameBytes);
    ASSERT_EQ(Boot(), 0);
    ASSERT_EQ(Save(0, "KEEP", 0, 150), MCOP_COMPLETED);
    ASSERT_EQ(Save(3, "DAMAGED", 10, 160), MCOP_COMPLETED);
    const Bytes replays = ReadFile("replay0"), profiles = ReadFile("profiles"), banner = ReadFile("banner.bin");
    const Bytes screenshots = ReadFile("screenshots");
    const uint32_t kOthers = FileProfiles::kBlocks + FileBanner::kBlocks + FileScreenshots::kBlocks;
    const Bytes fresh = [&] {
        Remount();
        std::filesystem::rename(HostFile("replay0"), mFolder + "/kept");
        EXPECT_EQ(Boot(), 0);
        return ReadFile("replay0");
    }();
    // Missing: made alone, with room asked for it alone.
    EXPECT_EQ(ReadFile("profiles"), profiles);
    EXPECT_EQ(ReadFile("banner.bin"), banner);
    EXPECT_EQ(ReadFile("screenshots"), screenshots);
    EXPECT_EQ(GetBE32(fresh, 4), FR::kTotalSize);
    for (const std::function<void()>& cut : std::vector<std::function<void()>>{
             [&] { WriteFile("replay0", Bytes(5, 0)); },                       // shorter than its header
             [&] { WriteFile("replay0", Bytes(FR::kFramesOffset + 100, 0)); },  // a zero header
         }) {
        Remount();
        cut();
        nand::Limits limits;
        limits.homeBlocks = kOthers + FR::kBlocks;  // room for the replay file, not for all four
        nand::SetLimits(limits);
        EXPECT_EQ(Boot(), 0) << "space is asked for the replay file alone";
        EXPECT_EQ(ReadFile("replay0"), fresh);
        EXPECT_EQ(ReadFile("profiles"), profiles);
        EXPECT_EQ(ReadFile("banner.bin"), banner);
        EXPECT_EQ(ReadFile("screenshots"), screenshots);
    }
    Remount();
    std::filesystem::remove(HostFile("replay0"));
    nand::Limits limits;
    limits.homeBlocks = kOthers + FR::kBlocks - 1;
    nand::SetLimits(limits);
    EXPECT_EQ(Boot(), kMCResult_NoSpace);
    EXPECT_EQ(Cards().Registry().mRequiredUserBlocks.load(), (FR::kBlocks + 7) / 8);

    // A damaged context empties its own slot; the rest of the file stays.
    Remount();
    Bytes bad = replays;
    bad[FR::ContextOffset(3) + 8] ^= 1;
    WriteFile("replay0", bad);
    ASSERT_EQ(Boot(), 0);
    Bytes after = ReadFile("replay0");
    EXPECT_EQ(Bytes(after.begin(), after.begin() + FR::ContextOffset(3)), Bytes(replays.begin(), replays.begin() + FR::ContextOffset(3)));
    EXPECT_EQ(Bytes(after.begin() + FR::ContextOffset(3), after.begin() + FR::ContextOffset(4)),
              Bytes(fresh.begin() + FR::ContextOffset(3), fresh.begin() + FR::ContextOffset(4)));
    EXPECT_EQ(Area(after, 0, 4096), Area(replays, 0, 4096));
    EXPECT_EQ(Area(after, 3, 8), Area(fresh, 3, 8));
    EXPECT_STREQ(Replays().GetContext(0)->name, "KEEP");
    EXPECT_EQ(ReadFile("profiles"), profiles);

    // A header with the right version and another size is unreadable: -43, nothing written.
    Remount();
    bad = replays;
    PutBE32(bad, 4, FR::kTotalSize + 1);
    WriteFile("replay0", bad);
    EXPECT_EQ(Boot(), kMCResult_WrongVersion);
    EXPECT_EQ(ReadFile("replay0"), bad);

    // A storage failure while reading the contexts repairs nothing.
    Remount();
    nand::MarkCorrupt(std::string(nand::kHomeDir) + "/replay0");
    EXPECT_EQ(Boot(), NAND_RESULT_CORRUPT);
    EXPECT_EQ(ReadFile("replay0"), bad);
}

}  // namespace
