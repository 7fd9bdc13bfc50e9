#include "tools/stategraph/StateGraphTool.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TwMalloc/ICoreAllocator.h"
#include "dizov/FileLoader.h"
#include "dizov/SingletonHolder.h"
#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/dvd/DVD.h"
#include "platform/dvd/DiscHost.h"
#include "platform/os/Host.h"
#include "tools/cli/HostFiles.h"
#include "tools/cli/ToolDisc.h"
#include "scaffold/ByteStream.h"
#include "skater/AttributeParam.h"
#include "skater/SkaterRegistration.h"
#include "vykgamecamera/CameraGraph.h"
#include "vykstatecore/AttributeMap.h"
#include "vykstatecore/Factory.h"
#include "vykstatecore/Nodes.h"
#include "vykstatecore/Parser.h"
#include "ztcore/Xml.h"
#include "ztfilesystem/FileSystem.h"

namespace corvalo::tools::stategraph {

namespace {

using StateGraph::kMaxAttributeValueLength;
using StateGraph::kMaxElementAttributes;
using StateGraph::kMaxElementDepth;
using StateGraph::kMaxPath;
using StateGraph::kMaxStateChain;

// Builds the element tree from the reader's events, applying the loader's limits.
class TreeBuilder final : public zt::core::xml::ICallback {
public:
    explicit TreeBuilder(std::vector<Element>& top) : mTop(top) {}

    void StartDocument(const zt::core::xml::detail::Element&) override {}
    void EndDocument() override {}
    void StartElement(const char* name, uint32_t nameLen, const zt::core::xml::Attribute* a, uint32_t count) override {
        const std::string tag(name, nameLen);
        if (!mError.empty()) return;
        if (tag == "stategraph") {  // the wrapper, or one inside it: the loader makes no entry for either
            mPushed.push_back(false);
            return;
        }
        if (count > kMaxElementAttributes) mError = "<" + tag + "> has more than 16 attributes";
        if (mOpen.size() == kMaxElementDepth) mError = "elements nest deeper than 24";
        Element e;
        e.tag = tag;
        for (uint32_t i = 0; i < count && mError.empty(); ++i) {
            std::string key(a[i].name, a[i].nameLen), value(a[i].value, a[i].valueLen);
            if (value.size() > kMaxAttributeValueLength) mError = "a value of 128 characters or more in <" + tag + ">";
            e.attributes.emplace_back(std::move(key), std::move(value));
        }
        uint32_t states = tag == "state" ? 1 : 0;
        for (const Element* open : mOpen) states += open->tag == "state" ? 1 : 0;
        if (states > kMaxStateChain) mError = "a chain of more than 16 states";
        if (!mError.empty()) return;
        std::vector<Element>& siblings = mOpen.empty() ? mTop : mOpen.back()->children;
        siblings.push_back(std::move(e));
        mOpen.push_back(&siblings.back());
        mPushed.push_back(true);
    }
    void EndElement(const char*, uint32_t) override {
        if (!mError.empty() || mPushed.empty()) return;
        if (mPushed.back()) mOpen.pop_back();
        mPushed.pop_back();
    }
    void Characters(const char*, uint32_t, char) override {}
    void Cdata(const char*, uint32_t) override {}
    int GetErrorCount() override { return mError.empty() ? 0 : 1; }

