#include "tools/ovo/OvoMovieBuilder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>

#include "tools/ovo/OvoActions.h"

namespace corvalo::tools::ovo {

namespace {

constexpr uint32_t kParentMarker = 0x09876543;
constexpr size_t kHeaderSize = 16;
constexpr uint32_t kConstHeaderSize = 32;

// A file growing at its end; records start on 4-byte boundaries, strings anywhere.
class Writer {
public:
    Bytes b;

    size_t Size() const { return b.size(); }
    void Align() {
        while (b.size() % 4) b.push_back(0);
    }
    size_t Reserve(size_t n) {
        Align();
        const size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    }
    void Set32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
    void Set16(size_t at, uint16_t v) { b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v); }
    void SetF(size_t at, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        Set32(at, v);
    }
    template <size_t N> void SetFloats(size_t at, const std::array<float, N>& f) {
        for (size_t i = 0; i < N; ++i) SetF(at + 4 * i, f[i]);
    }
    void Put(uint32_t v, int bytes) {
        for (int s = 8 * (bytes - 1); s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
    }
    uint32_t String(const std::string& s) {
        const size_t at = b.size();
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return uint32_t(at);
    }
    uint32_t String(const Text& s) { return s ? String(*s) : 0; }
};

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

class ImageBuild {
public:
    ImageBuild(const Movie& movie, BuildError& error) : m(movie), err(error) {}

    bool Run(OvoFiles& out) {
        if (!IsSafeFileName(m.name)) return Fail(0, "the movie name \"" + m.name + "\" cannot be a file name");
        if (!Names()) return false;
        if (!m.geoOnly && !Image()) return false;
        if (!Geometry(out.geo)) return false;
        if (!m.geoOnly) {
            out.ovo = std::move(w.b);
            ConstFile(out.constants);
        }
        return true;
    }

private:
    const Movie& m;
    BuildError& err;
    Writer w;
    std::map<std::string, int32_t> names;
    struct Entry {
        uint32_t kind, value;
        std::string text;
        bool raw;
    };
    std::vector<Entry> table;

    bool Fail(int line, std::string message) {
        err = {line, std::move(message)};
        return false;
    }

    bool Names() {
        for (size_t i = 0; i < m.characters.size(); ++i) {
            const Character& c = m.characters[i];
            if (c.name.empty()) continue;
            if (!names.emplace(c.name, int32_t(i + 1)).second)
                return Fail(c.line, "duplicate character name " + c.name);
        }
        return true;
    }

    bool Ref(const CharRef& r, int32_t& id) {
        if (r.name.empty()) return id = r.id, true;
        auto it = names.find(r.name);
        if (it == names.end()) return Fail(r.line, "undefined character " + r.name);
        id = it->second;
        return true;
    }

    // Sets a character identifier field.
    bool SetRef(size_t at, const CharRef& r) {
        int32_t id = 0;
        if (!Ref(r, id)) return false;
        w.Set32(at, uint32_t(id));
        return true;
    }

    uint32_t AddConstant(const Constant& c) {
        if (c.form == Constant::Form::Index) return c.value;
        table.push_back({c.kind, c.value, c.text, c.raw});
        return uint32_t(table.size() - 1);
    }

    // ---- action streams ----

    struct StreamState {
        struct LabelAt {
            size_t offset;
            int scope;
        };
        struct Fix {
            size_t field;
            std::string label;
            int scope, line;
        };
        std::map<std::string, LabelAt> labels;
        std::vector<Fix> fixes;
        std::deque<std::function<void()>> later;  // strings and arrays, placed after the End
        int scopes = 0;
    };

    void LaterString(StreamState& s, size_t field, Text text) {
        if (!text) return;
        s.later.push_back([this, field, text = std::move(*text)] { w.Set32(field, w.String(text)); });
    }

    bool EmitBlock(StreamState& s, const std::vector<Instruction>& code, int scope) {
        for (const Instruction& in : code)
            if (!Emit(s, in, scope)) return false;
        return true;
    }

