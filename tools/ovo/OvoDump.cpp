#include "tools/ovo/OvoDump.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "tools/ovo/OvoActions.h"

namespace corvalo::tools::ovo {

namespace {

constexpr int kMaxNesting = 64;
constexpr size_t kInstructionBudget = size_t(1) << 20;  // per dump, so damage cannot make it slow

// Bounds-checked big-endian reads of one file.
class File {
public:
    explicit File(std::span<const uint8_t> bytes) : f(bytes) {}
    size_t Size() const { return f.size(); }
    bool Has(uint64_t off, uint64_t n) const { return off <= f.size() && n <= f.size() - off; }
    uint32_t U32(size_t off) const {
        return uint32_t(f[off]) << 24 | uint32_t(f[off + 1]) << 16 | uint32_t(f[off + 2]) << 8 | f[off + 3];
    }
    int32_t S32(size_t off) const { return int32_t(U32(off)); }
    uint16_t U16(size_t off) const { return uint16_t(f[off] << 8 | f[off + 1]); }
    uint8_t U8(size_t off) const { return f[off]; }
    float F32(size_t off) const {
        const uint32_t v = U32(off);
        float x;
        std::memcpy(&x, &v, 4);
        return x;
    }
    template <size_t N> std::array<float, N> Floats(size_t off) const {
        std::array<float, N> a;
        for (size_t i = 0; i < N; ++i) a[i] = F32(off + 4 * i);
        return a;
    }
    // A NUL-terminated string; false when it does not end inside the file.
    bool String(uint32_t off, Text& out) const {
        out.reset();
        if (off == 0) return true;
        if (off >= f.size()) return false;
        const void* nul = std::memchr(f.data() + off, 0, f.size() - off);
        if (!nul) return false;
        out = std::string(reinterpret_cast<const char*>(f.data() + off), static_cast<const uint8_t*>(nul) - (f.data() + off));
        return true;
    }
    Bytes Slice(size_t off, size_t n) const {
        if (off > f.size()) return {};
        n = std::min(n, f.size() - off);
        return Bytes(f.begin() + ptrdiff_t(off), f.begin() + ptrdiff_t(off + n));
    }

private:
    std::span<const uint8_t> f;
};

std::string Hex(uint64_t v) {
    char b[24];
    std::snprintf(b, sizeof b, "0x%llX", static_cast<unsigned long long>(v));
    return b;
}

size_t Align4(size_t v) { return (v + 3) & ~size_t(3); }

class Reader {
public:
    Reader(std::span<const uint8_t> ovo, std::span<const uint8_t> constants) : img(ovo), cst(constants) {}

    std::vector<std::string> notes;
    std::array<uint8_t, 4> geoTag = {'O', 'G', 'E', 'O'};

    void Note(std::string what) { notes.push_back(std::move(what)); }

    void NoteBytes(const std::string& what, size_t off, size_t n) {
        std::string s = what + " at " + Hex(off) + ":";
        for (uint8_t b : img.Slice(off, std::min<size_t>(n, 32))) {
            char h[4];
            std::snprintf(h, sizeof h, " %02X", b);
            s += h;
        }
        Note(s);
    }

    Text ImageString(uint32_t off, const char* what) {
        Text t;
        if (!img.String(off, t)) Note(std::string(what) + ": string at " + Hex(off) + " does not end inside the image");
        return t;
    }

    void ReadMovie(Movie& m) {
        uint32_t rootAt = 16;
        if (cst.Size() < 32) {
            Note("the constant file is shorter than its 32-byte header");
        } else {
            rootAt = cst.U32(20);
            const int32_t n = cst.S32(24);
            tableAt = cst.U32(28);
            if (n < 0 || !cst.Has(tableAt, uint64_t(n) * 8)) Note("the constant table (" + std::to_string(n) + " entries at " + Hex(tableAt) + ") does not fit the constant file");
            else constantCount = uint32_t(n);
        }
        m.version = -1;
        if (img.Size() >= 12 && img.U8(10) == ':' && img.U8(11) >= '0' && img.U8(11) <= '9') m.version = img.U8(11) - '0';
        if (!img.Has(rootAt, 68)) return Note("the root record at " + Hex(rootAt) + " lies outside the image");
        if (img.U32(rootAt) != kCharAnimation) Note("the root record's type is " + std::to_string(img.U32(rootAt)) + ", not 9");
        m.width = img.U32(rootAt + 36);
        m.height = img.U32(rootAt + 40);
        m.frameTime = img.U32(rootAt + 44);
        seen.insert({0, rootAt});
        Frames(rootAt + 16, m.frames, "the root");

        int32_t count = img.S32(rootAt + 28);
        const uint32_t table = img.U32(rootAt + 32);
        if (count < 1 || !img.Has(table, uint64_t(count) * 4)) {
            Note("the character table (" + std::to_string(count) + " entries at " + Hex(table) + ") does not fit the image");
            count = 0;
        } else if (img.U32(table) != rootAt) {
            Note("entry 0 of the character table is not the root record");
        }
        std::vector<const Import*> importAt(size_t(std::max(count, 0)), nullptr);
        std::vector<Import> imports;
        Imports(rootAt, imports, size_t(std::max(count, 0)));
        for (const Import& im : imports) importAt[im.slot] = &im;
        for (int32_t i = 1; i < count; ++i) {
            Character c;
            c.name = "c" + std::to_string(i);
            const uint32_t at = img.U32(table + 4 * size_t(i));
            if (importAt[size_t(i)]) {
                c.slot = Character::Slot::Import;
                if (at != 0) Note("imported slot " + std::to_string(i) + " holds " + Hex(at) + ", not 0");
                m.imports.push_back(*importAt[size_t(i)]);
            } else if (at == 0) {
                c.slot = Character::Slot::Empty;
            } else if (!CharacterAt(at, size_t(i), c)) {
                c = Character();
                c.slot = Character::Slot::Empty;
            }
            m.characters.push_back(std::move(c));
        }
        Exports(rootAt, m.exports);
    }

