#include "tools/ovo/OvoRecordingHost.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "dizov/cCHeap.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoMath.h"
#include "ovo/OvoRenderInfo.h"
#include "ovo/OvoRenderingContext.h"
#include "ovo/OvoTextField.h"
#include "ovo/StringPool.h"
#include "platform/os/OSMemory.h"

namespace corvalo::tools::ovo {

namespace {

OvoRecordingHost* sHost = nullptr;
constexpr uint32_t kHeapBytes = 16u << 20;

dizov::cCHeap& Heap() {
    static dizov::cCHeap heap("OvoRecordingHost", OSAllocFromMEM2ArenaLo(kHeapBytes, 32), kHeapBytes);
    return heap;
}

std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof(b), "0x%X", v);
    return b;
}

std::string NameOf(void* userData) {
    if (userData == kOvoKeepHostData) return "(kept)";
    return userData ? static_cast<OvoRecordingHost::Movie*>(userData)->name : "(none)";
}

}  // namespace

OvoRecordingHost::OvoRecordingHost(std::string folder) : mFolder(std::move(folder)) {}

OvoRecordingHost::~OvoRecordingHost() {
    mPending.clear();
    if (sHost == this) {
        gOvoFuncs.pfnLoadAnimation = nullptr;
        gOvoFuncs.pfnFreeAnimation = nullptr;
        gOvoFuncs.pfnFreeConstantTable = nullptr;
        gOvoFuncs.pfnDebugPrint = nullptr;
        gOvoFuncs.pfnLoadTexture = nullptr;
        gOvoFuncs.pfnBindTexture = nullptr;
        gOvoFuncs.pfnFreeTexture = nullptr;
        gOvoFuncs.pfnLoadAnimationCompleted = nullptr;
        gOvoFuncs.pfnDestroyCustomControlZid = nullptr;
        gOvoFuncs.pfnLoadRenderingUnit = nullptr;
        gOvoFuncs.pfnFreeRenderingUnit = nullptr;
        gOvoFuncs.pfnDebugAddSavedInput = nullptr;
        gOvoFuncs.pfnPlaySavedInputsDone = nullptr;
        gOvoFuncs.pfnCommand = nullptr;
        gOvoFuncs.pfnLoadVariables = nullptr;
        gOvoFuncs.pfnLoadVariablesNULL = nullptr;
        gOvoFuncs.pfnSetExternVariable = nullptr;
        gOvoFuncs.pfnGetExternVariable = nullptr;
        gOvoFuncs.pfnSendVariables = nullptr;
        gOvoFuncs.pfnAllocateString = nullptr;
        gOvoFuncs.pfnDeallocateString = nullptr;
        gOvoFuncs.pfnDrawString = nullptr;
        gOvoFuncs.pfnDrawRenderingUnit = nullptr;
        gOvoFuncs.pfnCustomControlRender = nullptr;
        gOvoFuncs.pfnCreateEffect = nullptr;
        gOvoFuncs.pfnDestroyEffect = nullptr;
        gOvoFuncs.pfnPushEffect = nullptr;
        gOvoFuncs.pfnPopEffect = nullptr;
        if (mShowContext) gpfnOvoLegacyElementObserver = nullptr;
        sHost = nullptr;
    }
    for (Movie* m : mMovies) delete m;
    for (void* b : mBlocks) Heap().Free(b);
}

namespace {

void* HeapAlloc(uint32_t size) { return Heap().MallocAligned(size ? size : 1, 8, 0, 0, dizov::MemCategoryID(0)); }
void HeapFree(void* p) {
    if (p) Heap().Free(p);
}

}  // namespace

void OvoRecordingHost::InstallMemory() {
    gOvoFuncs.pfnMemAlloc = HeapAlloc;
    gOvoFuncs.pfnMemAllocPerm = HeapAlloc;
    gOvoFuncs.pfnMemFree = HeapFree;
    gOvoFuncs.pfnMemFreeSize = [](void* p, uint32_t) { HeapFree(p); };
}

