#include "tools/lmc/LmcTool.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "motionkit/lmInterface.h"
#include "motionkit/lmSerial.h"
#include "motionkit/gaussianXMotionClassifier.h"
#include "motionkit/motion.h"
#include "motionkit/motionClassifier.h"
#include "tools/cli/HostFiles.h"
#include "tools/lmc/LmcBuild.h"
#include "tools/lmc/LmcBytes.h"
#include "tools/lmc/LmcWriter.h"

namespace corvalo::tools::lmc {

namespace {

void* HostAlloc(uint32_t bytes) { return std::malloc(bytes ? bytes : 1); }
void HostFree(void* block) { std::free(block); }

uint32_t LittleEndian32(const std::vector<uint8_t>& file, size_t at) {
    return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 | uint32_t(file[at + 3]) << 24;
}

void PrintMetadata(const lm::metadata* md, int depth, std::FILE* out) {
    if (!md) {
        std::fprintf(out, "%*smd: none\n", depth * 2, "");
        return;
    }
    std::fprintf(out, "%*smd: metadata name \"%s\", %zu int and %zu text properties\n", depth * 2, "",
                 md->getName().c_str(), md->pm.intProperties.entries.size(), md->pm.stringProperties.entries.size());
}

void PrintMotion(const lm::motion& m, int depth, std::FILE* out) {
    std::fprintf(out, "%*s%s: %zu raw, %zu processed, %zu map entries\n", depth * 2, "", m.getTypeName(), m.graw.size(),
                 m.gproc.size(), m.proc2RawMap.items.size());
    PrintMetadata(m.getMetadata(), depth + 1, out);
    if (!m._r1_()->isKindOf(lm::embeddedMotion::getR2())) return;
    const auto& e = static_cast<const lm::embeddedMotion&>(m);
    std::fprintf(out, "%*sbounds: start %d, end %d, %zu background\n", (depth + 1) * 2, "", int32_t(e.motionStart),
                 int32_t(e.motionEnd), e.backgroundMotions.items.size());
}

void PrintSummary(const char* label, const lm::summarize& s, int depth, std::FILE* out) {
    std::fprintf(out, "%*s%s: class \"%s\", %zu motions, %zu groups\n", depth * 2, "", label, s.className.c_str(),
                 s.classGestIndices.items.size(), s.groupMembership.gl.items.size());
}

void PrintTree(const RuRode::persistent* root, std::FILE* out) {
    const RuRode::typeTraitsBase* type = root->_r1_();
    if (type->isKindOf(lm::motion::getR2())) return PrintMotion(*static_cast<const lm::motion*>(root), 1, out);
    if (type->isKindOf(lm::motionSet::getR2())) {
        const auto& set = *static_cast<const lm::motionSet*>(root);
        std::fprintf(out, "  motionSet: %zu motions, controller type %d\n", set.size(), set.controllerType);
        for (size_t i = 0; i < set.size(); ++i)
            if (set[i]) PrintMotion(*set[i], 2, out);
        PrintSummary("gsRawSummary", set.gsRawSummary, 2, out);
        PrintSummary("gsProcSummary", set.gsProcSummary, 2, out);
        PrintMetadata(set.md, 2, out);
        return;
    }
    if (type->isKindOf(lm::gaussianXMotionClassifier::getR2())) {
        const auto& c = *static_cast<const lm::gaussianXMotionClassifier*>(root);
        std::fprintf(out, "  %s: %d classes, %zu arrays (%d trained), rejection %s, %s\n", root->getTypeName(),
                     c.classCount(), c.arrayCount(), c.nonUserArrayCount, c.allowRejectionByValidScores ? "on" : "off",
                     c.validate() ? "consistent" : "inconsistent");
        return;
    }
    std::fprintf(out, "  %s\n", root->getTypeName());
}

// What the kit's loader keeps: a classifier must also pass its own check.
bool Usable(const RuRode::persistent* root) {
    if (!root) return false;
    if (!root->_r1_()->isKindOf(lm::motionClassifier::getR2())) return true;
    return static_cast<const lm::motionClassifier*>(root)->validate();
}

// The kit over the host's memory for one call.
struct OpenKit {
    OpenKit() { lmOpenMemoryCallback(&HostAlloc, &HostFree); }
    ~OpenKit() { lmClose(); }
};

}  // namespace

bool Dump(const std::vector<uint8_t>& file, std::FILE* out) {
    if (file.size() >= 12) {
        uint32_t size = LittleEndian32(file, 0);
        uint32_t sum = LittleEndian32(file, 4);
        std::fprintf(out, "envelope: %zu bytes, serialSize %d, checksum %u", file.size(), int32_t(size), sum);
        if (size >= 8 && size <= file.size())
            std::fprintf(out, " (computed %u)", Checksum(file.data() + 8, size - 8));
        std::fprintf(out, "\nrevision: %u\n", LittleEndian32(file, 8));
    }
    std::string messages;
    std::vector<std::string> types;
    bool ok;
    {
        OpenKit kit;
        RuRode::persistent* root = ReadLmc(file, &messages, &types);
        std::fputs("types:\n", out);
        for (size_t i = 0; i < types.size(); ++i) std::fprintf(out, "  %zu %s\n", i, types[i].c_str());
        if (!messages.empty()) std::fprintf(out, "messages:\n%s", messages.c_str());
        ok = root != nullptr;
        if (root) {
            std::fputs("objects:\n", out);
            PrintTree(root, out);
        } else {
            std::fputs("refused\n", out);
        }
        RuRode::kitDelete(root);
    }
    return ok;
}

int RunLmc(int argc, const char* const* argv) {
    if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
        std::string description;
        if (!corvalo::tools::ReadHostFile(argv[2], description)) {
            std::fprintf(stderr, "lmc: cannot read %s\n", argv[2]);
            return 1;
        }
        std::vector<uint8_t> file;
        std::string error;
        if (!BuildLmc(description, file, error)) {
            std::fprintf(stderr, "lmc: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        std::ofstream out(argv[3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!out) {
            std::fprintf(stderr, "lmc: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc != 3 || (std::strcmp(argv[1], "dump") != 0 && std::strcmp(argv[1], "check") != 0)) {
        std::fputs("usage: corvalo-tool lmc dump FILE | lmc check FILE | lmc build DESC OUT\n", stderr);
        return 2;
    }
    std::vector<uint8_t> file;
    if (!corvalo::tools::ReadHostFile(argv[2], file) || file.size() > 0x7FFFFFFFu) {
        std::fprintf(stderr, "lmc: cannot read %s\n", argv[2]);
        return 1;
    }
    if (std::strcmp(argv[1], "dump") == 0) return Dump(file, stdout) ? 0 : 1;
    std::string messages;
    bool ok;
    {
        OpenKit kit;
        RuRode::persistent* root = ReadLmc(file, &messages);
        ok = Usable(root);
        if (root && !ok) messages = "the classifier does not hold together\n";
        RuRode::kitDelete(root);
    }
    if (ok) return 0;
    std::fprintf(stderr, "lmc: %s refused: %s", argv[2], messages.empty() ? "damaged data\n" : messages.c_str());
    return 1;
}

}  // namespace corvalo::tools::lmc
