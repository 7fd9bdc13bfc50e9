#include "VAZ/VazTake.h"

#include "VAZ/VazContexts.h"

namespace VAZ {

namespace {

uint32_t InnerKeys(uint32_t intervals) { return intervals > 2 ? intervals - 2 : 0; }
uint32_t InnerBounds(uint32_t intervals) { return intervals > 1 ? intervals - 1 : 0; }

uint64_t ElementWords(const VARAravIdud& b, uint32_t e) {
    const VAZElementCount& c = b.ElementCounts[ChannelOf(e)];
    const uint64_t count = IsKeyElement(e) ? uint16_t(c.nKeys) : uint16_t(c.nIntervals);
    return (count * StoredBits(e) + 31) / 32;
}

// Where the element data starts: the head and both u16 tables, padded to 4 bytes.
uint64_t DataStart(const VARAravIdud& b) {
    uint64_t halves = 0;
    for (const VAZElementCount& c : b.ElementCounts) halves += InnerKeys(c.nIntervals) + InnerBounds(c.nIntervals);
    return (VARAravIdud::kHeadSize + 2 * halves + 3) & ~uint64_t(3);
}

uint16_t Code(float x) {
    if (!(x == x)) x = 0.0f;
    return uint16_t(RoundFloatToInt(Clamp(x, 0.0f, 1.0f) * 65535.0f));
}

const RARAredezoZuda* Desc(uint32_t e) {
    return TheDAVAvidivuZozudev ? TheDAVAvidivuZozudev->GetElementDescByIndex(e) : nullptr;
}

VAZValue DefaultOf(uint32_t e) {
    const RARAredezoZuda* d = Desc(e);
    return d ? d->vDefaultValue : VAZValue{};
}

float AsFloat(uint32_t e, VAZValue v) {
    const RARAredezoZuda* d = Desc(e);
    if (!d || d->IsFloat()) return v.f;
    return d->nDataType == 0 ? float(v.i) : float(v.u);
}

int32_t AsInt(uint32_t e, VAZValue v) {
    const RARAredezoZuda* d = Desc(e);
    return d && d->IsFloat() ? RoundFloatToInt(v.f) : v.i;
}

}  // namespace

uint32_t VARAravIdud::ComputeActualSize() const {
    uint64_t size = DataStart(*this);
    for (uint32_t e = 0; e < kNumElements; ++e) size += 4 * ElementWords(*this, e);
    return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(size);
}

bool VARAravIdud::Check(uint32_t available, const char*& why) const {
    if (available < kHeadSize) {
        why = "take block cut short";
        return false;
    }
    if (ComputeActualSize() > available) {
        why = "take block larger than its record";
        return false;
    }
    for (uint32_t c = 0; c < kNumChannels; ++c) {
        const uint32_t intervals = ElementCounts[c].nIntervals, keys = ElementCounts[c].nKeys;
        if (intervals == 0) continue;
        if (keys < 2) {
            why = "channel with intervals and under 2 keys";
            return false;
        }
        const le<uint16_t>* k = KeyIndices(c);
        for (uint32_t i = 0; i < InnerKeys(intervals); ++i)
            if (uint32_t(k[i]) >= keys - 1) {
                why = "key index past the channel's keys";
                return false;
            }
    }
    return true;
}

const le<uint16_t>* VARAravIdud::KeyIndices(uint32_t channel) const {
    uint32_t before = 0;
    for (uint32_t c = 0; c < channel && c < kNumChannels; ++c) before += InnerKeys(ElementCounts[c].nIntervals);
    return reinterpret_cast<const le<uint16_t>*>(reinterpret_cast<const uint8_t*>(this) + kHeadSize) + before;
}

const le<uint16_t>* VARAravIdud::Parameters(uint32_t channel) const {
    uint32_t before = 0;
    for (const VAZElementCount& c : ElementCounts) before += InnerKeys(c.nIntervals);
    for (uint32_t c = 0; c < channel && c < kNumChannels; ++c) before += InnerBounds(ElementCounts[c].nIntervals);
    return reinterpret_cast<const le<uint16_t>*>(reinterpret_cast<const uint8_t*>(this) + kHeadSize) + before;
}

const uint8_t* VARAravIdud::ElementData(uint32_t element) const {
    uint64_t offset = DataStart(*this);
    for (uint32_t e = 0; e < element && e < kNumElements; ++e) offset += 4 * ElementWords(*this, e);
    return reinterpret_cast<const uint8_t*>(this) + offset;
}

void RIVEriveda::Init() {
    nKeys = nIntervals = 0;
    nCurrentInterval = kNoInterval;
    pKeyIndices = pParameters = nullptr;
}

uint32_t RIVEriveda::Code(uint32_t i) const {
    if (i == 0) return 0;
    if (i >= nIntervals) return 65535;
    return pParameters[i - 1];
}

bool RIVEriveda::SetParameter(float t, float& start, float& end) {
    const uint16_t before = nCurrentInterval;
    if (!(t == t)) t = 0.0f;
    if (nIntervals == 0) {
        start = 0.0f;
        end = 1.0f;
        nCurrentInterval = kNoInterval;
        return before != nCurrentInterval;
    }
    const uint32_t q = VAZ::Code(t);
    const uint32_t n = nCurrentInterval;
    const bool last = n + 1 == nIntervals;
    if (n < nIntervals && Code(n) <= q && (last ? q <= Code(n + 1) : q < Code(n + 1))) {
        start = float(Code(n)) / 65535.0f;
        end = float(Code(n + 1)) / 65535.0f;
        return false;
    }
    if (t < 0.0f || t > 1.0f) {
        start = 0.0f;
        end = 1.0f;
        nCurrentInterval = kNoInterval;
        return before != nCurrentInterval;
    }
    uint32_t lo = 0, hi = nIntervals - 1u;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (q < Code(mid + 1)) hi = mid;
        else lo = mid + 1;
    }
    nCurrentInterval = uint16_t(lo);
    start = float(Code(lo)) / 65535.0f;
    end = float(Code(lo + 1)) / 65535.0f;
    return before != nCurrentInterval;
}