    // Emits a nested block in a scope of its own; returns its size through `size`.
    bool EmitScoped(StreamState& s, const std::vector<Instruction>& code, uint32_t& size) {
        const size_t start = w.Size();
        if (!EmitBlock(s, code, ++s.scopes)) return false;
        size = uint32_t(w.Size() - start);
        return true;
    }

    bool Emit(StreamState& s, const Instruction& in, int scope) {
        if (in.item == Instruction::Item::Label) {
            if (!s.labels.emplace(in.label, StreamState::LabelAt{w.Size(), scope}).second)
                return Fail(in.line, "duplicate label " + in.label);
            return true;
        }
        if (in.item == Instruction::Item::Bytes) {
            w.b.insert(w.b.end(), in.bytes.begin(), in.bytes.end());
            return true;
        }
        w.b.push_back(in.op);
        const ActionInfo* info = FindAction(in.op);
        const Operand operand = info ? info->operand : Operand::None;
        switch (operand) {
            case Operand::None: return true;
            case Operand::U8:
            case Operand::S8: w.Put(uint32_t(in.number), 1); return true;
            case Operand::U16:
            case Operand::S16: w.Put(uint32_t(in.number), 2); return true;
            case Operand::S32:
            case Operand::F32: w.Put(uint32_t(in.number), 4); return true;
            case Operand::TraceStart: {
                const size_t at = w.Size();
                w.Put(0, 4);
                if (in.sizes) return w.Set32(at, (*in.sizes)[0]), true;
                if (!EmitBlock(s, in.body, scope)) return false;
                w.Set32(at, uint32_t(w.Size() - at));
                return true;
            }
            default: break;
        }
        const size_t rec = w.Reserve(AlignedRecordSize(operand));
        switch (operand) {
            case Operand::Int: w.Set32(rec, uint32_t(in.number)); break;
            case Operand::String: LaterString(s, rec, in.text); break;
            case Operand::Url:
                LaterString(s, rec, in.text);
                LaterString(s, rec + 4, in.text2);
                break;
            case Operand::Entries: {
                std::vector<uint32_t> indices;
                for (const Constant& c : in.constants) indices.push_back(AddConstant(c));
                w.Set32(rec, uint32_t(indices.size()));
                if (!indices.empty())
                    s.later.push_back([this, rec, indices = std::move(indices)] {
                        const size_t at = w.Reserve(4 * indices.size());
                        for (size_t i = 0; i < indices.size(); ++i) w.Set32(at + 4 * i, indices[i]);
                        w.Set32(rec + 4, uint32_t(at));
                    });
                break;
            }
            case Operand::Branch:
                if (in.delta) w.Set32(rec, uint32_t(*in.delta));
                else s.fixes.push_back({rec, in.label, scope, in.line});
                break;
            case Operand::With:
                if (in.sizes) {
                    w.Set32(rec, (*in.sizes)[0]);
                } else {
                    if (!EmitBlock(s, in.body, scope)) return false;
                    w.Set32(rec, uint32_t(w.Size() - (rec + 4)));
                }
                break;
            case Operand::Function:
            case Operand::Function2: return EmitFunction(s, in, operand, rec);
            case Operand::Try: return EmitTry(s, in, rec);
            default: break;
        }
        return true;
    }

    bool EmitFunction(StreamState& s, const Instruction& in, Operand operand, size_t rec) {
        const bool two = operand == Operand::Function2;
        LaterString(s, rec, in.text);
        const size_t count = two ? in.regParams.size() : in.params.size();
        w.Set32(rec + 4, uint32_t(count));
        const size_t arrayField = rec + (two ? 12 : 8), sizeField = rec + (two ? 16 : 12);
        if (two) {
            w.Set16(rec + 8, uint16_t(in.registerCount));
            w.Set16(rec + 10, uint16_t(in.functionFlags));
        }
        w.Set32(sizeField + 4, kPoolCountMarker);
        w.Set32(sizeField + 8, kPoolPointerMarker);
        if (count) {
            s.later.push_back([this, &s, &in, two, count, arrayField] {
                const size_t at = w.Reserve((two ? 8 : 4) * count);
                w.Set32(arrayField, uint32_t(at));
                for (size_t i = 0; i < count; ++i) {
                    if (two) {
                        w.Set32(at + 8 * i, in.regParams[i].reg);
                        LaterString(s, at + 8 * i + 4, in.regParams[i].name);
                    } else {
                        LaterString(s, at + 4 * i, in.params[i]);
                    }
                }
            });
        }
        uint32_t size = 0;
        if (in.sizes) size = (*in.sizes)[0];
        else if (!EmitScoped(s, in.body, size)) return false;
        w.Set32(sizeField, size);
        return true;
    }

