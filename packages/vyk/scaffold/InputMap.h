#pragma once
// Input maps: control bindings as data. A pre-processor merges the included files into one text
// with line markers; the parser turns each statement `name = expression;` into a folded
// expression tree; the map compiles the named actions into programs for a small register
// machine, and cInputExec evaluates a program against one player's pad.

#include <cstddef>
#include <cstdint>

#include "scaffold/InputDevices.h"

namespace Vyk::Input {

// ---- pre-processor ----

struct tInputSource {
    const char* Data = nullptr;
    uint64_t DataLen = 0;
    uint64_t ReadPtr = 0;
    int LineNumber = 1;
};

class cInputPreProcessor {
public:
    static constexpr int kMaxIncludeDepth = 16;
    // Files one merge reads besides the first: files that include each other more than once would
    // otherwise be read again and again, thousands of times, well inside the depth and size limits.
    static constexpr int kMaxIncludes = 64;
    static constexpr size_t kMaxOutput = 1u << 20;

    cInputPreProcessor() = default;
    ~cInputPreProcessor();
    cInputPreProcessor(const cInputPreProcessor&) = delete;
    cInputPreProcessor& operator=(const cInputPreProcessor&) = delete;

    // The merged text of `path` (below "data\") and its includes, in a buffer the caller frees
    // with delete[]; never null. `size` gets its length.
    char* LoadFileSize(const char* path, int* size);
    // Limits hit (include depth and count, merged size, an unsafe include name), reported with "%s(%d): ".
    int NumErrors() const { return mNumErrors; }

private:
    void ReadFile(const char* dir, const char* name, int depth);
    void Process(tInputSource& src, const char* dir, const char* fileName, int depth);
    int NextChar(tInputSource& src);
    int PeekChar(const tInputSource& src) const;
    void Put(char c);
    void PutText(const char* text);
    void PutMarker(int line, const char* fileName);
    void LimitError(const char* fileName, int line, const char* what);

    size_t mOutputTop = 0;
    size_t mOutputLen = 0;
    char* mOutputBuf = nullptr;
    int mCurrentChar = -1;
    bool mTruncated = false;
    int mNumErrors = 0;
    int mNumIncludes = 0;
};

// ---- parser ----

enum eNodeType : int32_t {
    kNodeNull, kNodeReference, kNodeButton, kNodeConfig, kNodeConstant, kNodeSelection, kNodeOr, kNodeAnd,
    kNodeGR, kNodeGE, kNodeLS, kNodeLE, kNodeEQ, kNodeNE, kNodeAdd, kNodeSub, kNodeMul, kNodeDiv, kNodeNeg,
    kNodeNot, kNodeMax, kNodeMin, kNodePow, kNodeAtan2, kNodeAtan, kNodeSin, kNodeCos, kNodeExp, kNodeLog,
    kNodeFloor, kNodeCeil, kNodeAbs, kNodeSqrt, kNodeMinRadian,
};

enum eToken : int32_t {
    kTokenEOF, kTokenError, kTokenIdent, kTokenAssign, kTokenPeriod, kTokenSemicolon, kTokenQuestion,
    kTokenColon, kTokenComma, kTokenOpenBracket, kTokenCloseBracket, kTokenConstant, kTokenOr, kTokenAnd,
    kTokenGR, kTokenGE, kTokenLS, kTokenLE, kTokenEQ, kTokenNE, kTokenPlus, kTokenMinus, kTokenMul, kTokenDiv,
    kTokenNot, kTokenMax, kTokenMin, kTokenPow, kTokenAtan2, kTokenAtan, kTokenSin, kTokenCos, kTokenExp,
    kTokenLog, kTokenFloor, kTokenCeil, kTokenAbs, kTokenSqrt, kTokenMinRadian,
};

enum eButtonModifiers : int32_t {
    kButtonModifierValue, kButtonModifierHeld, kButtonModifierPressed, kButtonModifierReleased,
    kButtonModifierRepeat, kButtonModifierDefault, kButtonModifierNum,
};

struct tParseNode {
    eNodeType Type;
    union {
        tParseNode* Operand[3];
        float Value;
        struct {
            int32_t Ident;
            int32_t Modifier;
        } Reference;
        struct {
            int32_t Number;
            int32_t Modifier;
        } Button;
        int32_t Config;
    };
    tParseNode* NextFree;
};

struct tIdentifier {
    char Name[64];
    tParseNode* Expression;
};

using tInputOpCode = uint32_t;

class cInputMapParser {
public:
    static constexpr int kMaxParseNodes = 2048;
    static constexpr int kMaxIdentifiers = 512;
    static constexpr int kNumTemporaries = 63;
    static constexpr int kMaxDepth = 256;

