#include "ovo/OvoRenderableGeometry.h"

#include <cstring>
#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoHost.h"
#include "ovo/OvoRuntime.h"
#include "ovo/OvoSafeQueue.h"
#include "ovo/ZADUD_PoolManager.h"
#include "ztcore/ConsoleAddress.h"

std::atomic<uint32_t> OvoRenderableGeometry::nRenderableGeometries{0};

OvoRenderableGeometry::OvoRenderableGeometry(uint32_t renderUnit, OvoFile* file) : mRenderUnit(renderUnit), mpFile(file) {
    nRenderableGeometries.fetch_add(1);
}

OvoRenderableGeometry::~OvoRenderableGeometry() {
    if (mRenderUnit && gOvoFuncs.pfnFreeRenderingUnit) gOvoFuncs.pfnFreeRenderingUnit(mRenderUnit);
}

void* OvoRenderableGeometry::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoRenderableGeometry::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

void OvoRenderableGeometry::Render(const OvoRenderInfo& info, OvoRenderableGeometry*) {
    if (gOvoFuncs.pfnDrawRenderingUnit) gOvoFuncs.pfnDrawRenderingUnit(mRenderUnit, info);
}

uint32_t OvoMakeShapeGeometry(void* userData, int32_t shapeId, OvoFile* file) {
    void* memory = OvoRenderableGeometry::operator new(sizeof(OvoRenderableGeometry));
    if (!memory) return 0;  // the shape draws nothing
    const uint32_t unit = gOvoFuncs.pfnLoadRenderingUnit ? gOvoFuncs.pfnLoadRenderingUnit(userData, shapeId) : 0;
    return zt::core::ToConsoleAddress(::new (memory) OvoRenderableGeometry(unit, file));
}

void OvoReleaseShapeGeometry(uint32_t address) {
    if (auto* g = static_cast<OvoRenderableGeometry*>(zt::core::FromConsoleAddress(address))) g->Release();
}

OvoRenderableString::~OvoRenderableString() {
    if (mpText && mpText != OvoCIH::sEmptyAssetString && gOvoFuncs.pfnDeallocateString)
        gOvoFuncs.pfnDeallocateString(mpText, 2);
}

void* OvoRenderableString::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoRenderableString::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

void OvoRenderableString::Render(const OvoRenderInfo& info, OvoRenderableGeometry*) {
    if (mpText && mpText != OvoCIH::sEmptyAssetString && gOvoFuncs.pfnDrawString) gOvoFuncs.pfnDrawString(mpText, info);
}

std::atomic<uint32_t> OvoRenderableCustomControl::nRenderableCustomControls{0};

namespace {

void FreeText(char*& text) {
    if (text) gpNonGCPoolManager->Deallocate(text, uint32_t(std::strlen(text) + 1));
    text = nullptr;
}

bool CopyText(char*& held, const char* text) {
    if (!text) text = "";
    if (held && std::strcmp(held, text) == 0) return true;
    FreeText(held);
    const size_t n = std::strlen(text) + 1;
    held = static_cast<char*>(gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(n)) : nullptr);
    if (held) std::memcpy(held, text, n);
    return held != nullptr;
}

}  // namespace

OvoRenderableCustomControl::OvoRenderableCustomControl(uint32_t zid) : mZid(zid) { nRenderableCustomControls.fetch_add(1); }

OvoRenderableCustomControl::~OvoRenderableCustomControl() {
    if (mZid && gOvoFuncs.pfnDestroyCustomControlZid) {
        if (OvoSafeQueueFixed* queue = OvoFreeCustomControlQueue(); queue && queue->mBuffer)
            queue->Enqueue(reinterpret_cast<void*>(uintptr_t(mZid)));
    }
    FreeText(mszType);
    FreeText(mszTarget);
    FreeText(mszProperties);
    nRenderableCustomControls.fetch_sub(1);
}

void* OvoRenderableCustomControl::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoRenderableCustomControl::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

bool OvoRenderableCustomControl::Set(const char* type, const char* target, const char* properties) {
    bool ok = CopyText(mszType, type);
    ok = CopyText(mszTarget, target) && ok;
    return CopyText(mszProperties, properties) && ok;
}

void OvoRenderableCustomControl::Render(const OvoRenderInfo& info, OvoRenderableGeometry* geometry) {
    const uint32_t unit = geometry ? geometry->mRenderUnit : 0;
    if (mZid && gOvoFuncs.pfnCustomControlRenderWithZid) {
        gOvoFuncs.pfnCustomControlRenderWithZid(mZid, info);
    } else if (mszType && gOvoFuncs.pfnCustomControlRender) {
        gOvoFuncs.pfnCustomControlRender(mszType, mszTarget, reinterpret_cast<void*>(uintptr_t(unit)), mszProperties,
                                         info);
    }
}
