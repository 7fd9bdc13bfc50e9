#include "Zadivo/Attribute.h"

#include <cmath>
#include <cstring>

#include "ZadivoFormat/DataFormat.h"

namespace Zadivo {

namespace {

// A record's value lies at the first 16-byte boundary after its 36-byte head.
const uint8_t* RecordValue(const AttributeHeader_& r) {
    const uintptr_t at = (reinterpret_cast<uintptr_t>(&r) + sizeof(AttributeHeader_) + 15u) & ~uintptr_t(15u);
    return reinterpret_cast<const uint8_t*>(at);
}

float ReadBE(const uint8_t* p) { return *reinterpret_cast<const be<float>*>(p); }

}  // namespace

Attribute::Attribute() { std::memset(mAttrBuffer, 0, sizeof(mAttrBuffer)); }

Attribute::Attribute(const Util::FastString<30>& name, float value) : Attribute() {
    mName = name;
    SetFloat(value);
}

Attribute::Attribute(const AttributeHeader_& record, float time, float length, uint8_t flags) : Attribute() {
    Init(record, time, length, flags);
}

void Attribute::Init(const AttributeHeader_& record, float, float length, uint8_t flags) {
    mName = record.mName.Get();
    mType = int8_t(record.mAttributeType);
    mFlags = flags;
    if (flags & kAttrUntimed) {
        mBeginTime = mEndTime = -1.0f;
    } else {
        mBeginTime = length * float(record.mBeginTime);
        mEndTime = length * float(record.mEndTime);
    }
    std::memset(mAttrBuffer, 0, sizeof(mAttrBuffer));
    const uint8_t* v = RecordValue(record);
    switch (record.mAttributeType) {
        case kFloat: SetFloat(ReadBE(v)); break;
        case kVector: {
            float f[4];
            for (uint32_t i = 0; i < 4; ++i) f[i] = ReadBE(v + 4 * i);
            std::memcpy(mAttrBuffer, f, 16);
            break;
        }
        case kContact: {
            AttributeContact c;
            c.mBoneName = reinterpret_cast<const Util::StoredFastString<30>*>(v)->Get();
            c.mInContact = ReadBE(v + 20);
            SetContact(c);
            break;
        }
        default: break;
    }
}

float Attribute::GetFloat() const {
    float f;
    std::memcpy(&f, mAttrBuffer, 4);
    return f;
}
void Attribute::SetFloat(float v) { std::memcpy(mAttrBuffer, &v, 4); }
void Attribute::GetVector(float out[3]) const { std::memcpy(out, mAttrBuffer, 12); }
void Attribute::SetVector(const float v[3]) { std::memcpy(mAttrBuffer, v, 12); }
AttributeContact Attribute::GetContact() const {
    AttributeContact c;
    std::memcpy(static_cast<void*>(&c), mAttrBuffer, sizeof(c));
    return c;
}
void Attribute::SetContact(const AttributeContact& c) { std::memcpy(mAttrBuffer, static_cast<const void*>(&c), sizeof(c)); }

void Attribute::MultBy(float w) {
    if (IsUntimed()) {
        mBeginTime = mEndTime = -1.0f;
    } else {
        mBeginTime *= w, mEndTime *= w;
    }
    switch (mType) {
        case kFloat: SetFloat(GetFloat() * w); break;
        case kVector: {
            float v[3];
            GetVector(v);
            for (float& x : v) x *= w;
            SetVector(v);
            break;
        }
        case kContact: {
            AttributeContact c = GetContact();
            c.mInContact *= w;
            SetContact(c);
            break;
        }
        default: break;
    }
}

void Attribute::MultAdd(const Attribute& other, float w) {
    if (!IsUntimed()) mBeginTime += other.mBeginTime * w, mEndTime += other.mEndTime * w;
    switch (mType) {
        case kFloat: SetFloat(GetFloat() + other.GetFloat() * w); break;
        case kVector: {
            float a[3], b[3];
            GetVector(a), other.GetVector(b);
            for (uint32_t i = 0; i < 3; ++i) a[i] += b[i] * w;
            SetVector(a);
            break;
        }
        case kContact: {
            AttributeContact c = GetContact();
            c.mInContact += other.GetContact().mInContact * w;
            SetContact(c);
            break;
        }
        default: break;
    }
}

void Attribute::Mirror(const HierarchyData& h) {
    if (mType == kVector) {
        float v[3];
        GetVector(v);
        v[0] = -v[0];
        SetVector(v);
    } else if (mType == kContact) {
        AttributeContact c = GetContact();
        const int32_t bone = h.GetBone(c.mBoneName);
        const int32_t n = int32_t(uint32_t(h.mNbBones));
        if (bone >= 0 && bone < n) {
            const int32_t partner = h.Mirrors()[bone];
            if (partner >= 0 && partner < n) c.mBoneName = h.GetNames()[partner].Get();
        }
        SetContact(c);
    }
}

void Attributes::Blend(const Attributes& first, const Attributes& second, float w) {
    uint32_t j = 0;
    for (uint32_t i = 0; i < first.Size() && j < second.Size(); ++i) {
        while (j < second.Size() && second[j].mName < first[i].mName) ++j;
        if (j == second.Size()) break;
        if (!(second[j].mName == first[i].mName)) continue;
        Attribute a = first[i];
        a.MultBy(1.0f - w);
        a.MultAdd(second[j], w);
        Push(a);
    }
}

const Attribute* Attributes::Find(const Util::FastString<30>& name) const {
    for (const Attribute& a : *this)
        if (a.mName == name) return &a;
    return nullptr;
}

bool SettableAtt::HasSimilarValue(float v, bool isNorm) const {
    return IsNorm() == isNorm && std::fabs(mAttr.GetFloat() - v) < 0.0001f;
}

const SettableAtt* SettableAtts::Find(const Util::FastString<30>& name) const {
    for (const SettableAtt& a : *this)
        if (a.mAttr.mName == name) return &a;
    return nullptr;
}

}  // namespace Zadivo
