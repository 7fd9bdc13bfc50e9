#include "ovo/OvoMovieWalk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoInterpreter.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderableGeometry.h"
#include "ovo/OvoValue.h"
#include "ovo/QeStringC.h"
#include "ovo/StringPool.h"
#include "ztcore/ConsoleAddress.h"

size_t OvoCharacterRecordSize(uint32_t type) {
    switch (type) {
    case OvoCharacterType_Shape: return sizeof(OvoCharacterShape);
    case OvoCharacterType_Text: return sizeof(OvoCharacterText);
    case OvoCharacterType_Font: return sizeof(OvoCharacterFont);
    case OvoCharacterType_Button: return sizeof(OvoCharacterButton);
    case OvoCharacterType_Sprite: return sizeof(OvoCharacterSprite);
    case OvoCharacterType_Bitmap: return sizeof(OvoCharacterBitmap);
    case OvoCharacterType_Morph: return sizeof(OvoCharacterMorph);
    case OvoCharacterType_Animation: return sizeof(OvoCharacterAnimation);
    case OvoCharacterType_StaticText: return sizeof(OvoCharacterStaticText);
    case OvoCharacterType_Sound:
    case OvoCharacterType_None:
    case OvoCharacterType_Video:
    case OvoCharacterType_Level:
    case OvoCharacterType_CustomControl: return sizeof(OvoCharacter);
    default: return 0;
    }
}

size_t OvoControlRecordSize(uint32_t type) {
    switch (type) {
    case OvoControlType_DoAction:
    case OvoControlType_FrameLabel:
    case OvoControlType_RemoveObject2:
    case OvoControlType_BackgroundColour: return 8;
    case OvoControlType_PlaceObject2: return sizeof(OvoControlPlace);
    case OvoControlType_StartSound:
    case OvoControlType_StartSoundStream: return 4;
    case OvoControlType_DoInitAction: return sizeof(OvoControlDoInitAction);
    default: return 0;
    }
}

namespace {

enum class Op : uint8_t { None, U1, U2, U4, Int, Url, Entries, Str, Func, Func2, Try, With };

Op OperandOf(uint8_t code) {
    switch (code) {
    case 0x77: case 0xB4: case 0xB7: return Op::U4;
    case 0xA3: case 0xB6: return Op::U2;
    case 0xA2: case 0xAE: case 0xAF: case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB5: case 0xB9:
        return Op::U1;
    case 0x81: case 0x87: case 0x99: case 0x9D: case 0x9F: case 0xB8: return Op::Int;
    case 0x83: return Op::Url;
    case 0x88: case 0x96: return Op::Entries;
    case 0x8B: case 0x8C: case 0xA1: case 0xA4: case 0xA5: case 0xA6: case 0xA7: return Op::Str;
    case 0x8E: return Op::Func2;
    case 0x8F: return Op::Try;
    case 0x94: return Op::With;
    case 0x9B: return Op::Func;
    default: return Op::None;
    }
}

// Codes the interpreter has a handler for; every other byte never starts a valid instruction.
bool HasHandler(uint8_t c) {
    if (c >= 0xBA) return false;
    switch (c) {
    case 0x01: case 0x02: case 0x03: case 0x16: case 0x19: case 0x1A: case 0x1B: case 0x1E: case 0x1F:
    case 0x2D: case 0x2E: case 0x2F: case 0x38: case 0x39: case 0x57: case 0x5F: case 0x68:
    case 0x82: case 0x84: case 0x85: case 0x86: case 0x89: case 0x8D: case 0x95: case 0x97: case 0x98:
    case 0x9C: case 0xA0:
        return false;
    default: break;
    }
    if (c >= 0x6A && c <= 0x6F) return false;
    if (c >= 0x78 && c <= 0x80) return false;
    if (c >= 0x90 && c <= 0x93) return false;
    if (c >= 0xA8 && c <= 0xAD) return false;
    return true;
}

uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void Put32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Byte roles in the check: records are read and rewritten and belong to one owner; strings are
// only read and may be shared by several pointers, never overlap a record.
enum : uint8_t { kFree = 0, kRecord = 1, kString = 2 };

}  // namespace

class OvoMovieWalker {
public:
    OvoMovieWalker(OvoWalkMode m, uint8_t* image, uint32_t imageSize, uint32_t imageBase, const uint8_t* constFile,
                   uint32_t constSize)
        : mode(m), img(image), size(imageSize), base(imageBase), cf(constFile), cfSize(constSize) {}

    OvoWalkMode mode;
    uint8_t* img;
    uint32_t size;
    uint32_t base;  // console address of the image (Resolve, Unresolve)
    const uint8_t* cf;
    uint32_t cfSize;
    int32_t nConstants = 0;
    uint32_t aConstants = 0;
    int32_t nCharacters = 0;
    int32_t counter = 0;
    uint32_t rootAt = 0;
    void* userData = nullptr;  // Resolve: the host's value, for the shapes' rendering units
    OvoFile* file = nullptr;
    std::vector<uint8_t> role;  // Check only
    OvoWalkResult result;