    bool EmitTry(StreamState& s, const Instruction& in, size_t rec) {
        uint8_t flags = uint8_t((in.hasCatch ? 1 : 0) | (in.hasFinally ? 2 : 0) | (in.catchIntoRegister ? 4 : 0));
        if (in.tryFlags) flags = *in.tryFlags;
        w.b[rec + 12] = flags;
        w.b[rec + 15] = in.caughtRegister;
        LaterString(s, rec + 16, in.caughtName);
        std::array<uint32_t, 3> sizes{};
        if (in.sizes) {
            sizes = *in.sizes;
        } else if (!EmitScoped(s, in.body, sizes[0]) || !EmitScoped(s, in.catchBody, sizes[1]) ||
                   !EmitScoped(s, in.finallyBody, sizes[2])) {
            return false;
        }
        for (size_t i = 0; i < 3; ++i) w.Set32(rec + 4 * i, sizes[i]);
        return true;
    }

    bool StreamAt(size_t field, const Stream& stream) {
        StreamState s;
        const size_t start = w.Reserve(0);
        if (!EmitBlock(s, stream.code, 0)) return false;
        if (!stream.noEnd) w.b.push_back(kActionEnd);
        for (const StreamState::Fix& f : s.fixes) {
            auto it = s.labels.find(f.label);
            if (it == s.labels.end()) return Fail(f.line, "undefined label " + f.label);
            if (it->second.scope != f.scope)
                return Fail(f.line, "label " + f.label + " lies outside the branch's function or try block");
            w.Set32(f.field, uint32_t(int64_t(it->second.offset) - int64_t(f.field + 4)));
        }
        while (!s.later.empty()) {
            auto next = std::move(s.later.front());
            s.later.pop_front();
            next();
        }
        w.Set32(field, uint32_t(start));
        return true;
    }

    // ---- frames and controls ----

    bool MovieAt(size_t field, const std::vector<Frame>& frames) {
        w.Set32(field, uint32_t(frames.size()));
        if (frames.empty()) return true;
        const size_t array = w.Reserve(8 * frames.size());
        w.Set32(field + 4, uint32_t(array));
        for (size_t f = 0; f < frames.size(); ++f) {
            const std::vector<Control>& controls = frames[f].controls;
            w.Set32(array + 8 * f, uint32_t(controls.size()));
            if (controls.empty()) continue;
            const size_t pointers = w.Reserve(4 * controls.size());
            w.Set32(array + 8 * f + 4, uint32_t(pointers));
            for (size_t i = 0; i < controls.size(); ++i)
                if (!ControlAt(pointers + 4 * i, controls[i])) return false;
        }
        return true;
    }