    std::string mError;

private:
    std::vector<Element>& mTop;
    std::vector<Element*> mOpen;  // pointers stay valid: a vector grows only while its parent is open and last
    std::vector<bool> mPushed;  // per open element: whether it is in mOpen
};

void PutText(std::vector<uint8_t>& out, const std::string& text) {
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void Write(const Element& e, std::vector<uint8_t>& out) {
    PutText(out, e.tag);
    PutU32(out, uint32_t(e.attributes.size()));
    for (const auto& [name, value] : e.attributes) {
        PutText(out, name);
        PutText(out, value);
        const float number = StateGraph::TextToNumber(value.c_str(), value.size());
        uint32_t bits;
        std::memcpy(&bits, &number, 4);
        PutU32(out, bits);
        out.push_back(BooleanByte(value));
    }
    PutU32(out, uint32_t(e.children.size()));
    for (const Element& child : e.children) Write(child, out);
}

bool RewriteIncludes(Element& e, const std::string& rootPath, std::string& error) {
    if (e.tag == "include") {
        bool found = false;
        for (auto& [name, value] : e.attributes) {
            if (name != "filename" || found) continue;
            found = true;
            if (!StateGraph::IsDataRelativePath(value.c_str())) {
                error = "include \"" + value + "\" is not a path below the data folder";
                return false;
            }
            std::string full = value;
            for (char& c : full) c = c == '\\' ? '/' : c;
            if (full.compare(0, rootPath.size(), rootPath) != 0) full = rootPath + full;
            if (full.size() >= kMaxPath || full.size() > kMaxAttributeValueLength) {
                error = "include path " + full + " is too long";
                return false;
            }
            value = full;
        }
    }
    for (Element& child : e.children)
        if (!RewriteIncludes(child, rootPath, error)) return false;
    return true;
}

// The game reader's rules, building the tree instead of nodes.
bool ReadAt(Vyk::ByteStream& s, Element& e, uint32_t depth, std::string& error) {
    if (depth >= kMaxElementDepth) return error = "elements nest deeper than 24", false;
    const char* tag = nullptr;
    if (s.ReadStringPtr(&tag) == 0) return error = "a tag without its NUL", false;
    e.tag = tag;
    uint32_t count = 0;
    if (s.ReadValue(count) == 0) return error = "a cut attribute count", false;
    if (count > kMaxElementAttributes || count > s.GetRemaining() / 7) return error = "too many attributes", false;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        float number;
        uint8_t boolean;
        if (s.ReadStringPtr(&name) == 0 || s.ReadStringPtr(&value) == 0 || s.ReadValue(number) == 0 ||
            s.ReadValue(boolean) == 0)
            return error = "a cut attribute record", false;
        if (std::strlen(value) > kMaxAttributeValueLength) return error = "a value of 128 characters or more", false;
        e.attributes.emplace_back(name, value);
    }
    uint32_t children = 0;
    if (s.GetRemaining() >= 4) s.ReadValue(children);
    if (children > s.GetRemaining() / 9) return error = "more children than the bytes left hold", false;
    e.children.resize(children);
    for (Element& child : e.children)
        if (!ReadAt(s, child, depth + 1, error)) return false;
    return true;
}

void WriteXmlAt(const Element& e, int indent, std::string& out) {
    out.append(size_t(indent) * 2, ' ');
    out += "<" + e.tag;
    for (const auto& [name, value] : e.attributes) {
        const char quote = value.find('"') == std::string::npos ? '"' : '\'';
        out += " " + name + "=" + quote + value + quote;
    }
    if (e.children.empty()) {
        out += "/>\n";
        return;
    }
    out += ">\n";
    for (const Element& child : e.children) WriteXmlAt(child, indent + 1, out);
    out.append(size_t(indent) * 2, ' ');
    out += "</" + e.tag + ">\n";
}

const char* OperatorName(uint32_t op) {
    static constexpr const char* kNames[] = {"none", "and", "or", "not"};
    return op < 4 ? kNames[op] : "?";
}

void PrintExpression(const StateGraph::Expression& e, int indent, std::string& out) {
    out.append(size_t(indent) * 2, ' ');
    if (const StateGraph::ExpressionOperator* op = e.CastToExpressionOperator()) {
        out += std::string("expression ") + OperatorName(op->GetOperator()) + (op->IsEnabled() ? "" : " disabled") + "\n";
        for (const auto& child : op->GetChildren()) PrintExpression(*child, indent + 1, out);
        return;
    }
    const auto& c = static_cast<const StateGraph::Condition&>(e);
    out += std::string("condition ") + c.GetName() + " mask " + std::to_string(c.GetMask()) +
           (c.IsEnabled() ? "" : " disabled") + "\n";
}

void PrintState(const StateGraph::State& s, int indent, std::string& out) {
    static constexpr const char* kInterrupt[] = {"no", "root", "state"};
    const auto& in = s.GetInterruptable();
    out.append(size_t(indent) * 2, ' ');
    out += std::string("state ") + s.GetPath() + (s.IsEnabled() ? "" : " disabled") + (s.IsActive() ? "" : " inactive") +
           " interrupt " + kInterrupt[in.mInterruptableType];
    if (in.mInterruptableType == StateGraph::State::STATE_INTERRUPTABLE)
        out += std::string(" -> ") + (in.mTargetState ? in.mTargetState->GetPath() : "(none)");
    out += "\n";
    if (s.GetExpression()) PrintExpression(*s.GetExpression(), indent + 1, out);
    for (const auto& b : s.GetBehaviours()) {
        out.append(size_t(indent + 1) * 2, ' ');
        out += std::string("behaviour ") + b->GetName() + (b->IsEnabled() ? "" : " disabled") + "\n";
    }
    for (const auto& t : s.GetTransitions()) {
        out.append(size_t(indent + 1) * 2, ' ');
        out += std::string("transition ") + t->GetName() + " priority " + std::to_string(t->GetPriority()) + " -> " +
               (t->GetTargetState() ? t->GetTargetState()->GetPath() : "(none)") + (t->IsEnabled() ? "" : " disabled") +
               "\n";
        if (t->GetExpression()) PrintExpression(*t->GetExpression(), indent + 2, out);
        for (const auto& h : t->GetHooks()) {
            out.append(size_t(indent + 2) * 2, ' ');
            out += std::string("hook ") + h->GetName() + "\n";
        }
    }
    for (const auto& child : s.GetChildren()) PrintState(*child, indent + 1, out);
}

constexpr char kUsage[] =
    "usage: corvalo-tool stategraph compile IN.xml -o OUT.stategraph [--root DIR/]\n"
    "       corvalo-tool stategraph dump FILE.stategraph\n"
    "       corvalo-tool stategraph tree [--disc DIR] FILE\n"
    "       corvalo-tool stategraph check [--disc DIR] FILE...\n";

int Usage();

// What "check" finds in one file's element tree: classes no factory knows, attributes a class
// requires but the element lacks, names a class reads that it does not know, and parameters
// lacking the attribute their source needs. The path is the states' names joined by "." as the
// game's paths are, then the element.
void CheckElement(const Element& e, const std::string& statePath, const std::string& file,
                  std::vector<std::string>& findings) {
    auto attribute = [&](const char* name) -> const std::string* {
        for (const auto& [key, value] : e.attributes)
            if (key == name) return &value;
        return nullptr;
    };
    std::string path = statePath;
    if (e.tag == "state") {
        const std::string* name = attribute("name");
        path += (path.empty() ? "" : ".") + (name ? *name : std::string("(unnamed)"));
    }
    const char* registered = nullptr;
    bool names = true;
    if (e.tag == "condition") {
        const std::string* n = attribute("name");
        registered = n ? dizov::SingletonHolder<StateGraph::ConditionFactory>::Instance()->RegisteredName(n->c_str()) : nullptr;
    } else if (e.tag == "behaviour") {
        const std::string* n = attribute("name");
        registered = n ? dizov::SingletonHolder<StateGraph::BehaviourFactory>::Instance()->RegisteredName(n->c_str()) : nullptr;
    } else if (e.tag == "hook") {
        const std::string* n = attribute("name");
        registered =
            n ? dizov::SingletonHolder<StateGraph::TransitionHookFactory>::Instance()->RegisteredName(n->c_str()) : nullptr;
    } else {
        names = false;
    }
    if (names) {
        const std::string* n = attribute("name");
        const std::string where = file + ": " + path + ": " + e.tag + " \"" + (n ? *n : "") + "\"";
        if (!registered) {
            findings.push_back(where + ": unknown class");
        } else {
            for (uint32_t i = 0; i < Vyk::Skater::GetRequiredAttributeCount(); ++i) {
                const Vyk::Skater::RequiredAttribute& r = Vyk::Skater::GetRequiredAttribute(i);
                if (StateGraph::CompareClassNames(r.mClassName, registered) == 0 && !attribute(r.mAttribute))
                    findings.push_back(where + ": lacks the attribute \"" + r.mAttribute + "\"");
            }
            for (uint32_t i = 0; i < Vyk::Skater::GetAttributeCheckCount(); ++i) {
                const Vyk::Skater::AttributeCheck& c = Vyk::Skater::GetAttributeCheck(i);
                if (StateGraph::CompareClassNames(c.mClassName, registered) != 0) continue;
                const std::string* value = attribute(c.mAttribute);
                if (!c.mAccepts(value ? value->c_str() : ""))
                    findings.push_back(where + ": the attribute \"" + c.mAttribute + "\" names nothing the class knows: \"" +
                                       (value ? *value : "") + "\"");
            }
        }
    }
    if (e.tag == "param") {
        const std::string* from = attribute("from");
        const char* source = Vyk::Behaviours::AttributeParam::SourceAttribute(from ? from->c_str() : nullptr);
        if (!attribute(source))
            findings.push_back(file + ": " + path + ": param from \"" + (from ? *from : "") + "\": lacks the attribute \"" +
                               source + "\"");
    }
    for (const Element& child : e.children) CheckElement(child, path, file, findings);
}

// Flag behaviours a state shares with one of its ancestors: the inner state's End clears the flag
// while the outer one still runs. A warning, since a graph may mean it; `carried` holds the flag
// behaviours of the enclosing states with the path of the state that carries each.
void CheckFlagNesting(const Element& e, const std::string& statePath,
                      std::vector<std::pair<std::string, std::string>>& carried, const std::string& file,
                      std::vector<std::string>& warnings) {
    auto attribute = [](const Element& x, const char* name) -> const std::string* {
        for (const auto& [key, value] : x.attributes)
            if (key == name) return &value;
        return nullptr;
    };
    std::string path = statePath;
    const size_t outer = carried.size();
    if (e.tag == "state") {
        const std::string* name = attribute(e, "name");
        path += (path.empty() ? "" : ".") + (name ? *name : std::string("(unnamed)"));
        for (const Element& child : e.children) {
            const std::string* n = child.tag == "behaviour" ? attribute(child, "name") : nullptr;
            if (!n || !Vyk::Skater::IsFlagBehaviour(n->c_str())) continue;
            for (size_t i = 0; i < outer; ++i)
                if (StateGraph::CompareClassNames(carried[i].first.c_str(), n->c_str()) == 0)
                    warnings.push_back(file + ": " + path + ": warning: behaviour \"" + *n + "\" also on the enclosing state " +
                                       carried[i].second + ": its flag clears when this state ends");
            carried.emplace_back(*n, path);
        }
    }
    for (const Element& child : e.children) CheckFlagNesting(child, path, carried, file, warnings);
    carried.resize(outer);
}

void CheckTransitions(const StateGraph::State& s, const std::string& file, std::vector<std::string>& findings) {
    for (const auto& t : s.GetTransitions())
        if (!t->IsEnabled())
            findings.push_back(file + ": " + t->GetPath() + ": transition disabled for its target \"" +
                               (t->GetTargetName() ? t->GetTargetName() : "") + "\"");
    for (const auto& child : s.GetChildren()) CheckTransitions(*child, file, findings);
}

// Each file is read as XML from the disc folder: its elements are checked against the factories
// (with the skater library registered) and the graph the game's loader builds from it is checked
// for disabled transitions. Included files are checked where they are named themselves.
int RunCheck(int argc, const char* const* argv) {
    const char* disc = ".";
    std::vector<const char*> files;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0 && i + 1 < argc) disc = argv[++i];
        else files.push_back(argv[i]);
    }
    if (files.empty()) return Usage();
    if (!platform::os::Init() || !corvalo::tools::OpenToolDisc(disc)) {
        std::fputs("stategraph: the platform or the disc did not start\n", stderr);
        return 1;
    }
    Vyk::Skater::RegisterSkaterLibrary();
    Vyk::Camera::RegisterCameraGraphNodes();  // the camera graphs' classes
    std::vector<std::string> findings, warnings;
    for (const char* file : files) {
        std::string text, error;
        if (!corvalo::tools::ReadHostFile(std::string(disc) + "/" + file, text)) {
            findings.push_back(std::string(file) + ": cannot be read");
            continue;
        }
        std::vector<Element> top;
        if (!ReadXml(text, top, error)) {
            findings.push_back(std::string(file) + ": " + error);
            continue;
        }
        for (const Element& e : top) CheckElement(e, "", file, findings);
        std::vector<std::pair<std::string, std::string>> carried;
        for (const Element& e : top) CheckFlagNesting(e, "", carried, file, warnings);
        StateGraph::Parser parser(nullptr, nullptr);
        StateGraph::Ref<StateGraph::State> root = parser.Parse(file, nullptr);
        if (root) CheckTransitions(*root, file, findings);
        else findings.push_back(std::string(file) + ": gives no graph");
    }
    for (const std::string& f : findings) std::printf("%s\n", f.c_str());
    for (const std::string& w : warnings) std::printf("%s\n", w.c_str());
    return findings.empty() ? 0 : 1;  // warnings alone pass
}

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