    bool Fail(const char* what, uint32_t at) {
        if (result.ok) {
            result.ok = false;
            std::snprintf(result.field, sizeof(result.field), "%s at 0x%X", what, at);
        }
        return false;
    }

    bool Fits(uint64_t at, uint64_t bytes) const { return at + bytes <= size; }

    // Claims bytes of a record: inside the image, 4-aligned when asked, owned by no one else.
    bool Claim(uint32_t at, uint64_t bytes, const char* what, bool aligned = true) {
        if (mode != OvoWalkMode::Check) return true;
        if (at == 0 || !Fits(at, bytes)) return Fail(what, at);
        if (aligned && (at & 3)) return Fail(what, at);
        for (uint64_t i = at; i < at + bytes; ++i) {
            if (role[i] != kFree) return Fail(what, at);
            role[i] = kRecord;
        }
        return true;
    }

    bool CheckString(const uint8_t* file, uint32_t fileSize, uint32_t at, const char* what, bool inImage) {
        if (at >= fileSize) return Fail(what, at);
        const void* end = std::memchr(file + at, 0, fileSize - at);
        if (!end) return Fail(what, at);
        if (inImage) {
            uint32_t last = uint32_t(static_cast<const uint8_t*>(end) - file);
            for (uint32_t i = at; i <= last; ++i) {
                if (role[i] == kRecord) return Fail(what, at);
                role[i] = kString;
            }
        }
        return true;
    }

    // A pointer slot of a claimed record: the stored offset comes back in `off` and the slot is
    // turned into the mode's form. Offsets are read once per slot, so the order is free.
    bool Ptr(uint32_t slot, uint32_t& off) {
        uint32_t v = Get32(img + slot);
        switch (mode) {
        case OvoWalkMode::Check: off = v; break;
        case OvoWalkMode::Resolve: off = v; Put32(img + slot, v ? v + base : 0); break;
        case OvoWalkMode::Unresolve: off = v ? v - base : 0; Put32(img + slot, off); break;
        }
        return true;
    }

    // A string pointer slot; 0 is allowed where `optional`.
    bool StrPtr(uint32_t slot, const char* what, bool optional = true) {
        uint32_t off = 0;
        Ptr(slot, off);
        if (mode != OvoWalkMode::Check) return true;
        if (off == 0) return optional ? true : Fail(what, slot);
        return CheckString(img, size, off, what, true);
    }

    bool Id(int32_t id, const char* what, uint32_t at, bool minusOne = false) {
        if (mode != OvoWalkMode::Check) return true;
        if (minusOne && id == -1) return true;
        if (id < 0 || id >= nCharacters) return Fail(what, at);
        return true;
    }

    bool Count(int32_t n, uint32_t at, const char* what) {
        if (mode == OvoWalkMode::Check && n < 0) return Fail(what, at);
        return true;
    }

    // An array slot: resolves it and claims count x stride bytes behind it. off = 0 with count 0
    // is an empty array.
    bool Array(uint32_t slot, int32_t count, uint32_t stride, uint32_t& off, const char* what) {
        Ptr(slot, off);
        if (mode != OvoWalkMode::Check) return true;
        if (count < 0) return Fail(what, slot);
        if (count == 0 && off == 0) return true;
        return Claim(off, uint64_t(count) * stride, what);
    }

    int32_t S32(uint32_t at) const { return int32_t(Get32(img + at)); }
    uint32_t U32(uint32_t at) const { return Get32(img + at); }