int32_t RIVEriveda::GetKeyIndex(uint32_t i) const {
    if (i == 0) return 0;
    if (i + 1 >= nIntervals) return int32_t(nKeys) - 2;
    return pKeyIndices[i - 1];
}

float RIVEriveda::GetIntervalParameter(uint32_t i) const { return float(Code(i)) / 65535.0f; }

float RIVEriveda::GetIntervalSize(uint32_t i) const {
    if (i == kNoInterval) return 1.0f;
    return GetIntervalParameter(i + 1) - GetIntervalParameter(i);
}

bool RIVEriveda::IsHardCut(uint32_t i, int direction) const {
    const int64_t j = direction == 0 ? int64_t(i) - 1 : int64_t(i) + 1;
    if (i >= nIntervals || j < 0 || j >= nIntervals) return true;
    const int32_t d = GetKeyIndex(i) - GetKeyIndex(uint32_t(j));
    return d > 1 || d < -1;
}

ZUZAruz::ZUZAruz() {
    for (VAZValue& v : Values) v.u = 0;
    for (RIVEriveda& c : Channels) c.Init();
    for (const uint8_t*& p : ElementData) p = nullptr;
    SetData(nullptr, 0.0f);
}

void ZUZAruz::SetData(const VARAravIdud* data, float t) {
    fLength = 0.0f;
    SetDataPointers(data, false);
    SetParameter(t, true, false);
}

void ZUZAruz::SetDataPointers(const VARAravIdud* data, bool subtake) {
    const auto keep = [subtake](uint32_t channel) { return subtake && channel == ASSEMBLY; };
    if (!data) {
        for (uint32_t c = 0; c < kNumChannels; ++c)
            if (!keep(c)) Channels[c].Init();
        for (uint32_t e = 0; e < kNumElements; ++e)
            if (!keep(ChannelOf(e))) {
                Values[e].u = 0;
                ElementData[e] = nullptr;
            }
    } else {
        for (uint32_t c = 0; c < kNumChannels; ++c) {
            if (keep(c)) continue;
            RIVEriveda& ch = Channels[c];
            ch.nIntervals = data->ElementCounts[c].nIntervals;
            ch.nKeys = data->ElementCounts[c].nKeys;
            ch.nCurrentInterval = RIVEriveda::kNoInterval;  // new tables: the next search starts afresh
            ch.pKeyIndices = data->KeyIndices(c);
            ch.pParameters = data->Parameters(c);
        }
        const uint8_t* p = data->ElementData(0);
        for (uint32_t e = 0; e < kNumElements; ++e) {
            if (!keep(ChannelOf(e))) ElementData[e] = p;
            p += 4 * ElementWords(*data, e);
        }
    }
    pSubTakeData = subtake ? data : nullptr;
    if (!subtake) pTakeData = data;
}

