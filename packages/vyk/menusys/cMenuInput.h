#pragma once
// A key source of the debug menus: one player's menu keys. The game's implementation reads the
// input map (cMenuInputVyk); tests supply their own.

class cMenuInput {
public:
    virtual ~cMenuInput() = default;
    virtual bool IsActive() = 0;         // the source has a controller behind it
    virtual int GetMenuKeyValue() = 0;   // a tMenuKeys of this update, kMenuKeyNull (-1) for none
    virtual float GetLeft() = 0;         // the direction keys: non-zero on the updates they fire
    virtual float GetRight() = 0;
    virtual float GetUp() = 0;
    virtual float GetDown() = 0;
    virtual bool GetLeftShift() = 0;
    virtual bool GetRightShift() = 0;
};