void OvoRecordingHost::Install() {
    sHost = this;
    gOvoFuncs.pfnLoadAnimation = LoadAnimation;
    gOvoFuncs.pfnFreeAnimation = FreeAnimation;
    gOvoFuncs.pfnFreeConstantTable = FreeConstantTable;
    gOvoFuncs.pfnDebugPrint = DebugPrint;
    gOvoFuncs.pfnLoadTexture = LoadTexture;
    gOvoFuncs.pfnBindTexture = BindTexture;
    gOvoFuncs.pfnFreeTexture = FreeTexture;
    gOvoFuncs.pfnLoadAnimationCompleted = LoadCompleted;
    gOvoFuncs.pfnDestroyCustomControlZid = DestroyCustomControl;
    gOvoFuncs.pfnLoadRenderingUnit = LoadRenderingUnit;
    gOvoFuncs.pfnFreeRenderingUnit = FreeRenderingUnit;
    gOvoFuncs.pfnDebugAddSavedInput = AddSavedInput;
    gOvoFuncs.pfnPlaySavedInputsDone = PlaySavedInputsDone;
    gOvoFuncs.pfnCommand = Command;
    gOvoFuncs.pfnLoadVariables = LoadVariables;
    gOvoFuncs.pfnLoadVariablesNULL = LoadVariablesNull;
    gOvoFuncs.pfnSetExternVariable = SetExtern;
    gOvoFuncs.pfnGetExternVariable = GetExtern;
    gOvoFuncs.pfnSendVariables = SendVariables;
    gOvoFuncs.pfnAllocateString = AllocateString;
    gOvoFuncs.pfnDeallocateString = DeallocateString;
    gOvoFuncs.pfnDrawString = DrawString;
    gOvoFuncs.pfnDrawRenderingUnit = DrawUnit;
    gOvoFuncs.pfnCustomControlRender = DrawControl;
    gOvoFuncs.pfnCreateEffect = effects ? CreateEffect : nullptr;
    gOvoFuncs.pfnDestroyEffect = DestroyEffect;
    gOvoFuncs.pfnPushEffect = PushEffect;
    gOvoFuncs.pfnPopEffect = PopEffect;
}

void OvoRecordingHost::ForwardLoading() {
    sHost = this;
    mForwarded = gOvoFuncs;
    gOvoFuncs.pfnLoadAnimation = ForwardLoad;
    gOvoFuncs.pfnFreeAnimation = ForwardFree;
    gOvoFuncs.pfnLoadTexture = ForwardLoadTexture;
    gOvoFuncs.pfnBindTexture = ForwardBindTexture;
    gOvoFuncs.pfnFreeTexture = ForwardFreeTexture;
    gOvoFuncs.pfnLoadAnimationCompleted = ForwardCompleted;
    gOvoFuncs.pfnLoadRenderingUnit = ForwardLoadUnit;
}

void OvoRecordingHost::ForwardLoad(const char* name, const OvoSharedPtr<OvoFile>& file) {
    if (!sHost) return;
    sHost->log.push_back(std::string("load ") + (name ? name : "(null)"));
    if (sHost->mForwarded.pfnLoadAnimation) sHost->mForwarded.pfnLoadAnimation(name, file);
}

void OvoRecordingHost::ForwardFree(void* userData) {
    if (!sHost) return;
    sHost->log.push_back("free-animation");
    if (sHost->mForwarded.pfnFreeAnimation) sHost->mForwarded.pfnFreeAnimation(userData);
}

uint32_t OvoRecordingHost::ForwardLoadTexture(void* userData, int32_t id) {
    if (!sHost) return 0;
    const uint32_t texture = sHost->mForwarded.pfnLoadTexture ? sHost->mForwarded.pfnLoadTexture(userData, id) : 0;
    sHost->log.push_back("load-texture " + std::to_string(id) + " -> " + Hex(texture));
    return texture;
}