    // Dictionary and push entries.
    bool Entries(uint32_t at) {
        int32_t n = S32(at);
        uint32_t arr = 0;
        if (!Array(at + 4, n, 4, arr, "dictionary entries")) return false;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t e = arr + uint32_t(i) * 4;
            if (mode == OvoWalkMode::Check) {
                uint32_t k = U32(e);
                if (k >= uint32_t(nConstants)) return Fail("constant index", e);
                ++counter;
            } else if (mode == OvoWalkMode::Resolve) {
                Put32(img + e, MakeConstant(U32(e)));
                ++counter;
            } else {
                DropConstant(U32(e));
                Put32(img + e, uint32_t(counter++));
            }
        }
        return true;
    }

    uint32_t MakeConstant(uint32_t k) {
        const uint8_t* entry = cf + aConstants + k * 8;
        uint32_t kind = Get32(entry), word = Get32(entry + 4);
        OvoValue* v = nullptr;
        switch (kind) {
        case OvoVFT_StringValue: {
            OvoString* s = StringPool::GetFromPool(reinterpret_cast<const char*>(cf + word));
            return s ? zt::core::ToConsoleAddress(s) : 0;  // the pool holds its reference
        }
        case OvoVFT_None: v = gpUndefinedValue; break;
        case OvoVFT_Register: v = OvoRegister::Create(int32_t(word)); break;
        case OvoVFT_Boolean: v = OvoBoolean::Create(word != 0); break;
        case OvoVFT_Float: {
            float f;
            std::memcpy(&f, &word, 4);
            if (f == 0.0f) {
                v = OvoInteger::Create(0);
            } else {
                v = OvoFloat::Create(f);
            }
            break;
        }
        case OvoVFT_Integer: v = OvoInteger::Create(int32_t(word)); break;
        case OvoVFT_Lookup: v = OvoLookup::Create(int32_t(word)); break;
        default: break;
        }
        if (!v) return 0;
        v->AddRef();
        return zt::core::ToConsoleAddress(v);
    }

    void DropConstant(uint32_t address) {
        auto* v = static_cast<OvoValue*>(zt::core::FromConsoleAddress(address));
        if (!v) return;
        if (v->getType() == OvoVFT_StringValue) {
            StringPool::RemoveFromPool(static_cast<OvoString*>(v));
        } else {
            v->Release();
        }
    }

    // Check mode: the blocks a stream is inside (function bodies, try, catch and finally
    // blocks, innermost last), its instruction starts and the targets its branches name.
    struct Block {
        uint32_t start, end;
    };
    struct Target {
        uint32_t to, blockStart, blockEnd, at;
    };
    std::vector<Block> blocks;
    std::vector<uint32_t> starts;
    std::vector<Target> targets;

    Block Innermost(uint32_t streamStart) const { return blocks.empty() ? Block{streamStart, size} : blocks.back(); }

    // Opens a block of `bytes` at `at`; it must lie inside the block around it.
    bool Open(uint32_t at, uint32_t bytes, uint32_t streamStart) {
        const Block outer = Innermost(streamStart);
        if (uint64_t(at) + bytes > outer.end) return Fail("block size beyond its stream", at);
        blocks.push_back({at, at + bytes});
        return true;
    }

    void Branch(uint32_t to, uint32_t at, uint32_t streamStart) {
        const Block b = Innermost(streamStart);
        targets.push_back({to, b.start, b.end, at});
    }

    // At the End: every block closed, every target an instruction start of its own block or
    // that block's end.
    bool CloseStream(uint32_t endAt) {
        if (!blocks.empty()) return Fail("stream ends inside a block", endAt);
        std::sort(starts.begin(), starts.end());
        for (const Target& t : targets) {
            const bool inside = t.to >= t.blockStart && (t.to < t.blockEnd || t.to == t.blockEnd);
            const bool start = std::binary_search(starts.begin(), starts.end(), t.to);
            if (!inside || (!start && t.to != t.blockEnd)) return Fail("branch target", t.at);
        }
        return true;
    }

    // The stream pass: a flat walk to the first End, bodies and blocks included.
    bool Stream(uint32_t start) {
        if (mode == OvoWalkMode::Check && (start == 0 || start >= size)) return Fail("action stream", start);
        uint32_t pc = start;
        blocks.clear();
        starts.clear();
        targets.clear();
        for (;;) {
            if (mode == OvoWalkMode::Check) {
                if (pc >= size) return Fail("action stream runs off the image", start);
                while (!blocks.empty() && blocks.back().end == pc) blocks.pop_back();
                if (!blocks.empty() && pc > blocks.back().end) return Fail("instruction across a block end", pc);
                starts.push_back(pc);
                if (!Claim(pc, 1, "action stream", false)) return false;
                if (!HasHandler(img[pc])) return Fail("code without a handler", pc);
            }
            uint8_t code = img[pc++];
            if (code == 0) return mode != OvoWalkMode::Check || CloseStream(pc - 1);
            Op op = OperandOf(code);
            uint32_t n = 0;
            switch (op) {
            case Op::None: continue;
            case Op::U1: n = 1; break;
            case Op::U2: n = 2; break;
            case Op::U4: n = 4; break;
            default: break;
            }
            if (n) {
                if (!Claim(pc, n, "action operand", false)) return false;
                if (mode == OvoWalkMode::Check && code == 0x77) Branch(pc + U32(pc), pc, start);  // trace end
                pc += n;
                continue;
            }
            uint32_t at = (pc + 3) & ~3u;
            static constexpr uint32_t kRecordSize[] = {0, 0, 0, 0, 4, 8, 8, 4, 24, 28, 20, 4};
            uint32_t bytes = kRecordSize[uint8_t(op)];
            if (mode == OvoWalkMode::Check && (uint64_t(pc) + 3 > size)) return Fail("action operand", pc);
            if (!Claim(at, bytes, "action operand")) return false;
            switch (op) {
            case Op::Url:
                if (!StrPtr(at, "url") || !StrPtr(at + 4, "url window")) return false;
                break;
            case Op::Str:
                if (!StrPtr(at, "string operand")) return false;
                break;
            case Op::Entries:
                if (!Entries(at)) return false;
                break;
            case Op::With: {
                uint32_t after = at + 4;
                uint32_t v = U32(at);
                if (mode == OvoWalkMode::Check) {
                    if (uint64_t(after) + v > size) return Fail("with block end", at);
                    Branch(after + v, at, start);
                } else if (mode == OvoWalkMode::Resolve) {
                    Put32(img + at, base + after + v);
                } else {
                    Put32(img + at, v - (base + after));
                }
                break;
            }
            case Op::Func:
            case Op::Func2: {
                if (!StrPtr(at, "function name")) return false;
                int32_t params = S32(at + 4);
                uint32_t stride = op == Op::Func ? 4 : 8;
                uint32_t list = 0;
                if (!Array(at + (op == Op::Func ? 8 : 12), params, stride, list, "function parameters")) return false;
                for (int32_t i = 0; i < params; ++i) {
                    uint32_t slot = list + uint32_t(i) * stride + (op == Op::Func ? 0 : 4);
                    if (!StrPtr(slot, "parameter name")) return false;
                }
                if (mode == OvoWalkMode::Check) {
                    const int32_t bytes = S32(at + (op == Op::Func ? 12 : 16));
                    if (bytes < 0 || !Open(at + kRecordSize[uint8_t(op)], uint32_t(bytes), start)) {
                        return Fail("function body size", at);
                    }
                }
                if (mode == OvoWalkMode::Unresolve) {
                    OvoForgetFunctionSite(img + at);
                    uint32_t pool = at + (op == Op::Func ? 16 : 20);
                    Put32(img + pool, kOvoPoolCountAtRest);
                    Put32(img + pool + 4, kOvoPoolPointerAtRest);
                }
                break;
            }
            case Op::Try:
                if (!(img[at + 12] & 4) && !StrPtr(at + 16, "caught variable")) return false;
                if (mode == OvoWalkMode::Check) {
                    const uint64_t t = U32(at), c = U32(at + 4), f = U32(at + 8), s0 = at + 20;
                    if (s0 + t + c + f > Innermost(start).end) return Fail("try block sizes", at);
                    // Back to back: the try block is innermost first, then catch, then finally.
                    blocks.push_back({uint32_t(s0 + t + c), uint32_t(s0 + t + c + f)});
                    blocks.push_back({uint32_t(s0 + t), uint32_t(s0 + t + c)});
                    blocks.push_back({uint32_t(s0), uint32_t(s0 + t)});
                }
                break;
            case Op::Int:
                if (mode == OvoWalkMode::Check && (code == 0x99 || code == 0x9D || code == 0xB8))
                    Branch(at + 4 + U32(at), at, start);
                break;
            default: break;
            }
            pc = at + bytes;
        }
    }

    bool StreamSlot(uint32_t slot, const char* what) {
        uint32_t off = 0;
        Ptr(slot, off);
        if (mode == OvoWalkMode::Check && off == 0) return Fail(what, slot);
        return Stream(off);
    }

    bool Depth(int32_t depth, uint32_t at, const char* what) {
        if (mode == OvoWalkMode::Check && (depth < 0 || depth > 0xFFFF)) return Fail(what, at);
        return true;
    }

    bool MovieFrames(uint32_t movieAt) {
        int32_t frames = S32(movieAt);
        uint32_t aFrames = 0;
        if (!Array(movieAt + 4, frames, 8, aFrames, "frames")) return false;
        OvoNativeHash* labels = nullptr;
        if (mode == OvoWalkMode::Resolve) {
            labels = new OvoNativeHash(2);
            Put32(img + movieAt + 8, labels ? zt::core::ToConsoleAddress(labels) : 0);
        } else if (mode == OvoWalkMode::Unresolve) {
            labels = static_cast<OvoNativeHash*>(zt::core::FromConsoleAddress(U32(movieAt + 8)));
        } else if (U32(movieAt + 8) != 0) {
            return Fail("label table not 0", movieAt + 8);
        }
        for (int32_t f = 0; f < frames; ++f) {
            uint32_t frameAt = aFrames + uint32_t(f) * 8;
            int32_t controls = S32(frameAt);
            uint32_t list = 0;
            if (!Array(frameAt + 4, controls, 4, list, "controls")) return false;
            for (int32_t c = 0; c < controls; ++c) {
                uint32_t ctl = 0;
                Ptr(list + uint32_t(c) * 4, ctl);
                if (mode == OvoWalkMode::Check) {
                    if (ctl == 0 || !Fits(ctl, 4) || (ctl & 3)) return Fail("control", list + uint32_t(c) * 4);
                    size_t bytes = OvoControlRecordSize(U32(ctl));
                    if (!bytes) return Fail("control kind", ctl);
                    if (!Claim(ctl, bytes, "control")) return false;
                }
                if (!Control(ctl, f, labels)) return false;
            }
        }
        if (mode == OvoWalkMode::Unresolve) {
            delete labels;
            Put32(img + movieAt + 8, 0);
        }
        return true;
    }

    bool Control(uint32_t ctl, int32_t frame, OvoNativeHash* labels) {
        switch (U32(ctl)) {
        case OvoControlType_DoAction: return StreamSlot(ctl + 4, "frame script");
        case OvoControlType_FrameLabel: {
            if (!StrPtr(ctl + 4, "frame label", false)) return false;
            if (mode == OvoWalkMode::Resolve && labels) {
                const char* text = static_cast<const char*>(zt::core::FromConsoleAddress(U32(ctl + 4)));
                OvoInteger* value = OvoInteger::Create(frame);
                if (text && value) labels->Set(QeStringC(text), value);
            }
            return true;
        }
        case OvoControlType_RemoveObject2: return Depth(S32(ctl + 4), ctl + 4, "removal depth");
        case OvoControlType_DoInitAction: {
            int32_t sprite = S32(ctl + 4);
            if (mode == OvoWalkMode::Unresolve && sprite < 0) Put32(img + ctl + 4, uint32_t(-sprite));
            if (!Id(sprite, "init action sprite", ctl + 4)) return false;
            return StreamSlot(ctl + 8, "init action script");
        }
        case OvoControlType_PlaceObject2: {
            uint32_t body = ctl + 4;
            if (!Depth(S32(body + 4), body + 4, "place depth")) return false;
            // -1 is a placement that is no clip layer.
            if (S32(body + 52) != -1 && !Depth(S32(body + 52), body + 52, "clip depth")) return false;
            if (!Id(S32(body + 8), "placed character", body + 8, true)) return false;
            if (!StrPtr(body + 48, "instance name")) return false;
            uint32_t set = 0;
            Ptr(body + 56, set);
            if (set == 0) return true;
            if (!Claim(set, 8, "clip events")) return false;
            int32_t n = S32(set);
            uint32_t blocks = 0;
            if (!Array(set + 4, n, 12, blocks, "clip event blocks")) return false;
            for (int32_t i = 0; i < n; ++i) {
                if (!StreamSlot(blocks + uint32_t(i) * 12 + 8, "clip event script")) return false;
            }
            return true;
        }
        default: return true;
        }
    }

    bool Character(int32_t index, uint32_t at) {
        uint32_t type = U32(at);
        if (mode == OvoWalkMode::Check) {
            if (U32(at + 12) != 0) return Fail("m_pAnimFile not 0", at + 12);
        } else if (mode == OvoWalkMode::Resolve) {
            Put32(img + at + 4, base + rootAt);
            Put32(img + at + 8, Get32(img + at + 8) & 0xFFFFu);  // m_nRef 0, flags kept
            img[at + 8] = img[at + 9] = 0;
            Put32(img + at + 12, 0);
            uint16_t flags = uint16_t(img[at + 10] << 8 | img[at + 11]);
            if (type == OvoCharacterType_Shape) {
                flags = (flags & 0x7FFF) ? uint16_t(flags | kOvoShapeTexturesPending)
                                         : uint16_t(flags & ~kOvoShapeTexturesPending);
            } else if (type == OvoCharacterType_Bitmap) {
                flags &= uint16_t(~(kOvoBitmapTextureLoaded | kOvoBitmapTextureBound));
            }
            img[at + 10] = uint8_t(flags >> 8);
            img[at + 11] = uint8_t(flags);
        } else {
            Put32(img + at + 4, kOvoParentAnimAtRest);
            img[at + 8] = img[at + 9] = 0;
            Put32(img + at + 12, 0);
        }
        switch (type) {
        case OvoCharacterType_Shape:
            // Resolved, the slot holds the shape's geometry object; at rest it names the shape.
            if (mode == OvoWalkMode::Resolve) Put32(img + at + 32, OvoMakeShapeGeometry(userData, index, file));
            if (mode == OvoWalkMode::Unresolve) {
                OvoReleaseShapeGeometry(U32(at + 32));
                Put32(img + at + 32, uint32_t(index));
                // At rest the pending bit follows the low bits, whatever drawing cleared.
                uint16_t flags = uint16_t(img[at + 10] << 8 | img[at + 11]);
                flags = (flags & 0x7FFF) ? uint16_t(flags | kOvoShapeTexturesPending) : uint16_t(flags & 0x7FFF);
                img[at + 10] = uint8_t(flags >> 8);
                img[at + 11] = uint8_t(flags);
            }
            return true;
        case OvoCharacterType_Bitmap:
            if (mode == OvoWalkMode::Unresolve) {
                uint16_t flags = uint16_t(img[at + 10] << 8 | img[at + 11]);
                if (flags & kOvoBitmapTextureLoaded) OvoQueueTextureFree(U32(at + 16));
                flags &= uint16_t(~(kOvoBitmapTextureLoaded | kOvoBitmapTextureBound));
                img[at + 10] = uint8_t(flags >> 8);
                img[at + 11] = uint8_t(flags);
                Put32(img + at + 16, uint32_t(index));
            }
            return true;
        case OvoCharacterType_Text:
            if (!Id(S32(at + 32), "text font", at + 32, true)) return false;
            return StrPtr(at + 60, "initial text") && StrPtr(at + 64, "text variable");
        case OvoCharacterType_Font: {
            if (!StrPtr(at + 16, "font name")) return false;
            int32_t n = S32(at + 20);
            uint32_t glyphs = 0;
            if (!Array(at + 24, n, 4, glyphs, "font glyphs")) return false;
            for (int32_t i = 0; i < n && mode == OvoWalkMode::Check; ++i) {
                if (!Id(S32(glyphs + uint32_t(i) * 4), "glyph character", glyphs + uint32_t(i) * 4)) return false;
            }
            return true;
        }
        case OvoCharacterType_Button: return Button(at);
        case OvoCharacterType_Sprite:
        case OvoCharacterType_Animation: return MovieFrames(at + 16);
        case OvoCharacterType_Morph:
            return Id(S32(at + 16), "morph start", at + 16) && Id(S32(at + 20), "morph end", at + 20);
        case OvoCharacterType_StaticText: {
            int32_t n = S32(at + 56);
            uint32_t recs = 0;
            if (!Array(at + 60, n, 56, recs, "static text records")) return false;
            for (int32_t i = 0; i < n; ++i) {
                uint32_t r = recs + uint32_t(i) * 56;
                uint32_t glyphs = 0;
                if (!Id(S32(r), "static text font", r, true)) return false;
                if (!Array(r + 52, S32(r + 48), 4, glyphs, "static text glyphs")) return false;
            }
            return true;
        }
        default: return true;
        }
    }

    bool Button(uint32_t at) {
        int32_t triangles = S32(at + 36), vertices = S32(at + 40);
        uint32_t vtab = 0, itab = 0, recs = 0, conds = 0, sound = 0;
        if (!Array(at + 44, vertices, 8, vtab, "hit-test vertices")) return false;
        if (!Count(triangles, at + 36, "hit-test triangles")) return false;
        // Three 16-bit indices per triangle; the claim keeps its 4-byte start.
        if (!Array(at + 48, triangles, 6, itab, "hit-test indices")) return false;
        if (mode == OvoWalkMode::Check) {
            for (int64_t i = 0; i < int64_t(triangles) * 3; ++i) {
                uint32_t p = itab + uint32_t(i) * 2;
                int16_t v = int16_t(img[p] << 8 | img[p + 1]);
                if (v < 0 || v >= vertices) return Fail("hit-test vertex index", p);
            }
        }
        int32_t nRecs = S32(at + 52);
        if (!Array(at + 56, nRecs, 68, recs, "button records")) return false;
        for (int32_t i = 0; i < nRecs && mode == OvoWalkMode::Check; ++i) {
            uint32_t r = recs + uint32_t(i) * 68;
            if (!Id(S32(r + 4), "button record character", r + 4)) return false;
            if (!Depth(S32(r + 8), r + 8, "button record layer")) return false;
        }
        int32_t nConds = S32(at + 60);
        if (!Array(at + 64, nConds, 8, conds, "button conditions")) return false;
        for (int32_t i = 0; i < nConds; ++i) {
            if (!StreamSlot(conds + uint32_t(i) * 8 + 4, "button script")) return false;
        }
        Ptr(at + 68, sound);
        if (mode == OvoWalkMode::Check && sound) {
            if (!Claim(sound, 16, "button sound")) return false;
            for (uint32_t k = 0; k < 4; ++k) {
                int32_t id = S32(sound + k * 4);
                if (id != 0 && !Id(id, "button sound character", sound + k * 4)) return false;
            }
        }
        return true;
    }

    bool Walk() {
        if (mode == OvoWalkMode::Check) {
            if (cfSize < sizeof(OvoConstFile)) return Fail("constant file header", 0);
            if (size < 16) return Fail("image header", 0);
            role.assign(size, kFree);
            role[0] = kRecord;  // offset 0 is null: nothing may live there
        }
        if (mode != OvoWalkMode::Unresolve) {
            rootAt = Get32(cf + 20);
            nConstants = int32_t(Get32(cf + 24));
            aConstants = Get32(cf + 28);
        }
        if (mode == OvoWalkMode::Check) {
            if (nConstants < 0) return Fail("nConstants", 24);
            if ((aConstants & 3) || aConstants < sizeof(OvoConstFile) ||
                uint64_t(aConstants) + uint64_t(nConstants) * 8 > cfSize) {
                if (nConstants != 0) return Fail("aConstants", 28);
            }
            for (int32_t k = 0; k < nConstants; ++k) {
                const uint8_t* e = cf + aConstants + uint32_t(k) * 8;
                if (Get32(e) == OvoVFT_StringValue &&
                    !CheckString(cf, cfSize, Get32(e + 4), "constant string", false)) {
                    return false;
                }
            }
            if (!Fits(rootAt, sizeof(OvoCharacterAnimation)) || (rootAt & 3) || rootAt == 0)
                return Fail("pMainCharacter", 20);
            if (U32(rootAt) != OvoCharacterType_Animation) return Fail("root character kind", rootAt);
            if (U32(rootAt + 44) == 0) return Fail("nMillisecondsPerFrame", rootAt + 44);
            if (S32(rootAt + 64) != 0) return Fail("nCurrentConstantIndex not 0", rootAt + 64);
        }
        if (mode != OvoWalkMode::Check) Put32(img + rootAt + 64, 0);
        nCharacters = S32(rootAt + 28);
        if (mode == OvoWalkMode::Check && nCharacters < 1) return Fail("nCharacters", rootAt + 28);
        uint32_t table = 0, exports = 0, imports = 0;
        if (!Array(rootAt + 32, nCharacters, 4, table, "apCharacters")) return false;
        int32_t nImports = S32(rootAt + 48), nExports = S32(rootAt + 56);
        if (!Array(rootAt + 60, nExports, 8, exports, "aExports")) return false;
        for (int32_t i = 0; i < nExports; ++i) {
            uint32_t e = exports + uint32_t(i) * 8;
            if (!StrPtr(e, "export name", false)) return false;
            int32_t id = S32(e + 4);
            if (mode == OvoWalkMode::Unresolve && id < 0) Put32(img + e + 4, uint32_t(-id));
            if (!Id(id, "export id", e + 4)) return false;
        }
        if (!Array(rootAt + 52, nImports, 16, imports, "aImports")) return false;
        std::vector<uint8_t> imported(mode == OvoWalkMode::Check ? size_t(nCharacters) : 0);
        for (int32_t i = 0; i < nImports; ++i) {
            uint32_t im = imports + uint32_t(i) * 16;
            if (!StrPtr(im, "import file", false) || !StrPtr(im + 4, "import name", false)) return false;
            if (mode == OvoWalkMode::Check) {
                int32_t id = S32(im + 8);
                if (id < 1 || id >= nCharacters || imported[size_t(id)]) return Fail("import id", im + 8);
                if (U32(table + uint32_t(id) * 4) != 0) return Fail("import slot not 0", table + uint32_t(id) * 4);
                if (U32(im + 12) != 0) return Fail("import file not 0", im + 12);
                imported[size_t(id)] = 1;
            } else {
                Put32(img + im + 12, 0);
            }
        }
        for (int32_t i = 0; i < nCharacters; ++i) {
            uint32_t slot = table + uint32_t(i) * 4;
            uint32_t at = 0;
            Ptr(slot, at);
            if (mode == OvoWalkMode::Check) {
                if (i == 0 && at != rootAt) return Fail("entry 0 is not the root", slot);
                if (at == 0) continue;
                if (!Fits(at, 16) || (at & 3)) return Fail("character", slot);
                size_t bytes = OvoCharacterRecordSize(U32(at));
                if (!bytes || (i > 0 && U32(at) == OvoCharacterType_Animation)) return Fail("character kind", at);
                if (i == 0) {
                    if (!Claim(at, bytes, "root character")) return false;
                } else if (!Claim(at, bytes, "character")) {
                    return false;
                }
            }
            if (at == 0) continue;
            if (!Character(i, at)) return false;
        }
        if (mode != OvoWalkMode::Check) Put32(img + rootAt + 64, 0);
        return true;
    }
};