    cInputMapParser(const char* text, unsigned long long length);
    virtual ~cInputMapParser() = default;
    cInputMapParser(const cInputMapParser&) = delete;
    cInputMapParser& operator=(const cInputMapParser&) = delete;

    // Names are looked up without regard to case; -1 (or null) when absent.
    static int LookupButtonName(const char* name);
    static int LookupModifierName(const char* name);
    static int LookupConfigName(const char* name);
    const tIdentifier* LookupIdentifierName(const char* name) const;

    // Compiles the statement `name` into `buffer` (`space` words); the words written or -1.
    int CompileStatement(const char* name, tInputOpCode* buffer, int space, eButtonModifiers defaultModifier);

    int NumIdentifiers() const { return mNumIdentifiers; }
    const tIdentifier* Identifier(int i) const { return i >= 0 && i < mNumIdentifiers ? &mIdentifiers[i] : nullptr; }
    int NumErrors() const { return mNumErrors; }
    bool ErrorFlag() const { return mErrorFlag; }
    int FreeNodes() const;

    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    struct ChainFold;

private:
    void ParseFile();
    bool ParseStatement();
    tParseNode* ParseExpression();
    tParseNode* ParseOr();
    tParseNode* ParseAnd();
    tParseNode* ParseComparison();
    tParseNode* ParseSum();
    tParseNode* ParseProduct();
    tParseNode* ParseChain(const ChainFold& fold, tParseNode* (cInputMapParser::*operand)());
    tParseNode* ParseTerm();
    tParseNode* ParseFunction(eNodeType type, int arguments);
    tParseNode* ParseModifiedName();

    void ReadToken();
    int Peek() const;
    int Get();
    void ReadLineMarker();

    tParseNode* NewParseNode(eNodeType type);
    tParseNode* NewConstant(float v);
    tParseNode* NewOperator(eNodeType type, tParseNode* a, tParseNode* b = nullptr, tParseNode* c = nullptr);
    void FreeParseNode(tParseNode* node);

    int CompileParseNode(const tParseNode* node, int& outReg, tInputOpCode* buffer, int space, int defaultModifier,
                         int depth);
    int AllocRegister();
    void FreeRegister(int reg);

