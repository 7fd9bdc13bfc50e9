#include "vykrender/ScreenGrab.h"

#include "dizov/MemCategoryMap.h"
#include "dizov/XAllocator.h"
#include "platform/os/OSReport.h"
#include "renderengine_base/Device.h"
#include "ztcore/ConsoleAddress.h"

namespace Vyk::Render {

namespace {

Qe::Allocator::ICoreAllocator* GrabAllocator(bool mem1Container) {
    return dizov::XAllocator::Instance()->GetCoreAllocator(mem1Container ? dizov::kMemCategory_Mem1Container_PostFX
                                                                         : dizov::kMemCategory_Render);
}

}  // namespace

ScreenGrab::~ScreenGrab() { Release(); }

bool ScreenGrab::Init(uint32_t width, uint32_t height, uint32_t format, ScreenGrab* shared, bool mem1Container) {
    using renderengine::Texture;
    if (m_bIsInitialized) return true;
    Texture::Parameters p;
    p.type = Texture::TYPE_2D;
    p.format = format;
    p.flags = Texture::FLAG_INVALIDATE;
    p.width = width;
    p.height = height;
    p.mipLevels = 1;
    const zt::ResourceDescriptor desc = Texture::GetResourceDescriptor(p);
    if (shared) {
        // The block must hold this grab's image as well as the owner's texture object.
        if (shared == this || !shared->m_bIsInitialized || shared->mOwner || !shared->m_pTexture ||
            Texture::GetResourceDescriptor(shared->m_pTexture->GetParameters()).GetSize() < desc.GetSize() ||
            shared->mSharers == kMaxSharers) {
            OSReport("ScreenGrab: cannot share a block that is missing or smaller than %u x %u\n", width, height);
            ++sFaults;
            return false;
        }
        m_resource = shared->m_resource;
        m_pTexture = shared->m_pTexture;
        m_bIsReusingResource = true;
        mOwner = shared;
        shared->mSharerList[shared->mSharers++] = this;
    } else {
        void* block = GrabAllocator(mem1Container)->Alloc(desc.GetSize(), "ScreenGrab", 1, desc.GetAlignment(), 0);
        if (block && !zt::core::IsInConsoleMemory(block, desc.GetSize())) {
            GrabAllocator(mem1Container)->Free(block, desc.GetSize());
            block = nullptr;
        }
        if (!block) {
            OSReport("ScreenGrab: no memory for a %u x %u grab\n", width, height);
            ++sFaults;
            return false;
        }
        m_resource = zt::Resource(block);
        m_pTexture = Texture::Initialize(m_resource, p);
        if (!m_pTexture) {
            GrabAllocator(mem1Container)->Free(block, desc.GetSize());
            m_resource = zt::Resource();
            ++sFaults;
            return false;
        }
        m_bIsReusingResource = false;
    }
    m_uiScreenGrabWidth = width;
    m_uiScreenGrabHeight = height;
    m_bAllocateInMem1Container = mem1Container;
    m_bIsInitialized = true;
    return true;
}

bool ScreenGrab::Update(uint32_t width, uint32_t height, bool halve, bool clear, uint32_t format) {
    if (!m_bIsInitialized) return false;
    const renderengine::PixelBuffer* back = renderengine::Device::GetDefaultBackBuffer();
    if (!back) return false;
    if (format == renderengine::PIXELFORMAT_NA) format = m_pTexture->m_format;
    if (!width) width = m_uiScreenGrabWidth;
    if (!height) height = m_uiScreenGrabHeight;
    // Zero still means the back buffer's own size to the copy.
    if (!back->Resolve(m_pTexture, 0, format, clear, halve, int32_t(width), int32_t(height))) {
        OSReport("ScreenGrab: a copy of %u x %u does not fit the %u x %u grab\n", width, height, m_uiScreenGrabWidth,
                 m_uiScreenGrabHeight);
        ++sFaults;
        return false;
    }
    return true;
}

void ScreenGrab::Release() {
    if (!m_bIsInitialized) return;
    if (mSharers) {
        OSReport("ScreenGrab: released while %u grabs still share its block\n", mSharers);
        ++sFaults;
        while (mSharers) mSharerList[mSharers - 1]->Release();
    }
    if (mOwner) {
        uint32_t j = 0;
        for (uint32_t i = 0; i < mOwner->mSharers; ++i)
            if (mOwner->mSharerList[i] != this) mOwner->mSharerList[j++] = mOwner->mSharerList[i];
        mOwner->mSharers = j;
        mOwner = nullptr;
    } else {
        m_pTexture->Release();
        const zt::ResourceDescriptor desc = renderengine::Texture::GetResourceDescriptor(m_pTexture->GetParameters());
        GrabAllocator(m_bAllocateInMem1Container)->Free(m_resource.m_baseResources[0], desc.GetSize());
    }
    m_resource = zt::Resource();
    m_pTexture = nullptr;
    m_bIsReusingResource = false;
    m_bIsInitialized = false;
}

}  // namespace Vyk::Render
