#include "scaffold/InputMap.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/OSReport.h"
#include "vykmath/GameMath.h"

namespace Vyk::Input {

namespace {

constexpr int kMaxCompileDepth = 1024;  // references nest through identifiers as well as trees

bool EqualNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

// A name of `prefix` directly followed by decimal digits and nothing else: the number, else -1.
int NumberedName(const char* name, const char* prefix, int limit) {
    const size_t n = std::strlen(prefix);
    if (std::strlen(name) <= n) return -1;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(name[i])) != prefix[i]) return -1;
    int value = 0;
    for (const char* p = name + n; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
        value = value * 10 + (*p - '0');
        if (value >= limit) return -1;
    }
    return value;
}

struct Keyword {
    const char* name;
    eToken token;
};
constexpr Keyword kKeywords[] = {
    {"max", kTokenMax},     {"min", kTokenMin},     {"pow", kTokenPow},     {"atan2", kTokenAtan2},
    {"atan", kTokenAtan},   {"sin", kTokenSin},     {"cos", kTokenCos},     {"exp", kTokenExp},
    {"log", kTokenLog},     {"floor", kTokenFloor}, {"ceil", kTokenCeil},   {"abs", kTokenAbs},
    {"sqrt", kTokenSqrt},   {"minradian", kTokenMinRadian},
};

eInputOpCodes OpCodeFor(eNodeType t) {
    switch (t) {
    case kNodeOr: return kInputOpCodeOr;
    case kNodeAnd: return kInputOpCodeAnd;
    case kNodeNeg: return kInputOpCodeNeg;
    case kNodeNot: return kInputOpCodeNot;
    case kNodeMax: return kInputOpCodeMax;
    case kNodeMin: return kInputOpCodeMin;
    case kNodePow: return kInputOpCodePow;
    case kNodeAtan2: return kInputOpCodeAtan2;
    default: break;
    }
    if (t >= kNodeGR && t <= kNodeDiv) return eInputOpCodes(kInputOpCodeGR + (t - kNodeGR));
    if (t >= kNodeAtan && t <= kNodeMinRadian) return eInputOpCodes(kInputOpCodeAtan + (t - kNodeAtan));
    return kInputOpCodeEnd;
}

bool IsUnaryNode(eNodeType t) { return t == kNodeNeg || t == kNodeNot || (t >= kNodeAtan && t <= kNodeMinRadian); }

tInputOpCode Word(eInputOpCodes op, int dest, int a = 0, int b = 0) {
    return (uint32_t(op) << 26) | (uint32_t(dest & 63) << 20) | (uint32_t(a & 1023) << 10) | uint32_t(b & 1023);
}
tInputOpCode BranchWord(eInputOpCodes op, int operand, int offset) {
    return (uint32_t(op) << 26) | (uint32_t(operand & 1023) << 16) | uint32_t(offset & 0xFFFF);
}
tInputOpCode FloatWord(float v) {
    tInputOpCode w;
    std::memcpy(&w, &v, sizeof w);
    return w;
}

}  // namespace

