#pragma once
// The render list: the hand-over between the update and drawing. The update opens a buffer,
// the drawing walk fills it with render elements and the update closes it; the host's render
// call replays the last closed buffer through the drawing callbacks, from any thread. Three
// buffers rotate so the update never writes the one being drawn. Each element holds counted
// references to what it draws, and a movie file whose last reference goes waits for its
// destruction until no buffer draws anything of it.

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "ovo/OvoRenderInfo.h"
#include "thread/Mutex.h"

class OvoFile;
class OvoRenderItem;
class IOvoRenderable;
class OvoRenderableGeometry;

// Plain pointers and values only: buffers move elements bytewise when they grow or shrink. The
// references an element holds are taken and given back by its buffer.
struct OvoRenderElement {
    OvoRenderInfo mInfo;
    OvoRenderableGeometry* mpGeometry;
    IOvoRenderable* mpRenderable;
    OvoRenderItem* mpRenderItem;

    bool IsEffect() const { return !mpRenderable && !mpGeometry; }
    // Effects push (Add) or pop whatever the level mask; drawings only on their level's bit.
    void Render(uint32_t levels) const;
    void DestroyEffect() const;  // the pop element hands the effect back to the host
    // Its renderable, geometry or item's character belongs to file.
    bool Contains(const OvoFile* file) const;
};
static_assert(std::is_trivially_copyable_v<OvoRenderElement>);

class OvoRenderBuffer {
public:
    OvoRenderBuffer();
    ~OvoRenderBuffer();  // UnsafeClear, then the array goes
    OvoRenderBuffer(const OvoRenderBuffer&) = delete;
    OvoRenderBuffer& operator=(const OvoRenderBuffer&) = delete;

    // False when the array could not grow (the element is dropped, nothing is referenced).
    bool Add(const OvoRenderInfo& info, OvoRenderItem* item, IOvoRenderable* renderable, OvoRenderableGeometry* geometry);
    void Close();
    void Clear();        // under the buffer's lock
    void UnsafeClear();  // nothing while the buffer is drawn
    void Shrink(uint32_t count);
    static void SetCloseSize(uint32_t size);
    void Render(uint32_t levels);  // every element, when closed
    bool IsRendering() const { return mbRendering.load(); }
    bool Contains(const OvoFile* file) const;

    OvoRenderElement* mList = nullptr;  // from the non-collected pool
    uint32_t muSize = 0;
    uint32_t muCapacity = 4;
    std::atomic<uint8_t> mbClosed{0};
    std::atomic<uint8_t> mbRendering{0};
    Qe::Thread::Mutex mLock;

    // Shared by the three buffers: the sizes of the last ten closes and the capacity the
    // buffers shrink back to.
    static uint32_t suSizes[10];
    static uint32_t suCloseCount;
    static uint32_t suShrinkThreshold;
    static uint32_t snArrayAllocations;  // every array the buffers took from the pool
    static uint32_t snDroppedElements;   // adds refused for want of memory

private:
    bool Reallocate(uint32_t capacity);
};

// A growable array of pointers, from the non-collected pool.
class OvoRenderListArray {
public:
    ~OvoRenderListArray() { Clear(); }
    bool Reserve(uint32_t n);  // grows only
    bool Add(void* value);     // to capacity + capacity / 2 + 2 when full
    void Remove(void* value);  // every occurrence
    void** Find(void* value);  // null when absent
    void Clear();
    uint32_t Size() const { return uint32_t(last - first); }

    void** first = nullptr;
    void** last = nullptr;
    uint32_t capacity = 0;
};

class OvoRenderListSet {
public:
    ~OvoRenderListSet();  // Stop first

    bool Open();  // false while the buffer it would fill is still drawn
    void Close();
    void Add(const OvoRenderInfo& info, OvoRenderItem* item, IOvoRenderable* renderable, OvoRenderableGeometry* geometry);
    void Render(uint32_t levels);  // the buffer stays locked until EndRender
    void EndRender();
    void Stop();
    void Destroy(OvoFile* file);
    bool AttemptDestroy(OvoFile* file);
    void ReleaseFileQueue();
    bool Contains(const OvoFile* file) const;
    OvoRenderBuffer* GetList() { return &mLists[muCurrent % 3]; }

    OvoRenderBuffer mLists[3];
    uint32_t muCurrent = 0;
    std::atomic<uint32_t> muComplete{0};
    std::atomic<uint32_t> muRender{0};
    std::atomic<uint8_t> mbStop{0};
    OvoRenderListArray mFileFreeQueue;
    Qe::Thread::Mutex mQueueLock;
};

class OvoRenderList {
public:
    static void Initialize();
    static void Shutdown();
    static bool Open();  // false without a set or while the host still draws the next buffer
    static void Close();
    static void Add(const OvoRenderInfo& info, OvoRenderItem* item, IOvoRenderable* renderable,
                    OvoRenderableGeometry* geometry);
    static void StartRender() {}
    static void Render(uint32_t levels);
    static void EndRender();
    static void Stop();
    static void Destroy(OvoFile* file);  // at once without a set
    static OvoRenderListSet* GetSet() { return gpRenderListSet; }

    static OvoRenderListSet* gpRenderListSet;
};
