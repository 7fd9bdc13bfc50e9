#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OvoTestSupport.h"
#include "ovo/OvoCharacterResources.h"
#include "ovo/OvoLoader.h"
#include "ovo/OvoMovieFile.h"
#include "ovo/OvoMovieWalk.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoNativeHash.h"
#include "ovo/OvoSafeQueue.h"
#include "ovo/OvoStatics.h"
#include "ovo/OvoTarget.h"
#include "ovo/OvoTextFormat.h"
#include "ovo/OvoRecycledValues.h"
#include "ovo/OvoRenderableGeometry.h"
#include "ztcore/ConsoleAddress.h"
#include "ovo/StringPool.h"
#include "tools/ovo/OvoAssembler.h"
#include "tools/ovo/OvoRecordingHost.h"

namespace {

using corvalo::tools::ovo::BuildError;
using corvalo::tools::ovo::OvoAssembler;
using corvalo::tools::ovo::OvoFiles;
using corvalo::tools::ovo::OvoRecordingHost;
using Bytes = std::vector<uint8_t>;

OvoFiles Assemble(const std::string& source) {
    OvoFiles files;
    BuildError error;
    EXPECT_TRUE(OvoAssembler::Build(source, files, error)) << error.line << ": " << error.message;
    return files;
}

std::string Fixture() {
    std::ifstream in(std::string(CORVALO_OVO_FIXTURES) + "/everything.ovs");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Word(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
void SetWord(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// A movie importing each name of `imports` (export "X" of it) and exporting a bitmap as "X".
std::string Chain(const std::string& name, const std::vector<std::string>& imports) {
    std::string s = "movie " + name + " version 7 frametime 33 stage 1280 720\n";
    for (size_t i = 0; i < imports.size(); ++i) {
        s += "import in" + std::to_string(i) + " \"" + imports[i] + "\" \"X\"\n";
    }
    s += "bitmap pic\nexport \"X\" pic\nframe\n  label \"one\"\nend\n";
    return s;
}

class LoaderTest : public ovotest::OvoRuntimeTest {
protected:
    void SetUp() override {
        OvoRuntimeTest::SetUp();
        host.Install();
        mLoader = new OvoLoader;
        ASSERT_NE(mLoader, nullptr);
        mLoader->mpfnNotify = [](void* ctx, OvoFile* f) {
            static_cast<LoaderTest*>(ctx)->resolvedOrder.push_back(f->GetName().c_str());
        };
        mLoader->mpNotifyContext = this;
    }
    void TearDown() override {
        host.DropPending();
        delete mLoader;
        OvoFreeOutstandingTextures();
        OvoReleaseTextureQueue();
        OvoRuntimeTest::TearDown();
        EXPECT_EQ(host.LiveBlocks(), keptBlocks);
    }
    void Provide(const std::string& name, const OvoFiles& f) { host.Provide(name, f.ovo, f.constants); }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            mLoader->Update();
            host.Tick();
            Flush();
        }
    }
    int Count(const std::string& prefix) const {
        return int(std::count_if(host.log.begin(), host.log.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }

    OvoLoader* mLoader = nullptr;
    OvoRecordingHost host;
    std::vector<std::string> resolvedOrder;
    int keptBlocks = 0;
};

TEST_F(LoaderTest, ImportChainResolvesFromItsLastMovieOverSeveralUpdates) {
    Provide("A", Assemble(Chain("A", {"B"})));
    Provide("B", Assemble(Chain("B", {"C"})));
    Provide("C", Assemble(Chain("C", {})));
    {
        OvoSharedPtr<OvoFile> a = mLoader->Load("A");
        EXPECT_EQ(a->GetState(), OvoFile::Queued);
        Step();
        EXPECT_EQ(a->GetState(), OvoFile::WaitingForImports);
        Step(6);
        EXPECT_EQ(a->GetState(), OvoFile::Resolved);
        EXPECT_EQ(resolvedOrder, (std::vector<std::string>{"C", "B", "A"}));
        EXPECT_EQ(Count("load "), 3);
        // The imported bitmap takes its slot in A, bound to B's file.
        OvoCharacterAnimation* root = a->GetMainCharacter();
        OvoCharacter* imported = root->apCharacters.get()[1].get();
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->eType.get(), OvoCharacterType_Bitmap);
        OvoSharedPtr<OvoFile> b = mLoader->findFile("B");
        EXPECT_EQ(imported->m_pAnimFile.get(), zt::core::ToConsoleAddress(b.get()));
        EXPECT_EQ(root->aImports.get()[0].file.get(), zt::core::ToConsoleAddress(b.get()));
    }
    // The last reference of A lets the chain go: three images back, bytes as they came.
    EXPECT_EQ(Count("free-animation "), 3);
    EXPECT_EQ(host.mFreedImages["A"], Assemble(Chain("A", {"B"})).ovo);
    EXPECT_EQ(host.mFreedImages["C"], Assemble(Chain("C", {})).ovo);
    EXPECT_EQ(mLoader->FileCount(), 0);
}

TEST_F(LoaderTest, MutualImportsFailBothLoads) {
    Provide("A", Assemble(Chain("A", {"B"})));
    Provide("B", Assemble(Chain("B", {"A"})));
    OvoSharedPtr<OvoFile> a = mLoader->Load("A");
    Step(6);
    EXPECT_EQ(a->GetState(), OvoFile::Invalid);
    EXPECT_TRUE(resolvedOrder.empty());
    EXPECT_EQ(Count("print Ovo: movie \"A\": imports never resolve"), 1);
    EXPECT_EQ(Count("print Ovo: movie \"B\": imports never resolve"), 1);
    EXPECT_EQ(Count("free-animation "), 2);  // both images back at once
    EXPECT_EQ(mLoader->FileCount(), 0);
}

TEST_F(LoaderTest, NamesDifferingInCaseOrSlashShareOneFile) {
    struct Case {
        const char *a, *b;
        int same;
    } cases[] = {{"Menu", "menu", 1}, {"a\\b", "a/b", 1}, {"menu", "menu2", 0}, {"", "", 1},
                 {"m", nullptr, 0},  {"MENU_1", "menu_1", 1}, {"[", "{", 0}};
    for (const Case& c : cases) EXPECT_EQ(FileNameCompare(c.a, c.b), c.same) << c.a;
    OvoSharedPtr<OvoFile> x = mLoader->Load("Menu");
    OvoSharedPtr<OvoFile> y = mLoader->Load("menu");
    OvoSharedPtr<OvoFile> p = mLoader->Load("a\\b");
    OvoSharedPtr<OvoFile> q = mLoader->Load("a/b");
    EXPECT_EQ(x.get(), y.get());
    EXPECT_EQ(p.get(), q.get());
    EXPECT_EQ(mLoader->FileCount(), 2);
    EXPECT_EQ(x->mRefCount.load(), 2);
    OvoSharedPtr<OvoFile>& self = x;
    x = self;  // assigning a handle to itself keeps the count
    EXPECT_EQ(x->mRefCount.load(), 2);
}

TEST_F(LoaderTest, HostRefusesNamesLeavingItsFolder) {
    for (const char* name : {"../x", "/abs", "\\abs", "c:movie", "a/../b"}) {
        OvoSharedPtr<OvoFile> f = mLoader->Load(name);
        Step();
        EXPECT_EQ(f->GetState(), OvoFile::WaitingForData) << name;
        EXPECT_EQ(Count(std::string("refuse ") + name), 1) << name;
    }
    EXPECT_TRUE(OvoRecordingHost::IsSafeMovieName("menus/main"));
}

TEST_F(LoaderTest, KeepMarkerFreesNothing) {
    host.keepData = true;
    Provide("A", Assemble(Chain("A", {})));
    {
        OvoSharedPtr<OvoFile> a = mLoader->Load("A");
        Step(2);
        EXPECT_EQ(a->GetState(), OvoFile::Resolved);
    }
    EXPECT_EQ(Count("free-"), 0);
    keptBlocks = 2;  // the host's own image and constant file, never handed back
}

// The fixture uses every kind; it and its import resolve, link and come back byte for byte.
TEST_F(LoaderTest, EveryKindResolvesAndUnresolvesByteForByte) {
    OvoFiles everything = Assemble(Fixture());
    Provide("everything", everything);
    Provide("common", Assemble("movie common version 7 frametime 33 stage 1280 720\nbitmap logo\n"
                               "export \"Logo\" logo\nframe\nend\n"));
    {
        OvoSharedPtr<OvoFile> f = mLoader->Load("everything");
        Step(4);
        ASSERT_EQ(f->GetState(), OvoFile::Resolved);
        OvoCharacterAnimation* root = f->GetMainCharacter();
        // Root frame 0: the label "start" maps to frame 0, the init action's dictionary holds values.
        auto* labels = static_cast<OvoNativeHash*>(zt::core::FromConsoleAddress(root->movie.phLabels));
        ASSERT_NE(labels, nullptr);
        OvoValue* start = labels->Lookup("start");
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->getType(), OvoVFT_Integer);
        EXPECT_EQ(start->toInteger(), 0);
        OvoFrame* frame = root->movie.aFrames.get();
        OvoControl* init = nullptr;
        for (int32_t c = 0; c < frame->nControls; ++c) {
            OvoControl* ctl = frame->apControls.get()[c].get();
            if (ctl->eType == OvoControlType_DoInitAction) init = ctl;
        }
        ASSERT_NE(init, nullptr);
        const uint8_t* code = static_cast<OvoControlDoInitAction*>(init)->pActions.get();
        ASSERT_EQ(code[0], 0x88);
        auto at = (zt::core::ToConsoleAddress(code + 1) + 3) & ~3u;
        auto* push = static_cast<uint8_t*>(zt::core::FromConsoleAddress(at));
        int32_t n = int32_t(Word(Bytes(push, push + 4), 0));
        ASSERT_GE(n, 4);
        auto* entries = reinterpret_cast<be<uint32_t>*>(zt::core::FromConsoleAddress(Word(Bytes(push + 4, push + 8), 0)));
        auto value = [&](int i) { return static_cast<OvoValue*>(zt::core::FromConsoleAddress(entries[i])); };
        EXPECT_EQ(value(0)->getType(), OvoVFT_StringValue);
        EXPECT_EQ(value(2)->getType(), OvoVFT_Float);
        EXPECT_EQ(value(3)->getType(), OvoVFT_Integer) << "-0.0 gives the integer 0";
        EXPECT_EQ(value(3)->toInteger(), 0);
        // Entry 0 of the table is the root; every own character names it as its parent.
        EXPECT_EQ(root->apCharacters.get()[0].get(), root);
        for (int32_t i = 0; i < root->nCharacters; ++i) {
            if (OvoIsImport(root, i) != -1) continue;
            if (OvoCharacter* c = root->apCharacters.get()[i].get()) {
                EXPECT_EQ(c->pParentAnim.get(), zt::core::ToConsoleAddress(root)) << i;
            }
        }
        EXPECT_GE(Count("bind-texture everything "), 1);
    }
    EXPECT_EQ(host.mFreedImages["everything"], everything.ovo);
}

OvoCharacterShape* ShapeAt(OvoCharacterAnimation* root, int i) {
    OvoCharacter* c = root->apCharacters.get()[i].get();
    EXPECT_TRUE(c && c->eType == OvoCharacterType_Shape) << i;
    return static_cast<OvoCharacterShape*>(c);
}

TEST_F(LoaderTest, TwoShapesSharingABitmapLoadItOnce) {
    const char* source =
        "movie S version 7 frametime 33 stage 1280 720\n"
        "bitmap pic\n"
        "shape one\n  bounds 0 0 1 1\n  flags 1\nend\n"
        "shape two\n  bounds 0 0 1 1\n  flags 1\nend\n"
        "frame\nend\n";
    OvoFiles files = Assemble(source);
    Provide("S", files);
    {
        OvoSharedPtr<OvoFile> f = mLoader->Load("S");
        Step(2);
        ASSERT_EQ(f->GetState(), OvoFile::Resolved);
        OvoCharacterAnimation* root = f->GetMainCharacter();
        OvoIncCharacterList(root, f.get());
        host.log.clear();
        OvoLoadResourcesFromCharacter(ShapeAt(root, 2));
        OvoLoadResourcesFromCharacter(ShapeAt(root, 3));
        EXPECT_EQ(host.log, (std::vector<std::string>{"load-texture S 1", "bind-texture S 1 0x7E000001"}));
        OvoClearCharacterList(root);
    }
    // The loaded texture waits for the render side; the image is back in its stored form.
    EXPECT_EQ(OvoOutstandingTextureCount(), 1);
    OvoFreeOutstandingTextures();
    EXPECT_EQ(Count("free-texture 0x7E000001"), 1);
    EXPECT_EQ(host.mFreedImages["S"], files.ovo);
}

TEST_F(LoaderTest, ShapesGetGeometryFromTheHostUntilTheImageGoesBack) {
    const char* source =
        "movie G version 7 frametime 33 stage 1280 720\n"
        "shape one\n  bounds 0 0 1 1\nend\n"
        "bitmap pic\n"
        "shape two\n  bounds 0 0 1 1\nend\n"
        "frame\nend\n";
    OvoFiles files = Assemble(source);
    Provide("G", files);
    const uint32_t made = OvoRenderableGeometry::nRenderableGeometries;
    {
        OvoSharedPtr<OvoFile> f = mLoader->Load("G");
        Step(2);
        ASSERT_EQ(f->GetState(), OvoFile::Resolved);
        EXPECT_EQ(Count("load-unit G 1"), 1);
        EXPECT_EQ(Count("load-unit G 3"), 1);
        EXPECT_EQ(Count("load-unit G 2"), 0) << "a bitmap has no geometry";
        EXPECT_EQ(OvoRenderableGeometry::nRenderableGeometries, made + 2);
        auto* geometry = static_cast<OvoRenderableGeometry*>(
            zt::core::FromConsoleAddress(ShapeAt(f->GetMainCharacter(), 3)->pRenderUnit));
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->mRenderUnit, 0x7D000003u);
        EXPECT_EQ(geometry->GetFile(), f.get());
        geometry->AddRef();  // a render element still holds it when the file goes
        f = OvoSharedPtr<OvoFile>();
        EXPECT_EQ(Count("free-unit 0x7D000001"), 1);
        EXPECT_EQ(Count("free-unit 0x7D000003"), 0);
        geometry->Release();
        EXPECT_EQ(Count("free-unit 0x7D000003"), 1);
    }
    EXPECT_EQ(host.mFreedImages["G"], files.ovo);
}

TEST_F(LoaderTest, AnImportedBitmapIsBoundInBothFiles) {
    Provide("A", Assemble("movie A version 7 frametime 33 stage 1280 720\n"
                          "import logo \"B\" \"X\"\n"
                          "shape s\n  bounds 0 0 1 1\n  flags 1\nend\nframe\nend\n"));
    Provide("B", Assemble(Chain("B", {})));
    OvoSharedPtr<OvoFile> a = mLoader->Load("A");
    Step(4);
    ASSERT_EQ(a->GetState(), OvoFile::Resolved);
    OvoCharacterAnimation* root = a->GetMainCharacter();
    OvoIncCharacterList(root, a.get());
    host.log.clear();
    OvoLoadResourcesFromCharacter(ShapeAt(root, 2));
    EXPECT_EQ(host.log, (std::vector<std::string>{"load-texture B 1", "bind-texture A 1 0x7E000001",
                                                  "bind-texture B 1 0x7E000001"}));
    OvoClearCharacterList(root);
}

struct Damage {
    const char* what;
    const char* field;  // in the report
    void (*edit)(Bytes& ovo, Bytes& constants);
};

// Offsets in a stored image, from the constant file and the root record.
uint32_t Root(const Bytes& c) { return Word(c, 20); }
uint32_t Entry(const Bytes& o, const Bytes& c, int i) { return Word(o, Word(o, Root(c) + 32) + 4 * uint32_t(i)); }

const char* kButtonMovie =
    "movie btn version 7 frametime 33 stage 1280 720\n"
    "shape box\n  bounds 0 0 1 1\nend\n"
    "button b\n  hitrect 0 0 10 10\n  vertex 0 0\n  vertex 10 0\n  vertex 10 10\n  triangle 0 1 2\n"
    "  record up box depth 1\nend\n"
    "frame\n  place depth 1 char b\nend\n";

TEST_F(LoaderTest, DamagedFilesAreRefusedUntouchedWithOneReport) {
    const Damage cases[] = {
        {"zero frame time", "nMillisecondsPerFrame",
         [](Bytes& o, Bytes& c) { SetWord(o, Root(c) + 44, 0); }},
        {"hit-test index out of range", "hit-test vertex index",
         [](Bytes& o, Bytes& c) {
             uint32_t b = Entry(o, c, 2);
             uint32_t idx = Word(o, b + 48);
             o[idx + 4] = 0;
             o[idx + 5] = 3;  // three vertices: index 3 is past them
         }},
        {"offset past the end", "character",
         [](Bytes& o, Bytes& c) { SetWord(o, Word(o, Root(c) + 32) + 4, uint32_t(o.size() + 8)); }},
        {"root elsewhere", "entry 0 is not the root",
         [](Bytes& o, Bytes& c) { SetWord(o, Word(o, Root(c) + 32), Entry(o, c, 1)); }},
        {"constant file cut", "constant file header", [](Bytes&, Bytes& c) { c.resize(30); }},
        {"unknown character kind", "character kind",
         [](Bytes& o, Bytes& c) { SetWord(o, Entry(o, c, 1), 13); }},
        {"depth beyond 16 bits", "place depth",
         [](Bytes& o, Bytes& c) {
             uint32_t frames = Word(o, Root(c) + 20);
             uint32_t ctl = Word(o, Word(o, frames + 4));
             SetWord(o, ctl + 8, 0x10000);
         }},
        {"character record shared", "character",
         [](Bytes& o, Bytes& c) { SetWord(o, Word(o, Root(c) + 32) + 8, Entry(o, c, 1)); }},
    };
    OvoFiles good = Assemble(kButtonMovie);
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.what);
        Bytes ovo = good.ovo, constants = good.constants;
        d.edit(ovo, constants);
        host.Provide("btn", ovo, constants);
        host.log.clear();
        host.mFreedImages.clear();
        {
            OvoSharedPtr<OvoFile> f = mLoader->Load("btn");
            Step(2);
            EXPECT_EQ(f->GetState(), OvoFile::Invalid);
            EXPECT_EQ(Count("print "), 1);
            EXPECT_EQ(Count(std::string("print Ovo: movie \"btn\": refused: ") + d.field), 1)
                << (host.log.empty() ? "" : host.log.back());
            EXPECT_EQ(Count("free-constants"), 1);
            EXPECT_EQ(host.mFreedImages["btn"], ovo) << "refused bytes are handed back unchanged";
        }
        Step();
        EXPECT_EQ(mLoader->FileCount(), 0);
    }
    // The undamaged movie loads.
    Provide("btn", good);
    OvoSharedPtr<OvoFile> f = mLoader->Load("btn");
    Step(2);
    EXPECT_EQ(f->GetState(), OvoFile::Resolved);
}

