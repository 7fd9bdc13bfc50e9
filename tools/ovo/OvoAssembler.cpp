#include "tools/ovo/OvoAssembler.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "tools/ovo/OvoActions.h"

namespace corvalo::tools::ovo {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

struct Line {
    int number = 0;
    std::vector<Token> tokens;
};

bool IsIdentifier(const std::string& s) {
    if (s.empty() || !(std::isalpha(uint8_t(s[0])) || s[0] == '_')) return false;
    for (char ch : s)
        if (!(std::isalnum(uint8_t(ch)) || ch == '_')) return false;
    return true;
}

int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

bool Tokenize(std::string_view source, std::vector<Line>& lines, BuildError& error, int lineBase = 0) {
    int number = lineBase;
    size_t pos = 0;
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string_view::npos) end = source.size();
        std::string_view text = source.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        Line line{number, {}};
        size_t i = 0;
        while (i < text.size()) {
            const char ch = text[i];
            if (ch == ' ' || ch == '\t' || ch == '\r') {
                ++i;
                continue;
            }
            if (ch == '#') break;
            Token t;
            if (ch == '"') {
                t.quoted = true;
                ++i;
                bool closed = false;
                while (i < text.size()) {
                    char c = text[i++];
                    if (c == '"') {
                        closed = true;
                        break;
                    }
                    if (c == '\\' && i < text.size()) {
                        c = text[i++];
                        if (c == 'n') c = '\n';
                        else if (c == 't') c = '\t';
                        else if (c == 'r') c = '\r';
                        else if (c == 'x' && i + 1 < text.size() && HexDigit(text[i]) >= 0 && HexDigit(text[i + 1]) >= 0) {
                            c = char(HexDigit(text[i]) * 16 + HexDigit(text[i + 1]));
                            i += 2;
                        } else if (c != '\\' && c != '"') {
                            error = {number, std::string("unknown escape \\") + c + " in a string"};
                            return false;
                        }
                    }
                    t.text.push_back(c);
                }
                if (!closed) {
                    error = {number, "string without end"};
                    return false;
                }
            } else {
                while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '#' &&
                       text[i] != '"')
                    t.text.push_back(text[i++]);
            }
            line.tokens.push_back(std::move(t));
        }
        if (!line.tokens.empty()) lines.push_back(std::move(line));
        if (end == source.size()) break;
    }
    return true;
}

bool ParseInteger(const std::string& s, int64_t& v) {
    if (s.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') negative = s[0] == '-', i = 1;
    int base = 10;
    if (s.size() > i + 1 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) base = 16, i += 2;
    if (i >= s.size()) return false;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        const int d = HexDigit(s[i]);
        if (d < 0 || d >= base) return false;
        value = value * uint64_t(base) + uint64_t(d);
        if (value > (uint64_t(1) << 40)) return false;
    }
    v = negative ? -int64_t(value) : int64_t(value);
    return true;
}