float EvaluateUnary(eInputOpCodes op, float a) {
    switch (op) {
    case kInputOpCodeAtan: return float(std::atan(double(a)));
    case kInputOpCodeSin: return float(std::sin(double(a)));
    case kInputOpCodeCos: return float(std::cos(double(a)));
    case kInputOpCodeExp: return float(std::exp(double(a)));
    case kInputOpCodeLog: return float(std::log(double(a)));
    case kInputOpCodeFloor: return std::floor(a);
    case kInputOpCodeCeil: return std::ceil(a);
    case kInputOpCodeAbs: return std::fabs(a);
    case kInputOpCodeSqrt: return std::sqrt(a);
    case kInputOpCodeMinRadian: return Math::MinRadian(a);
    case kInputOpCodeNeg: return -a;
    case kInputOpCodeNot: return a == 0.0f ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

float EvaluateBinary(eInputOpCodes op, float a, float b) {
    switch (op) {
    case kInputOpCodeOr: return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
    case kInputOpCodeAnd: return (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f;
    case kInputOpCodeGR: return a > b ? 1.0f : 0.0f;
    case kInputOpCodeGE: return a >= b ? 1.0f : 0.0f;
    case kInputOpCodeLS: return a < b ? 1.0f : 0.0f;
    case kInputOpCodeLE: return a <= b ? 1.0f : 0.0f;
    case kInputOpCodeEQ: return a == b ? 1.0f : 0.0f;
    case kInputOpCodeNE: return a != b ? 1.0f : 0.0f;
    case kInputOpCodeAdd: return a + b;
    case kInputOpCodeSub: return a - b;
    case kInputOpCodeMul: return a * b;
    case kInputOpCodeDiv: return a / b;
    case kInputOpCodeMax: return std::max(a, b);
    case kInputOpCodeMin: return std::min(a, b);
    case kInputOpCodePow: return float(std::pow(double(a), double(b)));
    case kInputOpCodeAtan2: return float(std::atan2(double(a), double(b)));
    default: return 0.0f;
    }
}

// ---- parser: set-up, pools, lookups, diagnostics ----

cInputMapParser::cInputMapParser(const char* text, unsigned long long length) : mFile(text), mFileLength(text ? length : 0) {
    for (int i = kMaxParseNodes - 1; i >= 0; --i) {
        mParseNodes[i].NextFree = mFreeParseNodes;
        mFreeParseNodes = &mParseNodes[i];
    }
    ParseFile();
}

int cInputMapParser::FreeNodes() const {
    int n = 0;
    for (const tParseNode* p = mFreeParseNodes; p; p = p->NextFree) ++n;
    return n;
}

void cInputMapParser::Error(const char* format, ...) {
    char message[512];
    int n = std::snprintf(message, sizeof message, "%s(%d): ", mFileName, mLineNumber);
    va_list args;
    va_start(args, format);
    std::vsnprintf(message + n, sizeof message - size_t(n), format, args);
    va_end(args);
    const size_t len = std::strlen(message);
    OSReport("%s%s", message, len && message[len - 1] == '\n' ? "" : "\n");
    mErrorFlag = true;
    ++mNumErrors;
}

tParseNode* cInputMapParser::NewParseNode(eNodeType type) {
    if (!mFreeParseNodes) {
        if (!mStatementFailed) Error("Out of parse nodes (%d).", kMaxParseNodes);
        mStatementFailed = true;
        return nullptr;
    }
    tParseNode* node = mFreeParseNodes;
    mFreeParseNodes = node->NextFree;
    std::memset(node, 0, sizeof *node);
    node->Type = type;
    return node;
}

tParseNode* cInputMapParser::NewConstant(float v) {
    tParseNode* node = NewParseNode(kNodeConstant);
    if (node) node->Value = v;
    return node;
}

// Takes ownership of the operands: on failure they are freed.
tParseNode* cInputMapParser::NewOperator(eNodeType type, tParseNode* a, tParseNode* b, tParseNode* c) {
    tParseNode* node = NewParseNode(type);
    if (!node) {
        FreeParseNode(a);
        FreeParseNode(b);
        FreeParseNode(c);
        return nullptr;
    }
    node->Operand[0] = a;
    node->Operand[1] = b;
    node->Operand[2] = c;
    return node;
}

void cInputMapParser::FreeParseNode(tParseNode* node) {
    if (!node) return;
    const eNodeType t = node->Type;
    if (t == kNodeSelection || t >= kNodeOr) {
        for (tParseNode* operand : node->Operand) FreeParseNode(operand);
    }
    node->Type = kNodeNull;
    node->NextFree = mFreeParseNodes;
    mFreeParseNodes = node;
}

int cInputMapParser::LookupButtonName(const char* name) { return NumberedName(name, "button", 924); }

int cInputMapParser::LookupModifierName(const char* name) {
    static const char* const kNames[] = {"value", "held", "pressed", "released", "repeat"};
    for (int i = 0; i < 5; ++i)
        if (EqualNoCase(name, kNames[i])) return i;
    return -1;
}

int cInputMapParser::LookupConfigName(const char* name) {
    if (EqualNoCase(name, "padtype")) return 0;
    if (int n = NumberedName(name, "arg", 4); n >= 0) return 1 + n;
    if (int n = NumberedName(name, "garg", 4); n >= 0) return 5 + n;
    if (int n = NumberedName(name, "config", 23); n >= 0) return 9 + n;
    return -1;
}

const tIdentifier* cInputMapParser::LookupIdentifierName(const char* name) const {
    for (int i = 0; i < mNumIdentifiers; ++i)
        if (EqualNoCase(mIdentifiers[i].Name, name)) return &mIdentifiers[i];
    return nullptr;
}

// ---- lexer ----

int cInputMapParser::Peek() const {
    return mFilePointer < mFileLength ? static_cast<unsigned char>(mFile[mFilePointer]) : -1;
}

int cInputMapParser::Get() {
    const int c = Peek();
    if (c >= 0) ++mFilePointer;
    if (c == '\n') {
        ++mLineNumber;
        mIsLineStart = true;
    }
    return c;
}

void cInputMapParser::ReadLineMarker() {
    // "# LINE "NAME"" up to the line end; the next line has number LINE.
    auto skipBlanks = [this] {
        while (Peek() == ' ' || Peek() == '\t') Get();
    };
    auto skipLine = [this] {
        while (Peek() >= 0 && Peek() != '\n') Get();
        Get();
    };
    skipBlanks();
    long line = 0;
    bool digits = false;
    while (std::isdigit(Peek())) {
        line = std::min(line * 10 + (Get() - '0'), 100000000L);
        digits = true;
    }
    skipBlanks();
    char name[128] = {};
    size_t len = 0;
    bool good = digits && Peek() == '"';
    if (good) {
        Get();
        while (Peek() >= 0 && Peek() != '"' && Peek() != '\n') {
            const int c = Get();
            if (len < sizeof name - 1) name[len++] = char(c);
        }
        good = Peek() == '"';
        if (good) {
            Get();
            skipBlanks();
            good = Peek() < 0 || Peek() == '\r' || Peek() == '\n';
            if (Peek() == '\r') Get();
        }
    }
    if (!good) {
        Error("malformed pre-processor line");
        skipLine();
        return;
    }
    skipLine();
    std::memcpy(mFileName, name, sizeof name);
    mLineNumber = int(line);
}

void cInputMapParser::ReadToken() {
    for (;;) {
        const int c = Peek();
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            Get();
            continue;
        }
        if (c == '#' && mIsLineStart) {
            Get();
            ReadLineMarker();
            continue;
        }
        if (c == '/' && mFilePointer + 1 < mFileLength && mFile[mFilePointer + 1] == '/') {
            while (Peek() >= 0 && Peek() != '\n') Get();
            continue;
        }
        break;
    }
    mIsLineStart = false;
    mTokenText[0] = 0;
    const int c = Get();
    if (c < 0) {
        mCurrentToken = kTokenEOF;
        return;
    }
    if (std::isalpha(c)) {
        size_t len = 0;
        mTokenText[len++] = char(c);
        bool tooLong = false;
        while (std::isalnum(Peek()) || Peek() == '_') {
            const int d = Get();
            if (len < 63)
                mTokenText[len++] = char(d);
            else
                tooLong = true;
        }
        mTokenText[len] = 0;
        if (tooLong) Error("Identifer exceeds 64 characters.");
        mCurrentToken = kTokenIdent;
        for (const Keyword& k : kKeywords)
            if (EqualNoCase(mTokenText, k.name)) mCurrentToken = k.token;
        return;
    }
    if (std::isdigit(c)) {
        char text[256];
        size_t len = 0;
        auto take = [&](int d) {
            if (len < sizeof text - 1) text[len++] = char(d);
        };
        take(c);
        while (std::isdigit(Peek())) take(Get());
        if (Peek() == '.') {
            take(Get());
            while (std::isdigit(Peek())) take(Get());
        }
        if (Peek() == 'e' || Peek() == 'E') {
            take(Get());
            if (Peek() == '+' || Peek() == '-') take(Get());
            if (!std::isdigit(Peek())) Error("Malformed floating point constant.");
            while (std::isdigit(Peek())) take(Get());
        }
        if (Peek() == 'f') Get();
        if (len > 63) {
            Error("Constant exceeds 64 characters.");
            len = 63;
        }
        text[len] = 0;
        std::memcpy(mTokenText, text, len + 1);
        float v = 0;
        std::sscanf(mTokenText, "%f", &v);
        mTokenValue = v;
        mCurrentToken = kTokenConstant;
        return;
    }
    auto second = [this](int want) {
        if (Peek() != want) return false;
        Get();
        return true;
    };
    switch (c) {
    case '!': mCurrentToken = second('=') ? kTokenNE : kTokenNot; return;
    case '+':
        if (second('+')) {
            Error("Operator '++' not defined.");
            mCurrentToken = kTokenError;
            return;
        }
        mCurrentToken = kTokenPlus;
        return;
    case '-': mCurrentToken = kTokenMinus; return;
    case '.': mCurrentToken = kTokenPeriod; return;
    case '*': mCurrentToken = kTokenMul; return;
    case '/': mCurrentToken = kTokenDiv; return;
    case '=': mCurrentToken = second('=') ? kTokenEQ : kTokenAssign; return;
    case '<': mCurrentToken = second('=') ? kTokenLE : kTokenLS; return;
    case '>': mCurrentToken = second('=') ? kTokenGE : kTokenGR; return;
    case '(': mCurrentToken = kTokenOpenBracket; return;
    case ')': mCurrentToken = kTokenCloseBracket; return;
    case ',': mCurrentToken = kTokenComma; return;
    case '?': mCurrentToken = kTokenQuestion; return;
    case ';': mCurrentToken = kTokenSemicolon; return;
    case ':': mCurrentToken = kTokenColon; return;
    case '&':
        if (second('&')) {
            mCurrentToken = kTokenAnd;
            return;
        }
        break;
    case '|':
        if (second('|')) {
            mCurrentToken = kTokenOr;
            return;
        }
        break;
    default: break;
    }
    Error("Unexpected character in input '%c'", std::isprint(c) ? c : '?');
    mCurrentToken = kTokenError;
}

// ---- statements and expressions ----

void cInputMapParser::ParseFile() {
    ReadToken();
    while (mCurrentToken != kTokenEOF) {
        if (!ParseStatement()) {
            while (mCurrentToken != kTokenSemicolon && mCurrentToken != kTokenEOF) ReadToken();
            if (mCurrentToken == kTokenSemicolon) ReadToken();
        }
    }
}

bool cInputMapParser::ParseStatement() {
    mStatementFailed = false;
    mDepth = 0;
    if (mCurrentToken != kTokenIdent) {
        Error("Expected identifier in statement.");
        return false;
    }
    if (LookupButtonName(mTokenText) >= 0) {
        Error("Button name used as identifier '%s'", mTokenText);
        return false;
    }
    if (LookupConfigName(mTokenText) >= 0) {
        Error("Config name used as identifier '%s'", mTokenText);
        return false;
    }
    if (LookupIdentifierName(mTokenText)) {
        Error("Duplicate identifier name '%s'", mTokenText);
        return false;
    }
    if (mNumIdentifiers >= kMaxIdentifiers) {
        Error("Too many identifiers (%d): '%s'", kMaxIdentifiers, mTokenText);
        return false;
    }
    tIdentifier& ident = mIdentifiers[mNumIdentifiers];
    std::memcpy(ident.Name, mTokenText, sizeof ident.Name);
    ident.Expression = nullptr;
    mCurrentIdentifier = mNumIdentifiers;
    ReadToken();
    if (mCurrentToken != kTokenAssign) {
        Error("Expected '=' in statement.");
        return false;
    }
    ReadToken();
    tParseNode* expr = ParseExpression();
    if (!expr) return false;
    if (mCurrentToken != kTokenSemicolon) {
        Error("Expected ';' to end statement.");
        FreeParseNode(expr);
        return false;
    }
    ReadToken();
    ident.Expression = expr;
    ++mNumIdentifiers;
    mCurrentIdentifier = -1;
    return true;
}

tParseNode* cInputMapParser::ParseExpression() {
    if (++mDepth > kMaxDepth) {
        if (!mStatementFailed) Error("Expression nested too deeply (%d levels).", kMaxDepth);
        mStatementFailed = true;
        --mDepth;
        return nullptr;
    }
    tParseNode* cond = ParseOr();
    if (cond && mCurrentToken == kTokenQuestion) {
        ReadToken();
        tParseNode* a = ParseExpression();
        tParseNode* b = nullptr;
        if (a) {
            if (mCurrentToken != kTokenColon) {
                Error("Expected ':' in expression\n");
            } else {
                ReadToken();
                b = ParseExpression();
            }
        }
        if (!a || !b) {
            FreeParseNode(cond);
            FreeParseNode(a);
            FreeParseNode(b);
            cond = nullptr;
        } else if (cond->Type == kNodeConstant) {
            const bool pick = cond->Value != 0.0f;
            FreeParseNode(cond);
            FreeParseNode(pick ? b : a);
            cond = pick ? a : b;
        } else {
            cond = NewOperator(kNodeSelection, cond, a, b);
        }
    }
    --mDepth;
    return cond;
}

tParseNode* cInputMapParser::ParseOr() {
    tParseNode* node = ParseAnd();
    while (node && mCurrentToken == kTokenOr) {
        ReadToken();
        tParseNode* r = ParseAnd();
        if (!r) {
            FreeParseNode(node);
            return nullptr;
        }
        if (node->Type == kNodeConstant) {
            if (node->Value != 0.0f) {
                FreeParseNode(r);
                node->Value = 1.0f;
            } else {
                FreeParseNode(node);
                node = r;
            }
        } else if (r->Type == kNodeConstant) {
            if (r->Value != 0.0f) {
                FreeParseNode(node);
                node = r;
                node->Value = 1.0f;
            } else {
                FreeParseNode(r);
            }
        } else {
            node = NewOperator(kNodeOr, node, r);
        }
    }
    return node;
}

tParseNode* cInputMapParser::ParseAnd() {
    tParseNode* node = ParseComparison();
    while (node && mCurrentToken == kTokenAnd) {
        ReadToken();
        tParseNode* r = ParseComparison();
        if (!r) {
            FreeParseNode(node);
            return nullptr;
        }
        if (node->Type == kNodeConstant) {
            if (node->Value == 0.0f) {
                FreeParseNode(r);
            } else {
                FreeParseNode(node);
                node = r;
            }
        } else if (r->Type == kNodeConstant) {
            if (r->Value == 0.0f) {
                FreeParseNode(node);
                node = r;
            } else {
                FreeParseNode(r);
            }
        } else {
            node = NewOperator(kNodeAnd, node, r);
        }
    }
    return node;
}

tParseNode* cInputMapParser::ParseComparison() {
    tParseNode* node = ParseSum();
    while (node && mCurrentToken >= kTokenGR && mCurrentToken <= kTokenNE) {
        const eNodeType type = eNodeType(kNodeGR + (mCurrentToken - kTokenGR));
        ReadToken();
        tParseNode* r = ParseSum();
        if (!r) {
            FreeParseNode(node);
            return nullptr;
        }
        if (node->Type == kNodeConstant && r->Type == kNodeConstant) {
            node->Value = EvaluateBinary(OpCodeFor(type), node->Value, r->Value);
            FreeParseNode(r);
        } else {
            node = NewOperator(type, node, r);
        }
    }
    return node;
}

// Sums and products fold their constants into one accumulator. `inverse` is the operator that
// undoes `direct` (sub for add, div for mul); `identity` its neutral value.
struct cInputMapParser::ChainFold {
    eNodeType direct, inverse;
    eInputOpCodes directOp, inverseOp;
    float identity;
};
namespace {
constexpr cInputMapParser::ChainFold kSumFold{kNodeAdd, kNodeSub, kInputOpCodeAdd, kInputOpCodeSub, 0.0f};
constexpr cInputMapParser::ChainFold kProductFold{kNodeMul, kNodeDiv, kInputOpCodeMul, kInputOpCodeDiv, 1.0f};
}  // namespace

tParseNode* cInputMapParser::ParseSum() { return ParseChain(kSumFold, &cInputMapParser::ParseProduct); }

tParseNode* cInputMapParser::ParseProduct() { return ParseChain(kProductFold, &cInputMapParser::ParseTerm); }

tParseNode* cInputMapParser::ParseChain(const ChainFold& f, tParseNode* (cInputMapParser::*operand)()) {
    const eToken directToken = f.direct == kNodeAdd ? kTokenPlus : kTokenMul;
    const eToken inverseToken = f.direct == kNodeAdd ? kTokenMinus : kTokenDiv;
    tParseNode* node = nullptr;  // the non-constant part
    bool haveAcc = false, accFirst = false, nodeInverted = false;
    float acc = f.identity;
    tParseNode* first = (this->*operand)();
    if (!first) return nullptr;
    if (first->Type == kNodeConstant) {
        haveAcc = accFirst = true;
        acc = first->Value;
        FreeParseNode(first);
    } else {
        node = first;
    }
    while (mCurrentToken == directToken || mCurrentToken == inverseToken) {
        const bool inverse = mCurrentToken == inverseToken;
        ReadToken();
        tParseNode* t = (this->*operand)();
        if (!t) {
            FreeParseNode(node);
            return nullptr;
        }
        if (t->Type == kNodeConstant) {
            acc = EvaluateBinary(inverse ? f.inverseOp : f.directOp, haveAcc ? acc : f.identity, t->Value);
            haveAcc = true;
            FreeParseNode(t);
        } else if (!node) {
            // Only after a leading constant: the chain becomes acc (op) node.
            node = t;
            nodeInverted = inverse;
        } else {
            // Behind an inverted first term the chain is the inverse's operand: the operators flip.
            node = NewOperator((inverse != nodeInverted) ? f.inverse : f.direct, node, t);
            if (!node) return nullptr;
        }
    }
    if (!node) return NewConstant(acc);
    if (!haveAcc) return node;
    tParseNode* c = NewConstant(acc);
    if (!c) {
        FreeParseNode(node);
        return nullptr;
    }
    if (accFirst) return NewOperator(nodeInverted ? f.inverse : f.direct, c, node);
    return NewOperator(f.direct, node, c);
}

tParseNode* cInputMapParser::ParseFunction(eNodeType type, int arguments) {
    ReadToken();
    if (mCurrentToken != kTokenOpenBracket) {
        Error("Expected '(' in expression");
        return nullptr;
    }
    ReadToken();
    tParseNode* a = ParseExpression();
    if (!a) return nullptr;
    tParseNode* b = nullptr;
    if (arguments == 2) {
        if (mCurrentToken != kTokenComma) {
            Error("Expected ',' in expression");
            FreeParseNode(a);
            return nullptr;
        }
        ReadToken();
        b = ParseExpression();
        if (!b) {
            FreeParseNode(a);
            return nullptr;
        }
    }
    if (mCurrentToken != kTokenCloseBracket) {
        Error("Expected ')' in expression");
        FreeParseNode(a);
        FreeParseNode(b);
        return nullptr;
    }
    ReadToken();
    if (a->Type == kNodeConstant && (!b || b->Type == kNodeConstant)) {
        a->Value = b ? EvaluateBinary(OpCodeFor(type), a->Value, b->Value) : EvaluateUnary(OpCodeFor(type), a->Value);
        FreeParseNode(b);
        return a;
    }
    return NewOperator(type, a, b);
}

// A button, config or identifier name at the current token, with its optional ".modifier".
tParseNode* cInputMapParser::ParseModifiedName() {
    char name[64];
    std::memcpy(name, mTokenText, sizeof name);
    ReadToken();
    int modifier = kButtonModifierDefault;
    char modifierName[64] = {};
    if (mCurrentToken == kTokenPeriod) {
        ReadToken();
        if (mCurrentToken != kTokenIdent) {
            Error("Expected modifier after button.");
            return nullptr;
        }
        std::memcpy(modifierName, mTokenText, sizeof modifierName);
        modifier = LookupModifierName(mTokenText);
        ReadToken();
    }
    if (const int button = LookupButtonName(name); button >= 0) {
        if (modifier < 0) {
            Error("Illegal modifier on button: %s.", modifierName);
            return nullptr;
        }
        if (button >= kMaxOperandButtons) {
            Error("Button number out of range (0-%d): '%s'", kMaxOperandButtons - 1, name);
            return nullptr;
        }
        tParseNode* node = NewParseNode(kNodeButton);
        if (node) {
            node->Button.Number = button;
            node->Button.Modifier = modifier;
        }
        return node;
    }
    if (const int config = LookupConfigName(name); config >= 0) {
        if (modifierName[0]) {
            Error("Illegal modifier on button: %s.", modifierName);
            return nullptr;
        }
        tParseNode* node = NewParseNode(kNodeConfig);
        if (node) node->Config = config;
        return node;
    }
    if (mCurrentIdentifier >= 0 && EqualNoCase(name, mIdentifiers[mCurrentIdentifier].Name)) {
        Error("Recursive identifier definition.");
        return nullptr;
    }
    const tIdentifier* ident = LookupIdentifierName(name);
    if (!ident) {
        Error("Unexpected identifier: '%s'", name);
        return nullptr;
    }
    if (modifier < 0) {
        Error("Illegal modifier on reference: %s.", modifierName);
        return nullptr;
    }
    if (ident->Expression->Type == kNodeConstant) return NewConstant(ident->Expression->Value);
    tParseNode* node = NewParseNode(kNodeReference);
    if (node) {
        node->Reference.Ident = int32_t(ident - mIdentifiers);
        node->Reference.Modifier = modifier;
    }
    return node;
}

tParseNode* cInputMapParser::ParseTerm() {
    if (++mDepth > kMaxDepth) {
        if (!mStatementFailed) Error("Expression nested too deeply (%d levels).", kMaxDepth);
        mStatementFailed = true;
        --mDepth;
        return nullptr;
    }
    tParseNode* result = nullptr;
    switch (mCurrentToken) {
    case kTokenConstant:
        result = NewConstant(mTokenValue);
        ReadToken();
        break;
    case kTokenOpenBracket:
        ReadToken();
        result = ParseExpression();
        if (result && mCurrentToken != kTokenCloseBracket) {
            Error("Expected ')' in expression");
            FreeParseNode(result);
            result = nullptr;
        } else if (result) {
            ReadToken();
        }
        break;
    case kTokenPlus:
        ReadToken();
        result = ParseTerm();
        break;
    case kTokenMinus:
    case kTokenNot: {
        const eNodeType type = mCurrentToken == kTokenMinus ? kNodeNeg : kNodeNot;
        ReadToken();
        tParseNode* t = ParseTerm();
        if (t && t->Type == kNodeConstant) {
            t->Value = EvaluateUnary(OpCodeFor(type), t->Value);
            result = t;
        } else if (t) {
            result = NewOperator(type, t);
        }
        break;
    }
    case kTokenMax: result = ParseFunction(kNodeMax, 2); break;
    case kTokenMin: result = ParseFunction(kNodeMin, 2); break;
    case kTokenPow: result = ParseFunction(kNodePow, 2); break;
    case kTokenAtan2: result = ParseFunction(kNodeAtan2, 2); break;
    case kTokenIdent: result = ParseModifiedName(); break;
    default:
        if (mCurrentToken >= kTokenAtan && mCurrentToken <= kTokenMinRadian) {
            result = ParseFunction(eNodeType(kNodeAtan + (mCurrentToken - kTokenAtan)), 1);
        } else {
            Error("Expected term in expression");
        }
        break;
    }
    --mDepth;
    return result;
}

// ---- compilation ----

int cInputMapParser::AllocRegister() { return mNumFreeRegisters > 0 ? mFreeRegisters[--mNumFreeRegisters] : -1; }

void cInputMapParser::FreeRegister(int reg) {
    if (reg >= 1 && reg < kOperandConfig && mNumFreeRegisters < kNumTemporaries) mFreeRegisters[mNumFreeRegisters++] = reg;
}

int cInputMapParser::CompileStatement(const char* name, tInputOpCode* buffer, int space, eButtonModifiers defaultModifier) {
    const tIdentifier* ident = LookupIdentifierName(name);
    if (!ident) {
        Error("unknown identifier '%s'\n", name);
        return -1;
    }
    // The lowest temporaries on top of the stack.
    mNumFreeRegisters = kNumTemporaries;
    for (int i = 0; i < kNumTemporaries; ++i) mFreeRegisters[i] = kNumTemporaries - i;
    int out = 0;
    const int n = CompileParseNode(ident->Expression, out, buffer, space, defaultModifier, 0);
    if (n < 0) return -1;
    if (n >= space) {
        Error("opcode buffer overflow");
        return -1;
    }
    buffer[n] = Word(kInputOpCodeEnd, 0);
    return n + 1;
}

int cInputMapParser::CompileParseNode(const tParseNode* node, int& outReg, tInputOpCode* buffer, int space,
                                      int defaultModifier, int depth) {
    if (!node || depth > kMaxCompileDepth) {
        if (node) Error("expression nested too deeply to compile");
        return -1;
    }
    auto overflow = [this] {
        Error("opcode buffer overflow");
        return -1;
    };
    switch (node->Type) {
    case kNodeReference: {
        const int modifier = node->Reference.Modifier == kButtonModifierDefault ? defaultModifier : node->Reference.Modifier;
        return CompileParseNode(mIdentifiers[node->Reference.Ident].Expression, outReg, buffer, space, modifier, depth + 1);
    }
    case kNodeButton:
    case kNodeConfig: {
        const int operand = node->Type == kNodeConfig
                                ? kOperandConfig + node->Config
                                : kOperandButton + 6 * node->Button.Number +
                                      (node->Button.Modifier == kButtonModifierDefault ? defaultModifier : node->Button.Modifier);
        if (outReg < 0) {
            outReg = operand;
            return 0;
        }
        if (space < 1) return overflow();
        buffer[0] = Word(kInputOpCodeMove, outReg, operand);
        return 1;
    }
    case kNodeConstant: {
        if (outReg < 0 && (outReg = AllocRegister()) < 0) {
            Error("failed to allocate temporary register");
            return -1;
        }
        if (space < 2) return overflow();
        buffer[0] = Word(kInputOpCodeLoad, outReg);
        buffer[1] = FloatWord(node->Value);
        return 2;
    }
    case kNodeSelection: {
        if (outReg < 0 && (outReg = AllocRegister()) < 0) {
            Error("failed to allocate temporary register");
            return -1;
        }
        int cond = -1;
        int n = CompileParseNode(node->Operand[0], cond, buffer, space, defaultModifier, depth + 1);
        if (n < 0) return -1;
        if (n >= space) return overflow();
        const int branchFalse = n++;
        FreeRegister(cond);
        int thenReg = outReg;
        const int thenLen = CompileParseNode(node->Operand[1], thenReg, buffer + n, space - n, defaultModifier, depth + 1);
        if (thenLen < 0) return -1;
        n += thenLen;
        if (n >= space) return overflow();
        const int branch = n++;
        int elseReg = outReg;
        const int elseLen = CompileParseNode(node->Operand[2], elseReg, buffer + n, space - n, defaultModifier, depth + 1);
        if (elseLen < 0) return -1;
        n += elseLen;
        if (thenLen + 1 >= 65536 || elseLen >= 65536) {
            Error("branch offset overflow");
            return -1;
        }
        buffer[branchFalse] = BranchWord(kInputOpCodeBranchFalse, cond, thenLen + 1);
        buffer[branch] = BranchWord(kInputOpCodeBranch, 0, elseLen);
        return n;
    }
    case kNodeNull:
        return -1;
    default: break;
    }
    const eInputOpCodes op = OpCodeFor(node->Type);
    int a = -1, b = -1;
    int n = CompileParseNode(node->Operand[0], a, buffer, space, defaultModifier, depth + 1);
    if (n < 0) return -1;
    if (!IsUnaryNode(node->Type)) {
        const int m = CompileParseNode(node->Operand[1], b, buffer + n, space - n, defaultModifier, depth + 1);
        if (m < 0) return -1;
        n += m;
    }
    FreeRegister(a);
    FreeRegister(b);
    if (outReg < 0 && (outReg = AllocRegister()) < 0) {
        Error("failed to allocate temporary register");
        return -1;
    }
    if (n >= space) return overflow();
    buffer[n] = Word(op, outReg, a, b < 0 ? 0 : b);
    return n + 1;
}

// ---- evaluation ----

float cInputExec::GetButton(int button, int modifier) const {
    if (modifier == kButtonModifierDefault) modifier = mDefaultButtonModifier;
    if (!mPad) return 0.0f;
    switch (modifier) {
    case kButtonModifierValue: return mPad->GetButtonValue(button);
    case kButtonModifierHeld: return mPad->IsButtonHeld(button) ? 1.0f : 0.0f;
    case kButtonModifierPressed: return mPad->IsButtonPressed(button) ? 1.0f : 0.0f;
    case kButtonModifierReleased: return mPad->IsButtonReleased(button) ? 1.0f : 0.0f;
    case kButtonModifierRepeat: return mPad->IsButtonRepeated(button) ? 1.0f : 0.0f;
    default: return 0.0f;
    }
}

float cInputExec::GetRegister(int operand) const {
    if (operand < kOperandConfig) return mTemp[operand];
    if (operand < kOperandButton) return GetConfig(operand - kOperandConfig);
    if (operand < 1020) return GetButton((operand - kOperandButton) / 6, (operand - kOperandButton) % 6);
    return 0.0f;
}

float cInputExec::Execute(const cInputPad* pad, const tInputOpCode* program) {
    mPad = pad;
    const tInputOpCode* pc = program;
    for (;;) {
        const tInputOpCode w = *pc++;
        const eInputOpCodes op = eInputOpCodes(w >> 26);
        const int dest = int((w >> 20) & 63);
        const int a = int((w >> 10) & 1023);
        const int b = int(w & 1023);
        switch (op) {
        case kInputOpCodeLoad: {
            float v;
            std::memcpy(&v, pc++, sizeof v);
            mTemp[dest] = v;
            break;
        }
        case kInputOpCodeMove: mTemp[dest] = GetRegister(a); break;
        case kInputOpCodeBranchFalse:
            if (GetRegister(int((w >> 16) & 1023)) == 0.0f) pc += w & 0xFFFF;
            break;
        case kInputOpCodeBranch: pc += w & 0xFFFF; break;
        case kInputOpCodeOr: mTemp[dest] = (GetRegister(a) != 0.0f || GetRegister(b) != 0.0f) ? 1.0f : 0.0f; break;
        case kInputOpCodeAnd: mTemp[dest] = (GetRegister(a) != 0.0f && GetRegister(b) != 0.0f) ? 1.0f : 0.0f; break;
        case kInputOpCodeEnd: return mTemp[0];
        default:
            if (op >= kInputOpCodeGR && op <= kInputOpCodeAtan2)
                mTemp[dest] = EvaluateBinary(op, GetRegister(a), GetRegister(b));
            else if (op >= kInputOpCodeAtan && op <= kInputOpCodeNot)
                mTemp[dest] = EvaluateUnary(op, GetRegister(a));
            break;  // above the last opcode: skipped
        }
    }
}

// ---- the map ----

cInputMap::~cInputMap() {
    PurgeMapFile();
    delete[] mMapOffset;
    delete[] mOpCodeBuf;
}

void cInputMap::Init(int maxMaps) {
    delete[] mMapOffset;
    mMaxMaps = std::max(maxMaps, 0);
    mMapOffset = new int[size_t(mMaxMaps) + 1];
    std::fill(mMapOffset, mMapOffset + mMaxMaps, -1);
    delete[] mOpCodeBuf;
    mOpCodeBuf = nullptr;
    mOpCodeLen = mOpCodeTop = 0;
}

void cInputMap::LoadMapFile(const char* text, unsigned long long length) {
    delete mParser;
    mParser = new cInputMapParser(text, length);
}

void cInputMap::CompileMap(int index, const char* name) {
    if (!mParser || index < 0 || index >= mMaxMaps) return;
    if (mOpCodeLen - mOpCodeTop < 256) {
        tInputOpCode* grown = new tInputOpCode[size_t(mOpCodeLen) + 1024];
        if (mOpCodeTop) std::memcpy(grown, mOpCodeBuf, sizeof(tInputOpCode) * size_t(mOpCodeTop));
        delete[] mOpCodeBuf;
        mOpCodeBuf = grown;
        mOpCodeLen += 1024;
    }
    const int n = mParser->CompileStatement(name, mOpCodeBuf + mOpCodeTop, mOpCodeLen - mOpCodeTop, kButtonModifierDefault);
    // A failed action keeps no program and evaluates to 0.
    if (n <= 0) return;
    mMapOffset[index] = mOpCodeTop;
    mOpCodeTop += n;
}

void cInputMap::PurgeMapFile() {
    delete mParser;
    mParser = nullptr;
    if (mOpCodeLen == mOpCodeTop) return;
    tInputOpCode* exact = mOpCodeTop ? new tInputOpCode[size_t(mOpCodeTop)] : nullptr;
    if (mOpCodeTop) std::memcpy(exact, mOpCodeBuf, sizeof(tInputOpCode) * size_t(mOpCodeTop));
    delete[] mOpCodeBuf;
    mOpCodeBuf = exact;
    mOpCodeLen = mOpCodeTop;
}

float cInputMap::GetValue(const cInputPad* pad, int index, float g0, float g1, float g2, float g3) const {
    const int offset = MapOffset(index);
    if (offset < 0) return 0.0f;
    cInputExec exec(kButtonModifierValue);
    exec.SetConfig(5, g0);
    exec.SetConfig(6, g1);
    exec.SetConfig(7, g2);
    exec.SetConfig(8, g3);
    return exec.Execute(pad, mOpCodeBuf + offset);
}

bool cInputMap::GetState(const cInputPad* pad, int index, float g0, float g1, float g2, float g3) const {
    return GetValue(pad, index, g0, g1, g2, g3) != 0.0f;
}

bool cInputMap::GetState(const cInputPad* pad, int index) const { return GetValue(pad, index, 0, 0, 0, 0) != 0.0f; }

}  // namespace Vyk::Input
