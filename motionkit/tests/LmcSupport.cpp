#include "motionkit/tests/LmcSupport.h"

#include <cstdarg>
#include <cstdio>

#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/lmSerial.h"

namespace kittest {

using corvalo::tools::lmc::LmcBytes;
using corvalo::tools::lmc::MotionDesc;

std::string LmcTest::sunk;
std::string LmcTest::printed;

void LmcTest::Sink(const char* text) { sunk += text; }

int LmcTest::Print(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    printed += buffer;
    return 0;
}

void LmcTest::SetUp() {
    KitTest::SetUp();
    sunk.clear();
    printed.clear();
    RuRode::consoleExceptionUtil::silentSink = &Sink;
    mSavedPrint = RuRode::ikPrintF;
    RuRode::ikPrintF = &Print;
}

void LmcTest::TearDown() {
    RuRode::consoleExceptionUtil::silentSink = nullptr;
    RuRode::ikPrintF = mSavedPrint;
    KitTest::TearDown();
}

MotionDesc MotionDescWith(int raw, const std::string& name, bool embedded) {
    MotionDesc desc;
    for (int i = 0; i < raw; ++i) desc.raw.push_back({float(i % 7) * 0.5f, -1.0f + float(i % 3), float(i) * 0.25f});
    // Stored processed samples that resampling would not give, so a resample shows.
    desc.processed = {{9.0f, 9.0f, 9.0f}, {8.0f, 7.0f, 6.0f}};
    desc.proc2Raw = {1, raw > 0 ? raw - 1 : 0};
    desc.hasMetadata = !name.empty();
    desc.md.name = name;
    desc.md.ints = {{"take", 3}};
    desc.md.texts = {{"who", "tester"}};
    desc.embedded = embedded;
    if (embedded) {
        desc.motionStart = 2;
        desc.motionEnd = uint32_t(raw > 0 ? raw - 1 : 0);
        desc.background = {{0, 1}, {5, 9}};
    }
    return desc;
}

lm::motion* MotionFrom(const MotionDesc& desc) {
    lm::motion* m;
    if (desc.embedded) {
        auto* e = RuRode::kitNew<lm::embeddedMotion>(desc.hasMetadata ? desc.md.name.c_str() : nullptr, int16_t(-1));
        e->setRawMotionStart(desc.motionStart);
        e->setRawMotionEnd(desc.motionEnd);
        for (const auto& b : desc.background) e->backgroundMotions.items.emplace_back(b[0], b[1]);
        m = e;
    } else {
        m = RuRode::kitNew<lm::motion>(desc.hasMetadata ? desc.md.name.c_str() : nullptr, int16_t(-1));
    }
    for (const auto& s : desc.raw) m->graw.push_back(lmAccState{s[0], s[1], s[2]});
    for (const auto& s : desc.processed) m->gproc.push_back(lmAccState{s[0], s[1], s[2]});
    m->proc2RawMap.items.assign(desc.proc2Raw.begin(), desc.proc2Raw.end());
    if (m->md) {
        for (const auto& [k, v] : desc.md.ints) m->md->pm.intProperties.entries[RuRode::kitString(k.c_str())] = v;
        for (const auto& [k, v] : desc.md.texts)
            m->md->pm.stringProperties.entries[RuRode::kitString(k.c_str())] = RuRode::kitString(v.c_str());
    }
    return m;
}

LmcBytes KitEnvelope(uint32_t revision) {
    LmcBytes bytes(revision);
    bytes.envelope(lm::readableHeader::copyrightBanner(), "", lm::readableHeader::versionBanner());
    return bytes;
}

}  // namespace kittest