OvoWalkResult OvoCheckMovie(const uint8_t* image, uint32_t imageSize, const uint8_t* constFile, uint32_t constSize) {
    OvoMovieWalker w(OvoWalkMode::Check, const_cast<uint8_t*>(image), imageSize, 0, constFile, constSize);
    if (!image || !constFile) {
        w.Fail("no data", 0);
    } else if (reinterpret_cast<uintptr_t>(image) & 3) {
        w.Fail("image not 4-aligned", 0);
    } else {
        w.Walk();
    }
    return w.result;
}

void OvoResolveMovie(uint8_t* image, uint32_t imageSize, const uint8_t* constFile, uint32_t constSize, void* userData,
                     OvoFile* file) {
    OvoMovieWalker w(OvoWalkMode::Resolve, image, imageSize, zt::core::ToConsoleAddress(image), constFile, constSize);
    w.userData = userData;
    w.file = file;
    w.Walk();
}

OvoCharacterAnimation* OvoRootOf(uint8_t* image, const uint8_t* constFile) {
    return reinterpret_cast<OvoCharacterAnimation*>(image + Get32(constFile + 20));
}

int32_t OvoUnmapCharacter(const OvoCharacterAnimation* root, uint32_t address) {
    const auto* table = root->apCharacters.get();
    for (int32_t i = 0; i < root->nCharacters; ++i) {
        if (table[i].address() == address) return i;
    }
    return -1;
}