// A float written in decimal (inf and nan included), or as 0x and its eight-digit bit pattern.
bool ParseFloat(const std::string& s, float& f) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        int64_t bits;
        if (!ParseInteger(s, bits) || bits < 0 || bits > 0xFFFFFFFFll) return false;
        const uint32_t b = uint32_t(bits);
        std::memcpy(&f, &b, 4);
        return true;
    }
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    f = std::strtof(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

uint32_t FloatBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

struct BitName {
    const char* name;
    uint32_t bit;
};

constexpr BitName kStateBits[] = {{"up", 1}, {"over", 2}, {"down", 4}, {"hit", 8}};
constexpr BitName kPlaceBits[] = {{"move", 1}, {"char", 2}, {"matrix", 4}, {"cxform", 8},
                                  {"ratio", 16}, {"name", 32}, {"clip", 64}, {"actions", 128}};

class Parser {
public:
    Parser(const std::vector<Line>& l, Movie& m, BuildError& e) : lines(l), movie(m), err(e) {}

    bool Run() {
        while (at < lines.size())
            if (!Top()) return false;
        if (!named) return Fail(0, "the source names no movie (a \"movie NAME\" or \"geo NAME\" line)");
        return true;
    }

private:
    const std::vector<Line>& lines;
    Movie& movie;
    BuildError& err;
    size_t at = 0;
    bool named = false;

    // The arguments of one line after its keyword.
    struct Args {
        Parser& p;
        const Line& line;
        size_t i = 1;

        bool More() const { return i < line.tokens.size(); }
        const Token* Peek() const { return More() ? &line.tokens[i] : nullptr; }
        bool PeekWord(const char* w) const { return More() && !line.tokens[i].quoted && line.tokens[i].text == w; }
        bool Fail(std::string m) { return p.Fail(line.number, std::move(m)); }
        bool Need(const char* what) { return More() || Fail(std::string("missing ") + what); }

        bool Word(std::string& out, const char* what) {
            if (!Need(what)) return false;
            if (line.tokens[i].quoted) return Fail(std::string("expected ") + what + ", not a string");
            out = line.tokens[i++].text;
            return true;
        }
        bool Name(std::string& out) {
            if (!Word(out, "a name")) return false;
            return IsIdentifier(out) || Fail("\"" + out + "\" is not a name (letters, digits and _)");
        }
        bool Int(int64_t& v, int64_t lo, int64_t hi, const char* what) {
            std::string t;
            if (!Word(t, what)) return false;
            if (!ParseInteger(t, v)) return Fail(std::string("expected a number for ") + what + ", not \"" + t + "\"");
            if (v < lo || v > hi)
                return Fail(t + " does not fit " + what + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
            return true;
        }
        template <typename T> bool Num(T& out, const char* what) {
            int64_t v;
            if (!Int(v, int64_t(std::numeric_limits<T>::min()), int64_t(std::numeric_limits<T>::max()), what)) return false;
            out = T(v);
            return true;
        }
        bool Word32(uint32_t& out, const char* what) {  // a 32-bit word, signed or not
            int64_t v;
            if (!Int(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), what)) return false;
            out = uint32_t(v);
            return true;
        }
        bool Float(float& f, const char* what) {
            std::string t;
            if (!Word(t, what)) return false;
            return ParseFloat(t, f) || Fail(std::string("expected a float for ") + what + ", not \"" + t + "\"");
        }
        template <size_t N> bool Floats(std::array<float, N>& f, const char* what) {
            for (float& x : f)
                if (!Float(x, what)) return false;
            return true;
        }
        bool String(std::string& out, const char* what) {
            if (!Need(what)) return false;
            if (!line.tokens[i].quoted) return Fail(std::string("expected a quoted string for ") + what);
            out = line.tokens[i++].text;
            return true;
        }
        bool Text(ovo::Text& out, const char* what) {  // a string, or null for none
            if (PeekWord("null")) return ++i, out.reset(), true;
            std::string s;
            if (!String(s, what)) return false;
            out = std::move(s);
            return true;
        }
        bool Ref(CharRef& r, const char* what) {
            std::string t;
            if (!Word(t, what)) return false;
            int64_t v;
            if (ParseInteger(t, v)) {
                if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                    return Fail(t + " does not fit " + what);
                r = CharRef::Id(int32_t(v));
                return true;
            }
            if (!IsIdentifier(t)) return Fail("\"" + t + "\" is not a character name");
            r = {t, 0, line.number};
            return true;
        }
        bool Bits(uint32_t& out, const BitName* names, size_t count, const char* what) {
            std::string t;
            if (!Word(t, what)) return false;
            int64_t v;
            if (ParseInteger(t, v)) {
                if (v < 0 || v > 0xFFFFFFFFll) return Fail(t + " does not fit " + what);
                out = uint32_t(v);
                return true;
            }
            out = 0;
            size_t start = 0;
            while (start <= t.size()) {
                size_t bar = t.find('|', start);
                if (bar == std::string::npos) bar = t.size();
                const std::string part = t.substr(start, bar - start);
                bool found = false;
                for (size_t k = 0; k < count; ++k)
                    if (part == names[k].name) out |= names[k].bit, found = true;
                if (!found) return Fail("unknown " + std::string(what) + " \"" + part + "\"");
                start = bar + 1;
            }
            return true;
        }
        bool Done() {
            if (!More()) return true;
            return Fail("unexpected \"" + line.tokens[i].text + "\"");
        }
    };

    bool Fail(int line, std::string m) {
        err = {line, std::move(m)};
        return false;
    }

    const Line& Next() { return lines[at++]; }
    static const std::string& Key(const Line& l) { return l.tokens[0].text; }
    static bool IsKey(const Line& l, const char* k) { return !l.tokens[0].quoted && l.tokens[0].text == k; }

    // Lines of a block up to its "end"; `body` handles each other line.
    template <typename F> bool Block(const Line& opener, F&& body) {
        while (true) {
            if (at >= lines.size()) return Fail(opener.number, "\"" + Key(opener) + "\" has no \"end\"");
            const Line& l = Next();
            if (IsKey(l, "end")) return Args{*this, l}.Done();
            if (!body(l)) return false;
        }
    }

    bool Unknown(const Line& l, const char* where) {
        return Fail(l.number, "unknown line \"" + Key(l) + "\" in " + where);
    }

    // ---- top level ----

    bool Top() {
        const Line& l = Next();
        Args a{*this, l};
        const std::string& k = Key(l);
        if (k == "movie" || k == "geo") {
            if (named) return Fail(l.number, "a second movie name");
            named = true;
            movie.geoOnly = k == "geo";
            if (!a.Word(movie.name, "the movie name")) return false;
            if (!IsSafeFileName(movie.name)) return Fail(l.number, "the movie name \"" + movie.name + "\" cannot be a file name");
            while (a.More()) {
                std::string opt;
                if (!a.Word(opt, "an option")) return false;
                if (opt == "version") {
                    if (a.PeekWord("none")) {
                        ++a.i;
                        movie.version = -1;
                    } else {
                        int64_t v;
                        if (!a.Int(v, 0, 9, "the version digit")) return false;
                        movie.version = int(v);
                    }
                } else if (opt == "frametime") {
                    if (!a.Num(movie.frameTime, "the frame time")) return false;
                } else if (opt == "geotag") {
                    std::string tag;
                    if (!a.String(tag, "the geometry tag")) return false;
                    if (tag.size() != 4) return a.Fail("the geometry tag must be 4 bytes");
                    std::memcpy(movie.geoTag.data(), tag.data(), 4);
                } else if (opt == "stage") {
                    if (!a.Num(movie.width, "the stage width") || !a.Num(movie.height, "the stage height")) return false;
                } else {
                    return a.Fail("unknown movie option \"" + opt + "\"");
                }
            }
            return true;
        }
        if (k == "frame") return a.Done() && FrameBlock(l, movie.frames);
        if (k == "import") {
            Character c;
            c.slot = Character::Slot::Import;
            c.line = l.number;
            Import im;
            if (!a.Name(c.name) || !a.String(im.file, "the import's file") || !a.String(im.name, "the import's name") ||
                !a.Done())
                return false;
            movie.characters.push_back(std::move(c));
            im.slot = movie.characters.size();
            movie.imports.push_back(std::move(im));
            return true;
        }
        if (k == "export") {
            Export e;
            if (!a.String(e.name, "the export's name") || !a.Ref(e.character, "the exported character") || !a.Done())
                return false;
            movie.exports.push_back(std::move(e));
            return true;
        }
        if (k == "empty") {
            Character c;
            c.slot = Character::Slot::Empty;
            c.line = l.number;
            movie.characters.push_back(std::move(c));
            return a.Done();
        }
        if (k == "geometry") {
            GeoShape g;
            g.line = l.number;
            if (!a.Num(g.id, "the shape id") || !a.Done()) return false;
            if (!Block(l, [&](const Line& e) { return Element(e, g.elements) || Unknown(e, "geometry"); })) return false;
            movie.geometry.push_back(std::move(g));
            return true;
        }
        return CharacterLine(l);
    }

    // ---- characters ----

    bool CharacterLine(const Line& l) {
        static constexpr struct {
            const char* key;
            uint32_t type;
        } kKinds[] = {{"shape", kCharShape}, {"text", kCharText}, {"font", kCharFont},
                      {"button", kCharButton}, {"sprite", kCharSprite}, {"sound", kCharSound},
                      {"bitmap", kCharBitmap}, {"morph", kCharMorph}, {"statictext", kCharStaticText},
                      {"video", kCharVideo}, {"control", kCharCustomControl}, {"character", 0}};
        uint32_t type = ~0u;
        for (const auto& kind : kKinds)
            if (IsKey(l, kind.key)) type = kind.type;
        if (type == ~0u) return Unknown(l, "the movie");
        Args a{*this, l};
        Character c;
        c.line = l.number;
        c.type = type;
        if (!a.Name(c.name)) return false;
        bool ok = true;
        switch (type) {
            case 0: ok = a.Num(c.type, "the character type") && a.Done(); break;
            case kCharSound:
            case kCharVideo:
            case kCharCustomControl:
            case kCharBitmap: ok = a.Done(); break;
            case kCharMorph: ok = a.Ref(c.morphStart, "the start shape") && a.Ref(c.morphEnd, "the end shape") && a.Done(); break;
            case kCharShape: ok = a.Done() && Shape(l, c); break;
            case kCharText: ok = a.Done() && TextField(l, c); break;
            case kCharFont: ok = a.Done() && Font(l, c); break;
            case kCharButton: ok = a.Done() && Button(l, c); break;
            case kCharSprite:
                ok = a.Done() && Block(l, [&](const Line& f) {
                         if (!IsKey(f, "frame")) return Unknown(f, "a sprite");
                         return Args{*this, f}.Done() && FrameBlock(f, c.frames);
                     });
                break;
            case kCharStaticText: ok = a.Done() && StaticText(l, c); break;
        }
        if (!ok) return false;
        movie.characters.push_back(std::move(c));
        return true;
    }

    bool Shape(const Line& opener, Character& c) {
        return Block(opener, [&](const Line& l) {
            Args a{*this, l};
            if (IsKey(l, "bounds")) return a.Floats(c.bounds, "the bounds") && a.Done();
            if (IsKey(l, "flags")) {
                int64_t v;
                if (!a.Int(v, 0, 0x7FFF, "the shape flags")) return false;
                c.shapeFlags = uint16_t(v);
                return a.Done();
            }
            return Element(l, c.elements) || (err.message.empty() && Unknown(l, "a shape"));
        });
    }

    // A geometry element block; false with no error set when the line is not one.
    bool Element(const Line& l, std::vector<GeoElement>& out) {
        static constexpr struct {
            const char* key;
            uint32_t type;
        } kTypes[] = {{"line", kGeoLine}, {"solid", kGeoSolid}, {"clamped", kGeoTextureClamped}, {"wrapped", kGeoTextureWrapped}};
        GeoElement e;
        e.line = l.number;
        bool known = false;
        for (const auto& t : kTypes)
            if (IsKey(l, t.key)) e.type = t.type, known = true;
        if (!known) return false;
        Args a{*this, l};
        if (!a.Floats(e.colour, "the colour")) return false;
        const bool textured = e.type == kGeoTextureClamped || e.type == kGeoTextureWrapped;
        while (textured && a.More()) {
            std::string opt;
            if (!a.Word(opt, "an option")) return false;
            if (opt == "texture") {
                if (!a.Ref(e.texture, "the texture")) return false;
            } else if (opt == "matrix") {
                if (!a.Floats(e.matrix, "the texture matrix")) return false;
            } else if (opt == "prims") {
                int32_t p;
                if (!a.Num(p, "the triangle count")) return false;
                e.prims = p;
            } else {
                return a.Fail("unknown element option \"" + opt + "\"");
            }
        }
        if (!a.Done()) return false;
        if (!Block(l, [&](const Line& v) {
                if (!IsKey(v, "vertex")) return Unknown(v, "an element");
                Args va{*this, v};
                do {
                    float x, y;
                    if (!va.Float(x, "x") || !va.Float(y, "y")) return false;
                    e.xy.push_back(x), e.xy.push_back(y);
                } while (va.More());
                return true;
            }))
            return false;
        if (textured && e.xy.size() != 12)
            return Fail(l.number, "a textured element needs exactly 6 vertices, not " + std::to_string(e.xy.size() / 2));
        if (e.type == kGeoSolid && e.xy.size() % 6 != 0)
            return Fail(l.number, "a solid element needs whole triangles (3 vertices each)");
        out.push_back(std::move(e));
        return true;
    }

    bool Flag(Args& a, uint32_t& out, const char* what) {
        int64_t v;
        if (!a.Int(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), what)) return false;
        out = uint32_t(v);
        return a.Done();
    }

    bool TextField(const Line& opener, Character& c) {
        return Block(opener, [&](const Line& l) {
            Args a{*this, l};
            const std::string& k = Key(l);
            if (k == "bounds") return a.Floats(c.bounds, "the bounds") && a.Done();
            if (k == "font") return a.Ref(c.font, "the font") && a.Done();
            if (k == "align") {
                static constexpr BitName kAlign[] = {{"left", 0}, {"right", 1}, {"center", 2}, {"none", 3}, {"justify", 4}};
                std::string t;
                if (!a.Word(t, "the alignment")) return false;
                int64_t v;
                if (ParseInteger(t, v)) {
                    if (v < 0 || v > 0xFFFFFFFFll) return a.Fail(t + " does not fit the alignment");
                    c.alignment = uint32_t(v);
                    return a.Done();
                }
                for (const BitName& b : kAlign)
                    if (t == b.name) return c.alignment = b.bit, a.Done();
                return a.Fail("unknown alignment \"" + t + "\"");
            }
            if (k == "colour") return Flag(a, c.colour, "the colour");
            if (k == "height") return a.Float(c.fontHeight, "the font height") && a.Done();
            if (k == "readonly") return Flag(a, c.readOnly, "the read-only word");
            if (k == "multiline") return Flag(a, c.multiLine, "the multi-line word");
            if (k == "wordwrap") return Flag(a, c.wordWrap, "the word-wrap word");
            if (k == "initial") return a.Text(c.initialText, "the initial text") && a.Done();
            if (k == "variable") return a.Text(c.variable, "the variable") && a.Done();
            return Unknown(l, "a text field");
        });
    }

    bool Font(const Line& opener, Character& c) {
        return Block(opener, [&](const Line& l) {
            Args a{*this, l};
            if (IsKey(l, "name")) return a.Text(c.fontName, "the font name") && a.Done();
            if (IsKey(l, "glyphs")) {
                while (a.More()) {
                    CharRef r;
                    if (!a.Ref(r, "a glyph shape")) return false;
                    c.glyphs.push_back(std::move(r));
                }
                return true;
            }
            return Unknown(l, "a font");
        });
    }

    bool Button(const Line& opener, Character& c) {
        return Block(opener, [&](const Line& l) {
            Args a{*this, l};
            const std::string& k = Key(l);
            if (k == "menu") return Flag(a, c.isMenu, "the menu word");
            if (k == "hitrect") return a.Floats(c.bounds, "the hit-test rectangle") && a.Done();
            if (k == "vertex") {
                std::array<float, 2> v;
                if (!a.Floats(v, "the vertex")) return false;
                c.hitVertices.push_back(v);
                return a.Done();
            }
            if (k == "triangle") {
                std::array<int16_t, 3> t;
                for (int16_t& i : t)
                    if (!a.Num(i, "a vertex index")) return false;
                c.hitTriangles.push_back(t);
                return a.Done();
            }
            if (k == "record") {
                ButtonRecord r;
                if (!a.Bits(r.states, kStateBits, std::size(kStateBits), "button state") ||
                    !a.Ref(r.character, "the record's character"))
                    return false;
                while (a.More()) {
                    std::string opt;
                    if (!a.Word(opt, "an option")) return false;
                    if (opt == "depth") {
                        if (!a.Num(r.layer, "the depth")) return false;
                    } else if (opt == "matrix") {
                        if (!a.Floats(r.matrix, "the matrix")) return false;
                    } else if (opt == "cxform") {
                        if (!a.Floats(r.cxform, "the colour transform")) return false;
                    } else {
                        return a.Fail("unknown record option \"" + opt + "\"");
                    }
                }
                c.records.push_back(std::move(r));
                return true;
            }
            if (k == "condition") {
                ConditionBlock b;
                if (!a.Word32(b.conditions, "the condition bits")) return false;
                if (a.PeekWord("key")) {
                    ++a.i;
                    int64_t key;
                    if (!a.Int(key, 0, 127, "the key code")) return false;
                    b.conditions |= uint32_t(key) << 9;
                }
                if (!a.Done() || !StreamBlock(l, b.actions)) return false;
                c.conditions.push_back(std::move(b));
                return true;
            }
            if (k == "sounds") {
                std::array<CharRef, 4> s;
                for (CharRef& r : s)
                    if (!a.Ref(r, "a sound")) return false;
                c.sounds = s;
                return a.Done();
            }
            return Unknown(l, "a button");
        });
    }

    bool StaticText(const Line& opener, Character& c) {
        return Block(opener, [&](const Line& l) {
            Args a{*this, l};
            if (IsKey(l, "bounds")) return a.Floats(c.bounds, "the bounds") && a.Done();
            if (IsKey(l, "matrix")) return a.Floats(c.matrix, "the matrix") && a.Done();
            if (!IsKey(l, "record")) return Unknown(l, "a static text");
            StaticTextRecord r;
            while (a.More()) {
                std::string opt;
                if (!a.Word(opt, "an option")) return false;
                if (opt == "font") {
                    if (!a.Ref(r.font, "the font")) return false;
                } else if (opt == "cxform") {
                    if (!a.Floats(r.cxform, "the colour transform")) return false;
                } else if (opt == "offset") {
                    if (!a.Float(r.xOffset, "the x offset") || !a.Float(r.yOffset, "the y offset")) return false;
                } else if (opt == "scale") {
                    if (!a.Float(r.scale, "the scale")) return false;
                } else {
                    return a.Fail("unknown record option \"" + opt + "\"");
                }
            }
            if (!Block(l, [&](const Line& g) {
                    if (!IsKey(g, "glyph")) return Unknown(g, "a static text record");
                    Args ga{*this, g};
                    std::array<int16_t, 2> glyph;
                    if (!ga.Num(glyph[0], "the glyph index") || !ga.Num(glyph[1], "the advance")) return false;
                    r.glyphs.push_back(glyph);
                    return ga.Done();
                }))
                return false;
            c.textRecords.push_back(std::move(r));
            return true;
        });
    }

    // ---- frames ----

    bool FrameBlock(const Line& opener, std::vector<Frame>& frames) {
        Frame f;
        if (!Block(opener, [&](const Line& l) { return ControlLine(l, f); })) return false;
        frames.push_back(std::move(f));
        return true;
    }

    bool ControlLine(const Line& l, Frame& f) {
        Args a{*this, l};
        Control c;
        c.line = l.number;
        const std::string& k = Key(l);
        if (k == "event") {
            if (f.controls.empty() || f.controls.back().type != kControlPlaceObject2)
                return Fail(l.number, "a clip event must follow a place line");
            ClipEvent e;
            if (!a.Word32(e.triggers, "the event triggers")) return false;
            if (a.PeekWord("key")) {
                ++a.i;
                if (!a.Num(e.keyCode, "the key code")) return false;
            }
            if (!a.Done() || !StreamBlock(l, e.actions)) return false;
            Control& place = f.controls.back();
            place.events.push_back(std::move(e));
            if (!place.explicitFlags) place.flags |= kPlaceActions;
            return true;
        }
        if (k == "action") {
            c.type = kControlDoAction;
            if (!a.Done() || !StreamBlock(l, c.actions)) return false;
        } else if (k == "initaction") {
            c.type = kControlDoInitAction;
            if (!a.Ref(c.sprite, "the sprite") || !a.Done() || !StreamBlock(l, c.actions)) return false;
        } else if (k == "label") {
            c.type = kControlFrameLabel;
            if (!a.Text(c.label, "the label") || !a.Done()) return false;
        } else if (k == "remove") {
            c.type = kControlRemoveObject2;
            if (!a.Word32(c.word, "the depth") || !a.Done()) return false;
        } else if (k == "background") {
            c.type = kControlBackgroundColour;
            if (!a.Word32(c.word, "the colour") || !a.Done()) return false;
        } else if (k == "startsound") {
            c.type = kControlStartSound;
            if (!a.Done()) return false;
        } else if (k == "soundstream") {
            c.type = kControlStartSoundStream;
            if (!a.Done()) return false;
        } else if (k == "place") {
            c.type = kControlPlaceObject2;
            if (!Place(a, c)) return false;
        } else {
            return Unknown(l, "a frame");
        }
        f.controls.push_back(std::move(c));
        return true;
    }

    bool Place(Args& a, Control& c) {
        uint32_t flags = 0;
        std::optional<uint32_t> given;
        while (a.More()) {
            std::string opt;
            if (!a.Word(opt, "an option")) return false;
            if (opt == "depth") {
                if (!a.Num(c.depth, "the depth")) return false;
            } else if (opt == "move") {
                flags |= kPlaceMove;
            } else if (opt == "char") {
                if (!a.Ref(c.character, "the character")) return false;
                flags |= kPlaceCharacter;
            } else if (opt == "matrix") {
                if (!a.Floats(c.matrix, "the matrix")) return false;
                flags |= kPlaceMatrix;
            } else if (opt == "cxform") {
                if (!a.Word32(c.cxScale, "the colour scale") || !a.Word32(c.cxBias, "the colour bias")) return false;
                flags |= kPlaceCXForm;
            } else if (opt == "ratio") {
                if (!a.Float(c.ratio, "the ratio")) return false;
                flags |= kPlaceRatio;
            } else if (opt == "name") {
                if (!a.Text(c.name, "the name")) return false;
                flags |= kPlaceName;
            } else if (opt == "clipdepth") {
                if (!a.Num(c.clipDepth, "the clip depth")) return false;
                flags |= kPlaceDefineClip;
            } else if (opt == "events") {
                c.hasEvents = true;
                flags |= kPlaceActions;
            } else if (opt == "flags") {
                uint32_t f;
                if (!a.Bits(f, kPlaceBits, std::size(kPlaceBits), "place flag")) return false;
                given = f;
            } else {
                return a.Fail("unknown place option \"" + opt + "\"");
            }
        }
        c.flags = given.value_or(flags);
        c.explicitFlags = given.has_value();
        return true;
    }

    // ---- action streams ----

    bool StreamBlock(const Line& opener, Stream& s) {
        std::string closer;
        if (!Code(opener, s.code, &s, closer)) return false;
        return closer == "end" || Fail(opener.number, "\"" + closer + "\" outside a Try block");
    }

    // Instructions up to "end", or (in a Try) "catch" or "finally", whose word lands in `closer`.
    bool Code(const Line& opener, std::vector<Instruction>& code, Stream* top, std::string& closer) {
        while (true) {
            if (at >= lines.size()) return Fail(opener.number, "\"" + Key(opener) + "\" has no \"end\"");
            const Line& l = Next();
            Args a{*this, l};
            const Token& first = l.tokens[0];
            if (!first.quoted && (first.text == "end" || first.text == "catch" || first.text == "finally")) {
                closer = first.text;
                return a.Done();
            }
            if (!first.quoted && first.text == "noend") {
                if (!top) return Fail(l.number, "noend belongs to a whole stream, not a block");
                top->noEnd = true;
                if (!a.Done()) return false;
                continue;
            }
            if (!InstructionLine(l, code)) return false;
        }
    }

    bool InstructionLine(const Line& l, std::vector<Instruction>& code) {
        Args a{*this, l};
        const Token& first = l.tokens[0];
        if (!first.quoted && first.text.size() > 1 && first.text.back() == ':') {
            const std::string name = first.text.substr(0, first.text.size() - 1);
            if (!IsIdentifier(name)) return Fail(l.number, "\"" + name + "\" is not a label name");
            code.push_back(Instruction::Label(name, l.number));
            return a.Done();
        }
        if (!first.quoted && first.text == ".byte") {
            Instruction in;
            in.item = Instruction::Item::Bytes;
            in.line = l.number;
            do {
                uint8_t b;
                if (!a.Num(b, "a byte")) return false;
                in.bytes.push_back(b);
            } while (a.More());
            code.push_back(std::move(in));
            return true;
        }
        const ActionInfo* info = first.quoted ? nullptr : FindAction(first.text);
        if (!info) return Fail(l.number, "unknown mnemonic \"" + first.text + "\"");
        Instruction in = Instruction::Op(info->code, l.number);
        switch (info->operand) {
            case Operand::None: break;
            case Operand::U8:
                if (!SmallOperand<uint8_t>(a, in, "the operand byte")) return false;
                break;
            case Operand::S8:
                if (!SmallOperand<int8_t>(a, in, "a signed byte")) return false;
                break;
            case Operand::U16:
                if (!SmallOperand<uint16_t>(a, in, "the dictionary index")) return false;
                break;
            case Operand::S16:
                if (!SmallOperand<int16_t>(a, in, "a signed word")) return false;
                break;
            case Operand::S32:
            case Operand::Int:
                if (!a.Num(in.number, "a 32-bit operand")) return false;
                break;
            case Operand::F32: {
                float f;
                if (!a.Float(f, "the float")) return false;
                in.number = int32_t(FloatBits(f));
                break;
            }
            case Operand::String:
                if (!a.Text(in.text, "the string operand")) return false;
                break;
            case Operand::Url:
                if (!a.Text(in.text, "the URL") || !a.Text(in.text2, "the window")) return false;
                break;
            case Operand::Entries:
                while (a.More())
                    if (!ConstantArg(a, in.constants)) return false;
                break;
            case Operand::Branch: {
                std::string t;
                if (!a.Word(t, "the branch target")) return false;
                int64_t d;
                if (ParseInteger(t, d)) {
                    if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
                        return a.Fail(t + " does not fit the branch delta");
                    in.delta = int32_t(d);
                } else if (IsIdentifier(t)) {
                    in.label = t;
                } else {
                    return a.Fail("\"" + t + "\" is not a label");
                }
                break;
            }
            case Operand::TraceStart:
            case Operand::With:
                if (a.PeekWord("distance")) {
                    ++a.i;
                    uint32_t d;
                    if (!a.Word32(d, "the distance")) return false;
                    in.sizes = std::array<uint32_t, 3>{d, 0, 0};
                    break;
                }
                if (!a.Done()) return false;
                return NestedBlock(l, in.body) && (code.push_back(std::move(in)), true);
            case Operand::Function:
            case Operand::Function2: return Function(a, l, in, info->operand == Operand::Function2, code);
            case Operand::Try: return Try(a, l, in, code);
        }
        if (!a.Done()) return false;
        code.push_back(std::move(in));
        return true;
    }

    template <typename T> static bool SmallOperand(Args& a, Instruction& in, const char* what) {
        T v;
        if (!a.Num(v, what)) return false;
        in.number = v;
        return true;
    }

    bool NestedBlock(const Line& opener, std::vector<Instruction>& body) {
        std::string closer;
        if (!Code(opener, body, nullptr, closer)) return false;
        return closer == "end" || Fail(opener.number, "\"" + closer + "\" outside a Try block");
    }

    bool SizeOption(Args& a, Instruction& in) {
        uint32_t n;
        if (!a.Word32(n, "the size")) return false;
        in.sizes = std::array<uint32_t, 3>{n, 0, 0};
        return true;
    }

    bool Function(Args& a, const Line& l, Instruction& in, bool two, std::vector<Instruction>& code) {
        if (!a.Text(in.text, "the function name")) return false;
        while (a.More()) {
            if (!two && !a.PeekWord("size")) {
                Text p;
                if (!a.Text(p, "a parameter name")) return false;
                in.params.push_back(std::move(p));
                continue;
            }
            std::string opt;
            if (!a.Word(opt, "an option")) return false;
            if (opt == "size") {
                if (!SizeOption(a, in)) return false;
            } else if (two && opt == "regs") {
                if (!a.Num(in.registerCount, "the register count")) return false;
            } else if (two && opt == "flags") {
                if (!a.Num(in.functionFlags, "the function flags")) return false;
            } else if (two && opt == "param") {
                RegisterParam p;
                if (!a.Num(p.reg, "the parameter's register") || !a.Text(p.name, "the parameter name")) return false;
                in.regParams.push_back(std::move(p));
            } else {
                return a.Fail("unknown function option \"" + opt + "\"");
            }
        }
        if (!in.sizes && !NestedBlock(l, in.body)) return false;
        code.push_back(std::move(in));
        return true;
    }

    bool Try(Args& a, const Line& l, Instruction& in, std::vector<Instruction>& code) {
        while (a.More()) {
            std::string opt;
            if (!a.Word(opt, "an option")) return false;
            if (opt == "var") {
                if (!a.Text(in.caughtName, "the caught variable")) return false;
            } else if (opt == "register") {
                if (!a.Num(in.caughtRegister, "the caught register")) return false;
                in.catchIntoRegister = true;
            } else if (opt == "flags") {
                uint8_t f;
                if (!a.Num(f, "the try flags")) return false;
                in.tryFlags = f;
            } else if (opt == "sizes") {
                std::array<uint32_t, 3> s;
                for (uint32_t& n : s)
                    if (!a.Word32(n, "a block size")) return false;
                in.sizes = s;
            } else {
                return a.Fail("unknown Try option \"" + opt + "\"");
            }
        }
        if (!in.sizes) {
            std::string closer;
            if (!Code(l, in.body, nullptr, closer)) return false;
            if (closer == "catch") {
                in.hasCatch = true;
                if (!Code(l, in.catchBody, nullptr, closer)) return false;
                if (closer == "catch") return Fail(l.number, "a Try with two catch blocks");
            }
            if (closer == "finally") {
                in.hasFinally = true;
                if (!Code(l, in.finallyBody, nullptr, closer)) return false;
                if (closer != "end") return Fail(l.number, "a Try's finally block must come last");
            }
        }
        code.push_back(std::move(in));
        return true;
    }

    bool ConstantArg(Args& a, std::vector<Constant>& out) {
        const Token& t = *a.Peek();
        if (t.quoted) {
            out.push_back(Constant::String(t.text));
            ++a.i;
            return true;
        }
        std::string w;
        if (!a.Word(w, "a constant")) return false;
        if (w == "true" || w == "false") return out.push_back(Constant::Boolean(w == "true")), true;
        if (w == "undefined") return out.push_back(Constant::Undefined()), true;
        if (w == "register" || w == "lookup") {
            uint32_t n;
            if (!a.Num(n, w == "register" ? "the register number" : "the lookup index")) return false;
            out.push_back(w == "register" ? Constant::Register(n) : Constant::Lookup(n));
            return true;
        }
        if (w == "int") {
            int32_t v;
            if (!a.Num(v, "an integer constant")) return false;
            return out.push_back(Constant::Integer(v)), true;
        }
        if (w == "float") {
            float f;
            if (!a.Float(f, "a float constant")) return false;
            return out.push_back(Constant::Float(f)), true;
        }
        if (w == "kind") {
            Constant c;
            if (!a.Word32(c.kind, "the constant kind") || !a.Word32(c.value, "the value word")) return false;
            c.raw = true;
            return out.push_back(std::move(c)), true;
        }
        if (w == "index") {
            Constant c;
            c.form = Constant::Form::Index;
            if (!a.Word32(c.value, "the constant index")) return false;
            return out.push_back(std::move(c)), true;
        }
        int64_t v;
        if (ParseInteger(w, v)) {
            if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
                return a.Fail(w + " does not fit an integer constant");
            return out.push_back(Constant::Integer(int32_t(v))), true;
        }
        float f;
        if (ParseFloat(w, f)) return out.push_back(Constant::Float(f)), true;
        return a.Fail("\"" + w + "\" is not a constant");
    }
};

}  // namespace