    bool ControlAt(size_t field, const Control& c) {
        const size_t rec = w.Reserve(std::max<size_t>(4, ControlRecordSize(c.type)));
        w.Set32(field, uint32_t(rec));
        w.Set32(rec, c.type);
        switch (c.type) {
            case kControlDoAction: return StreamAt(rec + 4, c.actions);
            case kControlFrameLabel: w.Set32(rec + 4, w.String(c.label)); return true;
            case kControlRemoveObject2:
            case kControlBackgroundColour: w.Set32(rec + 4, c.word); return true;
            case kControlDoInitAction: return SetRef(rec + 4, c.sprite) && StreamAt(rec + 8, c.actions);
            case kControlPlaceObject2: break;
            default: return true;
        }
        const size_t b = rec + 4;
        w.Set32(b, c.flags);
        w.Set32(b + 4, uint32_t(c.depth));
        if (!SetRef(b + 8, c.character)) return false;
        w.SetFloats(b + 12, c.matrix);
        w.Set32(b + 36, c.cxScale);
        w.Set32(b + 40, c.cxBias);
        w.SetF(b + 44, c.ratio);
        w.Set32(b + 48, w.String(c.name));
        w.Set32(b + 52, uint32_t(c.clipDepth));
        if (!c.hasEvents && c.events.empty()) return true;
        const size_t set = w.Reserve(8);
        w.Set32(b + 56, uint32_t(set));
        w.Set32(set, uint32_t(c.events.size()));
        if (c.events.empty()) return true;
        const size_t blocks = w.Reserve(12 * c.events.size());
        w.Set32(set + 4, uint32_t(blocks));
        for (size_t i = 0; i < c.events.size(); ++i) {
            w.Set32(blocks + 12 * i, c.events[i].triggers);
            w.Set32(blocks + 12 * i + 4, uint32_t(c.events[i].keyCode));
            if (!StreamAt(blocks + 12 * i + 8, c.events[i].actions)) return false;
        }
        return true;
    }

    // ---- characters ----

    size_t Header(uint32_t type, uint16_t flags) {
        const size_t rec = w.Reserve(CharacterRecordSize(type));
        w.Set32(rec, type);
        w.Set32(rec + 4, kParentMarker);
        w.Set16(rec + 10, flags);
        return rec;
    }

    bool CharacterAt(size_t field, const Character& c, size_t index) {
        if (c.slot != Character::Slot::Record) return true;  // empty and imported slots stay 0
        uint16_t flags = 0;
        if (c.type == kCharShape) flags = uint16_t((c.shapeFlags & 0x7FFF) | ((c.shapeFlags & 0x7FFF) ? 0x8000 : 0));
        const size_t rec = Header(c.type, flags);
        w.Set32(field, uint32_t(rec));
        switch (c.type) {
            case kCharShape:
                w.SetFloats(rec + 16, c.bounds);
                w.Set32(rec + 32, uint32_t(index));
                return true;
            case kCharText:
                w.SetFloats(rec + 16, c.bounds);
                if (!SetRef(rec + 32, c.font)) return false;
                w.Set32(rec + 36, c.alignment);
                w.Set32(rec + 40, c.colour);
                w.SetF(rec + 44, c.fontHeight);
                w.Set32(rec + 48, c.readOnly);
                w.Set32(rec + 52, c.multiLine);
                w.Set32(rec + 56, c.wordWrap);
                w.Set32(rec + 60, w.String(c.initialText));
                w.Set32(rec + 64, w.String(c.variable));
                return true;
            case kCharFont: {
                w.Set32(rec + 16, w.String(c.fontName));
                w.Set32(rec + 20, uint32_t(c.glyphs.size()));
                if (c.glyphs.empty()) return true;
                const size_t at = w.Reserve(4 * c.glyphs.size());
                w.Set32(rec + 24, uint32_t(at));
                for (size_t i = 0; i < c.glyphs.size(); ++i)
                    if (!SetRef(at + 4 * i, c.glyphs[i])) return false;
                return true;
            }
            case kCharButton: return Button(rec, c);
            case kCharSprite: return MovieAt(rec + 16, c.frames);
            case kCharBitmap: w.Set32(rec + 16, uint32_t(index)); return true;
            case kCharMorph: return SetRef(rec + 16, c.morphStart) && SetRef(rec + 20, c.morphEnd);
            case kCharStaticText: return StaticText(rec, c);
            default: return true;
        }
    }

