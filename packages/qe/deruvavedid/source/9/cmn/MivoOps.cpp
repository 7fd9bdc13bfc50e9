// The 40 operations of module code. Each gets its component's state (checked when the bank was
// added: layouts fit, pointers lead to checked tables and groups, handles are bound or unbound),
// updates it and returns one word for the routings.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "MivoState.h"
#include "rod9/Mivo.h"
#include "ztcore/ConsoleAddress.h"

namespace Rod9 {

using namespace state;

uint32_t SNDIrandseed[6] = {};

uint32_t iSNDrandom() {
    uint32_t* w = SNDIrandseed;
    const uint32_t old4 = w[4];
    w[4] += w[5];
    uint32_t c = w[4] < old4;
    for (int i = 3; i >= 1; --i) {
        const uint32_t old = w[i];
        w[i] = w[i] + w[i + 1] + c;
        c = w[i] < old;
    }
    w[0] = w[0] + w[1] + c;
    const uint32_t result = w[0];
    // The 192-bit increment, w5 least significant.
    int i = 5;
    while (i >= 0 && ++w[i] == 0) --i;
    // i stops at 0 (or below) only when w5..w1 all wrapped, carrying into w0.
    return i <= 0 ? result + 1u : result;
}

int32_t SNDI_clipint32(int32_t value, int32_t low, int32_t high) {
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

int32_t SNDI_ftoiround(float value) {
    // Bank data can make any float; out-of-range values saturate rather than overflow.
    if (std::isnan(value)) return 0;
    const double x = value >= 0.0f ? double(value) + 0.5 : double(value) - 0.5;
    if (x >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return int32_t(x);
}

namespace {

struct SineTable {
    uint16_t e[257];
    SineTable() {
        for (int i = 0; i < 257; ++i) {
            const double v = 65536.0 * std::sin(double(i) * std::numbers::pi / 512.0);
            e[i] = v >= 65535.0 ? 65535 : uint16_t(v);
        }
    }
};
const SineTable sndsintbl;

void Store(uint8_t* s, uint32_t at, int32_t v) { PutS(s, at, v); }

int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

int32_t UpdateClassDestructor(uint8_t* s) {
    const int32_t r = S32(s, 16);
    Store(s, 16, 0);
    return r;
}

int32_t UpdateClassData(uint8_t* s) { return s[16] ? S32(s, 20) : 0; }

int32_t UpdateGlobalVariable(uint8_t* s) { return S32(s, 24); }

int32_t UpdateCreate(uint8_t* s) {
    const int32_t r = S32(s, 0);
    Store(s, 0, 0);
    return r;
}

int32_t UpdateDestroy(uint8_t* s) {
    if (S32(s, 12) != 0) DestroyModuleInstance(reinterpret_cast<MivoDef::DestroyState*>(s));
    return 0;
}

// Clamps `n` parameters in place against the pairs at `pairs`, when asked to.
void ClampParameters(uint8_t* s, bool clamp, uint32_t pairs, uint32_t params, uint32_t n) {
    if (!clamp) return;
    for (uint32_t i = 0; i < n; ++i)
        Store(s, params + 4 * i, SNDI_clipint32(S32(s, params + 4 * i), S32(s, pairs + 8 * i), S32(s, pairs + 8 * i + 4)));
}

int32_t UpdateCallFunction(uint8_t* s) {
    const bool clamp = s[8] != 0;
    const uint32_t n = s[9];
    const uint32_t trig = 12 + (clamp ? 8 * n : 0);
    ClampParameters(s, clamp, 12, trig + 4, n);
    if (S32(s, trig) != 0)
        Dulk::Function::CallFast(reinterpret_cast<Dulk::FunctionHandle*>(s), reinterpret_cast<Dulk::Parameter*>(s + trig + 4));
    return 0;
}

int32_t UpdateCounter(uint8_t* s) {
    const int32_t low = S32(s, 0), high = S32(s, 4), over = S32(s, 20);
    if (over >= low && over <= high) return over;
    int32_t current = S32(s, 8);
    if (S32(s, 16) > 0) {
        const int64_t next = int64_t(current) + int8_t(s[12]);
        if (next > high) current = low;
        else if (next < low) current = high;
        else current = int32_t(next);
        Store(s, 8, current);
    }
    return current;
}

int32_t UpdateRandom(uint8_t* s) {
    if (S32(s, 12) != 0) {
        const uint32_t range = U32(s, 4);
        const uint32_t draw = iSNDrandom();
        // A range of 0 has no values to draw: the minimum stands.
        Put(s, 8, U32(s, 0) + (range ? draw % range : 0u));
    }
    return S32(s, 8);
}

int32_t UpdateRandomShuffle(uint8_t* s) {
    const uint32_t input = U16(s, 0);
    if (S32(s, input) == 0) return S32(s, 12);
    const uint32_t entry = s[2], range = U16(s, 10);
    const uint32_t avoid = uint32_t(int8_t(s[3]) ? 1 : 0);
    uint32_t index = U16(s, 8);
    const uint32_t n = range - index - avoid;
    // With one value left and the repeat excluded, nothing else can be drawn: take the next one.
    const uint32_t draw = iSNDrandom();
    const uint32_t j = index + (n ? draw % n : 0u);
    auto get = [&](uint32_t k) { return entry == 1 ? uint32_t(s[16 + k]) : U16(s, 16 + 2 * k); };
    auto set = [&](uint32_t k, uint32_t v) {
        if (entry == 1) s[16 + k] = uint8_t(v);
        else Put16(s, 16 + 2 * k, v);
    };
    const uint32_t drawn = get(j);
    set(j, get(index));
    set(index, drawn);
    Put(s, 12, drawn + U32(s, 4));
    ++index;
    if (index >= range) {
        index = 0;
        s[3] = 1;
    } else {
        s[3] = 0;
    }
    Put16(s, 8, index);
    return S32(s, 12);
}

const MivoDef::Table* TableAt(const uint8_t* s, uint32_t at) {
    return static_cast<const MivoDef::Table*>(zt::core::FromConsoleAddress(U32(s, at)));
}

int32_t UpdateRandomWeighted(uint8_t* s) {
    if (S32(s, 16) != 0) {
        const MivoDef::Table* t = TableAt(s, 0);
        const uint32_t r = iSNDrandom() % 100u;
        const uint32_t range = U32(s, 8);
        int32_t sum = 0;
        for (uint32_t i = 0; i < range; ++i) {
            sum += int8_t(t->table[i]);
            if (uint32_t(sum) > r) {
                PutS(s, 12, Wrap(int64_t(S32(s, 4)) + i));
                break;
            }
        }
    }
    return S32(s, 12);
}

int32_t UpdateRangeTrig(uint8_t* s) {
    const int32_t v = S32(s, 20);
    if (v >= S32(s, 0) && v <= S32(s, 4)) {
        if (!s[16]) {
            s[16] = 1, s[17] = 1;
            return 1;
        }
        s[17] = 0;
        return 0;
    }
    if (v >= S32(s, 8) && v <= S32(s, 12)) s[16] = 0;
    s[17] = 0;
    return 0;
}

int32_t UpdateDelayTrig(uint8_t* s) {
    if (S32(s, 8) != 0) PutF(s, 0, 0.0f);
    const float elapsed = F32(s, 0);
    if (elapsed >= 0.0f) {
        if (elapsed >= float(S32(s, 12))) {
            s[4] = 1;
            PutF(s, 0, -1.0f);
            return 1;
        }
        PutF(s, 0, elapsed + gMivoTimerPeriod);
    }
    s[4] = 0;
    return 0;
}

int32_t UpdateStateGen(uint8_t* s) {
    const uint32_t input = U16(s, 0), count = s[2];
    for (uint32_t i = 0; i < count; ++i)
        if (S32(s, input + 4 * i) != 0) {
            Store(s, 4, S32(s, 8 + 4 * i));
            break;
        }
    return S32(s, 4);
}

int32_t UpdateMerge(uint8_t* s) {
    for (uint32_t i = 0; i < s[0]; ++i)
        if (S32(s, 4 + 4 * i) != 0) return 1;
    return 0;
}

void ProgramSegment(uint8_t* s, uint32_t segment) {
    const float duration = F32(s, 24 + 8 * segment), target = F32(s, 28 + 8 * segment);
    PutF(s, 4, duration);
    PutF(s, 8, (target - F32(s, 12)) / duration * gMivoTimerPeriod);
}

int32_t UpdateEnvelope(uint8_t* s) {
    const int32_t c = S32(s, U16(s, 0));
    const int32_t prev = int8_t(s[2]);
    const uint32_t segments = s[16];
    const int32_t release = S16(s, 18);
    uint32_t current = s[3];
    if (c == 1 && prev == 0) {
        current = 0;
        PutF(s, 12, F32(s, 20));
        if (segments) ProgramSegment(s, 0);
        else PutF(s, 12, 0.0f);
    } else if (c == 3 && prev != 3 && int32_t(current) < release) {
        current = uint32_t(release);
        ProgramSegment(s, current);
    } else if ((c == 1 || c == 3) && current < segments) {
        const float remaining = F32(s, 4) - gMivoTimerPeriod;
        PutF(s, 4, remaining);
        if (remaining <= 0.0f) {
            PutF(s, 12, F32(s, 28 + 8 * current));
            ++current;
            if (current < segments) ProgramSegment(s, current);
            else PutF(s, 12, 0.0f);
        } else {
            PutF(s, 12, F32(s, 12) + F32(s, 8));
        }
    } else if (c != 2) {
        PutF(s, 12, 0.0f);
    }
    s[3] = uint8_t(current);
    s[2] = uint8_t(int8_t(c));
    return SNDI_ftoiround(F32(s, 12));
}

int32_t UpdateTable(uint8_t* s) {
    const int32_t input = S32(s, 12);
    if (input == S32(s, 4)) return S32(s, 8);
    Store(s, 4, input);
    const MivoDef::Table* t = TableAt(s, 0);
    const int32_t low = t->minvalue, high = t->maxvalue;
    const uint32_t i = uint32_t(int64_t(SNDI_clipint32(input, low, high)) - low);
    const float resolution = t->resolution;
    int32_t out;
    if (resolution == 1.0f) {
        out = t->Entry(i);
    } else {
        const float p = float(i) * resolution;
        uint32_t k = uint32_t(p);
        const uint32_t last = uint32_t(t->numentries) - 1;
        if (k > last) k = last;
        const float f = p - float(k);
        const uint32_t k1 = k + 1 > last ? last : k + 1;
        out = SNDI_ftoiround(float(t->Entry(k)) + f * float(t->Entry(k1) - t->Entry(k)));
    }
    Store(s, 8, out);
    return out;
}

int32_t UpdateDelayLine(uint8_t* s) {
    const uint32_t input = U16(s, 0), slots = U16(s, 2);
    int32_t delay = S32(s, input + 4);
    uint32_t in = U16(s, 4), out = U16(s, 6);
    if (delay != S32(s, 8)) {
        Store(s, 8, delay);
        if (delay < 0) delay = 0;
        const float wanted = 0.5f + float(delay) / gMivoTimerPeriod;
        uint32_t n = !(wanted >= 0.0f) ? 0u : wanted >= float(slots - 1) ? slots - 1 : uint32_t(wanted);
        if (n > slots - 1) n = slots - 1;
        in = out + n;
    }
    if (in >= slots) in -= slots;
    if (out >= slots) out = 0;
    Store(s, 12 + 4 * in, S32(s, input));
    const int32_t r = S32(s, 12 + 4 * out);
    Put16(s, 4, in + 1);
    Put16(s, 6, out + 1);
    return r;
}

int32_t UpdateMux(uint8_t* s) {
    const int32_t select = S32(s, 4);
    return select >= 1 && select <= s[0] ? S32(s, 8 + 4 * uint32_t(select - 1)) : 0;
}

int32_t UpdateDemux(uint8_t* s) {
    const int32_t count = s[0];
    const int32_t prev = S16(s, 2), select = S32(s, 4);
    if (prev >= 1 && prev <= count) Store(s, 12 + 4 * uint32_t(prev - 1), 0);
    if (select >= 1 && select <= count) {
        Store(s, 12 + 4 * uint32_t(select - 1), S32(s, 8));
        Put16(s, 2, uint32_t(select));
    }
    return count ? S32(s, 12) : 0;
}

int32_t UpdateMin(uint8_t* s) {
    int32_t r = S32(s, 4);
    for (uint32_t i = 1; i < s[0]; ++i) r = std::min(r, S32(s, 4 + 4 * i));
    return r;
}

int32_t UpdateMax(uint8_t* s) {
    int32_t r = S32(s, 4);
    for (uint32_t i = 1; i < s[0]; ++i) r = std::max(r, S32(s, 4 + 4 * i));
    return r;
}

int32_t UpdateScale(uint8_t* s) {
    float product = 1.0f;
    for (uint32_t i = 0; i < s[0]; ++i) product *= float(S32(s, 8 + 4 * i));
    return SNDI_ftoiround(product * F32(s, 4));
}

int32_t Sum(const uint8_t* s, uint32_t at, uint32_t n) {
    uint32_t r = 0;
    for (uint32_t i = 0; i < n; ++i) r += U32(s, at + 4 * i);
    return int32_t(r);
}

int32_t UpdateAdd(uint8_t* s) { return Sum(s, 4, s[0]); }
int32_t UpdateSubtract(uint8_t* s) { return int32_t(U32(s, 0) - U32(s, 4)); }
int32_t UpdateMultiply(uint8_t* s) { return int32_t(U32(s, 0) * U32(s, 4)); }

int32_t Divide(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return Wrap(-int64_t(a));  // the one quotient that leaves 32 bits
    return a / b;
}

int32_t UpdateDivide(uint8_t* s) { return Divide(S32(s, 0), S32(s, 4)); }

int32_t UpdateModulo(uint8_t* s) {
    const int32_t a = S32(s, 0), b = S32(s, 4);
    if (b == 0 || b == -1) return 0;
    return a - (a / b) * b;
}

int32_t UpdateOscillator(uint8_t* s) {
    const int32_t period = S32(s, 8);
    if (period <= 0) return 0;
    const float step = gMivoTimerPeriod / float(period);
    float p = F32(s, 4);
    if (p >= 1.0f) p -= std::floor(p);
    const float a = float(S32(s, 12));
    float v;
    switch (s[0]) {
    case 0: v = float(iSNDsin(SNDI_ftoiround(1024.0f * p))) * a / 65536.0f; break;
    case 1: v = p >= 0.5f ? a : 0.0f; break;
    case 2: v = p * a; break;
    default: v = p < 0.5f ? 2.0f * p * a : 2.0f * (1.0f - p) * a; break;
    }
    PutF(s, 4, p + step);
    return SNDI_ftoiround(v);
}

int32_t UpdateRamp(uint8_t* s) {
    const int32_t target = S32(s, 24), time = S32(s, 16);
    float current = F32(s, 0);
    if (float(target) == current) return target;
    if (target != S32(s, 8) || time != S32(s, 12)) {
        Store(s, 8, target);
        Store(s, 12, time);
        if (time <= 0) {
            PutF(s, 0, float(target));
            return target;
        }
        PutF(s, 4, (float(target) - current) * gMivoTimerPeriod / float(time) / 4096.0f);
    }
    const float step = F32(s, 4);
    current += step * float(S32(s, 20));
    if (step >= 0.0f ? current > float(target) : current < float(target)) current = float(target);
    PutF(s, 0, current);
    return SNDI_ftoiround(current);
}

int32_t UpdateAddMax(uint8_t* s) { return std::min(Sum(s, 8, s[0]), S32(s, 4)); }
int32_t UpdateSubtractMin(uint8_t* s) { return std::max(int32_t(U32(s, 4) - U32(s, 8)), S32(s, 0)); }
int32_t UpdateMultiplyMax(uint8_t* s) { return std::min(int32_t(U32(s, 4) * U32(s, 8)), S32(s, 0)); }
int32_t UpdateMin2(uint8_t* s) { return std::min(S32(s, 0), S32(s, 4)); }
int32_t UpdateMax2(uint8_t* s) { return std::max(S32(s, 0), S32(s, 4)); }
int32_t UpdateScale2(uint8_t* s) { return SNDI_ftoiround(F32(s, 0) * (float(S32(s, 4)) * float(S32(s, 8)))); }
int32_t UpdateAdd2(uint8_t* s) { return int32_t(U32(s, 0) + U32(s, 4)); }

int32_t UpdateFunction(uint8_t* s) {
    const int32_t r = s[25];
    s[25] = 0;
    return r;
}

int32_t UpdateControlClass(uint8_t* s) {
    const bool clamp = s[12] != 0;
    const uint32_t n = s[13];
    const uint32_t ctor = 16 + (clamp ? 8 * n : 0), dtor = ctor + 4, params = ctor + 8;
    auto* pClass = reinterpret_cast<ptr32<Dulk::Class>*>(s + 8);
    auto* p = reinterpret_cast<Dulk::Parameter*>(s + params);
    if (S32(s, dtor) != 0) {
        if (Dulk::Class* c = pClass->get()) Dulk::Class::Release(c);
        *pClass = nullptr;
    } else if (S32(s, ctor) != 0 && !*pClass) {
        ClampParameters(s, clamp, 16, params, n);
        Dulk::Class* created = nullptr;
        Dulk::Class::CreateInstanceFast(reinterpret_cast<Dulk::ClassHandle*>(s), p, &created);
        *pClass = created;
    } else if (Dulk::Class* c = pClass->get()) {
        ClampParameters(s, clamp, 16, params, n);
        Dulk::Class::SetMemberDataFast(c, p);
    }
    int32_t refs = 0;
    if (const Dulk::Class* c = pClass->get()) Dulk::Class::GetRefCount(c, &refs);
    return refs;
}

int32_t UpdateSetGlobalVariable(uint8_t* s) {
    const int32_t value = S32(s, 20);
    if (value != S32(s, 16)) {
        Store(s, 16, value);
        Dulk::Parameter p;
        p.setInt(SNDI_clipint32(value, S32(s, 8), S32(s, 12)));
        Dulk::GlobalVariable::SetFast(reinterpret_cast<Dulk::GlobalVariableHandle*>(s), &p);
    }
    return 0;
}

}  // namespace

int32_t iSNDsin(int32_t angle) {
    const uint32_t q = (uint32_t(angle) >> 8) & 3, i = uint32_t(angle) & 0xFF;
    switch (q) {
    case 0: return sndsintbl.e[i];
    case 1: return sndsintbl.e[256 - i];
    case 2: return -int32_t(sndsintbl.e[i]);
    default: return -int32_t(sndsintbl.e[256 - i]);
    }
}

// The player operation lives with the players.
int32_t UpdatePlayerOp(uint8_t* s);

const MivoOperation sndmivofuncs[MivoDef::kNumOperations] = {
    UpdateClassDestructor, UpdateClassData,    UpdateGlobalVariable, UpdateCreate,        UpdateDestroy,
    UpdateCallFunction,    UpdateCounter,      UpdateRandom,         UpdateRandomShuffle, UpdateRandomWeighted,
    UpdateRangeTrig,       UpdateDelayTrig,    UpdateStateGen,       UpdateMerge,         UpdateEnvelope,
    UpdateTable,           UpdateDelayLine,    UpdateMux,            UpdateDemux,         UpdateMin,
    UpdateMax,             UpdateScale,        UpdateAdd,            UpdateSubtract,      UpdateMultiply,
    UpdateDivide,          UpdateModulo,       UpdatePlayerOp,       UpdateOscillator,    UpdateRamp,
    UpdateAddMax,          UpdateSubtractMin,  UpdateMultiplyMax,    UpdateMin2,          UpdateMax2,
    UpdateScale2,          UpdateAdd2,         UpdateFunction,       UpdateControlClass,  UpdateSetGlobalVariable,
};

void InterpretModule(const uint8_t* code, uint8_t* s) {
    for (;;) {
        const uint8_t op = code[0];
        if (op == MivoDef::kEndOfCode) return;
        const uint32_t routings = code[1];
        // The destroy component may free the block; it is the last record and has no routings,
        // so after it only the code's end marker is read.
        const int32_t step = S32(code, 4 + 8 * routings);
        const int32_t result = sndmivofuncs[op](s);
        for (uint32_t r = 0; r < routings; ++r) {
            const int32_t from = S32(code, 4 + 8 * r), to = S32(code, 8 + 8 * r);
            if (from == -1) PutS(s, uint32_t(to), result);
            else std::memcpy(s + to, s + from, 4);
        }
        s += step;
        code += 8 + 8 * routings;
    }
}

}  // namespace Rod9

namespace MivoDef {

int32_t Table::Entry(uint32_t i) const {
    switch (sizeofentry) {
    case 1: return int8_t(table[i]);
    case 2: return int16_t(uint16_t(Rod9::state::U16(table, 2 * i)));
    default: return Rod9::state::S32(table, 4 * i);
    }
}

}  // namespace MivoDef
