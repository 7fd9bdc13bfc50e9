#include "tools/lmc/LmcWriter.h"

#include "motionkit/blockFormatters.h"
#include "motionkit/consoleBinaryFormatters.h"
#include "motionkit/consoleExceptionUtil.h"
#include "motionkit/dataStream.h"
#include "motionkit/lmSerial.h"
#include "motionkit/serialIPC.h"

namespace corvalo::tools::lmc {

namespace {

constexpr uint32_t kFirstCapacity = 1u << 16;
constexpr uint32_t kLargestCapacity = 1u << 28;

std::string* gMessages = nullptr;

void CollectMessage(const char* text) {
    if (gMessages) *gMessages += text;
}

// Keeps the type names the load met, in stream order.
class InspectingSerial : public lm::serial {
public:
    explicit InspectingSerial(std::vector<std::string>* table) : mTable(table) {}

protected:
    void inspectLoad(RuRode::archive& ar) override {
        auto* parser = dynamic_cast<RuRode::blockParser*>(ar.getFormatter());
        if (!mTable || !parser) return;
        const RuRode::stringToIntMap& types = parser->streamTypes();
        for (int32_t i = 0; i < types.getSize(); ++i) mTable->push_back(types.getName(i));
    }

private:
    std::vector<std::string>* mTable;
};

}  // namespace

std::vector<uint8_t> WriteLmc(RuRode::persistent* root, uint32_t revision) {
    for (uint32_t capacity = kFirstCapacity; capacity <= kLargestCapacity; capacity *= 4) {
        std::vector<uint8_t> buffer(capacity);
        RuRode::aptr<RuRode::serialIPC> channel(
            RuRode::kitNew<RuRode::consoleMemorySerialIPC>(static_cast<void*>(buffer.data()), capacity));
        if (!channel) return {};
        bool ok;
        bool full;
        {
            auto* ar = RuRode::kitNew<RuRode::consoleBinaryArchive>(channel, true);
            if (!ar) return {};
            ar->getVersion().versionID = revision;
            lm::serial writer;
            writer.serialSize = 0;
            writer.checksum = 0;
            writer.persist(*ar, root);
            ar->close();
            ok = !ar->failed();
            RuRode::dataStream* stream = ar->getFormatter() ? ar->getFormatter()->getDataStream() : nullptr;
            full = stream && stream->failed();
            RuRode::kitDelete(ar);
        }
        uint32_t written = static_cast<RuRode::consoleMemorySerialIPC*>(channel.get())->getTransferred();
        if (full) continue;  // the buffer ran full: again with more room
        if (!ok) return {};
        buffer.resize(written);
        PatchHeader(buffer);
        return buffer;
    }
    return {};
}

RuRode::persistent* ReadLmc(const std::vector<uint8_t>& file, std::string* messages,
                            std::vector<std::string>* typeTable) {
    auto previousSink = RuRode::consoleExceptionUtil::silentSink;
    gMessages = messages;
    RuRode::consoleExceptionUtil::silentSink = &CollectMessage;
    InspectingSerial reader(typeTable);
    RuRode::persistent* root = reader.unserialize(file.data(), int32_t(file.size()), 0);
    RuRode::consoleExceptionUtil::silentSink = previousSink;
    gMessages = nullptr;
    return root;
}

}  // namespace corvalo::tools::lmc