TEST_F(LoaderTest, CompletionForAFileNotWaitingIsHandedBack) {
    Provide("A", Assemble(Chain("A", {})));
    OvoSharedPtr<OvoFile> a = mLoader->Load("A");
    Step(2);
    ASSERT_EQ(a->GetState(), OvoFile::Resolved);
    host.log.clear();
    OvoFiles again = Assemble(Chain("A", {}));
    auto* movie = new OvoRecordingHost::Movie{"again", nullptr, 0};
    host.mMovies.push_back(movie);
    EXPECT_FALSE(OvoCompleteAnimationAsyncLoad(a, nullptr, 0, nullptr, 0, movie));  // no image: nothing
    EXPECT_TRUE(host.log.empty());
    alignas(4) uint8_t image[64] = {};
    EXPECT_FALSE(OvoCompleteAnimationAsyncLoad(a, image, sizeof(image), image, 32, movie));
    EXPECT_EQ(a->GetState(), OvoFile::Resolved);
    EXPECT_EQ(Count("print Ovo: movie \"A\": data arrived"), 1);
    EXPECT_EQ(Count("free-animation again"), 1);
    EXPECT_EQ(Count("free-constants"), 1);
}

TEST_F(LoaderTest, CancelRemovesQueuedAndWaitingFiles) {
    OvoSharedPtr<OvoFile> q = mLoader->Load("queued");
    mLoader->CancelPreloadedAnimation("QUEUED");
    EXPECT_EQ(mLoader->FileCount(), 0);
    OvoSharedPtr<OvoFile> w = mLoader->Load("waiting");
    mLoader->Update();
    EXPECT_EQ(w->GetState(), OvoFile::WaitingForData);
    mLoader->CancelPreloadedAnimation("waiting");
    EXPECT_EQ(mLoader->FileCount(), 0);
    w->setState(OvoFile::Resolved);
    w->setState(OvoFile::Zombie);
    EXPECT_EQ(w->GetPrevState(), OvoFile::Resolved);
    w->setState(OvoFile::Invalid);
}