    // The shapes of a ".geo" file.
    std::vector<GeoShape> ReadGeometry(std::span<const uint8_t> bytes) {
        File g(bytes);
        std::vector<GeoShape> out;
        if (!g.Has(0, 8)) return Note("the geometry file is shorter than its 8-byte header"), out;
        for (size_t i = 0; i < 4; ++i) geoTag[i] = g.U8(i);
        const int32_t n = g.S32(4);
        if (n < 0 || !g.Has(8, uint64_t(n) * 4)) return Note("the geometry's " + std::to_string(n) + " shape offsets do not fit the file"), out;
        for (int32_t s = 0; s < n; ++s) {
            const uint32_t at = g.U32(8 + 4 * size_t(s));
            if (!g.Has(at, 8)) {
                Note("geometry shape " + std::to_string(s) + " at " + Hex(at) + " lies outside the file");
                continue;
            }
            GeoShape shape;
            shape.id = g.S32(at);
            const int32_t ne = g.S32(at + 4);
            if (ne < 0 || !g.Has(at + 8, uint64_t(ne) * 4)) {
                Note("geometry shape " + std::to_string(shape.id) + ": its " + std::to_string(ne) + " element offsets do not fit the file");
                out.push_back(std::move(shape));
                continue;
            }
            for (int32_t i = 0; i < ne; ++i) {
                const uint32_t e = g.U32(at + 8 + 4 * size_t(i));
                GeoElement el;
                if (!g.Has(e, 52) || g.U32(e) > kGeoTextureWrapped) {
                    Note("geometry shape " + std::to_string(shape.id) + ": element " + std::to_string(i) + " at " + Hex(e) + " is not an element");
                    continue;
                }
                el.type = g.U32(e);
                el.colour = g.Floats<4>(e + 4);
                const bool textured = el.type == kGeoTextureClamped || el.type == kGeoTextureWrapped;
                const int32_t prims = g.S32(e + 48);
                uint64_t floats = 12;
                if (textured) {
                    el.texture = CharRef::Id(g.S32(e + 20));
                    el.matrix = g.Floats<6>(e + 24);
                    if (prims != 2) el.prims = prims;
                } else {
                    floats = prims < 0 ? ~uint64_t(0) : uint64_t(prims) * (el.type == kGeoSolid ? 6 : 2);
                }
                if (floats == ~uint64_t(0) || !g.Has(e + 52, floats * 4)) {
                    Note("geometry shape " + std::to_string(shape.id) + ": element " + std::to_string(i) + "'s vertices run past the end of the file");
                    continue;
                }
                for (uint64_t k = 0; k < floats; ++k) el.xy.push_back(g.F32(e + 52 + 4 * size_t(k)));
                shape.elements.push_back(std::move(el));
            }
            out.push_back(std::move(shape));
        }
        return out;
    }

private:
    File img, cst;
    uint32_t tableAt = 0, constantCount = 0;
    std::set<std::pair<int, uint32_t>> seen;  // (kind, offset) of records read, so sharing cannot multiply the work
    size_t budget = kInstructionBudget;

    bool FirstVisit(int kind, uint32_t at, const char* what) {
        if (seen.insert({kind, at}).second) return true;
        Note(std::string(what) + " at " + Hex(at) + " is shared with an earlier reference; printed once");
        return false;
    }

    void Imports(uint32_t root, std::vector<Import>& out, size_t slots) {
        const int32_t n = img.S32(root + 48);
        const uint32_t at = img.U32(root + 52);
        if (n == 0) return;
        if (n < 0 || !img.Has(at, uint64_t(n) * 16)) return Note("the " + std::to_string(n) + " imports at " + Hex(at) + " do not fit the image");
        std::set<size_t> taken;
        for (int32_t i = 0; i < n; ++i) {
            const size_t e = at + 16 * size_t(i);
            const Text file = ImageString(img.U32(e), "an import's file"), name = ImageString(img.U32(e + 4), "an import's name");
            const int32_t id = img.S32(e + 8);
            if (id < 1 || size_t(id) >= slots || !taken.insert(size_t(id)).second || !file || !name) {
                Note("import " + std::to_string(i) + " (slot " + std::to_string(id) + ") cannot be printed");
                continue;
            }
            out.push_back({*file, *name, size_t(id)});
        }
    }

    void Exports(uint32_t root, std::vector<Export>& out) {
        const int32_t n = img.S32(root + 56);
        const uint32_t at = img.U32(root + 60);
        if (n == 0) return;
        if (n < 0 || !img.Has(at, uint64_t(n) * 8)) return Note("the " + std::to_string(n) + " exports at " + Hex(at) + " do not fit the image");
        for (int32_t i = 0; i < n; ++i) {
            const Text name = ImageString(img.U32(at + 8 * size_t(i)), "an export's name");
            if (!name) {
                Note("export " + std::to_string(i) + " has no name");
                continue;
            }
            out.push_back({*name, CharRef::Id(img.S32(at + 8 * size_t(i) + 4))});
        }
    }

    // A counted table inside the image; false (with a note) when it does not fit.
    bool Table(int32_t n, uint32_t at, size_t entry, const std::string& what) {
        if (n == 0) return true;
        if (n > 0 && img.Has(at, uint64_t(n) * entry)) return true;
        Note(what + ": " + std::to_string(n) + " entries at " + Hex(at) + " do not fit the image");
        return false;
    }

    bool CharacterAt(uint32_t at, size_t index, Character& c) {
        const std::string what = "character " + std::to_string(index);
        if (!img.Has(at, 16)) return Note(what + ": its record at " + Hex(at) + " lies outside the image"), false;
        c.type = img.U32(at);
        if (!img.Has(at, CharacterRecordSize(c.type))) return NoteBytes(what + ": record cut short", at, img.Size() - at), false;
        if (!FirstVisit(1, at, what.c_str())) return false;
        switch (c.type) {
            case kCharShape:
                c.shapeFlags = img.U16(at + 10) & 0x7FFF;
                c.bounds = img.Floats<4>(at + 16);
                break;
            case kCharText:
                c.bounds = img.Floats<4>(at + 16);
                c.font = CharRef::Id(img.S32(at + 32));
                c.alignment = img.U32(at + 36);
                c.colour = img.U32(at + 40);
                c.fontHeight = img.F32(at + 44);
                c.readOnly = img.U32(at + 48);
                c.multiLine = img.U32(at + 52);
                c.wordWrap = img.U32(at + 56);
                c.initialText = ImageString(img.U32(at + 60), what.c_str());
                c.variable = ImageString(img.U32(at + 64), what.c_str());
                break;
            case kCharFont: {
                c.fontName = ImageString(img.U32(at + 16), what.c_str());
                const int32_t n = img.S32(at + 20);
                const uint32_t g = img.U32(at + 24);
                if (Table(n, g, 4, what + " glyphs"))
                    for (int32_t i = 0; i < n; ++i) c.glyphs.push_back(CharRef::Id(img.S32(g + 4 * size_t(i))));
                break;
            }
            case kCharButton: Button(at, c, what); break;
            case kCharSprite: Frames(at + 16, c.frames, what); break;
            case kCharMorph:
                c.morphStart = CharRef::Id(img.S32(at + 16));
                c.morphEnd = CharRef::Id(img.S32(at + 20));
                break;
            case kCharStaticText: StaticText(at, c, what); break;
            default: break;
        }
        return true;
    }

