#pragma once
// Writing UI movies: the movie image ".ovo", its constant file ".const" and its geometry
// ".geo", from a description in memory. `OvoAssembler` fills the same description from text and
// `OvoDump` reads files back into it, so a dump builds to the bytes it came from.
//
// Output is the canonical stored form the loader expects to find again after it resolves and
// unresolves an image: run-time fields 0, `pParentAnim` 0x09876543, shapes and bitmaps holding
// their own index, function pools holding their two marker words, and every Push or
// DefineDictionary entry owning one constant, numbered in the loader's traversal order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvalo::tools::ovo {

using Bytes = std::vector<uint8_t>;
using Text = std::optional<std::string>;  // a string pointer; nullopt writes 0

// A character given by name (resolved when the movie is built) or by number (written as given).
struct CharRef {
    std::string name;
    int32_t id = 0;
    int line = 0;
    static CharRef Id(int32_t id) { return {std::string(), id, 0}; }
};

// One Push or DefineDictionary entry.
struct Constant {
    enum class Form : uint8_t { Value, Index };  // Index: the word is written, no table entry
    Form form = Form::Value;
    uint32_t kind = 3;    // OvoVFT_ value kind; 3 is undefined
    uint32_t value = 0;   // value word (not used by strings)
    std::string text;     // kind 1
    bool raw = false;     // the value word as given, even for a string

    static Constant String(std::string s) { return {Form::Value, 1, 0, std::move(s), false}; }
    static Constant Integer(int32_t v) { return {Form::Value, 7, uint32_t(v), {}, false}; }
    static Constant Float(float v);
    static Constant Boolean(bool v) { return {Form::Value, 5, v ? 1u : 0u, {}, false}; }
    static Constant Undefined() { return {Form::Value, 3, 0, {}, false}; }
    static Constant Register(uint32_t n) { return {Form::Value, 4, n, {}, false}; }
    static Constant Lookup(uint32_t n) { return {Form::Value, 8, n, {}, false}; }
};

struct RegisterParam {
    uint32_t reg = 0;  // 0: a named local
    Text name;
};

struct Instruction {
    enum class Item : uint8_t { Op, Label, Bytes };
    Item item = Item::Op;
    uint8_t op = 0;
    int line = 0;
    size_t at = 0;  // read from a file: where the instruction starts in the image

    int32_t number = 0;         // immediate operands; float bits for PushFloat
    Text text, text2;           // string operands; function name
    std::vector<Constant> constants;
    std::string label;          // Label item, or a branch target
    std::optional<int32_t> delta;  // a branch by number instead of a label
    Bytes bytes;                // Bytes item

    std::vector<Text> params;               // DefineFunction
    std::vector<RegisterParam> regParams;   // DefineFunction2
    int16_t registerCount = 0, functionFlags = 0;

    std::vector<Instruction> body;  // function body, try block, with or trace sequence
    std::vector<Instruction> catchBody, finallyBody;
    bool hasCatch = false, hasFinally = false;
    std::optional<uint8_t> tryFlags;  // instead of the flags worked out from the blocks
    uint8_t caughtRegister = 0;
    bool catchIntoRegister = false;
    Text caughtName;

    // Unchecked forms: sizes written as given, no block follows.
    std::optional<std::array<uint32_t, 3>> sizes;  // body size, try sizes, with or trace distance

    static Instruction Op(uint8_t code, int line = 0);
    static Instruction Label(std::string name, int line = 0);
};

struct Stream {
    std::vector<Instruction> code;
    bool noEnd = false;  // leave off the closing End
};

struct ClipEvent {
    uint32_t triggers = 0;
    int32_t keyCode = 0;
    Stream actions;
};

enum : uint32_t {
    kControlDoAction = 1,
    kControlFrameLabel = 2,
    kControlPlaceObject2 = 3,
    kControlRemoveObject2 = 4,
    kControlBackgroundColour = 5,
    kControlStartSound = 6,
    kControlStartSoundStream = 7,
    kControlDoInitAction = 8,
};

enum : uint32_t {
    kPlaceMove = 1, kPlaceCharacter = 2, kPlaceMatrix = 4, kPlaceCXForm = 8,
    kPlaceRatio = 16, kPlaceName = 32, kPlaceDefineClip = 64, kPlaceActions = 128,
};

inline constexpr std::array<float, 6> kIdentityMatrix = {1, 0, 0, 1, 0, 0};

struct Control {
    uint32_t type = kControlDoAction;
    Stream actions;      // DoAction, DoInitAction
    CharRef sprite;      // DoInitAction
    Text label;          // FrameLabel
    uint32_t word = 0;   // RemoveObject2 depth, BackgroundColour colour
    // PlaceObject2
    uint32_t flags = 0;
    int32_t depth = 0;
    CharRef character = CharRef::Id(-1);
    std::array<float, 6> matrix = kIdentityMatrix;
    uint32_t cxScale = 0xFFFFFFFF, cxBias = 0;
    float ratio = 0;
    Text name;
    int32_t clipDepth = -1;  // -1: not a clip layer
    bool hasEvents = false;      // a clip event set even without events
    bool explicitFlags = false;  // flags as given, not as the fields present make them
    std::vector<ClipEvent> events;
    int line = 0;
};

struct Frame {
    std::vector<Control> controls;
};