VAZValue ZUZAruz::GetValue(uint32_t e, uint32_t index) const {
    if (e >= kNumElements) return VAZValue{};
    const RIVEriveda& c = Channels[ChannelOf(e)];
    const uint32_t count = IsKeyElement(e) ? c.nKeys : c.nIntervals;
    const RARAredezoZuda* d = Desc(e);
    if (!d || c.nIntervals == 0 || index >= count || !ElementData[e]) return DefaultOf(e);
    return d->Decode(ElementData[e], index);
}

float ZUZAruz::GetValueFloat(uint32_t e) const { return e < kNumElements ? AsFloat(e, Values[e]) : 0.0f; }
int32_t ZUZAruz::GetValueInt(uint32_t e) const { return e < kNumElements ? AsInt(e, Values[e]) : 0; }
float ZUZAruz::GetValueFloat(uint32_t e, uint32_t index) const { return AsFloat(e, GetValue(e, index)); }
int32_t ZUZAruz::GetValueInt(uint32_t e, uint32_t index) const { return AsInt(e, GetValue(e, index)); }

float ZUZAruz::GetSlope(uint32_t e, uint32_t channel, uint32_t i, int end) const {
    const RIVEriveda& c = Channels[channel];
    const int32_t k = c.GetKeyIndex(i);
    const auto value = [&](int32_t key) { return key < 0 ? AsFloat(e, DefaultOf(e)) : GetValueFloat(e, uint32_t(key)); };
    const float d = value(k + 1) - value(k);
    const RARAredezoZuda* desc = Desc(e);
    if (!desc || desc->nCubicLinear == kNoElement || GetValueInt(desc->nCubicLinear, i) == 0) return d;
    float tangent = d;
    const int64_t j = end == 0 ? int64_t(i) - 1 : int64_t(i) + 1;
    if (i < c.nIntervals && j >= 0 && j < c.nIntervals) {
        const int32_t kj = c.GetKeyIndex(uint32_t(j));
        const bool joined = end == 0 ? kj + 1 == k : kj == k + 1;
        if (joined) {
            const float dj = value(kj + 1) - value(kj);
            const float w = c.GetIntervalSize(i), a = c.GetIntervalSize(uint32_t(j));
            float u = 1.0f, v = 0.0f;
            if (w + a > 0.00001f) {
                u = a / (w + a);
                v = 1.0f - u;
            }
            if (a > 0.00001f) v = v * w / a;
            tangent = d * u + v * dj;
        }
    }
    if (desc->nTangentScale != kNoElement) tangent *= GetValueFloat(desc->nTangentScale, uint32_t(k + end));
    return tangent;
}

float ZUZAruz::GetLength() const {
    if (!pTakeData) return 0.0f;
    return fLength > 0.0f ? fLength : float(pTakeData->Length);
}

void ZUZAruz::SetLength(float seconds) {
    if (pTakeData) fLength = seconds > 0.0f ? seconds : 0.0f;
}

float ZUZAruz::GetSubTakeLength() const { return pSubTakeData ? float(pSubTakeData->Length) : 0.0f; }

