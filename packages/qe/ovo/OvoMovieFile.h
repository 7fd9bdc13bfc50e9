#pragma once
// The two files of a UI movie as the runtime reads them in place: the movie image (".ovo") and its
// constant file (".const"). Every record is an overlay of big-endian words; a pointer slot holds an
// offset from the start of its own file at rest and a console address once the image is resolved,
// so both forms fit the same 32-bit `ptr32` slot.

#include <cstddef>
#include <cstdint>

#include "ztcore/Endian.h"
#include "ztcore/Ptr32.h"

using zt::core::be;

enum OvoCharacterType : uint32_t {
    OvoCharacterType_Shape = 1,
    OvoCharacterType_Text = 2,
    OvoCharacterType_Font = 3,
    OvoCharacterType_Button = 4,
    OvoCharacterType_Sprite = 5,
    OvoCharacterType_Sound = 6,
    OvoCharacterType_Bitmap = 7,
    OvoCharacterType_Morph = 8,
    OvoCharacterType_Animation = 9,
    OvoCharacterType_StaticText = 10,
    OvoCharacterType_None = 11,
    OvoCharacterType_Video = 12,
    OvoCharacterType_Level = 15,
    OvoCharacterType_CustomControl = 16,
    OvoCharacterType_Max = 17,
};

enum OvoControlType : uint32_t {
    OvoControlType_DoAction = 1,
    OvoControlType_FrameLabel = 2,
    OvoControlType_PlaceObject2 = 3,
    OvoControlType_RemoveObject2 = 4,
    OvoControlType_BackgroundColour = 5,
    OvoControlType_StartSound = 6,
    OvoControlType_StartSoundStream = 7,
    OvoControlType_DoInitAction = 8,
};

inline constexpr uint16_t kOvoShapeTexturesPending = 0x8000;
inline constexpr uint16_t kOvoBitmapTextureLoaded = 0x8000;
inline constexpr uint16_t kOvoBitmapTextureBound = 0x4000;
inline constexpr uint32_t kOvoParentAnimAtRest = 0x09876543;
inline constexpr uint32_t kOvoPoolCountAtRest = 0x98765432;
inline constexpr uint32_t kOvoPoolPointerAtRest = 0x12345678;

struct OvoRectBE {
    be<float> fLeft, fTop, fRight, fBottom;
};
struct OvoMatrixBE {
    be<float> a, b, c, d, tx, ty;
};
struct OvoFloatArrayCXForm {
    be<float> scale[4];
    be<float> translate[4];
};

struct OvoConstantTable {
    be<uint32_t> kind;
    be<uint32_t> value;
};
static_assert(sizeof(OvoConstantTable) == 8);

struct OvoConstFile {
    char aMagic[20];
    be<uint32_t> pMainCharacter;  // offset of the root in the image
    be<int32_t> nConstants;
    be<uint32_t> aConstants;  // offset in this file
};
static_assert(sizeof(OvoConstFile) == 32);

struct OvoAnimFileSlot;  // the loader's file record behind `m_pAnimFile`

struct OvoCharacter {
    be<uint32_t> eType;
    be<uint32_t> pParentAnim;  // console address of the root once resolved
    be<uint16_t> m_nRef;
    be<uint16_t> nFlags;
    be<uint32_t> m_pAnimFile;  // console address of the owning `OvoFile`, 0 for none
};
static_assert(sizeof(OvoCharacter) == 16);

struct OvoCharacterShape : OvoCharacter {
    OvoRectBE rBounds;
    be<uint32_t> pRenderUnit;  // geometry object's console address; own index at rest
};
static_assert(sizeof(OvoCharacterShape) == 36);

struct OvoCharacterText : OvoCharacter {
    OvoRectBE rBounds;
    be<int32_t> nFontID;
    be<uint32_t> eAlignment;
    be<uint32_t> nColour;
    be<float> fFontHeight;
    be<uint32_t> bReadOnly, bMultiLine, bWordWrap;
    ptr32<const char> szInitialText;
    ptr32<const char> szVariable;
};
static_assert(sizeof(OvoCharacterText) == 68);

struct OvoCharacterFont : OvoCharacter {
    ptr32<const char> szName;
    be<int32_t> nGlyphs;
    ptr32<be<uint32_t>> apGlyphs;  // character ids, after link character addresses
};
static_assert(sizeof(OvoCharacterFont) == 28);

struct OvoCharacterButtonRecord {
    be<uint32_t> eStates;
    be<uint32_t> pCharacter;  // id, after link an address
    be<int32_t> nLayer;
    OvoMatrixBE matrix;
    OvoFloatArrayCXForm cxform;
};
static_assert(sizeof(OvoCharacterButtonRecord) == 68);

struct OvoActionConditionBlock {
    be<uint32_t> nConditions;
    ptr32<uint8_t> pActions;
};
static_assert(sizeof(OvoActionConditionBlock) == 8);

struct OvoCharacterButtonSound {
    be<uint32_t> pOverUpToIdle, pIdleToOverUp, pOverUpToOverDown, pOverDownToOverUp;
};
static_assert(sizeof(OvoCharacterButtonSound) == 16);