int RunCompile(int argc, const char* const* argv) {
    const char* in = nullptr;
    const char* out = nullptr;
    std::string root;
    bool rootGiven = false;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) out = argv[++i];
        else if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) root = argv[++i], rootGiven = true;
        else if (!in) in = argv[i];
        else return Usage();
    }
    if (!in || !out) return Usage();
    std::string text;
    if (!corvalo::tools::ReadHostFile(in, text)) {
        std::fprintf(stderr, "stategraph: cannot read %s\n", in);
        return 1;
    }
    if (!rootGiven) {
        // The folder of IN as given, as the game would take it from the disc path.
        std::string path = in;
        for (char& c : path) c = c == '\\' ? '/' : c;
        const size_t slash = path.rfind('/');
        root = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Compile(text, root, bytes, error)) {
        std::fprintf(stderr, "stategraph: %s: %s\n", in, error.c_str());
        return 1;
    }
    std::ofstream o(out, std::ios::binary);
    o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!o) {
        std::fprintf(stderr, "stategraph: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

int RunDump(int argc, const char* const* argv) {
    if (argc != 3) return Usage();
    std::string text;
    if (!corvalo::tools::ReadHostFile(argv[2], text)) {
        std::fprintf(stderr, "stategraph: cannot read %s\n", argv[2]);
        return 1;
    }
    Element root;
    std::string error;
    if (!ReadBinary(std::vector<uint8_t>(text.begin(), text.end()), root, error)) {
        std::fprintf(stderr, "stategraph: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::fputs(WriteXml(root).c_str(), stdout);
    return 0;
}

int RunTree(int argc, const char* const* argv) {
    const char* disc = ".";
    const char* file = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--disc") == 0 && i + 1 < argc) disc = argv[++i];
        else if (!file) file = argv[i];
        else return Usage();
    }
    if (!file) return Usage();
    if (!platform::os::Init() || !corvalo::tools::OpenToolDisc(disc)) {
        std::fputs("stategraph: the platform or the disc did not start\n", stderr);
        return 1;
    }
    Vyk::Skater::RegisterSkaterLibrary();  // the classes the game's graphs name
    Vyk::Camera::RegisterCameraGraphNodes();
    const size_t n = std::strlen(file);
    const bool binary = n > 11 && std::strcmp(file + n - 11, ".stategraph") == 0;
    StateGraph::Parser parser(nullptr, nullptr);
    StateGraph::Ref<StateGraph::State> root = binary ? parser.ParseBinary(file) : parser.Parse(file, nullptr);
    if (!root) {
        std::fprintf(stderr, "stategraph: %s gives no graph\n", file);
        return 1;
    }
    std::fputs(PrintTree(*root).c_str(), stdout);
    return 0;
}

}  // namespace

uint8_t BooleanByte(const std::string& text) { return text == "true" ? 1 : text == "false" ? 0 : 2; }

bool ReadXml(const std::string& text, std::vector<Element>& top, std::string& error) {
    const std::string document = "<stategraph>\n" + text + "</stategraph>\n";
    TreeBuilder builder(top);
    zt::core::xml::Parser reader(&builder);
    const zt::core::xml::ParseResult r = reader.Parse(document.c_str());
    if (!builder.mError.empty()) {
        error = builder.mError;
        return false;
    }
    size_t rest = r.offset;
    while (rest < document.size() && (document[rest] == ' ' || document[rest] == '\t' || document[rest] == '\r' ||
                                      document[rest] == '\n'))
        ++rest;
    if (!r.ok || rest != document.size()) {
        error = "the XML reader stopped at byte " + std::to_string(r.offset > 13 ? r.offset - 13 : 0);
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteBinary(const Element& root) {
    std::vector<uint8_t> out;
    Write(root, out);
    return out;
}

bool Compile(const std::string& xml, const std::string& rootPath, std::vector<uint8_t>& out, std::string& error) {
    std::vector<Element> top;
    if (!ReadXml(xml, top, error)) return false;
    for (Element& e : top) {
        if (e.tag != "state" && e.tag != "include") continue;
        if (!RewriteIncludes(e, rootPath, error)) return false;
        out = WriteBinary(e);
        return true;
    }
    error = "no \"state\" or \"include\" element at the top level";
    return false;
}

bool ReadBinary(const std::vector<uint8_t>& bytes, Element& root, std::string& error) {
    Vyk::ByteStream s;
    s.Attach(static_cast<const void*>(bytes.data()), uint32_t(bytes.size()));
    return ReadAt(s, root, 0, error);
}

std::string WriteXml(const Element& root) {
    std::string out;
    WriteXmlAt(root, 0, out);
    return out;
}

std::string PrintTree(const StateGraph::State& root) {
    std::string out;
    PrintState(root, 0, out);
    return out;
}

int RunStateGraph(int argc, const char* const* argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "compile") == 0) return RunCompile(argc, argv);
    if (std::strcmp(argv[1], "dump") == 0) return RunDump(argc, argv);
    if (std::strcmp(argv[1], "tree") == 0) return RunTree(argc, argv);
    if (std::strcmp(argv[1], "check") == 0) return RunCheck(argc, argv);
    return Usage();
}

}  // namespace corvalo::tools::stategraph