TEST_F(LoaderTest, FileVectorGrowsPastNinetySixFiles) {
    std::vector<OvoSharedPtr<OvoFile>> held;
    for (int i = 0; i < 100; ++i) held.push_back(mLoader->Load(("m" + std::to_string(i)).c_str()));
    OvoSharedPtr<OvoFile>* files = nullptr;
    int count = 0, capacity = 0;
    ASSERT_TRUE(mLoader->GetFileVector(files, count, capacity));
    EXPECT_EQ(count, 100);
    EXPECT_GE(capacity, 100);
    EXPECT_EQ(files[0].get(), held.back().get());  // newest first
    EXPECT_EQ(held[0]->mRefCount.load(), 2);
    OvoReleaseFileVector(files, capacity);
    EXPECT_EQ(held[0]->mRefCount.load(), 1);
}

// Cuts, byte flips and offset edits of assembled files: each is refused with its bytes unchanged,
// or loads and unloads without fault.
TEST_F(LoaderTest, DamagedFixturesNeverFault) {
    OvoFiles base = Assemble(Fixture());
    Provide("common", Assemble("movie common version 7 frametime 33 stage 1280 720\nbitmap logo\n"
                               "export \"Logo\" logo\nframe\nend\n"));
    std::vector<std::pair<Bytes, Bytes>> inputs;
    for (size_t cut = 0; cut < base.ovo.size(); cut += 97) inputs.push_back({Bytes(base.ovo.begin(), base.ovo.begin() + long(cut)), base.constants});
    for (size_t cut = 0; cut < base.constants.size(); cut += 13) inputs.push_back({base.ovo, Bytes(base.constants.begin(), base.constants.begin() + long(cut))});
    for (size_t at = 0; at < base.ovo.size(); at += 29) {
        Bytes o = base.ovo;
        o[at] ^= 0x5A;
        inputs.push_back({o, base.constants});
    }
    for (size_t at = 0; at + 4 <= base.ovo.size(); at += 4) {
        uint32_t w = Word(base.ovo, at);
        if (w == 0 || w >= base.ovo.size()) continue;
        for (uint32_t v : {w + 1, w + 4, w - 4, uint32_t(base.ovo.size())}) {
            Bytes o = base.ovo;
            SetWord(o, at, v);
            inputs.push_back({o, base.constants});
        }
    }
    int refused = 0;
    for (auto& [ovo, constants] : inputs) {
        host.Provide("everything", ovo, constants);
        host.mFreedImages.clear();
        {
            OvoSharedPtr<OvoFile> f = mLoader->Load("everything");
            Step(3);
            if (f->GetState() == OvoFile::Invalid) {
                ++refused;
                EXPECT_EQ(host.mFreedImages["everything"], ovo);
            }
        }
        Step();
        mLoader->CancelPreloadedAnimation("common");
        Step();
    }
    EXPECT_GT(refused, int(inputs.size()) / 2);
}

}  // namespace