    void Button(uint32_t at, Character& c, const std::string& what) {
        c.isMenu = img.U32(at + 16);
        c.bounds = img.Floats<4>(at + 20);
        const int32_t tris = img.S32(at + 36), verts = img.S32(at + 40);
        const uint32_t vt = img.U32(at + 44), it = img.U32(at + 48);
        if (Table(verts, vt, 8, what + " hit-test vertices"))
            for (int32_t i = 0; i < verts; ++i) c.hitVertices.push_back(img.Floats<2>(vt + 8 * size_t(i)));
        if (Table(tris, it, 6, what + " hit-test triangles"))
            for (int32_t i = 0; i < tris; ++i)
                c.hitTriangles.push_back({int16_t(img.U16(it + 6 * size_t(i))), int16_t(img.U16(it + 6 * size_t(i) + 2)),
                                          int16_t(img.U16(it + 6 * size_t(i) + 4))});
        const int32_t nr = img.S32(at + 52);
        const uint32_t ar = img.U32(at + 56);
        if (Table(nr, ar, 68, what + " records"))
            for (int32_t i = 0; i < nr; ++i) {
                const size_t e = ar + 68 * size_t(i);
                ButtonRecord r;
                r.states = img.U32(e);
                r.character = CharRef::Id(img.S32(e + 4));
                r.layer = img.S32(e + 8);
                r.matrix = img.Floats<6>(e + 12);
                r.cxform = img.Floats<8>(e + 36);
                c.records.push_back(r);
            }
        const int32_t nc = img.S32(at + 60);
        const uint32_t ac = img.U32(at + 64);
        if (Table(nc, ac, 8, what + " condition blocks"))
            for (int32_t i = 0; i < nc; ++i) {
                ConditionBlock b;
                b.conditions = img.U32(ac + 8 * size_t(i));
                StreamAt(img.U32(ac + 8 * size_t(i) + 4), b.actions, what + " condition block");
                c.conditions.push_back(std::move(b));
            }
        const uint32_t snd = img.U32(at + 68);
        if (snd == 0) return;
        if (!img.Has(snd, 16)) return Note(what + ": its sounds at " + Hex(snd) + " lie outside the image");
        std::array<CharRef, 4> s;
        for (size_t i = 0; i < 4; ++i) s[i] = CharRef::Id(img.S32(snd + 4 * i));
        c.sounds = s;
    }

    void StaticText(uint32_t at, Character& c, const std::string& what) {
        c.bounds = img.Floats<4>(at + 16);
        c.matrix = img.Floats<6>(at + 32);
        const int32_t n = img.S32(at + 56);
        const uint32_t ar = img.U32(at + 60);
        if (!Table(n, ar, 56, what + " records")) return;
        for (int32_t i = 0; i < n; ++i) {
            const size_t e = ar + 56 * size_t(i);
            StaticTextRecord r;
            r.font = CharRef::Id(img.S32(e));
            r.cxform = img.Floats<8>(e + 4);
            r.xOffset = img.F32(e + 36);
            r.yOffset = img.F32(e + 40);
            r.scale = img.F32(e + 44);
            const int32_t ng = img.S32(e + 48);
            const uint32_t g = img.U32(e + 52);
            if (Table(ng, g, 4, what + " glyphs"))
                for (int32_t k = 0; k < ng; ++k)
                    r.glyphs.push_back({int16_t(img.U16(g + 4 * size_t(k))), int16_t(img.U16(g + 4 * size_t(k) + 2))});
            c.textRecords.push_back(std::move(r));
        }
    }

    // ---- frames ----

    void Frames(uint32_t movie, std::vector<Frame>& frames, const std::string& owner) {
        const int32_t n = img.S32(movie);
        const uint32_t at = img.U32(movie + 4);
        if (!Table(n, at, 8, owner + " frames")) return;
        for (int32_t f = 0; f < n; ++f) {
            Frame frame;
            const int32_t nc = img.S32(at + 8 * size_t(f));
            const uint32_t pc = img.U32(at + 8 * size_t(f) + 4);
            const std::string where = owner + " frame " + std::to_string(f);
            if (Table(nc, pc, 4, where + " controls"))
                for (int32_t i = 0; i < nc; ++i) {
                    Control c;
                    if (ControlAt(img.U32(pc + 4 * size_t(i)), c, where)) frame.controls.push_back(std::move(c));
                }
            frames.push_back(std::move(frame));
        }
    }

    bool ControlAt(uint32_t at, Control& c, const std::string& where) {
        if (!img.Has(at, 4)) return Note(where + ": a control at " + Hex(at) + " lies outside the image"), false;
        c.type = img.U32(at);
        const size_t size = ControlRecordSize(c.type);
        if (size == 0) return NoteBytes(where + ": a control of unknown kind " + std::to_string(c.type), at, 16), false;
        if (!img.Has(at, size)) return NoteBytes(where + ": a control cut short", at, size), false;
        if (!FirstVisit(2, at, (where + " control").c_str())) return false;
        switch (c.type) {
            case kControlDoAction: StreamAt(img.U32(at + 4), c.actions, where); break;
            case kControlFrameLabel: c.label = ImageString(img.U32(at + 4), "a frame label"); break;
            case kControlRemoveObject2:
            case kControlBackgroundColour: c.word = img.U32(at + 4); break;
            case kControlDoInitAction:
                c.sprite = CharRef::Id(img.S32(at + 4));
                StreamAt(img.U32(at + 8), c.actions, where);
                break;
            case kControlPlaceObject2: Place(at + 4, c, where); break;
            default: break;
        }
        return true;
    }

    void Place(uint32_t b, Control& c, const std::string& where) {
        c.flags = img.U32(b);
        c.explicitFlags = true;
        c.depth = img.S32(b + 4);
        c.character = CharRef::Id(img.S32(b + 8));
        c.matrix = img.Floats<6>(b + 12);
        c.cxScale = img.U32(b + 36);
        c.cxBias = img.U32(b + 40);
        c.ratio = img.F32(b + 44);
        c.name = ImageString(img.U32(b + 48), "a placement's name");
        c.clipDepth = img.S32(b + 52);
        const uint32_t set = img.U32(b + 56);
        if (set == 0) return;
        if (!img.Has(set, 8)) return Note(where + ": a clip event set at " + Hex(set) + " lies outside the image");
        c.hasEvents = true;
        const int32_t n = img.S32(set);
        const uint32_t blocks = img.U32(set + 4);
        if (!Table(n, blocks, 12, where + " clip events")) return;
        for (int32_t i = 0; i < n; ++i) {
            ClipEvent e;
            e.triggers = img.U32(blocks + 12 * size_t(i));
            e.keyCode = img.S32(blocks + 12 * size_t(i) + 4);
            StreamAt(img.U32(blocks + 12 * size_t(i) + 8), e.actions, where + " clip event");
            c.events.push_back(std::move(e));
        }
    }

