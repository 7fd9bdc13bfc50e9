#pragma once
// The pause service the debug menus use: opening a menu pauses the game, closing it resumes.

class cMenuPause {
public:
    virtual ~cMenuPause() = default;
    virtual void AddMenuPauseState() = 0;
    virtual void RemoveMenuPauseState() = 0;
};
