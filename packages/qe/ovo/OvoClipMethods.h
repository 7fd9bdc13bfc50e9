#pragma once
// The script methods of clips (attachMovie, swapDepths, hitTest, ...): shared native functions made
// on first lookup and released at shutdown, the library search behind attachMovie, the clone of a
// clip, and the mask link between two clips. Script depths are stored 0x4000 higher, above the
// timeline's.

#include <cstdint>

class OvoCIH;
class OvoValue;
class QeStringC;
struct OvoCharacter;

inline constexpr int32_t kOvoScriptDepthBase = 0x4000;

class OvoCIHNativeFunctionHelper {
public:
    // The method value for a SpriteMembersIndex code; null when the code names no method here.
    static OvoValue* Lookup(int32_t code);
    static void CleanNativeFunctions();  // at shutdown: every method value made so far goes
    // The character exported (then, from the parents on, imported) under name, ignoring case,
    // from the movie of owner's character and then of each of its parents. Null: not found.
    static OvoCharacter* findCharacterInLibrary(OvoCIH* owner, const QeStringC& name, bool searchImports);
};

// A depth of the display list from a script value plus base, computed wide: false when the sum
// does not fit the render item's 16-bit depth (the call is then refused).
bool OvoDepthFromScript(int64_t value, int64_t base, int32_t* depth);

// A new instance of source's character beside it in its parent's list, at depth, with its clip
// events, look and initObject's members. Null when source has no parent or nothing was placed.
OvoCIH* OvoCloneSprite(OvoCIH* source, const QeStringC& name, int32_t depth, OvoValue* initObject);