void OvoRecordingHost::ForwardBindTexture(void* userData, int32_t id, uint32_t texture) {
    if (!sHost) return;
    sHost->log.push_back("bind-texture " + std::to_string(id) + " " + Hex(texture));
    if (sHost->mForwarded.pfnBindTexture) sHost->mForwarded.pfnBindTexture(userData, id, texture);
}

void OvoRecordingHost::ForwardFreeTexture(uint32_t texture) {
    if (!sHost) return;
    sHost->log.push_back("free-texture " + Hex(texture));
    if (sHost->mForwarded.pfnFreeTexture) sHost->mForwarded.pfnFreeTexture(texture);
}

void OvoRecordingHost::ForwardCompleted(const char* movie, const char* level) {
    if (!sHost) return;
    sHost->log.push_back(std::string("completed ") + (movie ? movie : "") + " " + (level ? level : ""));
    if (sHost->mForwarded.pfnLoadAnimationCompleted) sHost->mForwarded.pfnLoadAnimationCompleted(movie, level);
}

uint32_t OvoRecordingHost::ForwardLoadUnit(void* userData, int32_t shapeId) {
    if (!sHost) return 0;
    const uint32_t unit = sHost->mForwarded.pfnLoadRenderingUnit ? sHost->mForwarded.pfnLoadRenderingUnit(userData, shapeId) : 0;
    sHost->log.push_back("load-unit " + std::to_string(shapeId) + " -> " + Hex(unit));
    return unit;
}

void* OvoRecordingHost::AllocateString(const OvoAllocateStringParameters* p) {
    if (!sHost || !p || !p->szString) return nullptr;
    // The runtime reads its answers back from the block it handed over.
    auto* out = const_cast<OvoAllocateStringParameters*>(p);
    const size_t bytes = std::strlen(p->szString);
    const unsigned lines = unsigned((bytes + kLineBytes - 1) / kLineBytes);
    out->fTextWidth = kTextAdvance * float(bytes < kLineBytes ? bytes : kLineBytes);
    out->fTextHeight = p->fFontHeight * float(lines);
    out->fStrLen = float(bytes);
    out->nMaxScroll = lines;
    if (p->eBoxAlignment != OvoStringAlignment_None && !p->bWordWrap) out->x1 = p->x0 + out->fTextWidth;
    const uint32_t handle = 0x7E000000u + uint32_t(++sHost->textsAllocated);
    sHost->log.push_back("allocate-string \"" + std::string(p->szString) + "\" font " +
                         (p->szFontName ? p->szFontName : "(none)") + " flags " + Hex(p->eFlags) + " -> " + Hex(handle));
    return reinterpret_cast<void*>(uintptr_t(handle));
}

void OvoRecordingHost::DeallocateString(void* text, unsigned) {
    if (sHost) sHost->log.push_back("free-string " + Hex(uint32_t(reinterpret_cast<uintptr_t>(text))));
}

std::string OvoRecordingHost::Describe(const OvoRenderInfo& info) {
    const float* e = &info.mTransform.Pos44.m[0][0];
    const char* op = info.meMaskOper == OvoMaskRenderOperation_Add ? "add" : info.meMaskOper == OvoMaskRenderOperation_Subtract ? "subtract" : "none";
    char b[192];
    std::snprintf(b, sizeof(b), "level %u mask %u %s at %g %g %g x-axis %g %g %g mul 0x%08X add 0x%08X", info.mnLevel,
                  info.mnMaskDepth, op, double(e[12]), double(e[13]), double(e[14]), double(e[0]), double(e[1]),
                  double(e[2]), info.mTransform.vColorMul4, info.mTransform.vColorAdd4);
    std::string line = b;
    if (sHost && sHost->mShowContext) {
        const auto found = sHost->mContexts.find(ElementKey(info));
        if (found != sHost->mContexts.end() && !found->second.empty()) {
            line += " " + found->second.front();
            found->second.pop_front();
        }
    }
    return line;
}

void OvoRecordingHost::ShowLegacyContext() {
    mShowContext = true;
    gpfnOvoLegacyElementObserver = NoteContext;
}

