#pragma once
// The four lists through which video renderables circulate between the decode thread and the
// render thread: empty, filled (in frame order), sent to the decoder, sent to the renderer.
// Every operation takes mListMutex for its own duration only, so a peek followed by a remove
// is two operations.

#include <cstdint>

#include "thread/Mutex.h"
#include "zt/SList.h"
#include "zt/movie/MovieComponents.h"

namespace zt::movie {

// Orders renderable pointers by frame number.
class VideoRenderableComparator : public zt::IComparator {
public:
    int32_t Compare(const void* a, const void* b) override;  // elements are VideoRenderable*
};

class VideoRenderableManager {
public:
    explicit VideoRenderableManager(Qe::Allocator::ICoreAllocator* allocator);

    int32_t AddEmptyRenderable(VideoRenderable* r);           // append
    VideoRenderable* RemoveEmptyRenderable();                 // head
    uint32_t GetNumberEmptyRenderables();

    int32_t AddFilledSortedRenderable(VideoRenderable* r);    // before the first later frame
    VideoRenderable* RemoveFilledRenderable();                // head
    VideoRenderable* RetrieveFilledRenderable();              // head, kept
    VideoRenderable* RetrieveQueuedFilledRenderable(uint32_t index);
    uint32_t GetNumberFilledRenderables();
    // A dropped frame brings no picture of its own: the frame before it in the filled list takes
    // over its number, so the last real picture stays up through a run of dropped ones.
    void PassDroppedFrameNumbers();

    int32_t AddSentToDecoderRenderable(VideoRenderable* r);   // append
    VideoRenderable* RemoveSentToDecoderRenderable(uint32_t index);
    VideoRenderable* RetrieveSentToDecoderRenderable(uint32_t index);
    uint32_t GetNumberSentToDecoderRenderables();

    int32_t AddSentToRendererRenderable(VideoRenderable* r);  // append
    VideoRenderable* RemoveSentToRendererRenderable();        // head
    VideoRenderable* RetrieveSentToRendererRenderable();      // head, kept
    uint32_t GetNumberSentToRendererRenderables();

private:
    int32_t Add(zt::SList& list, VideoRenderable* r, bool sorted);
    VideoRenderable* Take(zt::SList& list, uint32_t index, bool remove);
    uint32_t Count(zt::SList& list);

    Qe::Thread::Mutex mListMutex;
    // Element: one renderable pointer. All four under mListMutex.
    zt::SList mEmptyList;
    zt::SList mFilledList;
    zt::SList mSentToDecoderList;
    zt::SList mSentToRendererList;
    VideoRenderableComparator mComparator;
};

}  // namespace zt::movie