// Geometry of a shape: one ".geo" element.
enum : uint32_t { kGeoLine = 0, kGeoSolid = 1, kGeoTextureClamped = 2, kGeoTextureWrapped = 3 };
inline constexpr size_t kMaxSolidTriangles = 12;  // the drawing buffer of a solid element

struct GeoElement {
    uint32_t type = kGeoSolid;
    std::array<float, 4> colour = {1, 1, 1, 1};
    CharRef texture;  // textured: the bitmap whose index is the texture id
    std::array<float, 6> matrix = kIdentityMatrix;
    std::optional<int32_t> prims;  // textured: instead of 2
    std::vector<float> xy;         // vertices as x, y pairs
    int line = 0;
};

struct GeoShape {
    int32_t id = 0;
    std::vector<GeoElement> elements;
    int line = 0;
};

enum : uint32_t {
    kCharShape = 1, kCharText = 2, kCharFont = 3, kCharButton = 4, kCharSprite = 5, kCharSound = 6,
    kCharBitmap = 7, kCharMorph = 8, kCharAnimation = 9, kCharStaticText = 10, kCharNone = 11,
    kCharVideo = 12, kCharLevel = 15, kCharCustomControl = 16,
};

struct ButtonRecord {
    uint32_t states = 1;
    CharRef character;
    int32_t layer = 0;
    std::array<float, 6> matrix = kIdentityMatrix;
    std::array<float, 8> cxform = {1, 1, 1, 1, 0, 0, 0, 0};  // scale[4], translate[4]
};

struct ConditionBlock {
    uint32_t conditions = 0;  // key code in bits 15-9
    Stream actions;
};

struct StaticTextRecord {
    CharRef font;
    std::array<float, 8> cxform = {1, 1, 1, 1, 0, 0, 0, 0};
    float xOffset = 0, yOffset = 0, scale = 1;
    std::vector<std::array<int16_t, 2>> glyphs;  // index, advance
};

struct Character {
    enum class Slot : uint8_t { Record, Empty, Import };
    Slot slot = Slot::Record;
    uint32_t type = kCharShape;
    std::string name;
    int line = 0;

    std::array<float, 4> bounds = {0, 0, 0, 0};  // shape, text, button hit test, static text
    // Shape
    uint16_t shapeFlags = 0;  // low 15 bits; the pending bit follows them
    std::vector<GeoElement> elements;
    // Text
    CharRef font;
    uint32_t alignment = 0, colour = 0xFF000000;
    float fontHeight = 12;
    uint32_t readOnly = 0, multiLine = 0, wordWrap = 0;
    Text initialText, variable;
    // Font
    Text fontName;
    std::vector<CharRef> glyphs;
    // Button
    uint32_t isMenu = 0;
    std::vector<std::array<float, 2>> hitVertices;
    std::vector<std::array<int16_t, 3>> hitTriangles;
    std::vector<ButtonRecord> records;
    std::vector<ConditionBlock> conditions;
    std::optional<std::array<CharRef, 4>> sounds;  // OverUpToIdle, IdleToOverUp, OverUpToOverDown, OverDownToOverUp
    // Sprite
    std::vector<Frame> frames;
    // Morph
    CharRef morphStart, morphEnd;
    // Static text
    std::array<float, 6> matrix = kIdentityMatrix;
    std::vector<StaticTextRecord> textRecords;
};

struct Import {
    std::string file, name;  // written as given
    size_t slot = 0;         // its entry in the character table
};

struct Export {
    std::string name;
    CharRef character;
};

struct Movie {
    std::string name;         // NAME of NAME.ovo
    bool geoOnly = false;     // a geometry file alone
    int version = 7;          // SWF version digit, or -1 for no marker
    uint32_t frameTime = 33, width = 1280, height = 720;
    std::vector<Frame> frames;                // of the root
    std::vector<Character> characters;        // entries 1 ... of the table
    std::vector<Import> imports;
    std::vector<Export> exports;
    std::vector<GeoShape> geometry;           // ".geo" shapes beyond those of the shape characters
    std::array<uint8_t, 4> geoTag = {'O', 'G', 'E', 'O'};  // the reader ignores it
    // The sources an `include` line brought in, in the order first met: a source line number
    // from one of them is kIncludedLine * (its index + 1) + its line in that file.
    std::vector<std::string> includedFiles;
    static constexpr int kIncludedLine = 1 << 20;
};

struct OvoFiles {
    Bytes ovo, constants, geo;
};

struct BuildError {
    BuildError() = default;
    BuildError(int l, std::string m, std::string f = {}) : line(l), message(std::move(m)), file(std::move(f)) {}
    int line = 0;
    std::string message;
    std::string file;  // the included source the line is in; empty for the main source
};

// Builds a movie from its description, or says what in it is wrong (and where, when the part
// came from a source line).
class OvoMovieBuilder {
public:
    Movie movie;

    size_t Add(Character c);                  // table index of the new entry
    size_t AddImport(std::string name, std::string file, std::string exportName);
    bool Build(OvoFiles& out, BuildError& error) const;
};

// Bytes of a character record of a type (its header and the body the passes read) and of a
// frame control of a kind, type word included; 0 for a control kind that does not exist.
size_t CharacterRecordSize(uint32_t type);
size_t ControlRecordSize(uint32_t type);

// Names given to a file: no separators, drive colons or "..", not empty.
bool IsSafeFileName(const std::string& name);

}  // namespace corvalo::tools::ovo