std::string OvoRecordingHost::ElementKey(const OvoRenderInfo& info) {
    std::string key;
    const float* e = &info.mTransform.Pos44.m[0][0];
    char b[64];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(b, sizeof(b), "%a ", double(e[i]));
        key += b;
    }
    std::snprintf(b, sizeof(b), "%08X %08X %u %u %d", info.mTransform.vColorMul4, info.mTransform.vColorAdd4, info.mnLevel,
                  info.mnMaskDepth, int(info.meMaskOper));
    return key + b;
}

void OvoRecordingHost::NoteContext(const OvoRenderInfo& info, const OvoRenderingContext& context) {
    if (!sHost) return;
    OvoMatrix m;
    OvoMath::MatConvert(&m, &context.mVertexMatrix);
    char b[192];
    std::snprintf(b, sizeof(b), "context %g %g %g %g %g %g mul 0x%08X add 0x%08X", double(m.a), double(m.b), double(m.c),
                  double(m.d), double(m.tx), double(m.ty), context.mColourTransform.scale.mnVal,
                  context.mColourTransform.translate.mnVal);
    sHost->mContexts[ElementKey(info)].push_back(b);
}

void OvoRecordingHost::DrawString(void* text, const OvoRenderInfo& info) {
    if (!sHost) return;
    const std::string what = "string " + Hex(uint32_t(reinterpret_cast<uintptr_t>(text)));
    sHost->log.push_back("draw-" + what + " " + Describe(info));
    sHost->draws.push_back({what, info});
}

void OvoRecordingHost::DrawUnit(uint32_t unit, const OvoRenderInfo& info) {
    if (!sHost) return;
    sHost->log.push_back("draw-unit " + Hex(unit) + " " + Describe(info));
    sHost->draws.push_back({"unit " + Hex(unit), info});
}

void OvoRecordingHost::DrawControl(const char* type, const char* target, void* unit, const char* properties,
                                   const OvoRenderInfo& info) {
    if (!sHost) return;
    sHost->log.push_back(std::string("draw-control \"") + (type ? type : "") + "\" target \"" + (target ? target : "") +
                         "\" properties \"" + (properties ? properties : "") + "\" unit " +
                         Hex(uint32_t(reinterpret_cast<uintptr_t>(unit))) + " " + Describe(info));
    sHost->draws.push_back({std::string("control ") + (type ? type : ""), info});
}

void* OvoRecordingHost::CreateEffect(const OvoEffectData& effect, OvoCIH*) {
    if (!sHost) return nullptr;
    const uint32_t handle = 0x7C000000u + uint32_t(++sHost->effectsMade);
    sHost->log.push_back("create-effect mode " + std::to_string(effect.mnBlendMode) + " filters " +
                         (effect.pFiltersArray ? "yes" : "no") + " -> " + Hex(handle));
    return reinterpret_cast<void*>(uintptr_t(handle));
}

void OvoRecordingHost::DestroyEffect(void* effect) {
    if (sHost) sHost->log.push_back("destroy-effect " + Hex(uint32_t(reinterpret_cast<uintptr_t>(effect))));
}

void OvoRecordingHost::PushEffect(const OvoRenderInfo& info) {
    if (sHost) sHost->log.push_back("push-effect " + Hex(uint32_t(reinterpret_cast<uintptr_t>(info.mpEffect))));
}

void OvoRecordingHost::PopEffect(const OvoRenderInfo& info) {
    if (sHost) sHost->log.push_back("pop-effect " + Hex(uint32_t(reinterpret_cast<uintptr_t>(info.mpEffect))));
}

std::vector<std::string> OvoRecordingHost::Drawn() const {
    std::vector<std::string> out;
    for (const std::string& line : log)
        if (line.rfind("draw-", 0) == 0 || line.rfind("push-effect", 0) == 0 || line.rfind("pop-effect", 0) == 0)
            out.push_back(line);
    return out;
}

void OvoRecordingHost::Provide(const std::string& name, std::vector<uint8_t> ovo, std::vector<uint8_t> constants) {
    mProvided[name] = Data{std::move(ovo), std::move(constants)};
}

