#include "dizov/StringUtil.h"

#include "ztcore/PooledString.h"
#include "ztcore/Stdc.h"
#include "ztcore/ZtHash.h"

namespace dizov {

namespace {
// The "C" locale's upper case: only ASCII letters change, so results never depend on the host.
int Upper(char c) {
    const int u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
}
}  // namespace

int stricmp(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const int d = Upper(*a) - Upper(*b);
        if (d != 0 || *a == '\0' || *b == '\0') return d;
    }
}

int strnicmp(const char* a, const char* b, int n) {
    for (; n > 0; --n, ++a, ++b) {
        const int d = Upper(*a) - Upper(*b);
        if (d != 0 || *a == '\0' || *b == '\0') return d;
    }
    return 0;
}

bool string_no_case_less::operator()(const char* a, const char* b) const {
    return zt::core::stdc::StringNoCaseCompare(a, b) < 0;
}

float bracket(float minimum, float value, float maximum) {
    if (value < minimum) return minimum;
    return maximum < value ? maximum : value;
}

uint32_t hash<Util::PooledString>::operator()(const Util::PooledString& text) const {
    return zt::ZtHash32String(text.c_str(), zt::ZTHASH32_INIT);
}

}  // namespace dizov
