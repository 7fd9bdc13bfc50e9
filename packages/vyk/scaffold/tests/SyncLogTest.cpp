#include "scaffold/SyncLog.h"

#include <gtest/gtest.h>

#include <vector>

#include "scaffold/Crc.h"
#include "ztmath/Matrix.h"

namespace {

std::vector<std::vector<uint8_t>> gFed;

uint32_t Recording(const void* bytes, uint32_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    gFed.emplace_back(b, b + n);
    return n;
}

TEST(SyncLog, EachAdditionMultipliesTheChecksumBy33AndAddsTheHash) {
    Vyk::SyncLog log(Vyk::SL_High, Vyk::SS_World, Vyk::GetCRC);
    EXPECT_EQ(log.GetCRC(), 0u);
    const uint8_t first[] = {'a', 'b', 'c', 'd'};
    const uint8_t second[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    log.AddBytes(first, 4);
    EXPECT_EQ(log.GetCRC(), 0x61626364u);
    log.AddBytes(second, 8);
    EXPECT_EQ(log.GetCRC(), uint32_t(0x61626364u * 33u + 0x582A5423u));
    log.Clear();
    EXPECT_EQ(log.GetCRC(), 0u);
}

TEST(SyncLog, ValuesAreFedAsBigEndianBytes) {
    gFed.clear();
    Vyk::SyncLog log(Vyk::SL_Low, Vyk::SS_Entity, Recording);
    Vyk::DoCRC(log, uint32_t{0x01020304u});
    Vyk::DoCRC(log, 1.0f);
    ASSERT_EQ(gFed.size(), 2u);
    EXPECT_EQ(gFed[0], (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(gFed[1], (std::vector<uint8_t>{0x3F, 0x80, 0, 0}));
    EXPECT_EQ(log.GetCRC(), 4u * 33u + 4u);

    gFed.clear();
    const zt::math::fpu::Matrix44AffineTemplate<float> m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1);
    Vyk::DoCRC(log, m);
    ASSERT_EQ(gFed.size(), 4u);  // one addition per row
    EXPECT_EQ(gFed[0], (std::vector<uint8_t>{0x3F, 0x80, 0, 0, 0x40, 0, 0, 0, 0x40, 0x40, 0, 0}));
    EXPECT_EQ(gFed[3], (std::vector<uint8_t>{0x41, 0x20, 0, 0, 0x41, 0x30, 0, 0, 0xBF, 0x80, 0, 0}));
}

TEST(SyncLog, IsReleasedThroughItsReferenceCount) {
    auto* log = new Vyk::SyncLog(Vyk::SL_Med, Vyk::SS_World, Vyk::GetCRC);
    log->AddRef();
    log->AddRef();
    log->Release();
    EXPECT_EQ(log->GetRefCount(), 1);
    log->Release();  // deleted here; the sanitizer build checks nothing leaks
    EXPECT_EQ(Vyk::SyncLog::GetHighWaterMark(Vyk::SL_Med), 0u);
}

}  // namespace