    bool Button(size_t rec, const Character& c) {
        w.Set32(rec + 16, c.isMenu);
        w.SetFloats(rec + 20, c.bounds);
        w.Set32(rec + 36, uint32_t(c.hitTriangles.size()));
        w.Set32(rec + 40, uint32_t(c.hitVertices.size()));
        if (!c.hitVertices.empty()) {
            const size_t at = w.Reserve(8 * c.hitVertices.size());
            w.Set32(rec + 44, uint32_t(at));
            for (size_t i = 0; i < c.hitVertices.size(); ++i) w.SetFloats(at + 8 * i, c.hitVertices[i]);
        }
        if (!c.hitTriangles.empty()) {
            const size_t at = w.Reserve(6 * c.hitTriangles.size());
            w.Set32(rec + 48, uint32_t(at));
            for (size_t i = 0; i < c.hitTriangles.size(); ++i)
                for (size_t k = 0; k < 3; ++k) w.Set16(at + 6 * i + 2 * k, uint16_t(c.hitTriangles[i][k]));
        }
        w.Set32(rec + 52, uint32_t(c.records.size()));
        if (!c.records.empty()) {
            const size_t at = w.Reserve(68 * c.records.size());
            w.Set32(rec + 56, uint32_t(at));
            for (size_t i = 0; i < c.records.size(); ++i) {
                const ButtonRecord& r = c.records[i];
                const size_t e = at + 68 * i;
                w.Set32(e, r.states);
                if (!SetRef(e + 4, r.character)) return false;
                w.Set32(e + 8, uint32_t(r.layer));
                w.SetFloats(e + 12, r.matrix);
                w.SetFloats(e + 36, r.cxform);
            }
        }
        w.Set32(rec + 60, uint32_t(c.conditions.size()));
        size_t blocks = 0;
        if (!c.conditions.empty()) {
            blocks = w.Reserve(8 * c.conditions.size());
            w.Set32(rec + 64, uint32_t(blocks));
            for (size_t i = 0; i < c.conditions.size(); ++i) w.Set32(blocks + 8 * i, c.conditions[i].conditions);
        }
        if (c.sounds) {
            const size_t at = w.Reserve(16);
            w.Set32(rec + 68, uint32_t(at));
            for (size_t i = 0; i < 4; ++i)
                if (!SetRef(at + 4 * i, (*c.sounds)[i])) return false;
        }
        for (size_t i = 0; i < c.conditions.size(); ++i)
            if (!StreamAt(blocks + 8 * i + 4, c.conditions[i].actions)) return false;
        return true;
    }

    bool StaticText(size_t rec, const Character& c) {
        w.SetFloats(rec + 16, c.bounds);
        w.SetFloats(rec + 32, c.matrix);
        w.Set32(rec + 56, uint32_t(c.textRecords.size()));
        if (c.textRecords.empty()) return true;
        const size_t at = w.Reserve(56 * c.textRecords.size());
        w.Set32(rec + 60, uint32_t(at));
        for (size_t i = 0; i < c.textRecords.size(); ++i) {
            const StaticTextRecord& r = c.textRecords[i];
            const size_t e = at + 56 * i;
            if (!SetRef(e, r.font)) return false;
            w.SetFloats(e + 4, r.cxform);
            w.SetF(e + 36, r.xOffset);
            w.SetF(e + 40, r.yOffset);
            w.SetF(e + 44, r.scale);
            w.Set32(e + 48, uint32_t(r.glyphs.size()));
            if (r.glyphs.empty()) continue;
            const size_t g = w.Reserve(4 * r.glyphs.size());
            w.Set32(e + 52, uint32_t(g));
            for (size_t k = 0; k < r.glyphs.size(); ++k) {
                w.Set16(g + 4 * k, uint16_t(r.glyphs[k][0]));
                w.Set16(g + 4 * k + 2, uint16_t(r.glyphs[k][1]));
            }
        }
        return true;
    }

    // ---- the image ----

