#pragma once
// The renderable geometry of a shape character: the host's rendering unit for the shape and the
// movie file it belongs to. Made when the image is resolved, kept in the shape's 32-bit
// `pRenderUnit` slot (the object's console address) and released when the image is unresolved;
// render elements hold references too, so the count is atomic and the last holder destroys it.

#include <atomic>
#include <cstddef>
#include <cstdint>

class OvoFile;
struct OvoRenderInfo;

class OvoRenderableGeometry;

// What a render element draws. The geometry is the element's second object (the shape a custom
// control stands on), null for the others.
class IOvoRenderable {
public:
    virtual void Render(const OvoRenderInfo& info, OvoRenderableGeometry* geometry) = 0;
    virtual OvoFile* GetFile() const { return nullptr; }  // the movie file it belongs to
    virtual void AddRef() = 0;
    virtual void Release() = 0;  // the last release destroys it
    virtual ~IOvoRenderable() = default;
};

template <typename T> class OvoRefCounted : public T {
public:
    void AddRef() override { mnRefCount.fetch_add(1); }
    void Release() override {
        if (mnRefCount.fetch_sub(1) == 1) delete this;
    }
    int32_t GetRefCount() const { return mnRefCount.load(); }

protected:
    OvoRefCounted() = default;
    std::atomic<int32_t> mnRefCount{1};
};

class OvoRenderableGeometry : public OvoRefCounted<IOvoRenderable> {
public:
    OvoRenderableGeometry(uint32_t renderUnit, OvoFile* file);
    ~OvoRenderableGeometry() override;  // the host's unit goes with it
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    OvoFile* GetFile() const override { return mpFile; }
    void Render(const OvoRenderInfo& info, OvoRenderableGeometry* geometry) override;  // pfnDrawRenderingUnit

    uint32_t mRenderUnit;
    OvoFile* mpFile;  // not counted: the file owns the image that holds this object

    static std::atomic<uint32_t> nRenderableGeometries;  // constructions
};

// The console address of a new geometry for shape `shapeId` of the movie (0 when the pool is
// out), and its release from a `pRenderUnit` slot (nothing for 0).
uint32_t OvoMakeShapeGeometry(void* userData, int32_t shapeId, OvoFile* file);
void OvoReleaseShapeGeometry(uint32_t address);

// The host's laid-out text object of a dynamic text field. Render elements may still hold it
// after the field moved on, so the host object is handed back when the last holder lets go; the
// empty-text marker never reaches the host.
class OvoRenderableString : public OvoRefCounted<IOvoRenderable> {
public:
    explicit OvoRenderableString(void* text) : mpText(text) {}
    ~OvoRenderableString() override;  // pfnDeallocateString, except for the empty-text marker
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    void* GetText() const { return mpText; }
    void Render(const OvoRenderInfo& info, OvoRenderableGeometry* geometry) override;  // pfnDrawString

    void* mpText;
};

// A custom control: the host draws it by its type, target path and URL-encoded properties,
// standing on the rendering unit of the shape under it; with z-ids on, by the host's z-id.
class OvoRenderableCustomControl : public OvoRefCounted<IOvoRenderable> {
public:
    explicit OvoRenderableCustomControl(uint32_t zid = 0);
    // With a z-id, the id waits on the free queue for the render side (when the host can destroy it).
    ~OvoRenderableCustomControl() override;
    static void* operator new(size_t size) noexcept;  // the non-collected pool
    static void operator delete(void* memory, size_t size) noexcept;

    void Render(const OvoRenderInfo& info, OvoRenderableGeometry* geometry) override;
    // Each text is copied anew only when it differs from the copy held; false when the pool is out
    // (that text is then none).
    bool Set(const char* type, const char* target, const char* properties);

    uint32_t mZid = 0;
    char* mszType = nullptr;
    char* mszTarget = nullptr;
    char* mszProperties = nullptr;

    static std::atomic<uint32_t> nRenderableCustomControls;  // live ones
};