bool ZUZAruz::AdvanceChannel(uint32_t channel, bool force, float t) {
    RIVEriveda& c = Channels[channel];
    float start = 0.0f, end = 1.0f;
    const bool changed = c.SetParameter(t, start, end);
    const RIVErivedaDescription& desc = RIVErivedaDescriptions[channel];
    if (changed || force) {
        if (c.nIntervals > 0) {
            const uint32_t n = c.nCurrentInterval;
            const int32_t k = c.GetKeyIndex(n);
            for (uint32_t i = 0; i < desc.NumKeyElements; ++i) {
                const uint32_t e = desc.KeyElements[i];
                Cubic1D& cubic = Cubics[e];
                cubic.SetVal(GetValueFloat(e, uint32_t(k)));
                cubic.SetValDesired(GetValueFloat(e, uint32_t(k + 1)));
                cubic.SetDVal(GetSlope(e, channel, n, 0));
                cubic.SetDValDesired(GetSlope(e, channel, n, 1));
                cubic.MakeCoeffs();
            }
            for (uint32_t i = 0; i < desc.NumIntervalElements; ++i) {
                const uint32_t e = desc.IntervalElements[i];
                Values[e] = GetValue(e, n);
            }
        } else {
            for (uint32_t i = 0; i < desc.NumKeyElements; ++i) {
                const uint32_t e = desc.KeyElements[i];
                Cubic1D& cubic = Cubics[e];
                const float def = AsFloat(e, DefaultOf(e));
                cubic.SetVal(def);
                cubic.SetValDesired(def);
                cubic.SetDVal(0.0f);
                cubic.SetDValDesired(0.0f);
                cubic.MakeCoeffs();
            }
            for (uint32_t i = 0; i < desc.NumIntervalElements; ++i) Values[desc.IntervalElements[i]] = DefaultOf(desc.IntervalElements[i]);
        }
    }
    // A zero-width interval can only hold t at its end.
    const float u = end > start ? (t - start) / (end - start) : 1.0f;
    for (uint32_t i = 0; i < desc.NumKeyElements; ++i) {
        const uint32_t e = desc.KeyElements[i];
        const float v = Cubics[e].GetVal(u);
        const RARAredezoZuda* d = Desc(e);
        if (!d || d->IsFloat()) Values[e].f = v;
        else Values[e].i = RoundFloatToInt(v);
    }
    return changed;
}

bool ZUZAruz::SetParameter(float t, bool force, bool subtake) {
    if (!(t == t)) t = 0.0f;
    t = Clamp(t, 0.0f, 1.0f);
    if (!force && t == fParameter) return false;
    fParameter = t;
    if (Channels[ASSEMBLY].nIntervals > 0 && !subtake) {
        const bool changed = AdvanceChannel(ASSEMBLY, force, t);
        if (GetValueInt(CONTAINS_SUBTAKE) != 0) {
            SetSubTake(GetValueInt(TAKE_NUMBER), false);
            if (pSubTakeData) {
                const float subLength = pSubTakeData->Length;
                const float mainLength = pTakeData ? float(pTakeData->Length) : 0.0f;
                const float from = Channels[ASSEMBLY].GetIntervalParameter(Channels[ASSEMBLY].nCurrentInterval);
                // A sub-take without length has nothing to play: it stands at its end.
                float s = subLength > 0.0f ? GetValueFloat(TAKE_START) + (t - from) * (mainLength / subLength) : 1.0f;
                if (!(s == s)) s = 0.0f;
                fSubParameter = Clamp(s, 0.0f, 1.0f);
                for (uint32_t c = 0; c < kNumChannels; ++c)
                    if (c != ASSEMBLY) AdvanceChannel(c, changed || force, fSubParameter);
            }
        } else {
            Values[SHAKE_AMPLITUDE].f = 0.0f;
            Values[SHAKE_FREQUENCY].f = 0.0f;
        }
        return changed;
    }
    for (uint32_t c = 0; c < kNumChannels; ++c) AdvanceChannel(c, force, t);
    return false;
}

void ZUZAruz::SetSubTake(int32_t number, bool restart) {
    const ZADOvodo* group = TheDUREvovoriVodurad ? TheDUREvovoriVodurad->FindGroupOfTake(pTakeData) : nullptr;
    if (!group) return;
    const int32_t current = pSubTakeData ? group->GetTakeNumber(pSubTakeData) : -1;
    if (number == current) return;
    const VARAravIdud* take = group->GetTake(number);
    if (!take) return;  // not in the list: the previous sub-take stays
    SetDataPointers(take, true);
    if (restart) SetParameter(0.0f, true, true);
}

}  // namespace VAZ
