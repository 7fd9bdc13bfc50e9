#include "tests/fuzz/KitTypes.h"

#include <cstdlib>

#include "motionkit/consoleBinaryFormatters.h"
#include "motionkit/dataStream.h"
#include "motionkit/lmInterface.h"
#include "motionkit/serialIPC.h"

namespace corvalo::fuzz {

using namespace RuRode;

namespace {
void* KitAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void KitFree(void* block) { std::free(block); }
}  // namespace

void OpenKit() {
    static const bool open = [] {
        lmOpenMemoryCallback(&KitAlloc, &KitFree);
        kitLeaf::getR2();
        kitNode::getR2();
        consolePersistList<kitString>::getR2();
        matrixDynamic<float>::getR2();
        return true;
    }();
    (void)open;
}

std::vector<uint8_t> SaveKit(KitFormat format, persistent* root) {
    std::vector<uint8_t> buffer(1u << 16);
    aptr<serialIPC> channel(kitNew<consoleMemorySerialIPC>(static_cast<void*>(buffer.data()), uint32_t(buffer.size())));
    bool ok;
    {
        archive* ar;
        if (format == KitFormat::Binary) {
            ar = kitNew<consoleBinaryArchive>(channel, true);
        } else {
            ar = kitNew<archive>();
            auto* formatter = kitNew<blockGenerator>();
            auto* stream = kitNew<outputDataStream>();
            stream->setIPC(channel);
            formatter->setDataStream(stream);
            ar->adoptFormatter(formatter);
        }
        ar->persistOwnedPointer("p", root);
        ar->close();
        ok = !ar->failed();
        kitDelete(ar);
    }
    if (!ok) return {};
    buffer.resize(static_cast<consoleMemorySerialIPC*>(channel.get())->getTransferred());
    buffer.insert(buffer.begin(), uint8_t(format));
    return buffer;
}

persistent* LoadKit(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 24)) return nullptr;
    const auto format = KitFormat(data[0] & 1);
    aptr<serialIPC> channel(kitNew<consoleMemorySerialIPC>(static_cast<const void*>(data + 1), uint32_t(size - 1)));
    archive* ar;
    if (format == KitFormat::Binary) {
        ar = kitNew<consoleBinaryArchive>(channel, false);
    } else {
        ar = kitNew<archive>();
        auto* formatter = kitNew<blockParser>();
        auto* stream = kitNew<inputDataStream>();
        stream->setIPC(channel);
        formatter->setDataStream(stream);
        ar->adoptFormatter(formatter);
    }
    persistent* root = nullptr;
    ar->persistOwnedPointer("p", root);
    const bool ok = ar->finish();
    ar->close();
    kitDelete(ar);
    if (!ok) {
        kitDelete(root);
        return nullptr;
    }
    return root;
}

}  // namespace corvalo::fuzz