int32_t OvoIsImport(const OvoCharacterAnimation* root, int32_t id) {
    const OvoImport* imports = root->aImports.get();
    for (int32_t i = 0; i < root->nImports; ++i) {
        if (imports[i].nID == id) return i;
    }
    return -1;
}

namespace {

uint32_t UnmapWord(const OvoCharacterAnimation* root, uint32_t address) {
    if (address == 0) return 0;
    int32_t i = OvoUnmapCharacter(root, address);
    return uint32_t(i);
}

}  // namespace

void OvoUnresolveMovie(uint8_t* image, uint32_t imageSize, uint32_t rootOffset, bool linked) {
    auto* root = reinterpret_cast<OvoCharacterAnimation*>(image + rootOffset);
    auto* table = root->apCharacters.get();
    OvoImport* imports = root->aImports.get();
    if (linked) {
        for (int32_t i = 0; i < root->nCharacters; ++i) {
            OvoCharacter* c = table[i].get();
            if (!c) continue;
            if (OvoIsImport(root, i) != -1) {
                OvoReleaseCharacterReference(c);
                continue;
            }
            switch (c->eType) {
            case OvoCharacterType_Morph: {
                auto* m = static_cast<OvoCharacterMorph*>(c);
                m->pStartCharacter = UnmapWord(root, m->pStartCharacter);
                m->pEndCharacter = UnmapWord(root, m->pEndCharacter);
                break;
            }
            case OvoCharacterType_Button: {
                auto* b = static_cast<OvoCharacterButton*>(c);
                OvoCharacterButtonRecord* recs = b->aButtonRecords.get();
                for (int32_t r = 0; r < b->nButtonRecords; ++r) recs[r].pCharacter = UnmapWord(root, recs[r].pCharacter);
                if (OvoCharacterButtonSound* s = b->pButtonSound.get()) {
                    s->pOverUpToIdle = UnmapWord(root, s->pOverUpToIdle);
                    s->pIdleToOverUp = UnmapWord(root, s->pIdleToOverUp);
                    s->pOverUpToOverDown = UnmapWord(root, s->pOverUpToOverDown);
                    s->pOverDownToOverUp = UnmapWord(root, s->pOverDownToOverUp);
                }
                break;
            }
            case OvoCharacterType_Font: {
                auto* f = static_cast<OvoCharacterFont*>(c);
                be<uint32_t>* glyphs = f->apGlyphs.get();
                for (int32_t g = 0; g < f->nGlyphs; ++g) glyphs[g] = UnmapWord(root, glyphs[g]);
                break;
            }
            default: break;
            }
        }
    }
    for (int32_t i = 0; i < root->nImports; ++i) {
        imports[i].file = 0;
        table[imports[i].nID].setAddress(0);
    }
    OvoMovieWalker w(OvoWalkMode::Unresolve, image, imageSize, zt::core::ToConsoleAddress(image), nullptr, 0);
    w.rootAt = rootOffset;
    w.Walk();
}