    const char* mFile;
    unsigned long long mFileLength;
    unsigned long long mFilePointer = 0;
    char mFileName[128] = {};
    int mLineNumber = 1;
    bool mIsLineStart = true;
    bool mErrorFlag = false;
    int mNumErrors = 0;
    bool mStatementFailed = false;
    int mDepth = 0;
    eToken mCurrentToken = kTokenEOF;
    char mTokenText[64] = {};
    float mTokenValue = 0;
    tParseNode* mFreeParseNodes = nullptr;
    tParseNode mParseNodes[kMaxParseNodes];
    int mNumIdentifiers = 0;
    tIdentifier mIdentifiers[kMaxIdentifiers];
    int mCurrentIdentifier = -1;
    int mFreeRegisters[kNumTemporaries];
    int mNumFreeRegisters = 0;
};

// ---- evaluation ----

enum eInputOpCodes : uint32_t {
    kInputOpCodeLoad, kInputOpCodeMove, kInputOpCodeBranchFalse, kInputOpCodeBranch, kInputOpCodeOr,
    kInputOpCodeAnd, kInputOpCodeGR, kInputOpCodeGE, kInputOpCodeLS, kInputOpCodeLE, kInputOpCodeEQ,
    kInputOpCodeNE, kInputOpCodeAdd, kInputOpCodeSub, kInputOpCodeMul, kInputOpCodeDiv, kInputOpCodeMax,
    kInputOpCodeMin, kInputOpCodePow, kInputOpCodeAtan2, kInputOpCodeAtan, kInputOpCodeSin, kInputOpCodeCos,
    kInputOpCodeExp, kInputOpCodeLog, kInputOpCodeFloor, kInputOpCodeCeil, kInputOpCodeAbs, kInputOpCodeSqrt,
    kInputOpCodeMinRadian, kInputOpCodeNeg, kInputOpCodeNot, kInputOpCodeEnd,
};

// Operand space of an opcode.
inline constexpr int kOperandConfig = 64;
inline constexpr int kOperandButton = 96;
inline constexpr int kMaxOperandButtons = kMaxButtons;  // buttons with data behind them

// The functions shared by folding and evaluation.
float EvaluateUnary(eInputOpCodes op, float a);
float EvaluateBinary(eInputOpCodes op, float a, float b);

class cInputExec {
public:
    explicit cInputExec(eButtonModifiers defaultModifier) : mDefaultButtonModifier(defaultModifier) {}
    float Execute(const cInputPad* pad, const tInputOpCode* program);
    float GetRegister(int operand) const;
    float GetButton(int button, int modifier) const;
    float GetConfig(int number) const { return number > 0 && number < 32 ? mConfig[number] : 0.0f; }
    void SetConfig(int number, float v) {
        if (number > 0 && number < 32) mConfig[number] = v;
    }

private:
    eButtonModifiers mDefaultButtonModifier;
    const cInputPad* mPad = nullptr;
    float mTemp[64] = {};
    float mConfig[32] = {};
};

class cInputMap {
public:
    cInputMap() = default;
    ~cInputMap();
    cInputMap(const cInputMap&) = delete;
    cInputMap& operator=(const cInputMap&) = delete;

    void Init(int maxMaps);
    void LoadMapFile(const char* text, unsigned long long length);
    void CompileMap(int index, const char* name);
    void PurgeMapFile();
    float GetValue(const cInputPad* pad, int index, float g0, float g1, float g2, float g3) const;
    bool GetState(const cInputPad* pad, int index, float g0, float g1, float g2, float g3) const;
    bool GetState(const cInputPad* pad, int index) const;

    int MapOffset(int index) const { return index >= 0 && index < mMaxMaps ? mMapOffset[index] : -1; }
    int OpCodeTop() const { return mOpCodeTop; }
    int OpCodeLen() const { return mOpCodeLen; }
    const tInputOpCode* OpCodes() const { return mOpCodeBuf; }
    cInputMapParser* Parser() const { return mParser; }

private:
    int mMaxMaps = 0;
    int* mMapOffset = nullptr;
    cInputMapParser* mParser = nullptr;
    int mOpCodeLen = 0;
    int mOpCodeTop = 0;
    tInputOpCode* mOpCodeBuf = nullptr;
};

// One player's view of the map.
class cInput {
public:
    cInput(const cInputPad* pad = nullptr, const cInputMap* map = nullptr) : mPad(pad), mMap(map) {}
    virtual ~cInput() = default;
    // Puts the input over another pad and map (either may be null: every query then reads 0).
    void Bind(const cInputPad* pad, const cInputMap* map) {
        mPad = pad;
        mMap = map;
    }
    const cInputPad* GetPad() const { return mPad; }
    const cInputMap* GetMap() const { return mMap; }
    bool GetState(int index, float g0 = 0, float g1 = 0, float g2 = 0, float g3 = 0) const {
        return mMap && mMap->GetState(mPad, index, g0, g1, g2, g3);
    }
    float GetValue(int index, float g0 = 0, float g1 = 0, float g2 = 0, float g3 = 0) const {
        return mMap ? mMap->GetValue(mPad, index, g0, g1, g2, g3) : 0.0f;
    }
    bool IsActive() const { return mPad && mPad->NumButtons() > 0; }

    // Whether this player's pointer and its buttons reach the UI: on until a script switches
    // them off.
    uint8_t mIsDPDPositionUpdated = 1;
    uint8_t mIsOvoButtonUpdated = 1;

private:
    const cInputPad* mPad;
    const cInputMap* mMap;
};

}  // namespace Vyk::Input
