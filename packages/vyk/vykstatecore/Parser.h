#pragma once
// Turns a state-graph file into nodes: the XML form (its text wrapped in one "stategraph"
// element) or its binary ".stategraph" twin, both through ProcessElement. One limit policy holds
// for both: an element with more than 16 attributes or a value of 128 or more characters, nesting
// deeper than 24 elements, a chain of more than 16 states, a path of 256 or more characters, or a
// document the XML reader does not finish refuses the file whole (no root). A twin is outside
// input: every text must end inside the image and every count fit the bytes left, and any short
// read refuses it whole, so the XML file is read instead.
// Includes name files below the data folder (no root, device or ".."), nest at most 8 deep and
// never include a file already being read; a refused include makes no node.

#include <cstdint>

#include "vykstatecore/MemBase.h"
#include "vykstatecore/Nodes.h"
#include "ztcore/Xml.h"

namespace Vyk {
class ByteStream;
}

namespace StateGraph {

class IAttributeMap;

inline constexpr uint32_t kMaxPath = 256;             // bytes with the NUL
inline constexpr uint32_t kMaxElementDepth = 24;      // open elements in one file
inline constexpr uint32_t kMaxStateChain = 16;        // states from the root to a leaf
inline constexpr uint32_t kMaxIncludeDepth = 8;       // files including files
inline constexpr uint32_t kMaxVariableName = 43;      // characters between two "$"

// Reads a whole file into a zero-filled buffer of state-graph memory (tag "ReadFile"): the prefix,
// the file's bytes, the suffix and 256 spare bytes; `sizeOut` is the buffer's size. Null when the
// file cannot be read. Free with StateGraphFree.
char* ReadFile(const char* fileName, const char* prefix, const char* suffix, uint32_t* sizeOut);

// A file an include may name: relative, without a device, with no ".." part.
bool IsDataRelativePath(const char* name);

// Every whole-file read of a state graph, with whether the file was there; for tools and tests.
using FileReadListener = void (*)(const char* path, bool found);
void SetFileReadListener(FileReadListener listener);

class Parser : public zt::core::xml::ICallback {
public:
    Parser(State* parentState, const char* rootPath);
    ~Parser() override;

    Ref<State> Parse(const char* fileName, const IAttributeMap* variables);  // the XML form
    Ref<State> ParseBinary(const char* fileName);                            // the twin, or null
    // The element at the stream's position and its subtree; false refuses the image.
    bool ReadElement(Vyk::ByteStream& stream);
    // The step both forms share; true when it pushed an entry for the element.
    bool ProcessElement(const char* tag, const IAttributeMap& attributes);
    static void ConvertSlashes(char* text);

    void StartDocument(const zt::core::xml::detail::Element& root) override;
    void EndDocument() override;
    void StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* attributes,
                      uint32_t count) override;
    void EndElement(const char* name, uint32_t nameLen) override;
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return 0; }

    bool Failed() const { return mbFailed; }

private:
    void Fail(const char* why);
    bool Push(Base* node);
    Ref<Base> Include(State* enclosing, const IAttributeMap& attributes);
    bool IsBeingRead(const char* path) const;
    bool ReadElementAt(Vyk::ByteStream& stream, uint32_t depth);
    void Finish();

    Ref<State> mParentState;
    Ref<State> mRootState;
    Ref<Base> mStack[kMaxElementDepth];
    uint32_t mStackTop = 0;
    char mFilename[kMaxPath];
    char mRootPath[kMaxPath];
    const Parser* mpIncluder = nullptr;  // the parser whose "include" started this one
    uint32_t mIncludeDepth = 0;
    bool mbFailed = false;
};

}  // namespace StateGraph
