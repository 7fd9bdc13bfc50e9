// UI movie loading: the input is the parts {movie image, constant file}. A completed load must
// either refuse the files with the image bytes unchanged, or resolve them, and unload back to a
// stored form that passes the check again and that a second load and unload leaves byte for byte.
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "dizov/cCHeap.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoValueVector.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoValue.h"
#include "ovo/StringPool.h"
#include "ovo/ZADUD_PoolManager.h"
#include "platform/os/OSMemory.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/OvoFuzzHost.h"
#include "tests/fuzz/ReaderInputs.h"

namespace {

using Span = std::span<const uint8_t>;
using corvalo::fuzz::OvoHeap;

OvoLoader* sLoader = nullptr;  // lives as long as the process

void Runtime() {
    static const bool up = [] {
        corvalo::fuzz::OvoValueLayerUp();
        sLoader = new OvoLoader;
        return sLoader != nullptr;
    }();
    if (!up) std::abort();
}

struct Loaded {
    bool accepted = false;
    std::vector<uint8_t> after;  // the image once its file is gone
};

Loaded LoadOnce(const std::vector<uint8_t>& image, Span constants) {
    Loaded out;
    auto* img = static_cast<uint8_t*>(OvoHeap().MallocAligned(uint32_t(image.size() + 4), 32, 0, 0, dizov::MemCategoryID(0)));
    if (!img) std::abort();
    if (!image.empty()) std::memcpy(img, image.data(), image.size());
    std::vector<uint8_t> cf(constants.begin(), constants.end());
    {
        OvoSharedPtr<OvoFile> file = sLoader->Load("fuzz");
        sLoader->Update();  // no host reader: the file waits for data
        out.accepted = sLoader->CompleteLoad(file.get(), img, uint32_t(image.size()), cf.data(),
                                                 uint32_t(cf.size()), kOvoKeepHostData);
        sLoader->Update();
        sLoader->Update();  // an import of itself fails here
        OvoReleaseDeferredValues();
    }
    if (sLoader->FileCount() != 0) std::abort();  // a file outlived every reference
    OvoReleaseDeferredValues();
    OvoFreeOutstandingTextures();
    out.after.assign(img, img + image.size());
    OvoHeap().Free(img);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Runtime();
    const std::vector<Span> parts = corvalo::fuzz::SplitParts(Span(data, size));
    const Span ovo = parts.size() > 0 ? parts[0] : Span(), constants = parts.size() > 1 ? parts[1] : Span();
    const std::vector<uint8_t> image(ovo.begin(), ovo.end());
    const Loaded first = LoadOnce(image, constants);
    if (!first.accepted) {
        if (first.after != image) std::abort();  // refused untouched
        return 0;
    }
    // Unloaded, the image is a stored form again: it passes the check (through 4-aligned bytes).
    std::vector<uint32_t> aligned((first.after.size() + 3) / 4 + 1);
    std::memcpy(aligned.data(), first.after.data(), first.after.size());
    if (!OvoCheckMovie(reinterpret_cast<const uint8_t*>(aligned.data()), uint32_t(first.after.size()),
                       constants.data(), uint32_t(constants.size()))
             .ok) {
        std::abort();
    }
    const Loaded second = LoadOnce(first.after, constants);
    if (!second.accepted || second.after != first.after) std::abort();
    return 0;
}
