// Recorded frame blocks into the presentation's restoreables: any slot bytes, any blend factor,
// either direction. Byte 0 picks the restoreable (1 simulation record, 2 camera, 3 skater,
// 4 sound, 5 movable objects), byte 1 the blend factor and the rewinding flag, bytes 2-3 the
// length of slot 0; slot 1 is the rest. The skater is restored twice: without its databases, and
// posed over the demo disc's animation databases (built from their descriptions into a scratch
// disc), so that the pose stream and the hand programs read the slot too.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "code/pres/restoreables/PresRestoreables.h"
#include "code/pres/restoreables/SkaterRestoreable.h"
#include "dizov/FileLoader.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tools/abin/AbinXml.h"
#include "ztfilesystem/FileSystem.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "frame restore: %s\n", what);
    std::abort();
}

// A skater restoreable over the demo disc's four animation databases.
Vyk::SkaterRestoreable& Posed() {
    static Vyk::SkaterRestoreable* const posed = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvalo-fuzz-restore-XXXXXX").string();
        if (!mkdtemp(pattern.data())) Fail("no disc folder");
        static std::filesystem::path disc = pattern;
        std::filesystem::create_directories(disc / "data" / "anim");
        for (const char* name : {"SkaterPresentationDB", "SkaterBodyPres", "SkaterLeftHand", "SkaterRightHand"}) {
            std::ifstream in(std::string(CORVALO_DISC_SOURCES) + "/anim/" + name + ".xml", std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            corvalo::tools::abin::AbinWriter writer;
            std::string error;
            if (!corvalo::tools::abin::ReadDescription(text, writer, error)) Fail(error.c_str());
            const std::vector<uint8_t> bytes = writer.Build();
            std::ofstream out(disc / "data" / "anim" / (std::string(name) + ".abin"), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        dizov::XAllocator::Instance();
        platform::dvd::SetDiscRoot(disc.string());
        DVDInit();
        zt::core::filesys::Options options;
        options.mAllocator = Qe::Allocator::ICoreAllocator::GetDefaultAllocator();
        if (!zt::core::filesys::Manager::CreateInstance(options)) Fail("no file system");
        if (!dizov::FileLoaderHolder::Create(dizov::kMemCategory_System)) Fail("no file loader");
        auto* r = new Vyk::SkaterRestoreable;
        if (!r->Init()) Fail("the demo databases do not pose the skater");
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(disc, ec);
        });
        return r;
    }();
    return *posed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 16)) return 0;
    corvalo::fuzz::Platform();
    const uint32_t which = data[0] % 5 + 1;
    const float t = float(data[1] & 0x7F) / 127.0f;
    const bool rewinding = (data[1] & 0x80) != 0;
    const size_t first = std::min<size_t>(size_t(data[2]) << 8 | data[3], size - 4);
    // Slot bytes in blocks of their own, 8-byte aligned as the frame store hands them out.
    std::vector<uint64_t> a((first + 7) / 8 + 1), b((size - 4 - first + 7) / 8 + 1);
    std::memcpy(a.data(), data + 4, first);
    std::memcpy(b.data(), data + 4 + first, size - 4 - first);
    DataSystem::IRestoreable::RestoreData d;
    d.mRestoreDataContainer[0] = {reinterpret_cast<const uint8_t*>(a.data()), uint32_t(first)};
    d.mRestoreDataContainer[1] = {reinterpret_cast<const uint8_t*>(b.data()), uint32_t(size - 4 - first)};
    d.mNumRestoreData = 2;
    d.mRestoreDataRate = rewinding ? -1.0f : 1.0f;
    d.mIsRewinding = rewinding;
    switch (which) {
    case 1: {
        Vyk::PresentationRestoreable r;
        r.Restore(d, t);
        (void)r.GetCurrentUpdateRate();
        break;
    }
    case 2: {
        Vyk::CameraRestoreable r;
        r.Restore(d, t);
        // A restored camera never carries a position that is not a number.
        if (r.GetRestores() && !std::isfinite(r.GetCameraMatrix().wAxis.x)) std::abort();
        break;
    }
    case 3: {
        Vyk::SkaterRestoreable r;
        r.Restore(d, t);
        if (r.HasRestored() && r.GetInterpolatedData(0).opacity > 255) std::abort();
        (void)r.GetHipsPos(0);
        Vyk::SkaterRestoreable& posed = Posed();
        posed.Restore(d, t);
        for (const auto& m : posed.GetSkaterBoneBuffer(0)) (void)m.wAxis.x;
        (void)posed.GetHipsPos(0);
        break;
    }
    case 4: {
        Vyk::AudioRestoreable r;
        r.Restore(d, t);
        if (r.mCount > 1) std::abort();
        break;
    }
    default: {
        Vyk::MovableObjectRestoreable r(nullptr);
        r.Restore(d, t);
        if (r.GetNumObjects() > Vyk::MovableObjectRestoreable::kMaxObjects) std::abort();
        for (uint32_t i = 0; i < r.GetNumObjects(); ++i) (void)r.GetMovableObject(i).mGUID;
        break;
    }
    }
    return 0;
}