int OvoRecordingHost::LiveBlocks() const { return int(mBlocks.size()); }

bool OvoRecordingHost::IsSafeMovieName(const char* name) {
    if (!name || !*name) return false;
    std::string n(name);
    if (n.find("..") != std::string::npos) return false;
    if (n[0] == '/' || n[0] == '\\') return false;
    if (n.find(':') != std::string::npos) return false;
    return true;
}

bool OvoRecordingHost::Read(const std::string& name, Data& out) {
    auto it = mProvided.find(name);
    if (it != mProvided.end()) {
        out = it->second;
        return true;
    }
    if (mFolder.empty()) return false;
    auto slurp = [](const std::string& path, std::vector<uint8_t>& bytes) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    };
    std::string stem = mFolder + "/" + name;
    std::replace(stem.begin(), stem.end(), '\\', '/');
    return slurp(stem + ".ovo", out.ovo) && slurp(stem + ".const", out.constants);
}

void* OvoRecordingHost::Copy(const std::vector<uint8_t>& bytes) {
    void* p = Heap().MallocAligned(bytes.empty() ? 4 : uint32_t(bytes.size()), 32, 0, 0, dizov::MemCategoryID(0));
    if (!p) return nullptr;
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    mBlocks.push_back(p);
    return p;
}

void OvoRecordingHost::Tick() {
    for (auto& p : mPending) --p.due;
    std::vector<Request> due;
    for (auto it = mPending.begin(); it != mPending.end();) {
        if (it->due <= 0) {
            due.push_back(*it);
            it = mPending.erase(it);
        } else {
            ++it;
        }
    }
    for (Request& p : due) {
        Data d;
        if (!Read(p.name, d)) {
            log.push_back("missing " + p.name);
            continue;
        }
        void* image = Copy(d.ovo);
        void* constants = Copy(d.constants);
        void* userData = kOvoKeepHostData;
        if (!keepData) {
            auto* m = new Movie{p.name, image, uint32_t(d.ovo.size())};
            mMovies.push_back(m);
            userData = m;
        }
        log.push_back("complete " + p.name);
        OvoCompleteAnimationAsyncLoad(p.file, image, uint32_t(d.ovo.size()), constants, uint32_t(d.constants.size()),
                                      userData);
    }
}

void OvoRecordingHost::LoadAnimation(const char* name, const OvoSharedPtr<OvoFile>& file) {
    if (!sHost) return;
    if (!IsSafeMovieName(name)) {
        sHost->log.push_back(std::string("refuse ") + (name ? name : "(null)"));
        return;
    }
    sHost->log.push_back(std::string("load ") + name);
    sHost->mPending.push_back(Request{file, name, sHost->delay});
}

void OvoRecordingHost::FreeAnimation(void* userData) {
    if (!sHost) return;
    sHost->log.push_back("free-animation " + NameOf(userData));
    if (userData == kOvoKeepHostData || !userData) return;
    auto* m = static_cast<Movie*>(userData);
    auto& blocks = sHost->mBlocks;
    auto it = std::find(blocks.begin(), blocks.end(), m->image);
    if (it != blocks.end()) {
        const auto* bytes = static_cast<const uint8_t*>(m->image);
        sHost->mLastImage.assign(bytes, bytes + m->imageSize);
        sHost->mFreedImages[m->name] = sHost->mLastImage;
        Heap().Free(m->image);
        blocks.erase(it);
    }
    auto& movies = sHost->mMovies;
    movies.erase(std::remove(movies.begin(), movies.end(), m), movies.end());
    delete m;
}

void OvoRecordingHost::FreeConstantTable(void* constFile) {
    if (!sHost) return;
    sHost->log.push_back("free-constants");
    auto& blocks = sHost->mBlocks;
    auto it = std::find(blocks.begin(), blocks.end(), constFile);
    if (it != blocks.end()) {
        Heap().Free(constFile);
        blocks.erase(it);
    }
}

