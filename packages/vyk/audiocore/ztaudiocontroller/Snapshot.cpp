#include "audiocore/ztaudiocontroller/Snapshot.h"

#include <cmath>
#include <cstring>
#include <new>

namespace zt::audio::controller {

namespace {

constexpr float kHalfPi = 1.5707964f;

template <class T>
T Load(const uint8_t (&bytes)[8]) {
    T v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

template <class T>
void Store(uint8_t (&bytes)[8], T v) {
    std::memset(bytes, 0, 8);
    std::memcpy(bytes, &v, sizeof v);
}

// The curve's share of the way at t.
double Shape(int curve, float t) {
    switch (curve) {
        case 1: return float(std::sin(double(t * kHalfPi)));
        case 2: return 1.0 - double(float(std::sin(double(t * kHalfPi + kHalfPi))));
        default: return t;
    }
}

SnapshotBinary* Snapshots(const SnapshotHeaderBinary* h) {
    return reinterpret_cast<SnapshotBinary*>(const_cast<SnapshotHeaderBinary*>(h) + 1);
}

SnapshotParameterMapBinary* Map(const SnapshotHeaderBinary* h) {
    return reinterpret_cast<SnapshotParameterMapBinary*>(Snapshots(h) + h->numSnapshots);
}

uint32_t MapEntries(const SnapshotHeaderBinary* h) {
    uint32_t n = 0;
    for (uint32_t i = 0; i < h->numSnapshots; ++i) n += Snapshots(h)[i].numParameters;
    return n;
}

}  // namespace

const ControllerDescriptor& Snapshot::GetDescriptor() {
    static const ControllerDescriptor sDescriptor = {"Snapshot", &GetSize, &Resolve, &CreateInstance, nullptr,
                                                     nullptr,    &Update,  nullptr,  kSnapshotControllerGuid, &Check};
    return sDescriptor;
}

uint32_t Snapshot::GetSize(const void* data) {
    const auto* h = static_cast<const SnapshotHeaderBinary*>(data);
    return uint32_t(sizeof(Snapshot) + sizeof(ParameterFadeState) * h->maxParametersInASnapshot);
}

bool Snapshot::Check(const PatchHeaderBinary*, const void* data, uint32_t size) {
    if (size < sizeof(SnapshotHeaderBinary)) return false;
    const auto* h = static_cast<const SnapshotHeaderBinary*>(data);
    if (!IsTerminated(h->selectorName, kNameSize)) return false;
    const uint64_t records = sizeof(SnapshotHeaderBinary) + uint64_t(sizeof(SnapshotBinary)) * h->numSnapshots;
    if (records > size) return false;
    uint64_t entries = 0;
    for (uint32_t i = 0; i < h->numSnapshots; ++i) entries += Snapshots(h)[i].numParameters;
    if (records + entries * sizeof(SnapshotParameterMapBinary) > size) return false;
    for (uint32_t i = 0; i < h->numSnapshots; ++i) {
        const SnapshotBinary& s = Snapshots(h)[i];
        if (!IsTerminated(s.name, kNameSize) || !IsTerminated(s.fadeTimeName, kNameSize)) return false;
        if (s.numParameters > h->maxParametersInASnapshot || uint64_t(s.parameterMapIndex) + s.numParameters > entries) return false;
    }
    const SnapshotParameterMapBinary* map = Map(h);
    for (uint64_t e = 0; e < entries; ++e)
        if (!IsTerminated(map[e].inputName, kNameSize) || !IsTerminated(map[e].outputName, kNameSize) || map[e].type >= kNumTypes)
            return false;
    return true;
}

void Snapshot::Resolve(System* system, PatchHeaderBinary* header, void* data) {
    auto* h = static_cast<SnapshotHeaderBinary*>(data);
    system->GetParameterHandle(header, h->selectorName, kTypeString, &h->selectorParameterHandle);
    for (uint32_t i = 0; i < h->numSnapshots; ++i) {
        SnapshotBinary& s = Snapshots(h)[i];
        if (s.fadeTimeName[0]) system->GetParameterHandle(header, s.fadeTimeName, kTypeFloat, &s.fadeTimeParameterHandle);
    }
    SnapshotParameterMapBinary* map = Map(h);
    for (uint32_t e = 0, n = MapEntries(h); e < n; ++e) {
        system->GetParameterHandle(header, map[e].inputName, map[e].type, &map[e].inputParameterHandle);
        system->GetParameterHandle(header, map[e].outputName, map[e].type, &map[e].outputParameterHandle);
    }
}

int32_t Snapshot::CreateInstance(Patch*, void* data, void* instance) {
    auto* self = new (instance) Snapshot();
    auto* h = static_cast<SnapshotHeaderBinary*>(data);
    self->mpSnapshotHeaderBinary = h;
    self->mpSnapshotBinary = Snapshots(h);
    self->mpSnapshotParameterMapBinary = Map(h);
    std::memset(self->mCurrentSnapshotName, 0, kNameSize);
    self->mpCurrentSnapshotParameterMapBinary = nullptr;
    self->mpCurrentSnapshotParameterMapBinaryEnd = nullptr;
    self->mFadeInProgress = 0;
    self->mTargetFadeTime = 0.0f;
    self->mCurrentFadeTime = 0.0f;
    self->mpParameterFadeState = reinterpret_cast<ParameterFadeState*>(self + 1);
    return 0;
}

uint32_t Snapshot::Update(Patch* patch, void* instance) {
    auto* self = static_cast<Snapshot*>(instance);
    char selector[kNameSize];
    patch->GetString(self->mpSnapshotHeaderBinary->selectorParameterHandle, selector);
    if (std::strncmp(selector, self->mCurrentSnapshotName, kNameSize) != 0) self->SelectNewSnapshot(patch, selector);
    if (self->mFadeInProgress) self->Fade(patch);
    return GetSize(self->mpSnapshotHeaderBinary.get());
}

void Snapshot::SelectNewSnapshot(Patch* patch, const char* name) {
    const bool selectedBefore = mCurrentSnapshotName[0] != 0;
    const SnapshotHeaderBinary* h = mpSnapshotHeaderBinary.get();
    std::strncpy(mCurrentSnapshotName, name, kNameSize - 1);
    mCurrentSnapshotName[kNameSize - 1] = 0;
    const SnapshotBinary* found = nullptr;
    for (uint32_t i = 0; i < h->numSnapshots && !found; ++i)
        if (std::strncmp(mpSnapshotBinary.get()[i].name, name, kNameSize) == 0) found = &mpSnapshotBinary.get()[i];
    if (!found) return;
    SnapshotParameterMapBinary* begin = mpSnapshotParameterMapBinary.get() + found->parameterMapIndex;
    mpCurrentSnapshotParameterMapBinary = begin;
    mpCurrentSnapshotParameterMapBinaryEnd = begin + found->numParameters;
    // The first selection after creation applies at once.
    mTargetFadeTime = found->fadeTimeName[0] && selectedBefore ? patch->GetFloat(found->fadeTimeParameterHandle) : 0.0f;
    mCurrentFadeTime = 0.0f;
    mFadeInProgress = 1;
    ParameterFadeState* state = mpParameterFadeState.get();
    for (SnapshotParameterMapBinary* e = begin; e != begin + found->numParameters; ++e, ++state) {
        double start = 0.0, end = 0.0;
        switch (e->type) {
            case kTypeFloat:
                start = patch->GetFloat(e->outputParameterHandle), end = patch->GetFloat(e->inputParameterHandle);
                Store(state->startValue, float(start)), Store(state->endValue, float(end));
                break;
            case kTypeDouble:
                start = patch->GetDouble(e->outputParameterHandle), end = patch->GetDouble(e->inputParameterHandle);
                Store(state->startValue, start), Store(state->endValue, end);
                break;
            case kTypeInt:
                start = patch->GetInt(e->outputParameterHandle), end = patch->GetInt(e->inputParameterHandle);
                Store(state->startValue, int32_t(start)), Store(state->endValue, int32_t(end));
                break;
            default: {
                // Strings and pointers switch at selection.
                uint8_t bytes[kNameSize] = {};
                patch->GetGenericParameter(e->inputParameterHandle, bytes);
                if (e->inputParameterHandle.storageSize == e->outputParameterHandle.storageSize)
                    patch->SetGenericParameter(e->outputParameterHandle, bytes);
                state->pFader = kStubInterpolate;
                continue;
            }
        }
        const bool rising = std::fabs(start) <= std::fabs(end);
        const uint32_t typeOffset = e->type;  // float, double, int in each group of three
        switch (e->fadeInType) {
            case 0: state->pFader = kLinearInterpolateFloat + typeOffset; break;
            case 1: state->pFader = (rising ? kSineInterpolateFloat : kInverseSineInterpolateFloat) + typeOffset; break;
            case 2: state->pFader = (rising ? kInverseSineInterpolateFloat : kSineInterpolateFloat) + typeOffset; break;
            default: break;
        }
    }
}

void Snapshot::Fade(Patch* patch) {
    float current = mCurrentFadeTime + patch->mpSystem->mElapsedTime;
    const float target = mTargetFadeTime;
    SnapshotParameterMapBinary* begin = mpCurrentSnapshotParameterMapBinary.get();
    SnapshotParameterMapBinary* end = mpCurrentSnapshotParameterMapBinaryEnd.get();
    if (current >= target) {
        mCurrentFadeTime = target;
        mFadeInProgress = 0;
        for (SnapshotParameterMapBinary* e = begin; e != end; ++e) {
            uint8_t bytes[kNameSize] = {};
            patch->GetGenericParameter(e->inputParameterHandle, bytes);
            if (e->inputParameterHandle.storageSize == e->outputParameterHandle.storageSize)
                patch->SetGenericParameter(e->outputParameterHandle, bytes);
        }
        return;
    }
    mCurrentFadeTime = current;
    const float t = target == 0.0f ? 1.0f : current / target;
    const ParameterFadeState* state = mpParameterFadeState.get();
    for (SnapshotParameterMapBinary* e = begin; e != end; ++e, ++state)
        Interpolate(Fader(uint32_t(state->pFader)), patch, *state, e->outputParameterHandle, t);
}

void Snapshot::Interpolate(Fader fader, Patch* patch, const ParameterFadeState& s, ParameterHandle output, float t) {
    if (fader == kStubInterpolate || fader > kInverseSineInterpolateInt) return;
    const int curve = int(fader - 1) / 3;  // 0 linear, 1 sine, 2 inverse sine
    const double share = Shape(curve, t);
    switch ((fader - 1) % 3) {
        case 0: {
            const float a = Load<float>(s.startValue), b = Load<float>(s.endValue);
            patch->SetFloat(output, curve == 0 ? a + t * (b - a) : a + float(share) * (b - a));
            break;
        }
        case 1: {
            const double a = Load<double>(s.startValue), b = Load<double>(s.endValue);
            patch->SetDouble(output, a + share * (b - a));
            break;
        }
        default: {
            const double a = Load<int32_t>(s.startValue), b = Load<int32_t>(s.endValue);
            patch->SetInt(output, int32_t(std::trunc(a + share * (b - a))));
            break;
        }
    }
}

}  // namespace zt::audio::controller
