#include "zt/movie/VideoRenderableManager.h"

namespace zt::movie {

void VideoRenderable::GetDataBufSizes(uint32_t width, uint32_t height, ColorSpaceFormat format, uint32_t numBuffers,
                                      uint32_t sizes[3]) {
    const uint32_t n = width * height;
    switch (format) {
    case COLORSPACEFORMAT_YV12:
    case COLORSPACEFORMAT_YV12_TILED:
        if (numBuffers == 1) {
            sizes[0] = n / 2 * 3;
            sizes[1] = sizes[2] = 0;
        } else {
            sizes[0] = n;
            sizes[1] = sizes[2] = n / 4;
        }
        break;
    case COLORSPACEFORMAT_RGB24:
    case COLORSPACEFORMAT_ARGB32:
        if (numBuffers == 1) {
            sizes[0] = (format == COLORSPACEFORMAT_RGB24 ? 3 : 4) * n;
            sizes[1] = sizes[2] = 0;
        }
        break;
    default:
        break;
    }
}

int32_t VideoRenderableComparator::Compare(const void* a, const void* b) {
    const int32_t fa = (*static_cast<VideoRenderable* const*>(a))->mFrameNumber;
    const int32_t fb = (*static_cast<VideoRenderable* const*>(b))->mFrameNumber;
    return fa < fb ? -1 : fa == fb ? 0 : 1;
}

VideoRenderableManager::VideoRenderableManager(Qe::Allocator::ICoreAllocator* allocator)
    : mEmptyList(allocator, sizeof(VideoRenderable*)),
      mFilledList(allocator, sizeof(VideoRenderable*)),
      mSentToDecoderList(allocator, sizeof(VideoRenderable*)),
      mSentToRendererList(allocator, sizeof(VideoRenderable*)) {}

int32_t VideoRenderableManager::Add(zt::SList& list, VideoRenderable* r, bool sorted) {
    mListMutex.Lock();
    const int32_t result = sorted ? list.InsertSorted(&r, &mComparator, nullptr) : list.Append(&r, nullptr);
    mListMutex.Unlock();
    return result;
}

VideoRenderable* VideoRenderableManager::Take(zt::SList& list, uint32_t index, bool remove) {
    mListMutex.Lock();
    VideoRenderable* r = nullptr;
    if (zt::IListNode* node = list.GetNode(index)) {
        r = *static_cast<VideoRenderable**>(node->GetDataPtr());
        if (remove) list.Remove(node, nullptr);
    }
    mListMutex.Unlock();
    return r;
}

uint32_t VideoRenderableManager::Count(zt::SList& list) {
    mListMutex.Lock();
    const uint32_t n = list.GetLength();
    mListMutex.Unlock();
    return n;
}

int32_t VideoRenderableManager::AddEmptyRenderable(VideoRenderable* r) { return Add(mEmptyList, r, false); }
VideoRenderable* VideoRenderableManager::RemoveEmptyRenderable() { return Take(mEmptyList, 0, true); }
uint32_t VideoRenderableManager::GetNumberEmptyRenderables() { return Count(mEmptyList); }

int32_t VideoRenderableManager::AddFilledSortedRenderable(VideoRenderable* r) { return Add(mFilledList, r, true); }
VideoRenderable* VideoRenderableManager::RemoveFilledRenderable() { return Take(mFilledList, 0, true); }
VideoRenderable* VideoRenderableManager::RetrieveFilledRenderable() { return Take(mFilledList, 0, false); }
VideoRenderable* VideoRenderableManager::RetrieveQueuedFilledRenderable(uint32_t index) {
    return Take(mFilledList, index, false);
}
uint32_t VideoRenderableManager::GetNumberFilledRenderables() { return Count(mFilledList); }

void VideoRenderableManager::PassDroppedFrameNumbers() {
    mListMutex.Lock();
    // From the last element to the first; numbers only grow towards the tail, so the list stays
    // in frame order.
    const uint32_t n = mFilledList.GetLength();
    bool passing = false;
    int32_t number = 0;
    for (uint32_t i = n; i-- > 0;) {
        zt::IListNode* node = mFilledList.GetNode(i);
        if (!node) continue;
        VideoRenderable* r = *static_cast<VideoRenderable**>(node->GetDataPtr());
        if (passing) r->mFrameNumber = number;
        passing = r->mDropFrameFlag;
        if (passing) number = r->mFrameNumber;
    }
    mListMutex.Unlock();
}

int32_t VideoRenderableManager::AddSentToDecoderRenderable(VideoRenderable* r) {
    return Add(mSentToDecoderList, r, false);
}
VideoRenderable* VideoRenderableManager::RemoveSentToDecoderRenderable(uint32_t index) {
    return Take(mSentToDecoderList, index, true);
}
VideoRenderable* VideoRenderableManager::RetrieveSentToDecoderRenderable(uint32_t index) {
    return Take(mSentToDecoderList, index, false);
}
uint32_t VideoRenderableManager::GetNumberSentToDecoderRenderables() { return Count(mSentToDecoderList); }

int32_t VideoRenderableManager::AddSentToRendererRenderable(VideoRenderable* r) {
    return Add(mSentToRendererList, r, false);
}
VideoRenderable* VideoRenderableManager::RemoveSentToRendererRenderable() {
    return Take(mSentToRendererList, 0, true);
}
VideoRenderable* VideoRenderableManager::RetrieveSentToRendererRenderable() {
    return Take(mSentToRendererList, 0, false);
}
uint32_t VideoRenderableManager::GetNumberSentToRendererRenderables() { return Count(mSentToRendererList); }

}  // namespace zt::movie
