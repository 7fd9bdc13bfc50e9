#include "ovo/OvoRenderableGeometry.h"

#include <new>

#include "ovo/OvoCIH.h"
#include "ovo/OvoHost.h"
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

void OvoRenderableGeometry::Render(const OvoRenderInfo& info) {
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
        gOvoFuncs.pfnDeallocateString(mpText, 0);
}

void* OvoRenderableString::operator new(size_t size) noexcept {
    return gpNonGCPoolManager ? gpNonGCPoolManager->Allocate(uint32_t(size)) : nullptr;
}

void OvoRenderableString::operator delete(void* memory, size_t size) noexcept {
    if (memory) gpNonGCPoolManager->Deallocate(memory, uint32_t(size));
}

void OvoRenderableString::Render(const OvoRenderInfo& info) {
    if (mpText && mpText != OvoCIH::sEmptyAssetString && gOvoFuncs.pfnDrawString) gOvoFuncs.pfnDrawString(mpText, info);
}
