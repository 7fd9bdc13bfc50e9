// Clip parts through the fetch system: a database is indexed, then every clip and pose is fetched
// by a raw and a compressed fetch system at several times, whatever codec its chunk names, so
// each part meets both decoders. Only what a bad part may change is written: the pose buffers.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Zadivo/FetchSys.h"
#include "ZadivoFormat/DataBase.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    corvalo::fuzz::Platform();
    std::vector<corvalo::fuzz::AlignedLine> block = corvalo::fuzz::AlignedCopy(data, size);
    Zadivo::DataBaseManager manager;
    Zadivo::DataBase db(&manager);
    if (!db.SetDBContent(block.data(), uint32_t(size), Zadivo::E_DONT_DELETE)) return 0;
    const Zadivo::HierarchyData* h = db.GetHierarchy();
    if (!h) return 0;
    void* job = nullptr;
    Zadivo::FetchSys raw(&manager, h, job, 1, 4, 0.5f, true, Zadivo::RAW);
    Zadivo::FetchSys vbr(&manager, h, job, 1, 4, 0.5f, true, Zadivo::VBR);
    std::vector<AnimCmdSys::SQTExt> pose(h->mNbBones);
    const float times[][2] = {{0.0f, 0.0f}, {0.1f, 0.25f}, {0.9f, 0.05f}, {5.0f, 7.0f}, {-1.0f, 1e30f}};
    for (const auto& [name, header] : db.GetAnimations()) {
        const uint32_t id = header->mGUID;
        for (Zadivo::FetchSys* fs : {&raw, &vbr}) {
            for (const auto& t : times)
                for (uint32_t mode = 0; mode < 4; ++mode) fs->GetSQTs(id, t[0], t[1], mode & 1, (mode & 2) != 0, pose.data());
            if (const Zadivo::DataHeaderSt* p = db.GetPose(name)) fs->GetSQTsForPose(p->mGUID, pose.data());
        }
    }
    return 0;
}