namespace {

class HostRecordsTest : public ovotest::OvoRuntimeTest {};

TEST_F(HostRecordsTest, SafeQueueGrowsInsteadOfDroppingAndFreesInOrder) {
    OvoSafeQueueFixed q;
    ASSERT_TRUE(q.Initialize(512, &gOvoFreeCustCtrlMutex));
    static std::vector<uintptr_t> freed;
    freed.clear();
    for (uintptr_t i = 1; i <= 513; ++i) ASSERT_TRUE(q.Enqueue(reinterpret_cast<void*>(i)));
    EXPECT_EQ(q.Count(), 513);
    q.DequeueAndFreeAll(nullptr);  // no function: nothing leaves
    EXPECT_EQ(q.Count(), 513);
    q.DequeueAndFreeAll([](void* item) { freed.push_back(reinterpret_cast<uintptr_t>(item)); });
    ASSERT_EQ(freed.size(), 513u);
    EXPECT_EQ(freed.front(), 1u);
    EXPECT_EQ(freed.back(), 513u);
    EXPECT_EQ(q.Count(), 0);
    q.Uninitialize();
}

TEST_F(HostRecordsTest, GameParametersAndMovieNames) {
    OvoInitParmsT d;
    OvoInitParmsT g = OvoGameInitParms();
    EXPECT_EQ(d.iMaxNewMovieClipsPerFrame, 384);
    EXPECT_EQ(g.iMaxNewMovieClipsPerFrame, 512);
    EXPECT_EQ(g.iCallStackDepth, 80);
    EXPECT_EQ(g.iStringPoolSize, 512);
    EXPECT_EQ(g.iRegArraySize, 256);
    EXPECT_EQ(g.iZombieVectorSize, 0);
    EXPECT_EQ(g.bPrintZombieDump, 1);
    EXPECT_EQ(g.iButtonSetSize, d.iButtonSetSize);
    struct Case {
        const char* request;
        const char* movie;
    } cases[] = {{"menu.SWF", "menu"}, {"menu.swf", "menu"}, {"menu.Swf", "menu"}, {"menu", "menu"},
                 {".swf", ""},         {"a.swf.swf", "a.swf"}, {"swf", "swf"}, {"menu.sw", "menu.sw"}};
    for (const Case& c : cases) {
        char out[32];
        EXPECT_TRUE(OvoMovieNameOfRequest(c.request, out, sizeof(out)));
        EXPECT_STREQ(out, c.movie) << c.request;
    }
    char small[4];
    EXPECT_FALSE(OvoMovieNameOfRequest("mainmenu.swf", small, sizeof(small)));
    EXPECT_STREQ(small, "mai");
}

}  // namespace

