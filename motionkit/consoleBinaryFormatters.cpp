#include "motionkit/consoleBinaryFormatters.h"

#include "motionkit/dataStream.h"

namespace RuRode {

bool consoleBinaryGenerator::beginBlock(int32_t typeIndex, int32_t, int32_t&, bool dynamic) {
    if (!dynamic) return true;
    bool isNew = false;
    const char* name = nullptr;
    uint32_t index = uint32_t(streamTypeIndex(typeIndex, isNew, name));
    writeValue(uint8_t(1));
    writeValue(index);
    if (isNew) writeSizeAndString(kitString(name));
    return true;
}

void consoleBinaryGenerator::pointerReference(int32_t typeIndex, int32_t, int32_t& id) {
    writeValue(uint8_t(0));
    writeValue(uint32_t(typeIndex));
    writeValue(id);
}

bool consoleBinaryParser::beginBlock(int32_t, int32_t, int32_t&, bool dynamic) {
    if (dynamic) {
        uint8_t marker = 0;
        uint32_t index = 0;
        readValue(marker);
        readValue(index);
    }
    return true;
}

void consoleBinaryParser::pointerReference(int32_t, int32_t, int32_t& id) {
    uint8_t marker = 0;
    if (!readValue(marker)) return;
    if (marker != 0) {
        readNewObject(id, false);
        return;
    }
    uint32_t type = 0;
    readValue(type);
    readValue(id);
}

consoleBinaryArchive::consoleBinaryArchive(const aptr<serialIPC>& channel, bool writing) { init(channel, writing); }

consoleBinaryArchive::~consoleBinaryArchive() { close(); }

void consoleBinaryArchive::init(const aptr<serialIPC>& channel, bool writing) {
    if (channel) channel->connect();
    consoleFormatterBase* formatter;
    dataStream* stream;
    if (writing) {
        formatter = kitNew<consoleBinaryGenerator>();
        stream = kitNew<outputDataStream>();
    } else {
        formatter = kitNew<consoleBinaryParser>();
        stream = kitNew<inputDataStream>();
    }
    stream->setIPC(channel);
    formatter->setDataStream(stream);
    adoptFormatter(formatter);
}

}  // namespace RuRode
