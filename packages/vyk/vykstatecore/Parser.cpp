#include "vykstatecore/Parser.h"

#include <cstring>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "platform/os/OSReport.h"
#include "scaffold/ByteStream.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Factory.h"
#include "ztcore/StringHash.h"

namespace StateGraph {

namespace {

FileReadListener gReadListener = nullptr;  // loading thread only

constexpr uint32_t kTagStateGraph = stringhash32("stategraph");
constexpr uint32_t kTagState = stringhash32("state");
constexpr uint32_t kTagTransition = stringhash32("transition");
constexpr uint32_t kTagExpression = stringhash32("expression");
constexpr uint32_t kTagCondition = stringhash32("condition");
constexpr uint32_t kTagBehaviour = stringhash32("behaviour");
constexpr uint32_t kTagHook = stringhash32("hook");
constexpr uint32_t kTagParam = stringhash32("param");
constexpr uint32_t kTagInclude = stringhash32("include");

// The smallest binary element: an empty tag, no attributes, no children.
constexpr uint32_t kMinElementSize = 1 + 4 + 4;

void* LoadWholeFile(const char* path, uint32_t* sizeOut) {
    *sizeOut = 0;
    dizov::FileLoader* loader = dizov::FileLoaderHolder::Instance();
    void* data = loader ? loader->SyncLoad(path, sizeOut, 0, kNodeAlignment, GetStateGraphAllocator()) : nullptr;
    if (gReadListener) gReadListener(path, data != nullptr);
    return data;
}

// Copies `a` then `b` into `out` (kMaxPath bytes); false, with `out` empty, when they do not fit.
bool JoinPath(char* out, const char* a, const char* b) {
    const size_t la = std::strlen(a), lb = std::strlen(b);
    if (la + lb >= kMaxPath) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return true;
}

}  // namespace

bool IsDataRelativePath(const char* name) {
    if (name[0] == '\0' || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
    for (const char* part = name; *part;) {
        const char* end = part;
        while (*end && *end != '/' && *end != '\\') ++end;
        if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

namespace {

// Replaces each "$name$" of `text` by the variable's value into `out` (when not null); returns the
// length of the result, or -1 for an unpaired "$", a name too long or a variable not given.
long Substitute(const char* text, const IAttributeMap& variables, char* out) {
    long length = 0;
    for (const char* p = text; *p;) {
        if (*p != '$') {
            if (out) out[length] = *p;
            ++length, ++p;
            continue;
        }
        const char* close = std::strchr(p + 1, '$');
        if (!close || close - p - 1 > long(kMaxVariableName)) return -1;
        char name[kMaxVariableName + 1];
        std::memcpy(name, p + 1, size_t(close - p - 1));
        name[close - p - 1] = '\0';
        const char* value = variables.GetString(name);
        if (!value) return -1;
        const size_t n = std::strlen(value);
        if (out) std::memcpy(out + length, value, n);
        length += long(n);
        p = close + 1;
    }
    if (out) out[length] = '\0';
    return length;
}

}  // namespace

void SetFileReadListener(FileReadListener listener) { gReadListener = listener; }

char* ReadFile(const char* fileName, const char* prefix, const char* suffix, uint32_t* sizeOut) {
    *sizeOut = 0;
    uint32_t fileSize = 0;
    void* data = LoadWholeFile(fileName, &fileSize);
    if (!data) return nullptr;
    const uint32_t lp = uint32_t(std::strlen(prefix)), ls = uint32_t(std::strlen(suffix));
    const uint32_t size = fileSize + lp + ls + 256;
    char* text = static_cast<char*>(StateGraphAlloc(size, "ReadFile", kNodeAlignment));
    if (text) {
        std::memset(text, 0, size);
        std::memcpy(text, prefix, lp);
        std::memcpy(text + lp, data, fileSize);
        std::memcpy(text + lp + fileSize, suffix, ls);
        *sizeOut = size;
    }
    GetStateGraphAllocator()->Free(data, 0);
    return text;
}

Parser::Parser(State* parentState, const char* rootPath) : mParentState(parentState) {
    mFilename[0] = '\0';
    mRootPath[0] = '\0';
    if (rootPath && std::strlen(rootPath) < kMaxPath) std::strcpy(mRootPath, rootPath);
}

Parser::~Parser() { Finish(); }

void Parser::ConvertSlashes(char* text) {
    for (; *text; ++text)
        if (*text == '\\') *text = '/';
}

void Parser::Fail(const char* why) {
    if (!mbFailed) OSReport("State graph %s refused: %s\n", mFilename, why);
    mbFailed = true;
}

void Parser::Finish() {
    while (mStackTop > 0) mStack[--mStackTop].Reset();
}

bool Parser::Push(Base* node) {
    if (mStackTop == kMaxElementDepth) {
        Fail("elements nest too deep");
        return false;
    }
    mStack[mStackTop++] = node;
    return true;
}

bool Parser::IsBeingRead(const char* path) const {
    for (const Parser* p = this; p; p = p->mpIncluder)
        if (std::strcmp(p->mFilename, path) == 0) return true;
    return false;
}

Ref<State> Parser::Parse(const char* fileName, const IAttributeMap* variables) {
    mbFailed = false;
    mRootState.Reset();
    if (!fileName || std::strlen(fileName) >= kMaxPath) {
        OSReport("State graph refused: the path is too long\n");
        return nullptr;
    }
    std::strcpy(mFilename, fileName);
    ConvertSlashes(mFilename);
    if (mRootPath[0] == '\0') {
        if (const char* slash = std::strrchr(mFilename, '/')) {
            const size_t n = size_t(slash - mFilename) + 1;
            std::memcpy(mRootPath, mFilename, n);
            mRootPath[n] = '\0';
        }
    }
    uint32_t size = 0;
    char* text = ReadFile(mFilename, "<stategraph>\n", "</stategraph>\n", &size);
    if (!text) return nullptr;
    char* substituted = nullptr;
    const char* document = text;
    if (variables && variables->GetSize() > 1) {
        const long length = Substitute(text, *variables, nullptr);
        if (length < 0) Fail("an unpaired \"$\", a variable name too long or a variable not given");
        else substituted = static_cast<char*>(StateGraphAlloc(size_t(length) + 1, "Parser::Parse", kNodeAlignment));
        if (substituted) Substitute(text, *variables, substituted);
        else Fail("no memory for the substituted text");
        document = substituted;
    }
    if (!mbFailed) {
        zt::core::xml::Parser reader(this);
        const zt::core::xml::ParseResult r = reader.Parse(document);
        const char* rest = document + r.offset;
        while (*rest == ' ' || *rest == '\t' || *rest == '\r' || *rest == '\n') ++rest;
        if (!r.ok || *rest != '\0') Fail("the XML reader stopped before the end");
    }
    StateGraphFree(substituted);
    StateGraphFree(text);
    Finish();
    if (mbFailed) mRootState.Reset();
    return mRootState;
}

Ref<State> Parser::ParseBinary(const char* fileName) {
    mbFailed = false;
    mRootState.Reset();
    if (!fileName || std::strlen(fileName) >= kMaxPath) return nullptr;
    std::strcpy(mFilename, fileName);
    char* dot = std::strrchr(mFilename, '.');
    if (!dot) dot = mFilename + std::strlen(mFilename);
    if (size_t(dot - mFilename) + sizeof(".stategraph") > kMaxPath) return nullptr;
    std::strcpy(dot, ".stategraph");
    ConvertSlashes(mFilename);
    uint32_t size = 0;
    void* image = LoadWholeFile(mFilename, &size);
    if (!image) return nullptr;
    Vyk::ByteStream stream;
    stream.Attach(static_cast<const void*>(image), size);
    if (!ReadElementAt(stream, 0)) Fail("the binary image is damaged");
    Finish();
    if (mbFailed) mRootState.Reset();
    else if (mRootState && !mParentState) mRootState->Process();
    GetStateGraphAllocator()->Free(image, 0);
    return mRootState;
}

bool Parser::ReadElement(Vyk::ByteStream& stream) { return ReadElementAt(stream, 0); }

bool Parser::ReadElementAt(Vyk::ByteStream& stream, uint32_t depth) {
    if (depth >= kMaxElementDepth) return false;
    const char* tag = nullptr;
    if (stream.ReadStringPtr(&tag) == 0) return false;
    BinaryAttributeMap attributes;
    if (!attributes.Read(stream)) return false;
    const bool pushed = ProcessElement(tag, attributes);
    if (mbFailed) return false;
    uint32_t children = 0;
    if (stream.GetRemaining() >= 4) stream.ReadValue(children);  // an image ending here has none
    if (children > stream.GetRemaining() / kMinElementSize) return false;
    for (uint32_t i = 0; i < children; ++i)
        if (!ReadElementAt(stream, depth + 1)) return false;
    if (pushed) mStack[--mStackTop].Reset();
    return true;
}

void Parser::StartDocument(const zt::core::xml::detail::Element&) { mRootState.Reset(); }

void Parser::EndDocument() {
    if (!mbFailed && !mParentState && !mpIncluder && mRootState) mRootState->Process();
}

void Parser::StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* attributes,
                          uint32_t count) {
    if (mbFailed) return;
    const XMLAttributeMap map(attributes, count);
    if (map.Overflowed()) {
        Fail("more than 16 attributes or a value of 128 characters or more");
        return;
    }
    char tag[kMaxPath];
    if (nameLen >= kMaxPath) {
        Fail("an element name too long");
        return;
    }
    std::memcpy(tag, name, nameLen);
    tag[nameLen] = '\0';
    ProcessElement(tag, map);
}

void Parser::EndElement(const char* name, uint32_t nameLen) {
    if (mbFailed || stringhash32(name, nameLen) == kTagStateGraph) return;
    if (mStackTop > 0) mStack[--mStackTop].Reset();
}

bool Parser::ProcessElement(const char* tag, const IAttributeMap& attributes) {
    if (mbFailed) return false;
    const uint32_t hash = stringhash32(tag);
    if (hash == kTagStateGraph) return false;
    if (mStackTop == kMaxElementDepth) {
        Fail("elements nest too deep");
        return false;
    }
    Base* enclosing = mStackTop > 0 ? mStack[mStackTop - 1].Get() : mParentState.Get();
    State* enclosingState = enclosing ? enclosing->CastToState() : nullptr;
    Ref<Base> node;  // holds a parentless node until it is pushed
    const char* factoryName = nullptr;  // the class asked of a factory
    if (hash == kTagState) {
        State* state = new State(enclosingState, attributes);
        if (state && uint32_t(state->GetDepth()) >= kMaxStateChain) {
            Ref<State> drop = state;  // linked into its parent: the failed file releases it
            Fail("a chain of more than 16 states");
            return false;
        }
        if (state && !mRootState) mRootState = state;
        node = static_cast<Base*>(state);
    } else if (hash == kTagTransition) {
        if (enclosingState) node = new Transition(enclosingState, attributes);
    } else if (hash == kTagExpression) {
        if (ExpressionOperator* op = enclosing ? enclosing->CastToExpressionOperator() : nullptr)
            node = new ExpressionOperator(op, attributes);
        else if (Node* owner = NodeCast(enclosing))
            node = new ExpressionOperator(owner, attributes);
    } else if (hash == kTagCondition) {
        if (ExpressionOperator* op = enclosing ? enclosing->CastToExpressionOperator() : nullptr) {
            node = dizov::SingletonHolder<ConditionFactory>::Instance()->Create(op, attributes);
            factoryName = "condition";
        }
    } else if (hash == kTagBehaviour) {
        if (enclosingState) {
            node = dizov::SingletonHolder<BehaviourFactory>::Instance()->Create(enclosingState, attributes);
            factoryName = "behaviour";
        }
    } else if (hash == kTagHook) {
        if (Transition* t = TransitionCast(enclosing)) {
            node = dizov::SingletonHolder<TransitionHookFactory>::Instance()->Create(t, attributes);
            factoryName = "hook";
        }
    } else if (hash == kTagParam) {
        if (enclosing) enclosing->AddParam(attributes);
    } else if (hash == kTagInclude) {
        if (mStackTop == 0 || enclosingState) node = Include(enclosingState, attributes);
    }
    if (factoryName && !node.Get())
        OSReport("State graph %s: no %s class named \"%s\"\n", mFilename, factoryName,
                 attributes.GetString("name", ""));
    if (mbFailed) return false;
    return Push(node.Get());
}

Ref<Base> Parser::Include(State* enclosing, const IAttributeMap& attributes) {
    const char* name = attributes.GetString("filename");
    char path[kMaxPath];
    const char* refusal = nullptr;
    if (!name) refusal = "no \"filename\"";
    else if (!IsDataRelativePath(name)) refusal = "not a path below the data folder";
    else if (!JoinPath(path, mRootPath, name)) refusal = "the path is too long";
    else if (mIncludeDepth + 1 > kMaxIncludeDepth) refusal = "includes nest too deep";
    if (!refusal) {
        ConvertSlashes(path);
        if (IsBeingRead(path)) refusal = "the file is already being read";
    }
    if (refusal) {
        OSReport("State graph %s: include of \"%s\" refused: %s\n", mFilename, name ? name : "", refusal);
        return nullptr;
    }
    // A twin has no root folder and names its includes in full; what those include in turn is
    // found against the twin's own folder, as it would be against the XML file's.
    char nestedRoot[kMaxPath];
    std::strcpy(nestedRoot, mRootPath);
    if (nestedRoot[0] == '\0') {
        if (const char* slash = std::strrchr(mFilename, '/')) {
            const size_t n = size_t(slash - mFilename) + 1;
            std::memcpy(nestedRoot, mFilename, n);
            nestedRoot[n] = '\0';
        }
    }
    const uint32_t before = enclosing ? enclosing->GetChildren().Size() : 0;
    Parser included(enclosing, nestedRoot);
    included.mpIncluder = this;
    included.mIncludeDepth = mIncludeDepth + 1;
    Ref<State> root = included.Parse(path, &attributes);
    if (!root) {
        // A refused file leaves nothing behind in the enclosing state.
        if (enclosing) enclosing->TruncateChildren(before);
        return nullptr;
    }
    if (!mRootState) mRootState = root;
    return Ref<Base>(root.Get());
}

}  // namespace StateGraph