    // ---- streams ----

    Constant ConstantAt(uint32_t k) {
        Constant c;
        if (k >= constantCount) {
            c.form = Constant::Form::Index;
            c.value = k;
            Note("constant index " + std::to_string(k) + " lies outside the constant table");
            return c;
        }
        c.kind = cst.U32(tableAt + 8 * size_t(k));
        c.value = cst.U32(tableAt + 8 * size_t(k) + 4);
        Text text;
        switch (c.kind) {
            case 1:
                if (cst.String(c.value, text) && text) return Constant::String(*text);
                Note("constant " + std::to_string(k) + ": string at " + Hex(c.value) + " does not end inside the constant file");
                break;
            case 3:
                if (c.value == 0) return c;
                break;
            case 5:
                if (c.value <= 1) return c;
                break;
            case 4:
            case 6:
            case 7:
            case 8: return c;
            default: break;
        }
        c.raw = true;
        return c;
    }

    void StreamAt(uint32_t at, Stream& s, const std::string& where) {
        if (!img.Has(at, 1) || at == 0) {
            Note(where + ": its action stream at " + Hex(at) + " lies outside the image");
            s.noEnd = true;
            return;
        }
        if (!FirstVisit(3, at, (where + " action stream").c_str())) return;
        const size_t stop = Decode(at, img.Size(), 0, s.code, &s);
        Labels(s.code, s.noEnd ? ~size_t(0) : stop - 1);
    }

    // Turns branch deltas into labels where the target starts an instruction, or ends the
    // block, of the branch's own function body or try, catch or finally block.
    struct LabelScope {
        std::set<size_t> starts;
        size_t end;
    };
    struct LabelWork {
        std::vector<LabelScope> scopes;
        std::vector<std::pair<Instruction*, size_t>> branches;
        std::map<std::pair<size_t, size_t>, std::string> names;  // (scope, offset)
        std::set<std::pair<size_t, size_t>> placed;
    };

    static size_t EndOf(const std::vector<Instruction>& list, size_t i, size_t listEnd) {
        return i + 1 < list.size() ? list[i + 1].at : listEnd;
    }

    static void Gather(LabelWork& w, std::vector<Instruction>& list, size_t listEnd, size_t scope) {
        for (size_t i = 0; i < list.size(); ++i) {
            Instruction& in = list[i];
            if (in.item == Instruction::Item::Label) continue;
            w.scopes[scope].starts.insert(in.at);
            const ActionInfo* info = in.item == Instruction::Item::Op ? FindAction(in.op) : nullptr;
            if (!info || in.sizes) continue;
            const size_t end = EndOf(list, i, listEnd);
            switch (info->operand) {
                case Operand::Branch:
                    if (in.delta) w.branches.push_back({&in, scope});
                    break;
                case Operand::With:
                case Operand::TraceStart: Gather(w, in.body, end, scope); break;
                case Operand::Function:
                case Operand::Function2:
                    w.scopes.push_back({{}, end});
                    Gather(w, in.body, end, w.scopes.size() - 1);
                    break;
                case Operand::Try: {
                    // The three blocks lie back to back and end where the instruction does.
                    const size_t finallyStart = in.finallyBody.empty() ? end : in.finallyBody[0].at;
                    const size_t catchStart = in.catchBody.empty() ? finallyStart : in.catchBody[0].at;
                    const std::pair<std::vector<Instruction>*, size_t> blocks[] = {
                        {&in.body, catchStart}, {&in.catchBody, finallyStart}, {&in.finallyBody, end}};
                    for (const auto& [block, blockEnd] : blocks) {
                        w.scopes.push_back({{}, blockEnd});
                        Gather(w, *block, blockEnd, w.scopes.size() - 1);
                    }
                    break;
                }
                default: break;
            }
        }
    }

    static void PlaceLabels(LabelWork& w, std::vector<Instruction>& list, size_t listEnd, size_t scope, size_t& next) {
        std::vector<Instruction> out;
        auto label = [&](size_t offset) {
            const auto key = std::make_pair(scope, offset);
            auto it = w.names.find(key);
            if (it != w.names.end() && w.placed.insert(key).second) out.push_back(Instruction::Label(it->second));
        };
        for (size_t i = 0; i < list.size(); ++i) {
            Instruction& in = list[i];
            label(in.at);
            const ActionInfo* info = in.item == Instruction::Item::Op ? FindAction(in.op) : nullptr;
            if (info && !in.sizes) {
                const size_t end = EndOf(list, i, listEnd);
                if (info->operand == Operand::With || info->operand == Operand::TraceStart) {
                    PlaceLabels(w, in.body, end, scope, next);
                } else if (info->operand == Operand::Function || info->operand == Operand::Function2) {
                    PlaceLabels(w, in.body, end, next++, next);
                } else if (info->operand == Operand::Try) {
                    const size_t finallyStart = in.finallyBody.empty() ? end : in.finallyBody[0].at;
                    const size_t catchStart = in.catchBody.empty() ? finallyStart : in.catchBody[0].at;
                    PlaceLabels(w, in.body, catchStart, next++, next);
                    PlaceLabels(w, in.catchBody, finallyStart, next++, next);
                    PlaceLabels(w, in.finallyBody, end, next++, next);
                }
            }
            out.push_back(std::move(in));
        }
        label(listEnd);
        list = std::move(out);
    }

    static void Labels(std::vector<Instruction>& code, size_t end) {
        LabelWork w;
        w.scopes.push_back({{}, end});
        Gather(w, code, end, 0);
        if (w.branches.empty()) return;
        std::vector<std::pair<Instruction*, std::pair<size_t, size_t>>> found;  // branch, (scope, target)
        std::set<std::pair<size_t, size_t>> targets;                            // (target, scope): named in file order
        for (auto& [in, scope] : w.branches) {
            const int64_t target = int64_t(Align4(in->at + 1) + 4) + *in->delta;
            const LabelScope& s = w.scopes[scope];
            if (target < 0 || (!s.starts.count(size_t(target)) && size_t(target) != s.end)) continue;
            found.push_back({in, {scope, size_t(target)}});
            targets.insert({size_t(target), scope});
        }
        for (const auto& [target, scope] : targets) w.names[{scope, target}] = "L" + std::to_string(w.names.size() + 1);
        for (auto& [in, key] : found) {
            in->label = w.names[key];
            in->delta.reset();
        }
        size_t next = 1;
        PlaceLabels(w, code, end, 0, next);
    }