namespace {

// Tokenizes a source and puts the lines of the sources its `include "NAME"` lines name in their
// place, to kMaxIncludeDepth levels.
bool Expand(std::string_view source, int lineBase, const std::string& from, int depth, const IncludeReader& reader,
            std::vector<std::string>& files, std::vector<Line>& out, BuildError& error) {
    std::vector<Line> lines;
    if (!Tokenize(source, lines, error, lineBase)) return false;
    for (Line& line : lines) {
        const std::vector<Token>& t = line.tokens;
        if (t[0].quoted || t[0].text != "include") {
            out.push_back(std::move(line));
            continue;
        }
        if (t.size() != 2 || !t[1].quoted) return error = {line.number, "include takes one quoted file name"}, false;
        if (!reader) return error = {line.number, "include \"" + t[1].text + "\": no included sources here"}, false;
        if (depth >= OvoAssembler::kMaxIncludeDepth)
            return error = {line.number, "include nested deeper than " + std::to_string(OvoAssembler::kMaxIncludeDepth)}, false;
        std::string resolved, text;
        if (!reader(from, t[1].text, resolved, text)) return error = {line.number, "cannot read included \"" + t[1].text + "\""}, false;
        size_t index = 0;
        while (index < files.size() && files[index] != resolved) ++index;
        if (index == files.size()) files.push_back(resolved);
        if (index + 1 >= size_t(INT32_MAX / Movie::kIncludedLine))
            return error = {line.number, "too many included sources"}, false;
        if (!Expand(text, Movie::kIncludedLine * int(index + 1), resolved, depth + 1, reader, files, out, error)) return false;
    }
    return true;
}

void Locate(const std::vector<std::string>& files, BuildError& error) {
    if (error.line < Movie::kIncludedLine) return;
    const size_t index = size_t(error.line / Movie::kIncludedLine) - 1;
    if (index >= files.size()) return;
    error.file = files[index];
    error.line %= Movie::kIncludedLine;
}

}  // namespace