namespace {

class TextFormatTest : public ovotest::OvoRuntimeTest {};

TEST_F(TextFormatTest, ConstructionAlignmentAndCopyOfSetFields) {
    OvoString* font = OvoString::Create("Sans");
    OvoString* centre = OvoString::Create("center");
    TextFormat f(font, 12.0f, 0xFF00FF, 1, 0, 2, 0, 0, centre, 3, 4, 5, 0);
    EXPECT_STREQ(f.pFontName.c_str(), "Sans");
    EXPECT_EQ(f.eAlignment, OvoStringAlignment_Center);
    EXPECT_EQ(f.nFontStyle, TextFormat::kStyleUnset | TextFormat::kBoldSet | TextFormat::kBold | TextFormat::kItalicSet);
    EXPECT_EQ(f.nLeftMargin, 3);
    EXPECT_EQ(f.nRightMargin, 4);
    EXPECT_EQ(f.nIndent, 5);

    struct Case {
        const char* text;
        OvoStringAlignment a;
    } cases[] = {{"left", OvoStringAlignment_Left},   {"true", OvoStringAlignment_Left},
                 {"right", OvoStringAlignment_Right}, {"center", OvoStringAlignment_Center},
                 {"CENTER", OvoStringAlignment_None}, {"justify", OvoStringAlignment_None}};
    for (const Case& c : cases) EXPECT_EQ(OvoAlignmentOfText(c.text), c.a) << c.text;
    TextFormat undefinedAlign(gpUndefinedValue, -1.0f, -1, 2, 2, 2, 0, 0, gpUndefinedValue, -1, -1, -1, 0);
    EXPECT_EQ(undefinedAlign.eAlignment, OvoStringAlignment_None);
    EXPECT_EQ(undefinedAlign.pFontName.GetLength(), 0);

    // Bold 2 leaves bold unspecified: copied onto a bold format, bold stays.
    TextFormat bold(gpUndefinedValue, -1.0f, -1, 1, 2, 2, 0, 0, gpUndefinedValue, -1, -1, -1, 0);
    TextFormat copy(bold);
    copy.copyTextFormatObj(undefinedAlign);
    EXPECT_EQ(copy.nFontStyle, bold.nFontStyle);
    EXPECT_TRUE(copy.nFontStyle & TextFormat::kBold);
    copy.copyTextFormatObj(f);
    EXPECT_STREQ(copy.pFontName.c_str(), "Sans");
    EXPECT_EQ(copy.fSize, 12.0f);
    EXPECT_EQ(copy.nColor, 0xFF00FF);
    Flush();
}

}  // namespace

namespace {

TEST(TargetParams, CopyTakesTheSameNamedFields) {
    OvoTargetInitParams t;
    EXPECT_EQ(t.iInputSetSize, 512);
    EXPECT_EQ(t.iActionPoolSize, 256);
    OvoInitParmsT p;
    p.iMaxIntervalFunctions = 7;
    p.iMaxQueuedInputs = 8;
    p.iListenerSetSize = 9;
    p.iInputSetSize = 10;
    p.iButtonSetSize = 11;
    p.iActionPoolSize = 12;
    CopyOvoInitParms(t, p);
    EXPECT_EQ(t.iMaxIntervalFunctions, 7);
    EXPECT_EQ(t.iMaxQueuedInputs, 8);
    EXPECT_EQ(t.iListenerSetSize, 9);
    EXPECT_EQ(t.iInputSetSize, 10);
    EXPECT_EQ(t.iButtonSetSize, 11);
    EXPECT_EQ(t.iActionPoolSize, 12);
}

}  // namespace