    // Reads the nested block [start, end) into `out`; false when its instructions do not end
    // exactly at its end (the caller then prints the unchecked form).
    bool Nested(size_t start, uint64_t end, uint64_t limit, int depth, std::vector<Instruction>& out) {
        if (depth >= kMaxNesting || end > limit || end < start) return false;
        std::vector<Instruction> body;
        if (Decode(start, size_t(end), depth + 1, body, nullptr) != end) return false;
        out = std::move(body);
        return true;
    }

    // Decodes instructions from `pos`: a whole stream up to its End (`top` given), or a block
    // up to `end`. Returns where decoding stopped.
    size_t Decode(size_t pos, size_t end, int depth, std::vector<Instruction>& out, Stream* top) {
        while (true) {
            if (top && pos >= img.Size()) {
                top->noEnd = true;
                Note("an action stream runs to the end of the image without its End");
                return pos;
            }
            if (!top && pos >= end) return pos;
            if (budget == 0) {
                if (top) top->noEnd = true;
                Note("too many instructions; the rest of a stream is not printed");
                return ~size_t(0);
            }
            --budget;
            const uint8_t op = img.U8(pos);
            if (top && op == kActionEnd) return pos + 1;
            const ActionInfo* info = FindAction(op);
            if (!info) {
                Raw(out, pos, 1);
                ++pos;
                continue;
            }
            const size_t limit = top ? img.Size() : end;
            Instruction in = Instruction::Op(op);
            in.at = pos;
            const Operand operand = info->operand;
            size_t width = 0;
            switch (operand) {
                case Operand::None: out.push_back(std::move(in)), ++pos; continue;
                case Operand::U8:
                case Operand::S8: width = 1; break;
                case Operand::U16:
                case Operand::S16: width = 2; break;
                case Operand::S32:
                case Operand::F32:
                case Operand::TraceStart: width = 4; break;
                default: break;
            }
            if (width) {
                if (!img.Has(pos + 1, width)) {
                    Raw(out, pos, img.Size() - pos);
                    pos = img.Size();
                    continue;
                }
                if (width == 1) in.number = operand == Operand::S8 ? int8_t(img.U8(pos + 1)) : img.U8(pos + 1);
                if (width == 2) in.number = operand == Operand::S16 ? int16_t(img.U16(pos + 1)) : img.U16(pos + 1);
                if (width == 4) in.number = img.S32(pos + 1);
                if (operand == Operand::TraceStart) {
                    const uint64_t blockEnd = uint64_t(pos) + 1 + uint32_t(in.number);
                    if (in.number < 4 || !Nested(pos + 5, blockEnd, limit, depth, in.body)) {
                        in.sizes = std::array<uint32_t, 3>{uint32_t(in.number), 0, 0};
                        pos += 5;
                    } else {
                        pos = size_t(blockEnd);
                    }
                    out.push_back(std::move(in));
                    continue;
                }
                out.push_back(std::move(in));
                pos += 1 + width;
                continue;
            }
            const size_t rec = Align4(pos + 1), size = AlignedRecordSize(operand);
            if (!img.Has(rec, size)) {
                Raw(out, pos, img.Size() - pos);
                pos = img.Size();
                continue;
            }
            size_t next = rec + size;
            switch (operand) {
                case Operand::Int:
                case Operand::Branch:
                    in.number = img.S32(rec);
                    if (operand == Operand::Branch) in.delta = in.number;
                    break;
                case Operand::String: in.text = ImageString(img.U32(rec), info->name.data()); break;
                case Operand::Url:
                    in.text = ImageString(img.U32(rec), "a URL");
                    in.text2 = ImageString(img.U32(rec + 4), "a window");
                    break;
                case Operand::Entries: {
                    const int32_t n = img.S32(rec);
                    const uint32_t at = img.U32(rec + 4);
                    if (n < 0 || (n > 0 && !img.Has(at, uint64_t(n) * 4)) || (n == 0 && at != 0)) {
                        Note(std::string(info->name) + " at " + Hex(pos) + ": its " + std::to_string(n) + " entries at " + Hex(at) + " cannot be read");
                        Raw(out, pos, next - pos);
                        pos = next;
                        continue;
                    }
                    for (int32_t i = 0; i < n; ++i) in.constants.push_back(ConstantAt(img.U32(at + 4 * size_t(i))));
                    break;
                }
                case Operand::With: {
                    const uint32_t d = img.U32(rec);
                    if (!Nested(next, uint64_t(next) + d, limit, depth, in.body)) in.sizes = std::array<uint32_t, 3>{d, 0, 0};
                    else next += d;
                    break;
                }
                case Operand::Function:
                case Operand::Function2:
                    if (!Function(in, operand == Operand::Function2, pos, rec, next, limit, depth)) {
                        Raw(out, pos, next - pos);
                        pos = next;
                        continue;
                    }
                    break;
                case Operand::Try: TryBlock(in, rec, next, limit, depth); break;
                default: break;
            }
            out.push_back(std::move(in));
            pos = next;
        }
    }

    void Raw(std::vector<Instruction>& out, size_t pos, size_t n) {
        Instruction in;
        in.item = Instruction::Item::Bytes;
        in.at = pos;
        in.bytes = img.Slice(pos, n);
        out.push_back(std::move(in));
    }

    bool Function(Instruction& in, bool two, size_t pos, size_t rec, size_t& next, size_t limit, int depth) {
        in.text = ImageString(img.U32(rec), "a function name");
        const int32_t n = img.S32(rec + 4);
        const uint32_t params = img.U32(rec + (two ? 12 : 8));
        const size_t sizeField = rec + (two ? 16 : 12);
        if (n < 0 || (n > 0 && !img.Has(params, uint64_t(n) * (two ? 8 : 4)))) {
            Note("a function at " + Hex(pos) + ": its " + std::to_string(n) + " parameters at " + Hex(params) + " cannot be read");
            return false;
        }
        if (two) {
            in.registerCount = int16_t(img.U16(rec + 8));
            in.functionFlags = int16_t(img.U16(rec + 10));
            for (int32_t i = 0; i < n; ++i)
                in.regParams.push_back({img.U32(params + 8 * size_t(i)), ImageString(img.U32(params + 8 * size_t(i) + 4), "a parameter")});
        } else {
            for (int32_t i = 0; i < n; ++i) in.params.push_back(ImageString(img.U32(params + 4 * size_t(i)), "a parameter"));
        }
        if (img.U32(sizeField + 4) != kPoolCountMarker || img.U32(sizeField + 8) != kPoolPointerMarker)
            Note("a function at " + Hex(pos) + " does not hold the constant pool's two marker words");
        const uint32_t size = img.U32(sizeField);
        if (Nested(next, uint64_t(next) + size, limit, depth, in.body)) next += size;
        else in.sizes = std::array<uint32_t, 3>{size, 0, 0};
        return true;
    }