    bool Image() {
        w.Reserve(kHeaderSize);
        static constexpr char kTag[] = "CORVALO UI";  // any ten bytes; the runtime reads 10 and 11
        std::memcpy(w.b.data(), kTag, 10);
        if (m.version >= 0) w.b[10] = ':', w.b[11] = uint8_t('0' + m.version);
        const size_t root = Header(kCharAnimation, 0);
        const size_t count = m.characters.size() + 1;
        const size_t table = w.Reserve(4 * count);
        w.Set32(root + 28, uint32_t(count));
        w.Set32(root + 32, uint32_t(table));
        w.Set32(table, uint32_t(root));
        w.Set32(root + 36, m.width);
        w.Set32(root + 40, m.height);
        w.Set32(root + 44, m.frameTime);
        w.Set32(root + 48, uint32_t(m.imports.size()));
        if (!m.imports.empty()) {
            const size_t at = w.Reserve(16 * m.imports.size());
            w.Set32(root + 52, uint32_t(at));
            for (size_t i = 0; i < m.imports.size(); ++i) {
                w.Set32(at + 16 * i, w.String(m.imports[i].file));
                w.Set32(at + 16 * i + 4, w.String(m.imports[i].name));
                w.Set32(at + 16 * i + 8, uint32_t(m.imports[i].slot));
            }
        }
        w.Set32(root + 56, uint32_t(m.exports.size()));
        if (!m.exports.empty()) {
            const size_t at = w.Reserve(8 * m.exports.size());
            w.Set32(root + 60, uint32_t(at));
            for (size_t i = 0; i < m.exports.size(); ++i) {
                w.Set32(at + 8 * i, w.String(m.exports[i].name));
                if (!SetRef(at + 8 * i + 4, m.exports[i].character)) return false;
            }
        }
        if (!MovieAt(root + 16, m.frames)) return false;
        for (size_t i = 0; i < m.characters.size(); ++i)
            if (!CharacterAt(table + 4 * (i + 1), m.characters[i], i + 1)) return false;
        w.Align();
        return true;
    }

    void ConstFile(Bytes& out) {
        Writer c;
        c.Reserve(kConstHeaderSize + 8 * table.size());
        static constexpr char kMagic[] = "CORVALO UI CONSTANTS";  // twenty bytes, not read
        std::memcpy(c.b.data(), kMagic, 20);
        c.Set32(20, uint32_t(kHeaderSize));
        c.Set32(24, uint32_t(table.size()));
        c.Set32(28, kConstHeaderSize);
        for (size_t i = 0; i < table.size(); ++i) {
            const size_t e = kConstHeaderSize + 8 * i;
            c.Set32(e, table[i].kind);
            c.Set32(e + 4, table[i].kind == 1 && !table[i].raw ? c.String(table[i].text) : table[i].value);
        }
        c.Align();
        out = std::move(c.b);
    }

    // ---- geometry ----

    bool Geometry(Bytes& out) {
        struct Shape {
            int32_t id;
            const std::vector<GeoElement>* elements;
            int line;
        };
        std::vector<Shape> shapes;
        for (size_t i = 0; i < m.characters.size(); ++i)
            if (m.characters[i].slot == Character::Slot::Record && m.characters[i].type == kCharShape)
                shapes.push_back({int32_t(i + 1), &m.characters[i].elements, m.characters[i].line});
        for (const GeoShape& g : m.geometry) shapes.push_back({g.id, &g.elements, g.line});
        std::stable_sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) { return a.id < b.id; });
        for (size_t i = 1; i < shapes.size(); ++i)
            if (shapes[i].id == shapes[i - 1].id)
                return Fail(shapes[i].line, "two geometries for shape " + std::to_string(shapes[i].id));
        Writer g;
        const size_t head = g.Reserve(8 + 4 * shapes.size());
        std::memcpy(g.b.data(), m.geoTag.data(), 4);
        g.Set32(head + 4, uint32_t(shapes.size()));
        for (size_t s = 0; s < shapes.size(); ++s) {
            std::vector<GeoElement> parts;  // solids cut to the drawing buffer's size
            for (const GeoElement& e : *shapes[s].elements) {
                if (!CheckElement(e)) return false;
                if (e.type != kGeoSolid || e.xy.size() <= 6 * kMaxSolidTriangles) {
                    parts.push_back(e);
                    continue;
                }
                for (size_t at = 0; at < e.xy.size(); at += 6 * kMaxSolidTriangles) {
                    GeoElement piece = e;
                    const size_t end = std::min(e.xy.size(), at + 6 * kMaxSolidTriangles);
                    piece.xy.assign(e.xy.begin() + ptrdiff_t(at), e.xy.begin() + ptrdiff_t(end));
                    parts.push_back(std::move(piece));
                }
            }
            const size_t rec = g.Reserve(8 + 4 * parts.size());
            g.Set32(head + 8 + 4 * s, uint32_t(rec));
            g.Set32(rec, uint32_t(shapes[s].id));
            g.Set32(rec + 4, uint32_t(parts.size()));
            for (size_t i = 0; i < parts.size(); ++i) {
                const GeoElement& e = parts[i];
                const size_t at = g.Reserve(52 + 4 * e.xy.size());
                g.Set32(rec + 8 + 4 * i, uint32_t(at));
                g.Set32(at, e.type);
                g.SetFloats(at + 4, e.colour);
                const bool textured = e.type == kGeoTextureClamped || e.type == kGeoTextureWrapped;
                int32_t texture = 0;
                if (textured && !Ref(e.texture, texture)) return false;
                g.Set32(at + 20, uint32_t(texture));
                if (textured) g.SetFloats(at + 24, e.matrix);
                int32_t prims = int32_t(e.type == kGeoSolid ? e.xy.size() / 6 : e.xy.size() / 2);
                if (textured) prims = e.prims.value_or(2);
                g.Set32(at + 48, uint32_t(prims));
                for (size_t k = 0; k < e.xy.size(); ++k) g.SetF(at + 52 + 4 * k, e.xy[k]);
            }
        }
        out = std::move(g.b);
        return true;
    }

