#pragma once
// A growable text on the kit heap; holds the composed type names of template classes.

#include <cstdint>

namespace RuRode {

class sstring {
public:
    sstring() = default;
    ~sstring();
    sstring(const sstring&) = delete;
    sstring& operator=(const sstring&) = delete;

    void add(const char* text);  // appends: a new string of the joint length replaces the old one
    uint32_t length() const;     // 0 when empty
    const char* c_str() const { return mText ? mText : ""; }

private:
    char* mText = nullptr;  // null when empty
};

}  // namespace RuRode