    void TryBlock(Instruction& in, size_t rec, size_t& next, size_t limit, int depth) {
        const std::array<uint32_t, 3> sizes = {img.U32(rec), img.U32(rec + 4), img.U32(rec + 8)};
        const uint8_t flags = img.U8(rec + 12);
        in.tryFlags = flags;
        in.caughtRegister = img.U8(rec + 15);
        in.catchIntoRegister = (flags & 4) || in.caughtRegister;
        in.caughtName = ImageString(img.U32(rec + 16), "a caught variable");
        if (img.U8(rec + 13) || img.U8(rec + 14)) Note("a Try at " + Hex(rec) + " has non-zero alignment bytes");
        in.hasCatch = (flags & 1) || sizes[1];
        in.hasFinally = (flags & 2) || sizes[2];
        uint64_t at = next;
        std::vector<Instruction>* blocks[3] = {&in.body, &in.catchBody, &in.finallyBody};
        bool ok = true;
        for (size_t i = 0; i < 3 && ok; ++i) {
            ok = Nested(size_t(at), at + sizes[i], limit, depth, *blocks[i]);
            at += sizes[i];
        }
        if (ok) {
            next = size_t(at);
            return;
        }
        for (auto* b : blocks) b->clear();
        in.hasCatch = in.hasFinally = false;
        in.sizes = sizes;
    }
};

// ---- printing ----

class Printer {
public:
    explicit Printer(const Movie& movie) : m(movie) {}

    size_t unchecked = 0;

    std::string Run(const std::vector<std::string>& notes) {
        for (const std::string& n : notes) out += "# damage: " + n + "\n";
        if (!notes.empty()) out += "\n";
        if (m.geoOnly) {
            out += "geo " + m.name;
        } else {
            out += "movie " + m.name + " version " + (m.version < 0 ? std::string("none") : std::to_string(m.version)) +
                   " frametime " + std::to_string(m.frameTime) + " stage " + std::to_string(m.width) + " " +
                   std::to_string(m.height);
        }
        const std::array<uint8_t, 4> kDefaultTag = {'O', 'G', 'E', 'O'};
        if (m.geoTag != kDefaultTag) out += " geotag " + Quote(std::string(m.geoTag.begin(), m.geoTag.end()));
        out += "\n";
        for (size_t i = 0; i < m.characters.size(); ++i) {
            const Character& c = m.characters[i];
            if (c.slot == Character::Slot::Empty) {
                out += "empty\n";
            } else if (c.slot == Character::Slot::Import) {
                const Import* im = nullptr;
                for (const Import& x : m.imports)
                    if (x.slot == i + 1) im = &x;
                if (im) out += "import " + c.name + " " + Quote(im->file) + " " + Quote(im->name) + "\n";
                else out += "empty  # an import slot without its import\n";
            } else {
                CharacterText(c);
            }
        }
        for (const Export& e : m.exports) out += "export " + Quote(e.name) + " " + Ref(e.character) + "\n";
        for (const Frame& f : m.frames) FrameText(f, "");
        for (const GeoShape& g : m.geometry) {
            out += "geometry " + std::to_string(g.id) + "\n";
            for (const GeoElement& e : g.elements) ElementText(e, "  ");
            out += "end\n";
        }
        return std::move(out);
    }

    static std::string Quote(const std::string& s) {
        std::string q = "\"";
        for (unsigned char ch : s) {
            if (ch == '"' || ch == '\\') q += '\\', q += char(ch);
            else if (ch == '\n') q += "\\n";
            else if (ch == '\t') q += "\\t";
            else if (ch == '\r') q += "\\r";
            else if (ch < 0x20 || ch >= 0x7F) {
                char h[8];
                std::snprintf(h, sizeof h, "\\x%02X", ch);
                q += h;
            } else {
                q += char(ch);
            }
        }
        return q + "\"";
    }

    static std::string Float(float f) {
        char b[32];
        if (!std::isfinite(f)) {
            uint32_t v;
            std::memcpy(&v, &f, 4);
            std::snprintf(b, sizeof b, "0x%08X", v);
        } else {
            std::snprintf(b, sizeof b, "%.9g", double(f));
        }
        return b;
    }

private:
    const Movie& m;
    std::string out;

    static std::string TextArg(const Text& t) { return t ? Quote(*t) : "null"; }

    template <size_t N> static std::string Floats(const std::array<float, N>& f) {
        std::string s;
        for (size_t i = 0; i < N; ++i) s += (i ? " " : "") + Float(f[i]);
        return s;
    }

    static std::string HexWord(uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%08X", v);
        return b;
    }

    std::string Ref(const CharRef& r) const {
        if (!r.name.empty()) return r.name;
        if (r.id >= 1 && size_t(r.id) <= m.characters.size()) {
            const Character& c = m.characters[size_t(r.id) - 1];
            if (c.slot != Character::Slot::Empty && !c.name.empty()) return c.name;
        }
        return std::to_string(r.id);
    }

    void CharacterText(const Character& c) {
        static constexpr struct {
            uint32_t type;
            const char* key;
        } kBare[] = {{kCharSound, "sound"}, {kCharVideo, "video"}, {kCharCustomControl, "control"}, {kCharBitmap, "bitmap"}};
        for (const auto& b : kBare)
            if (c.type == b.type) return void(out += std::string(b.key) + " " + c.name + "\n");
        switch (c.type) {
            case kCharShape:
                out += "shape " + c.name + "\n  bounds " + Floats(c.bounds) + "\n";
                if (c.shapeFlags) out += "  flags " + std::to_string(c.shapeFlags) + "\n";
                for (const GeoElement& e : c.elements) ElementText(e, "  ");
                break;
            case kCharText:
                out += "text " + c.name + "\n  bounds " + Floats(c.bounds) + "\n  font " + Ref(c.font) + "\n  align " +
                       Alignment(c.alignment) + "\n  colour " + HexWord(c.colour) + "\n  height " + Float(c.fontHeight) +
                       "\n  readonly " + std::to_string(c.readOnly) + "\n  multiline " + std::to_string(c.multiLine) +
                       "\n  wordwrap " + std::to_string(c.wordWrap) + "\n  initial " + TextArg(c.initialText) +
                       "\n  variable " + TextArg(c.variable) + "\n";
                break;
            case kCharFont:
                out += "font " + c.name + "\n  name " + TextArg(c.fontName) + "\n";
                for (size_t i = 0; i < c.glyphs.size(); i += 16) {
                    out += "  glyphs";
                    for (size_t k = i; k < std::min(c.glyphs.size(), i + 16); ++k) out += " " + Ref(c.glyphs[k]);
                    out += "\n";
                }
                break;
            case kCharButton: ButtonText(c); break;
            case kCharSprite:
                out += "sprite " + c.name + "\n";
                for (const Frame& f : c.frames) FrameText(f, "  ");
                break;
            case kCharMorph: out += "morph " + c.name + " " + Ref(c.morphStart) + " " + Ref(c.morphEnd) + "\n"; return;
            case kCharStaticText:
                out += "statictext " + c.name + "\n  bounds " + Floats(c.bounds) + "\n  matrix " + Floats(c.matrix) + "\n";
                for (const StaticTextRecord& r : c.textRecords) {
                    out += "  record font " + Ref(r.font) + " cxform " + Floats(r.cxform) + " offset " + Float(r.xOffset) + " " +
                           Float(r.yOffset) + " scale " + Float(r.scale) + "\n";
                    for (const auto& g : r.glyphs) out += "    glyph " + std::to_string(g[0]) + " " + std::to_string(g[1]) + "\n";
                    out += "  end\n";
                }
                break;
            default: out += "character " + c.name + " " + std::to_string(c.type) + "\n"; return;
        }
        out += "end\n";
    }