void OvoLinkMovie(uint8_t* image, uint32_t rootOffset) {
    auto* root = reinterpret_cast<OvoCharacterAnimation*>(image + rootOffset);
    auto* table = root->apCharacters.get();
    auto map = [&](uint32_t id) -> uint32_t { return table[id].address(); };
    for (int32_t i = 0; i < root->nCharacters; ++i) {
        OvoCharacter* c = table[i].get();
        if (!c || OvoIsImport(root, i) != -1) continue;
        switch (c->eType) {
        case OvoCharacterType_Morph: {
            auto* m = static_cast<OvoCharacterMorph*>(c);
            m->pStartCharacter = map(m->pStartCharacter);
            m->pEndCharacter = map(m->pEndCharacter);
            break;
        }
        case OvoCharacterType_Button: {
            auto* b = static_cast<OvoCharacterButton*>(c);
            OvoCharacterButtonRecord* recs = b->aButtonRecords.get();
            for (int32_t r = 0; r < b->nButtonRecords; ++r) recs[r].pCharacter = map(recs[r].pCharacter);
            if (OvoCharacterButtonSound* s = b->pButtonSound.get()) {
                if (s->pIdleToOverUp != 0) s->pIdleToOverUp = map(s->pIdleToOverUp);
                if (s->pOverDownToOverUp != 0) s->pOverDownToOverUp = map(s->pOverDownToOverUp);
                if (s->pOverUpToIdle != 0) s->pOverUpToIdle = map(s->pOverUpToIdle);
                if (s->pOverUpToOverDown != 0) s->pOverUpToOverDown = map(s->pOverUpToOverDown);
            }
            break;
        }
        case OvoCharacterType_Font: {
            auto* f = static_cast<OvoCharacterFont*>(c);
            be<uint32_t>* glyphs = f->apGlyphs.get();
            for (int32_t g = 0; g < f->nGlyphs; ++g) glyphs[g] = map(glyphs[g]);
            break;
        }
        default: break;
        }
    }
}
