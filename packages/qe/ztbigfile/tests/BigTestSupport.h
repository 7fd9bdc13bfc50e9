#pragma once
// What the archive tests share: an allocator that keeps a record of every live block, the
// file-system manager over a disc folder of archive fixtures written by our writer, and one
// archive driver registered under "big:".

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "TwMalloc/ICoreAllocator.h"
#include "tools/big/BigWriter.h"
#include "ztbigfile/BigHandler.h"

namespace bigtest {

class RecordingAllocator : public Qe::Allocator::ICoreAllocator {
public:
    struct Block {
        size_t size;
        std::string name;
        unsigned int flags;
        unsigned int align;
    };
    void* Alloc(size_t size, const char* name, unsigned int flags) override { return Alloc(size, name, flags, 16, 0); }
    void* Alloc(size_t size, const char* name, unsigned int flags, unsigned int align, unsigned int offset) override;
    void Free(void* block, size_t size) override;

    size_t LiveCount();
    std::vector<Block> Live();             // in no particular order
    std::vector<Block> AllocatedSince(size_t mark);  // every allocation after the mark, freed or not
    size_t Mark();

private:
    std::mutex mLock;
    std::map<void*, Block> mLive;
    std::vector<Block> mHistory;
};

RecordingAllocator& Memory();
zt::core::BigHandler& Handler();  // registered once, over Memory()

std::vector<uint8_t> Pattern(size_t n, uint32_t seed);      // varied bytes, barely compressible
std::vector<uint8_t> Text(size_t n);                        // compressible text
std::vector<uint8_t> Build(const corvalo::tools::big::Options& options,
                           const std::vector<corvalo::tools::big::Member>& members);

}  // namespace bigtest