    static std::string Alignment(uint32_t a) {
        static constexpr const char* kNames[] = {"left", "right", "center", "none", "justify"};
        return a < 5 ? kNames[a] : std::to_string(a);
    }

    static std::string States(uint32_t s) {
        static constexpr const char* kNames[] = {"up", "over", "down", "hit"};
        if (s == 0 || s > 0xF) return std::to_string(s);
        std::string t;
        for (uint32_t i = 0; i < 4; ++i)
            if (s & (1u << i)) t += (t.empty() ? "" : "|") + std::string(kNames[i]);
        return t;
    }

    void ButtonText(const Character& c) {
        out += "button " + c.name + "\n  menu " + std::to_string(c.isMenu) + "\n  hitrect " + Floats(c.bounds) + "\n";
        for (const auto& v : c.hitVertices) out += "  vertex " + Floats(v) + "\n";
        for (const auto& t : c.hitTriangles)
            out += "  triangle " + std::to_string(t[0]) + " " + std::to_string(t[1]) + " " + std::to_string(t[2]) + "\n";
        for (const ButtonRecord& r : c.records)
            out += "  record " + States(r.states) + " " + Ref(r.character) + " depth " + std::to_string(r.layer) + " matrix " +
                   Floats(r.matrix) + " cxform " + Floats(r.cxform) + "\n";
        for (const ConditionBlock& b : c.conditions) {
            out += "  condition " + Hex(b.conditions & ~(0x7Fu << 9)) + " key " + std::to_string((b.conditions >> 9) & 0x7F) + "\n";
            StreamText(b.actions, "    ");
            out += "  end\n";
        }
        if (c.sounds) {
            out += "  sounds";
            for (const CharRef& r : *c.sounds) out += " " + Ref(r);
            out += "\n";
        }
    }

    void ElementText(const GeoElement& e, const std::string& ind) {
        static constexpr const char* kTypes[] = {"line", "solid", "clamped", "wrapped"};
        out += ind + kTypes[std::min<uint32_t>(e.type, 3)] + " " + Floats(e.colour);
        if (e.type == kGeoTextureClamped || e.type == kGeoTextureWrapped) {
            out += " texture " + Ref(e.texture) + " matrix " + Floats(e.matrix);
            if (e.prims) out += " prims " + std::to_string(*e.prims);
        }
        out += "\n";
        for (size_t i = 0; i + 1 < e.xy.size(); i += 2) out += ind + "  vertex " + Float(e.xy[i]) + " " + Float(e.xy[i + 1]) + "\n";
        out += ind + "end\n";
    }

    void FrameText(const Frame& f, const std::string& ind) {
        out += ind + "frame\n";
        const std::string in2 = ind + "  ";
        for (const Control& c : f.controls) {
            switch (c.type) {
                case kControlDoAction:
                    out += in2 + "action\n";
                    StreamText(c.actions, in2 + "  ");
                    out += in2 + "end\n";
                    break;
                case kControlDoInitAction:
                    out += in2 + "initaction " + Ref(c.sprite) + "\n";
                    StreamText(c.actions, in2 + "  ");
                    out += in2 + "end\n";
                    break;
                case kControlFrameLabel: out += in2 + "label " + TextArg(c.label) + "\n"; break;
                case kControlRemoveObject2: out += in2 + "remove " + std::to_string(int32_t(c.word)) + "\n"; break;
                case kControlBackgroundColour: out += in2 + "background " + HexWord(c.word) + "\n"; break;
                case kControlStartSound: out += in2 + "startsound\n"; break;
                case kControlStartSoundStream: out += in2 + "soundstream\n"; break;
                case kControlPlaceObject2: PlaceText(c, in2); break;
                default: break;
            }
        }
        out += ind + "end\n";
    }

    void PlaceText(const Control& c, const std::string& ind) {
        std::string line = ind + "place depth " + std::to_string(c.depth);
        uint32_t derived = 0;
        auto field = [&](uint32_t bit, bool differs, const std::string& text) {
            if (!(c.flags & bit) && !differs) return;
            line += " " + text;
            derived |= bit;
        };
        field(kPlaceMove, false, "move");
        field(kPlaceCharacter, !c.character.name.empty() || c.character.id != -1, "char " + Ref(c.character));
        field(kPlaceMatrix, c.matrix != kIdentityMatrix, "matrix " + Floats(c.matrix));
        field(kPlaceCXForm, c.cxScale != 0xFFFFFFFF || c.cxBias != 0, "cxform " + HexWord(c.cxScale) + " " + HexWord(c.cxBias));
        field(kPlaceRatio, FloatBitsOf(c.ratio) != 0, "ratio " + Float(c.ratio));
        field(kPlaceName, c.name.has_value(), "name " + TextArg(c.name));
        field(kPlaceDefineClip, c.clipDepth != -1, "clipdepth " + std::to_string(c.clipDepth));
        if (c.hasEvents && c.events.empty()) line += " events";
        if (c.hasEvents || !c.events.empty()) derived |= kPlaceActions;
        if (derived != c.flags) line += " flags " + Hex(c.flags);
        out += line + "\n";
        for (const ClipEvent& e : c.events) {
            out += ind + "event " + Hex(e.triggers) + " key " + std::to_string(e.keyCode) + "\n";
            StreamText(e.actions, ind + "  ");
            out += ind + "end\n";
        }
    }

    static uint32_t FloatBitsOf(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        return v;
    }

