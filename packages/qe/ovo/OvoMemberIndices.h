#pragma once
// The fixed member names of the built-in classes, each mapped to the code its class dispatches
// on. Unlike member tables these match exactly and case-sensitively. Each index rejects a name
// whose length lies outside its words' range before comparing anything; the words themselves are
// kept sorted and found by binary search, which is collision-free by construction.

#include <cstddef>
#include <cstdint>

struct OvoMemberWord {
    const char* name;
    int32_t code;
};

#define OVO_MEMBER_INDEX(Name)                                                   \
    class Name {                                                                 \
    public:                                                                      \
        static const OvoMemberWord* in_word_set(const char* text, size_t length); \
        static int32_t Code(const char* text);  /* 0: not a member */            \
    };

OVO_MEMBER_INDEX(ObjectIndex)
OVO_MEMBER_INDEX(KeyMembersIndex)
OVO_MEMBER_INDEX(MathMembersIndex)
OVO_MEMBER_INDEX(LoadVarsMembersIndex)
OVO_MEMBER_INDEX(SpriteMembersIndex)
OVO_MEMBER_INDEX(TextFormatMembersIndex)
OVO_MEMBER_INDEX(ArrayMembersIndex)
OVO_MEMBER_INDEX(StringMembersIndex)

#undef OVO_MEMBER_INDEX

// Codes of the indices the object model dispatches on.
enum ObjectIndexCode : int32_t {
    kObj_target = 1, kObj_this = 2, kObj_root = 3, kObj_Key = 4, kObj_Math = 5, kObj_level0 = 6,
    kObj_level9 = 15, kObj_parent = 16, kObj_extern = 17, kObj_super = 18, kObj_global = 19,
    kObj_Mouse = 20, kObj_level10 = 21, kObj_level24 = 35, kObj_String = 36, kObj_Stage = 37,
    kObj_AlternateInput = 38,
};

enum ArrayIndexCode : int32_t {
    kArr_length = 1, kArr_concat, kArr_join, kArr_pop, kArr_push, kArr_shift, kArr_unshift, kArr_reverse,
    kArr_sort, kArr_splice, kArr_slice, kArr_sortOn, kArr_toString,
};

enum StringIndexCode : int32_t {
    kStr_length = 1, kStr_charAt, kStr_charCodeAt, kStr_concat, kStr_fromCharCode, kStr_indexOf,
    kStr_lastIndexOf, kStr_slice, kStr_split, kStr_substr, kStr_substring, kStr_toLowerCase, kStr_toUpperCase,
};