bool OvoAssembler::Parse(std::string_view source, Movie& movie, BuildError& error, const IncludeReader& reader) {
    std::vector<Line> lines;
    std::vector<std::string> files;
    error = {};
    if (!Expand(source, 0, "", 0, reader, files, lines, error)) return Locate(files, error), false;
    Movie m;
    if (!Parser(lines, m, error).Run()) return Locate(files, error), false;
    m.includedFiles = std::move(files);
    movie = std::move(m);
    return true;
}

void OvoAssembler::LocateError(const Movie& movie, BuildError& error) { Locate(movie.includedFiles, error); }

bool OvoAssembler::Build(std::string_view source, OvoFiles& out, BuildError& error, const IncludeReader& reader) {
    OvoMovieBuilder builder;
    if (!Parse(source, builder.movie, error, reader)) return false;
    if (builder.Build(out, error)) return true;
    LocateError(builder.movie, error);
    return false;
}

std::string FormatError(const std::string& file, const BuildError& error) {
    const std::string& where = error.file.empty() ? file : error.file;
    if (error.line <= 0) return where + ": " + error.message;
    return where + ":" + std::to_string(error.line) + ": " + error.message;
}

IncludeReader HostIncludeReader(const std::string& mainSource) {
    return [mainSource](const std::string& from, const std::string& name, std::string& resolved, std::string& text) {
        const std::filesystem::path base = std::filesystem::path(from.empty() ? mainSource : from).parent_path();
        resolved = (base / name).lexically_normal().string();
        std::ifstream in(resolved, std::ios::binary);
        if (!in) return false;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    };
}

}  // namespace corvalo::tools::ovo