    void StreamText(const Stream& s, const std::string& ind) {
        Code(s.code, ind);
        if (s.noEnd) out += ind + "noend\n", ++unchecked;
    }

    void Code(const std::vector<Instruction>& code, const std::string& ind) {
        for (const Instruction& in : code) InstructionText(in, ind);
    }

    static std::string ConstantText(const Constant& c) {
        if (c.form == Constant::Form::Index) return "index " + std::to_string(c.value);
        if (c.raw) return "kind " + std::to_string(c.kind) + " " + Hex(c.value);
        switch (c.kind) {
            case 1: return Quote(c.text);
            case 3: return "undefined";
            case 4: return "register " + std::to_string(c.value);
            case 5: return c.value ? "true" : "false";
            case 6: {
                float f;
                std::memcpy(&f, &c.value, 4);
                const std::string t = Float(f);
                return t.find_first_of(".en") == std::string::npos ? "float " + t : t;
            }
            case 7: return std::to_string(int32_t(c.value));
            case 8: return "lookup " + std::to_string(c.value);
            default: return "kind " + std::to_string(c.kind) + " " + Hex(c.value);
        }
    }

    void InstructionText(const Instruction& in, const std::string& ind) {
        if (in.item == Instruction::Item::Label) return void(out += ind.substr(std::min<size_t>(2, ind.size())) + in.label + ":\n");
        if (in.item == Instruction::Item::Bytes) {
            if (in.bytes.size() > 1) ++unchecked;
            out += ind + ".byte";
            for (uint8_t b : in.bytes) {
                char h[8];
                std::snprintf(h, sizeof h, " 0x%02X", b);
                out += h;
            }
            out += "\n";
            return;
        }
        const ActionInfo* info = FindAction(in.op);
        if (!info) {
            char h[16];
            std::snprintf(h, sizeof h, ".byte 0x%02X\n", in.op);
            out += ind + h;
            return;
        }
        std::string line = ind + std::string(info->name);
        switch (info->operand) {
            case Operand::None: break;
            case Operand::U8:
            case Operand::S8:
            case Operand::U16:
            case Operand::S16:
            case Operand::S32:
            case Operand::Int: line += " " + std::to_string(in.number); break;
            case Operand::F32: {
                float f;
                std::memcpy(&f, &in.number, 4);
                line += " " + Float(f);
                break;
            }
            case Operand::String: line += " " + TextArg(in.text); break;
            case Operand::Url: line += " " + TextArg(in.text) + " " + TextArg(in.text2); break;
            case Operand::Entries:
                for (const Constant& c : in.constants) line += " " + ConstantText(c);
                break;
            case Operand::Branch:
                if (in.delta) line += (*in.delta >= 0 ? " +" : " ") + std::to_string(*in.delta);
                else line += " " + in.label;
                break;
            case Operand::TraceStart:
            case Operand::With: BlockText(in, line, "distance", ind); return;
            case Operand::Function:
            case Operand::Function2:
                line += " " + TextArg(in.text);
                if (info->operand == Operand::Function2) {
                    line += " regs " + std::to_string(in.registerCount) + " flags " + Hex(uint16_t(in.functionFlags));
                    for (const RegisterParam& p : in.regParams) line += " param " + std::to_string(p.reg) + " " + TextArg(p.name);
                } else {
                    for (const Text& p : in.params) line += " " + TextArg(p);
                }
                BlockText(in, line, "size", ind);
                return;
            case Operand::Try: TryText(in, line, ind); return;
        }
        out += line + "\n";
    }

    // A block instruction: its size as given when its bytes made no block, else the block itself.
    void BlockText(const Instruction& in, const std::string& line, const char* sizeWord, const std::string& ind) {
        if (in.sizes) {
            ++unchecked;
            out += line + " " + sizeWord + " " + std::to_string((*in.sizes)[0]) + "\n";
            return;
        }
        out += line + "\n";
        Code(in.body, ind + "  ");
        out += ind + "end\n";
    }

    void TryText(const Instruction& in, std::string line, const std::string& ind) {
        uint8_t derived = 0;
        if (in.caughtName) line += " var " + Quote(*in.caughtName);
        if (in.catchIntoRegister) {
            line += " register " + std::to_string(in.caughtRegister);
            derived |= 4;
        }
        if (!in.sizes) derived |= uint8_t((in.hasCatch ? 1 : 0) | (in.hasFinally ? 2 : 0));
        const uint8_t flags = in.tryFlags.value_or(derived);
        if (flags != derived) line += " flags " + std::to_string(flags);
        if (in.sizes)
            return ++unchecked, void(out += line + " sizes " + std::to_string((*in.sizes)[0]) + " " + std::to_string((*in.sizes)[1]) + " " +
                               std::to_string((*in.sizes)[2]) + "\n");
        out += line + "\n";
        Code(in.body, ind + "  ");
        if (in.hasCatch) {
            out += ind + "catch\n";
            Code(in.catchBody, ind + "  ");
        }
        if (in.hasFinally) {
            out += ind + "finally\n";
            Code(in.finallyBody, ind + "  ");
        }
        out += ind + "end\n";
    }
};

}  // namespace

DumpResult OvoDump::Movie(const std::string& name, std::span<const uint8_t> ovo, std::span<const uint8_t> constants,
                          std::span<const uint8_t> geo) {
    Reader r(ovo, constants);
    ovo::Movie m;
    m.name = name;
    r.ReadMovie(m);
    if (!geo.empty()) {
        std::vector<GeoShape> shapes = r.ReadGeometry(geo);
        m.geoTag = r.geoTag;
        for (GeoShape& g : shapes) {
            Character* shape = nullptr;
            if (g.id >= 1 && size_t(g.id) <= m.characters.size()) shape = &m.characters[size_t(g.id) - 1];
            const bool owns = shape && shape->slot == Character::Slot::Record && shape->type == kCharShape &&
                              shape->elements.empty();
            if (owns && !g.elements.empty()) shape->elements = std::move(g.elements);
            else if (!owns || !g.elements.empty()) m.geometry.push_back(std::move(g));
        }
    }
    Printer p(m);
    std::string source = p.Run(r.notes);
    return {std::move(source), r.notes.size(), p.unchecked};
}

DumpResult OvoDump::Geometry(const std::string& name, std::span<const uint8_t> geo) {
    Reader r({}, {});
    ovo::Movie m;
    m.name = name;
    m.geoOnly = true;
    m.geometry = r.ReadGeometry(geo);
    m.geoTag = r.geoTag;
    return {Printer(m).Run(r.notes), r.notes.size(), 0};
}

std::string OvoDump::Print(const ovo::Movie& movie) { return Printer(movie).Run({}); }

}  // namespace corvalo::tools::ovo
