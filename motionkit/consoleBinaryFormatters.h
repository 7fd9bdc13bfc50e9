#pragma once
// The binary formatters of the classifier file and the archive that joins formatter, stream
// and memory channel. Plain blocks carry no header; a new object is the byte 1, its uint32
// stream type index and, at the type's first use in the stream, its name.

#include <cstdint>

#include "motionkit/aptr.h"
#include "motionkit/archive.h"
#include "motionkit/blockFormatters.h"
#include "motionkit/serialIPC.h"

namespace RuRode {

class consoleBinaryGenerator : public blockGenerator {
public:
    bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamic) override;
    void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& id) override;
};

class consoleBinaryParser : public blockParser {
public:
    bool beginBlock(int32_t typeIndex, int32_t nameIndex, int32_t& count, bool dynamic) override;
    void pointerReference(int32_t typeIndex, int32_t nameIndex, int32_t& id) override;
};

class consoleBinaryArchive : public archive {
public:
    consoleBinaryArchive(const aptr<serialIPC>& channel, bool writing);
    ~consoleBinaryArchive() override;  // closes first: a writer's last chunk reaches the channel

private:
    void init(const aptr<serialIPC>& channel, bool writing);
};

// The binary archive over a memory channel.
template <class A> class consoleMemoryArchive : public A {
public:
    using A::A;
};

}  // namespace RuRode
