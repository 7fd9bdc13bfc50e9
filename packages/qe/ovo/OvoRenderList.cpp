#include "ovo/OvoRenderList.h"

#include <atomic>

bool OvoRenderList::sbInitialized = false;
bool OvoRenderList::sbWriting = false;
uint32_t OvoRenderList::snListsClosed = 0;
uint32_t OvoRenderList::snListsDrawn = 0;
uint32_t OvoRenderList::snWrittenLevels = 0;
uint32_t OvoRenderList::snClosedLevels = 0;

namespace {
std::atomic<uint32_t> sClosedLevels{0};  // read by the render thread
}

void OvoRenderList::Initialize() {
    sbInitialized = true;
    sbWriting = false;
}

void OvoRenderList::Shutdown() {
    Stop();
    sbInitialized = false;
}

void OvoRenderList::Stop() { sbWriting = false; }

bool OvoRenderList::OpenForWrite() {
    if (!sbInitialized) return false;
    sbWriting = true;
    snWrittenLevels = 0;
    return true;
}

void OvoRenderList::Traverse(OvoCIH* firstLevel, uint32_t levels) {
    if (sbWriting && firstLevel) snWrittenLevels |= levels;
}

void OvoRenderList::Close() {
    if (!sbWriting) return;
    sbWriting = false;
    sClosedLevels.store(snWrittenLevels);
    snClosedLevels = snWrittenLevels;
    ++snListsClosed;
}

void OvoRenderList::BeginDraw() {}

void OvoRenderList::Draw(uint32_t levels) {
    if (sbInitialized && (sClosedLevels.load() & levels)) ++snListsDrawn;
}

void OvoRenderList::EndDraw() {}
