#pragma once
// The render list the update side fills and the render side draws. So far only its hand-off: the
// update opens a list for writing, fills it and closes it; the render side draws the last closed
// one. The items, the traversal and the drawing join with the render-list files; until then a
// list holds only the levels it was filled for.

#include <cstdint>

class OvoCIH;

class OvoRenderList {
public:
    static void Initialize();
    static void Shutdown();
    static void Stop();  // no list is open for writing any more
    static bool OpenForWrite();  // false when not initialised
    static void Traverse(OvoCIH* firstLevel, uint32_t levels);
    static void Close();
    static void BeginDraw();
    static void Draw(uint32_t levels);
    static void EndDraw();

    static bool sbInitialized;
    static bool sbWriting;
    static uint32_t snListsClosed;  // lists handed to the render side
    static uint32_t snListsDrawn;
    static uint32_t snWrittenLevels;  // the levels of the list being written
    static uint32_t snClosedLevels;   // the levels of the last closed list
};
