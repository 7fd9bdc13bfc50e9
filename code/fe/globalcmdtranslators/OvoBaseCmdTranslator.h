#pragma once
// The base of the UI scripts' command translators: a native extension object of the UI runtime,
// published as a script global under its name, whose members are native methods. A method reads
// its arguments by index through the accessors below and returns one script value.
//
// Arguments: an index past the call's own arguments, or an undefined argument, reads as the
// neutral value (0, 0.0, false, ""), so a script that passes fewer arguments than a method reads
// never makes it read another call's values. Main thread, with the runtime lock held (the
// runtime calls methods during its update).

#include <cstdint>

#include "ovo/OvoObjects.h"

namespace Vyk::FE {

class OvoBaseCmdTranslator : public OvoExtObject {
public:
    static constexpr uint32_t kNameSize = 32;     // 31 characters and the terminator
    static constexpr int kHashCapacity = 32;      // the property table's first size

    explicit OvoBaseCmdTranslator(const char* name);
    ~OvoBaseCmdTranslator() override = default;

    const char* GetName() override { return mTranslatorName; }
    void Initialize() override = 0;
    virtual uint32_t GetTranslatorHash() const { return mTranslatorHash; }

    // Argument i (0 the first) converted by the script rules; the neutral value when absent.
    static int32_t GetIntParam(int i);
    static float GetFloatParam(int i);
    static bool GetBoolParam(int i);
    // Argument i as text in the one shared buffer: valid until the next call, so a method that
    // reads two texts copies the first before reading the second.
    static const char* GetStringParam(int i);
    // 0 integer, 1 float, 2 boolean, 3 text (a string or String object), 4 anything else
    // (absent and undefined included).
    enum eParamType : int32_t { kParamInt = 0, kParamFloat = 1, kParamBool = 2, kParamString = 3, kParamOther = 4 };
    static int32_t GetParamType(int i);

    // A member of a record the method returns.
    static void AddReturnParam(OvoValue* object, const char* name, const char* value);
    static void AddReturnParam(OvoValue* object, const char* name, int32_t value);
    static void AddReturnParam(OvoValue* object, const char* name, bool value);
    static void AddReturnParam(OvoValue* object, const char* name, float value);

    // The method's native bound under `name` (the function without its "sMethod_" prefix).
    bool AddMethod(const char* name, OvoNativeFn method);
    uint32_t GetMethodCount() const { return mMethods; }

private:
    char mTranslatorName[kNameSize] = {};
    uint32_t mTranslatorHash = 0;
    uint32_t mMethods = 0;  // bound by Initialize
};

}  // namespace Vyk::FE