    bool CheckElement(const GeoElement& e) {
        if ((e.type == kGeoTextureClamped || e.type == kGeoTextureWrapped) && e.xy.size() != 12)
            return Fail(e.line, "a textured element needs exactly 6 vertices, not " + std::to_string(e.xy.size() / 2));
        if (e.type == kGeoSolid && e.xy.size() % 6 != 0)
            return Fail(e.line, "a solid element needs whole triangles (3 vertices each)");
        if (e.type > kGeoTextureWrapped) return Fail(e.line, "unknown element type " + std::to_string(e.type));
        return true;
    }
};

}  // namespace

Constant Constant::Float(float v) { return {Form::Value, 6, FloatBits(v), {}, false}; }

Instruction Instruction::Op(uint8_t code, int line) {
    Instruction in;
    in.op = code;
    in.line = line;
    return in;
}

Instruction Instruction::Label(std::string name, int line) {
    Instruction in;
    in.item = Item::Label;
    in.label = std::move(name);
    in.line = line;
    return in;
}

size_t OvoMovieBuilder::Add(Character c) {
    movie.characters.push_back(std::move(c));
    return movie.characters.size();
}

size_t OvoMovieBuilder::AddImport(std::string name, std::string file, std::string exportName) {
    Character c;
    c.slot = Character::Slot::Import;
    c.name = std::move(name);
    const size_t slot = Add(std::move(c));
    movie.imports.push_back({std::move(file), std::move(exportName), slot});
    return slot;
}

bool OvoMovieBuilder::Build(OvoFiles& out, BuildError& error) const {
    OvoFiles files;
    if (!ImageBuild(movie, error).Run(files)) return false;
    out = std::move(files);
    return true;
}

size_t CharacterRecordSize(uint32_t type) {
    switch (type) {
        case kCharShape: return 36;
        case kCharText: return 68;
        case kCharFont: return 28;
        case kCharButton: return 72;
        case kCharSprite: return 28;
        case kCharBitmap: return 20;
        case kCharMorph: return 24;
        case kCharAnimation: return 68;
        case kCharStaticText: return 64;
        default: return 16;
    }
}

size_t ControlRecordSize(uint32_t type) {
    switch (type) {
        case kControlDoAction:
        case kControlFrameLabel:
        case kControlRemoveObject2:
        case kControlBackgroundColour: return 8;
        case kControlPlaceObject2: return 64;
        case kControlDoInitAction: return 12;
        case kControlStartSound:
        case kControlStartSoundStream: return 4;
        default: return 0;
    }
}

bool IsSafeFileName(const std::string& name) {
    if (name.empty() || name.find("..") != std::string::npos) return false;
    for (char ch : name)
        if (ch == '/' || ch == '\\' || ch == ':' || ch == '\0') return false;
    return true;
}

}  // namespace corvalo::tools::ovo