struct OvoCharacterButton : OvoCharacter {
    be<uint32_t> bIsMenu;
    OvoRectBE mHitTestBoundingRect;
    be<int32_t> mHitTestTriangles;
    be<int32_t> mHitTestVertexCount;
    ptr32<be<float>> mHitTestVertexTable;
    ptr32<be<int16_t>> mHitTestIndexTable;
    be<int32_t> nButtonRecords;
    ptr32<OvoCharacterButtonRecord> aButtonRecords;
    be<int32_t> nActionConditions;
    ptr32<OvoActionConditionBlock> aActionConditions;
    ptr32<OvoCharacterButtonSound> pButtonSound;
};
static_assert(sizeof(OvoCharacterButton) == 72);

struct OvoControl {
    be<uint32_t> eType;
};
struct OvoFrame {
    be<int32_t> nControls;
    ptr32<ptr32<OvoControl>> apControls;
};
static_assert(sizeof(OvoFrame) == 8);

struct OvoMovie {
    be<int32_t> nFrames;
    ptr32<OvoFrame> aFrames;
    be<uint32_t> phLabels;  // the label table's console address
};
static_assert(sizeof(OvoMovie) == 12);

struct OvoCharacterSprite : OvoCharacter {
    OvoMovie movie;
};
static_assert(sizeof(OvoCharacterSprite) == 28);

struct OvoImport {
    ptr32<const char> szFile;
    ptr32<const char> szName;
    be<int32_t> nID;
    be<uint32_t> file;  // console address of the imported `OvoFile`
};
static_assert(sizeof(OvoImport) == 16);

struct OvoExport {
    ptr32<const char> szName;
    be<int32_t> nID;
};
static_assert(sizeof(OvoExport) == 8);

struct OvoCharacterAnimation : OvoCharacter {
    OvoMovie movie;
    be<int32_t> nCharacters;
    ptr32<ptr32<OvoCharacter>> apCharacters;
    be<uint32_t> nWidth, nHeight, nMillisecondsPerFrame;
    be<int32_t> nImports;
    ptr32<OvoImport> aImports;
    be<int32_t> nExports;
    ptr32<OvoExport> aExports;
    be<int32_t> nCurrentConstantIndex;
};
static_assert(sizeof(OvoCharacterAnimation) == 68);

struct OvoCharacterBitmap : OvoCharacter {
    be<uint32_t> zID;  // a host handle, kept in 32 bits
};
static_assert(sizeof(OvoCharacterBitmap) == 20);

struct OvoCharacterMorph : OvoCharacter {
    be<uint32_t> pStartCharacter, pEndCharacter;
};
static_assert(sizeof(OvoCharacterMorph) == 24);

struct OvoCharacterGlyphEntry {
    be<int16_t> nIndex, nAdvance;
};
struct OvoCharacterStaticTextRecords {
    be<int32_t> nFontID;
    OvoFloatArrayCXForm cxform;
    be<float> fXOffset, fYOffset, fScale;
    be<int32_t> nGlyphs;
    ptr32<OvoCharacterGlyphEntry> aGlyphs;
};
static_assert(sizeof(OvoCharacterStaticTextRecords) == 56);

struct OvoCharacterStaticText : OvoCharacter {
    OvoRectBE rBounds;
    OvoMatrixBE matrix;
    be<int32_t> nFontRecords;
    ptr32<OvoCharacterStaticTextRecords> aRecords;
};
static_assert(sizeof(OvoCharacterStaticText) == 64);

struct OvoControlWord : OvoControl {  // RemoveObject2 (the depth), BackgroundColour (0xAARRGGBB)
    be<int32_t> nValue;
};
static_assert(sizeof(OvoControlWord) == 8);
struct OvoControlStream : OvoControl {  // DoAction
    ptr32<uint8_t> pActions;
};
struct OvoControlFrameLabel : OvoControl {
    ptr32<const char> szLabel;
};
struct OvoControlDoInitAction : OvoControl {
    be<int32_t> nSpriteID;
    ptr32<uint8_t> pActions;
};
struct OvoEventActionBlock {
    be<uint32_t> nTriggers;
    be<int32_t> nKeyCode;
    ptr32<uint8_t> pActions;
};
static_assert(sizeof(OvoEventActionBlock) == 12);
struct OvoEventActionSet {
    be<int32_t> nEventActions;
    ptr32<OvoEventActionBlock> aEventActions;
};
struct OvoControlPlaceObject2 {
    be<uint32_t> eFlags;
    be<int32_t> nDepth;
    be<int32_t> nCharacterID;
    OvoMatrixBE matrix;
    be<uint32_t> nScale, nBias;
    be<float> fRatio;
    ptr32<const char> szName;
    be<int32_t> nClipDepth;
    ptr32<OvoEventActionSet> pActions;
};
static_assert(sizeof(OvoControlPlaceObject2) == 60);
struct OvoControlPlace : OvoControl {
    OvoControlPlaceObject2 body;
};
static_assert(sizeof(OvoControlPlace) == 64);

// Bytes of a character record the passes read, by type; 0 for a type that does not exist.
size_t OvoCharacterRecordSize(uint32_t type);
// Bytes of a control record, type word included; 0 for a kind that does not exist.
size_t OvoControlRecordSize(uint32_t type);
