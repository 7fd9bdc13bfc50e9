#pragma once
// State-graph files from the host side: element trees in memory, the XML form read with the
// loader's limits, the binary twin written and read, and `corvalo-tool stategraph`:
//   compile IN.xml -o OUT.stategraph [--root DIR/]   the twin of an XML file
//   dump FILE.stategraph                              XML that compiles to the same bytes
//   tree [--disc DIR] FILE                            the node tree the game's loader builds
//   check [--disc DIR] FILE...                        unknown classes, disabled transitions,
//                                                     missing required attributes and names a
//                                                     class does not know; exit 1 on any. Warns
//                                                     (exit 0) of a flag behaviour that a state
//                                                     shares with an enclosing state
// Formats and limits: docs/stategraph.md.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace StateGraph {
class State;
}

namespace corvalo::tools::stategraph {

struct Element {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Element> children;
};

// The boolean byte a text compiles to: 1 "true", 0 "false", 2 anything else.
uint8_t BooleanByte(const std::string& text);

// The top-level elements of an XML state-graph file; false (with `error`) for what the loader
// refuses: a declaration, a document the reader does not finish, more than 16 attributes, a value
// of 128 or more characters, nesting deeper than 24, a chain of more than 16 states.
bool ReadXml(const std::string& text, std::vector<Element>& top, std::string& error);

// The bytes of one element and its subtree, exactly as given (no checks, so damaged ones too).
std::vector<uint8_t> WriteBinary(const Element& root);

// The twin of an XML file read from the folder `rootPath` (ending in "/"): its first top-level
// "state" or "include" element, with each include's "filename" made the full path the game reads.
bool Compile(const std::string& xml, const std::string& rootPath, std::vector<uint8_t>& out, std::string& error);

// A twin back as an element tree; false (with `error`) where the game's reader refuses it.
bool ReadBinary(const std::vector<uint8_t>& bytes, Element& root, std::string& error);

// XML text of an element tree that reads back as the same tree.
std::string WriteXml(const Element& root);

// One line per node of a built graph, indented by depth.
std::string PrintTree(const StateGraph::State& root);

int RunStateGraph(int argc, const char* const* argv);

}  // namespace corvalo::tools::stategraph
