#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "TwMalloc/ICoreAllocator.h"
#include "vp6/Vp6.h"

namespace vp6 {

Qe::Allocator::ICoreAllocator* gAllocator = nullptr;

void SetAllocator(Qe::Allocator::ICoreAllocator* allocator) { gAllocator = allocator; }

void* Alloc(size_t size) { return gAllocator ? gAllocator->Alloc(size, "VP6", 1) : std::malloc(size); }

void Free(void* block) {
    if (!block) return;
    if (gAllocator)
        gAllocator->Free(block, 0);
    else
        std::free(block);
}

namespace {

// Pictures libavcodec holds at once: the one it decodes, the previous and the golden frame, and
// the one handed to us; two spare.
constexpr uint32_t kPictureSlots = 6;
constexpr uintptr_t kPictureAlign = 64;

uint32_t MacroblocksFor(uint32_t side) { return (side + 15) / 16; }
uint32_t AlignUp(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

}  // namespace

struct PictureSlot {
    uint8_t* memory = nullptr;  // from vp6::Alloc
    uint8_t* aligned = nullptr;
    bool busy = false;
};

struct Instance {
    uint32_t width = 0, height = 0, mbCols = 0, mbRows = 0;
    bool keyFrameSeen = false;  // an inter frame needs a key frame before it
    AVCodecContext* context = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    // The packet's bytes with libavcodec's zero padding after them.
    uint8_t* packetBytes = nullptr;
    uint32_t packetCapacity = 0;
    AVBufferRef* packetBuffer = nullptr;
    uint8_t* frame = nullptr;  // the bordered, upside-down frame buffer
    uint32_t frameBytes = 0;
    PictureSlot slots[kPictureSlots];
    uint32_t slotBytes = 0;
};

namespace {

void NoFree(void*, uint8_t*) {}

void ReleaseSlot(void* opaque, uint8_t*) { static_cast<PictureSlot*>(opaque)->busy = false; }

// Picture buffers from the instance's pool; a picture larger than a slot, or a full pool, gets
// libavcodec's own buffer.
int GetPicture(AVCodecContext* context, AVFrame* frame, int flags) {
    auto* inst = static_cast<Instance*>(context->opaque);
    if (frame->format != AV_PIX_FMT_YUV420P) return avcodec_default_get_buffer2(context, frame, flags);
    int w = frame->width, h = frame->height;
    int lineAlign[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(context, &w, &h, lineAlign);
    const uint32_t yStride = AlignUp(uint32_t(w), kPictureAlign), cStride = AlignUp(uint32_t(w + 1) / 2, kPictureAlign);
    const uint32_t yBytes = yStride * uint32_t(h), cBytes = cStride * uint32_t(h + 1) / 2;
    const uint32_t need = yBytes + 2 * cBytes + AV_INPUT_BUFFER_PADDING_SIZE;
    PictureSlot* slot = nullptr;
    if (need <= inst->slotBytes)
        for (PictureSlot& s : inst->slots)
            if (!s.busy) {
                slot = &s;
                break;
            }
    if (!slot) return avcodec_default_get_buffer2(context, frame, flags);
    AVBufferRef* buffer = av_buffer_create(slot->aligned, need, &ReleaseSlot, slot, 0);
    if (!buffer) return AVERROR(ENOMEM);
    slot->busy = true;
    frame->buf[0] = buffer;
    frame->data[0] = slot->aligned;
    frame->data[1] = slot->aligned + yBytes;
    frame->data[2] = slot->aligned + yBytes + cBytes;
    frame->linesize[0] = int(yStride);
    frame->linesize[1] = frame->linesize[2] = int(cStride);
    frame->extended_data = frame->data;
    return 0;
}

// The packet buffer, at least `size` bytes plus libavcodec's padding; it grows only for a
// frame larger than any before.
bool ReservePacket(Instance* inst, uint32_t size) {
    if (inst->packetBytes && size <= inst->packetCapacity) return true;
    av_buffer_unref(&inst->packetBuffer);
    Free(inst->packetBytes);
    inst->packetCapacity = 0;
    inst->packetBytes = static_cast<uint8_t*>(Alloc(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!inst->packetBytes) return false;
    inst->packetBuffer = av_buffer_create(inst->packetBytes, size + AV_INPUT_BUFFER_PADDING_SIZE, &NoFree, nullptr, 0);
    if (!inst->packetBuffer) return false;
    inst->packetCapacity = size;
    return true;
}

// What the head says before libavcodec sees the frame: a key frame must have this instance's
// size in macroblocks (a movie does not change size mid-stream), an inter frame needs a key
// frame before it.
Result CheckHead(const Instance& inst, const uint8_t* data, uint32_t size) {
    if (size < 1) return kCorrupt;
    const bool inter = data[0] & 0x80;
    const bool separate = data[0] & 1;
    if (inter) {
        if (!inst.keyFrameSeen) return kCorrupt;
        return size < 2 ? kCorrupt : kOk;
    }
    if (size < 2) return kCorrupt;
    const uint32_t version = data[1] >> 3, profile = (data[1] >> 1) & 3;
    if (version < 6 || version > 8) return kUnsupported;
    if (data[1] & 1) return kUnsupported;  // interlaced
    const uint32_t sizes = (separate || profile == 0) ? 4 : 2;
    if (size < sizes + 5) return kCorrupt;
    if (data[sizes] != inst.mbRows || data[sizes + 1] != inst.mbCols) return kCorrupt;
    return kOk;
}

// The decoded picture into the frame buffer: the displayed part (its top left), upside down.
void CopyPicture(Instance* inst, const AVFrame* picture) {
    const uint32_t yStride = inst->width + 2 * kLumaBorder, uvStride = yStride / 2;
    const uint32_t yPlaneBytes = yStride * (inst->height + 2 * kLumaBorder);
    uint8_t* y = inst->frame + kLumaBorder * yStride + kLumaBorder;
    uint8_t* u = inst->frame + yPlaneBytes + kChromaBorder * uvStride + kChromaBorder;
    uint8_t* v = u + yPlaneBytes / 4;
    const uint32_t h = inst->height, ch = (inst->height + 1) / 2, cw = (inst->width + 1) / 2;
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(y + size_t(r) * yStride, picture->data[0] + size_t(h - 1 - r) * size_t(picture->linesize[0]),
                    inst->width);
    for (uint32_t r = 0; r < ch; ++r) {
        std::memcpy(u + size_t(r) * uvStride, picture->data[1] + size_t(ch - 1 - r) * size_t(picture->linesize[1]), cw);
        std::memcpy(v + size_t(r) * uvStride, picture->data[2] + size_t(ch - 1 - r) * size_t(picture->linesize[2]), cw);
    }
}

}  // namespace

Result Init() {
    av_log_set_level(AV_LOG_QUIET);  // a refused frame is our caller's to report
    return avcodec_find_decoder(AV_CODEC_ID_VP6) ? kOk : kUnsupported;
}

Result DeInit() { return kOk; }

Result StartDecoder(Instance** out, uint32_t width, uint32_t height) {
    if (!out) return kBadArgument;
    *out = nullptr;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return kBadArgument;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_VP6);
    if (!codec) return kUnsupported;
    void* memory = Alloc(sizeof(Instance));
    if (!memory) return kNoMemory;
    auto* inst = new (memory) Instance{};
    inst->width = width;
    inst->height = height;
    inst->mbCols = MacroblocksFor(width);
    inst->mbRows = MacroblocksFor(height);
    const uint32_t yStride = width + 2 * kLumaBorder;
    const uint32_t yBytes = yStride * (height + 2 * kLumaBorder);
    inst->frameBytes = yBytes + 2 * (yBytes / 4) + 64;
    inst->frame = static_cast<uint8_t*>(Alloc(inst->frameBytes));
    // Room for the coded size rounded as libavcodec rounds it, with a spare row of macroblocks.
    const uint32_t codedW = AlignUp(inst->mbCols * 16 + 16, kPictureAlign), codedH = inst->mbRows * 16 + 32;
    inst->slotBytes = codedW * codedH + 2 * AlignUp(codedW / 2, kPictureAlign) * (codedH / 2) +
                      AV_INPUT_BUFFER_PADDING_SIZE;
    bool ok = inst->frame != nullptr;
    for (PictureSlot& s : inst->slots) {
        if (!ok) break;
        s.memory = static_cast<uint8_t*>(Alloc(inst->slotBytes + kPictureAlign));
        ok = s.memory != nullptr;
        if (ok)
            s.aligned = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(s.memory) + kPictureAlign - 1) &
                                                   ~(kPictureAlign - 1));
    }
    // A key frame at the finest quantiser stays under three bytes a pixel.
    ok = ok && ReservePacket(inst, inst->mbCols * inst->mbRows * 256 * 3 + 4096);
    if (ok) {
        inst->context = avcodec_alloc_context3(codec);
        inst->packet = av_packet_alloc();
        inst->picture = av_frame_alloc();
        ok = inst->context && inst->packet && inst->picture;
    }
    if (ok) {
        inst->context->opaque = inst;
        inst->context->get_buffer2 = &GetPicture;
        inst->context->thread_count = 1;  // one picture out for each packet in
        ok = avcodec_open2(inst->context, codec, nullptr) == 0;
    }
    if (!ok) {
        StopDecoder(&inst);
        return kNoMemory;
    }
    std::memset(inst->frame, 0, inst->frameBytes);
    *out = inst;
    return kOk;
}

Result StopDecoder(Instance** instance) {
    if (!instance || !*instance) return kBadArgument;
    Instance* inst = *instance;
    // libavcodec gives its pictures back first; the pool goes after.
    av_frame_free(&inst->picture);
    av_packet_free(&inst->packet);
    avcodec_free_context(&inst->context);
    av_buffer_unref(&inst->packetBuffer);
    Free(inst->packetBytes);
    for (PictureSlot& s : inst->slots) Free(s.memory);
    Free(inst->frame);
    inst->~Instance();
    Free(inst);
    *instance = nullptr;
    return kOk;
}

Result GetYUVConfig(Instance* inst, YUVConfig* config) {
    if (!inst || !config) return kBadArgument;
    config->width = inst->width;
    config->height = inst->height;
    config->yStride = inst->width + 2 * kLumaBorder;
    config->uvStride = config->yStride / 2;
    config->frameBuffer = inst->frame;
    return kOk;
}

Result DecodeFrameToYUV(Instance* inst, const uint8_t* data, uint32_t size, uint32_t width, uint32_t height) {
    if (!inst || !data || width != inst->width || height != inst->height) return kBadArgument;
    const Result head = CheckHead(*inst, data, size);
    if (head != kOk) return head;
    if (size > 0x7FFFFFFFu - AV_INPUT_BUFFER_PADDING_SIZE || !ReservePacket(inst, size)) return kNoMemory;
    std::memcpy(inst->packetBytes, data, size);
    std::memset(inst->packetBytes + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    inst->packet->buf = av_buffer_ref(inst->packetBuffer);
    if (!inst->packet->buf) return kNoMemory;
    inst->packet->data = inst->packetBytes;
    inst->packet->size = int(size);
    const int sent = avcodec_send_packet(inst->context, inst->packet);
    av_packet_unref(inst->packet);
    const bool key = !(data[0] & 0x80);
    if (sent < 0 || avcodec_receive_frame(inst->context, inst->picture) < 0) {
        if (key) inst->keyFrameSeen = false;
        return kCorrupt;
    }
    const AVFrame* p = inst->picture;
    const bool fits = p->format == AV_PIX_FMT_YUV420P && p->width >= int(inst->width) && p->height >= int(inst->height);
    if (fits) CopyPicture(inst, p);
    av_frame_unref(inst->picture);
    if (!fits) return kCorrupt;
    if (key) inst->keyFrameSeen = true;
    return kOk;
}

}  // namespace vp6