void OvoRecordingHost::DebugPrint(const char* format, ...) {
    if (!sHost) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::string s(line);
    while (!s.empty() && s.back() == '\n') s.pop_back();
    sHost->log.push_back("print " + s);
}

uint32_t OvoRecordingHost::LoadTexture(void* userData, int32_t id) {
    if (!sHost) return 0;
    uint32_t texture = 0x7E000000u + uint32_t(id);
    sHost->log.push_back("load-texture " + NameOf(userData) + " " + std::to_string(id));
    return texture;
}

void OvoRecordingHost::BindTexture(void* userData, int32_t id, uint32_t texture) {
    if (!sHost) return;
    sHost->log.push_back("bind-texture " + NameOf(userData) + " " + std::to_string(id) + " " + Hex(texture));
}

void OvoRecordingHost::FreeTexture(uint32_t texture) {
    if (sHost) sHost->log.push_back("free-texture " + Hex(texture));
}

void OvoRecordingHost::LoadCompleted(const char* movie, const char* level) {
    if (!sHost) return;
    sHost->log.push_back(std::string("completed ") + (movie ? movie : "") + " " + (level ? level : ""));
}

void OvoRecordingHost::DestroyCustomControl(uint32_t zid) {
    if (sHost) sHost->log.push_back("destroy-control " + Hex(zid));
}

uint32_t OvoRecordingHost::LoadRenderingUnit(void* userData, int32_t shapeId) {
    if (!sHost) return 0;
    sHost->log.push_back("load-unit " + NameOf(userData) + " " + std::to_string(shapeId));
    return 0x7D000000u + uint32_t(shapeId);
}

void OvoRecordingHost::FreeRenderingUnit(uint32_t unit) {
    if (sHost) sHost->log.push_back("free-unit " + Hex(unit));
}

void OvoRecordingHost::AddSavedInput(const OvoSavedInputRecord* record, int bytes) {
    if (!sHost || !record || bytes < 0) return;
    const auto* p = reinterpret_cast<const uint8_t*>(record);
    sHost->mSavedInputs.emplace_back(p, p + bytes);
    sHost->log.push_back("saved-input " + std::to_string(bytes));
}

void OvoRecordingHost::PlaySavedInputsDone(int done, int error) {
    if (sHost) sHost->log.push_back("playback-done " + std::to_string(done) + " " + std::to_string(error));
}

namespace {
std::string Or(const char* s) { return s ? s : ""; }
OvoValue* NewText(const std::string& text) {
    OvoString* s = OvoString::Create(text.c_str());
    return s ? static_cast<OvoValue*>(s) : gpUndefinedValue;
}
}  // namespace

void OvoRecordingHost::Command(const char* command, const char* argument) {
    if (sHost) sHost->log.push_back("command " + Or(command) + " " + Or(argument));
}

OvoValue* OvoRecordingHost::LoadVariables(const char* url) {
    if (sHost) sHost->log.push_back("load-variables " + Or(url));
    return NewText("");
}

OvoValue* OvoRecordingHost::LoadVariablesNull() {
    if (sHost) sHost->log.push_back("load-variables");
    return NewText("");
}

void OvoRecordingHost::SetExtern(const char* name, const char* value) {
    if (!sHost) return;
    sHost->externs[Or(name)] = Or(value);
    sHost->log.push_back("set-extern " + Or(name) + " " + Or(value));
}

OvoValue* OvoRecordingHost::GetExtern(const char* name) {
    if (!sHost) return gpUndefinedValue;
    const auto it = sHost->externs.find(Or(name));
    return it == sHost->externs.end() ? static_cast<OvoValue*>(gpUndefinedValue) : NewText(it->second);
}

void OvoRecordingHost::SendVariables(const char* url, const char* method, const char* target, const char* data, int flags) {
    if (sHost)
        sHost->log.push_back("send " + Or(url) + " " + Or(method) + " " + Or(target) + " " + Or(data) + " " +
                             std::to_string(flags));
}

}  // namespace corvalo::tools::ovo
