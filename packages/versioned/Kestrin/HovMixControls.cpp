// The mix map's time-varying controls: event envelopes driven by a trigger, and 3D controls that
// turn a sound controller's distance, azimuth and radial speed into rolloff, azimuth and Doppler.

#include <cmath>

#include "Kestrin/HovMixMap.h"
#include "Kestrin/HovMixShape.h"
#include "Kestrin/MixMath.h"

namespace Kestrin {

using namespace mixmath;

float DOPPLER_SMOOTHING_FACTOR = 0.2f;

namespace {

constexpr float kMsPerFrame = 16.66667f;


struct Envelope {
    uint32_t type;
    bool gated, retrig, trig;
    float A, D, Su, R;
    int32_t attackShape, decayShape, releaseShape, L;
};

Envelope ReadEnvelope(const MixWord* rec, int32_t trigger) {
    const uint32_t id = U(int32_t(rec[0]));
    const uint32_t p0 = U(int32_t(rec[3])), p1 = U(int32_t(rec[4])), p2 = U(int32_t(rec[5]));
    Envelope e{};
    e.type = (id >> 24) & 0xFu;
    e.gated = id & 0x100u;
    e.retrig = id & 0x400u;
    e.trig = trigger != 0;
    e.A = float(p0 & 0xFFFu) * kMsPerFrame;
    e.attackShape = int32_t((p0 >> 12) & 0xFu);
    e.R = float(p2 & 0xFFFu) * kMsPerFrame;
    e.releaseShape = int32_t((p2 >> 12) & 0xFu);
    e.Su = float(p1 & 0xFFFu) * kMsPerFrame;
    if (e.type == DMENV_ADSR) {
        e.decayShape = int32_t((p1 >> 12) & 0xFu);
        const uint32_t decayFrames = (p1 >> 16) & 0xFFFu;
        e.D = float(decayFrames ? decayFrames : 1u) * kMsPerFrame;
        e.L = int32_t(p2) >> 16;
    }
    return e;
}

float Position(float E, float M, float T) { return T - M > 0.0f ? (E - M) / (T - M) : E - M; }

// Runs the stage the control is in, and each stage it changes into, within one update.
void StepEnvelope(stEvtMixCtlUniqueData& u, const Envelope& e) {
    float& E = u.msStageElapsed;
    float& M = u.msStart;
    const bool sustains = e.type == DMENV_ASR || e.type == DMENV_ADSR;
    for (int guard = 0; guard < 8; ++guard) {
        switch (u.eCurrentStage) {
            case eEnvelopeStage_Off:
            case eEnvelopeStage_Attack: {
                u.eCurrentStage = eEnvelopeStage_Attack;
                if (sustains && e.gated && !e.trig) {
                    M = e.A >= 16.666f ? e.R * (e.A - E) / e.A : e.R;
                    E = M;
                    u.qStart = u.qoutput;
                    u.eCurrentStage = eEnvelopeStage_Release;
                    continue;
                }
                if (E >= e.A) {
                    u.eCurrentStage = e.type == DMENV_AR    ? eEnvelopeStage_Release
                                      : e.type == DMENV_ASR ? eEnvelopeStage_Sustain
                                                            : eEnvelopeStage_Decay;
                    E = 0.0f;
                    u.qStart = 32767;
                    M = 0.0f;
                    continue;
                }
                const bool instant = e.type == DMENV_ADSR ? e.A <= 16.666f : e.A == 0.0f;
                if (instant) u.qoutput = 32767;
                else
                    u.qoutput = u.qStart +
                                Trunc(float(32767 - u.qStart) * HovMixShape::GetFloatCurveOutput(e.attackShape, Position(E, M, e.A)));
                return;
            }
            case eEnvelopeStage_Decay:
                if (e.gated && !e.trig) {
                    M = e.R * (e.D - E) / e.D;
                    E = M;
                    u.qStart = u.qoutput;
                    u.eCurrentStage = eEnvelopeStage_Release;
                    continue;
                }
                if (E > e.D) {
                    E = 0.0f;
                    u.qStart = e.L;
                    M = 0.0f;
                    u.eCurrentStage = eEnvelopeStage_Sustain;
                    continue;
                }
                u.qoutput = u.qStart + Trunc(float(e.L - u.qStart) *
                                             (1.0f - HovMixShape::GetFloatCurveOutput(e.decayShape, 1.0f - Position(E, M, e.D))));
                return;
            case eEnvelopeStage_Sustain: {
                const int32_t hold = e.type == DMENV_ASR ? 32767 : e.L;
                if ((e.gated && !e.trig) || (!e.gated && E > e.Su)) {
                    E = 0.0f;
                    M = 0.0f;
                    u.qStart = hold;
                    u.eCurrentStage = eEnvelopeStage_Release;
                    continue;
                }
                u.qoutput = hold;
                if (e.gated) E = 0.0f;
                return;
            }
            default: {
                if (E >= e.R) {
                    u.ClearAll();
                    return;
                }
                if (e.trig && e.retrig) {
                    M = e.R >= 16.666f ? e.A * (e.R - E) / e.R : e.A;
                    E = M;
                    u.qStart = u.qoutput;
                    u.eCurrentStage = eEnvelopeStage_Attack;
                    continue;
                }
                const float y = HovMixShape::GetFloatCurveOutput(e.releaseShape, 1.0f - Position(E, M, e.R));
                const float q0 = float(u.qStart);
                u.qoutput = u.qStart + Trunc(e.type == DMENV_AR ? -q0 * y : -q0 * (1.0f - y));
                return;
            }
        }
    }
}

}  // namespace

void stEvtMixCtlUniqueData::ClearAll() {
    eCurrentStage = eEnvelopeStage_Off;
    msStageElapsed = 0.0f;
    qStart = 0;
    msStart = 0.0f;
    output = 0;
    qoutput = 0;
}

void HovMixMap::UpdateEvtMixCtls() {
    const float dt = m_msDeltaTime;
    for (uint32_t i = 0; i < m_EvtProcs.used; ++i) {
        const stEvtMixCtlSharedData& sh = *m_EvtProcs.data[i].pShared;
        stEvtMixCtlUniqueData& u = *m_EvtProcs.data[i].pUnique;
        const MixWord* rec = sh.pMapParms;
        const uint32_t id = U(int32_t(rec[0]));
        const bool absolute = id & 0x200u;
        const int32_t trigger = *u.pTriggerPtr;
        if (u.eCurrentStage == eEnvelopeStage_Off && trigger == 0) {
            u.ClearAll();
            if (absolute) u.output = kSilence;
            continue;
        }
        u.msStageElapsed += dt;
        const Envelope e = ReadEnvelope(rec, trigger);
        if (e.type == DMENV_AR || e.type == DMENV_ASR || e.type == DMENV_ADSR) StepEnvelope(u, e);
        const uint32_t word = U(int32_t(rec[1]));
        const int32_t swing = int32_t(int16_t(uint16_t(word & 0xFFFFu)));
        if (absolute) u.output = HovMixShape::GetdBFromQ15(u.qoutput);
        else if (swing > 0)
            u.output = sh.nOffset + HovMixShape::GetdBFromQ15((32767 - sh.nRatio) + MulQ15(u.qoutput, sh.nRatio));
        else
            u.output = HovMixShape::GetdBFromQ15(32767 - MulQ15(u.qoutput, sh.nRatio));
        if (u.ppScaleRatios) {
            int32_t s = 32767;
            for (uint32_t k = 0; k < (word >> 24); ++k) s = MulQ15(s, *u.ppScaleRatios[k]);
            u.output = absolute ? HovMixShape::GetdBFromQ15(MulQ15(s, HovMixShape::GetQ15FromHundredthsdB(u.output)))
                                : MulQ15(s, u.output);
        }
    }
}

void HovMixMap::Update3DMixCtls() {
    if (m_CurCamState != m_PrevCamState) {
        for (uint32_t i = 0; i < m_3DShared.used; ++i) {
            st3DMixCtlSharedData& sh = m_3DShared.data[i];
            const uint32_t sets = MixId::Shape(U(int32_t(sh.pMapParams[0])));
            const MixWord* found = nullptr;
            for (int pass = 0; pass < 2 && !found; ++pass) {
                const uint32_t want = pass == 0 ? uint32_t(m_CurCamState) : 0u;
                for (uint32_t k = 0; k < sets && !found; ++k) {
                    const MixWord* set = sh.pMapParams + 1 + 6 * k;
                    if (((U(int32_t(set[0])) >> 24) & 0xFu) == want) found = set;
                }
            }
            if (found) sh.pCurStateParams = found;
            sh.PrevCamState = m_PrevCamState;
            sh.CurCamState = m_CurCamState;
        }
    }
    for (uint32_t i = 0; i < m_3DProcs.used; ++i) {
        const MixWord* P = m_3DProcs.data[i].pShared->pCurStateParams;
        st3DMixCtlUniqueData& u = *m_3DProcs.data[i].pUnique;
        int32_t* B = u.pInputs;
        if (!(B[15] & 1)) {
            u.dBRolloff = kSilence;
            u.q15Rolloff = 0;
            u.azimuth = 0;
            u.DopplerCents = 0;
            continue;
        }
        const uint32_t info = U(int32_t(P[0]));
        const uint32_t distSource = (info >> 12) & 0xFu, azimSource = (info >> 8) & 0xFu;
        const float d = distSource == 0 ? float(B[1]) / 100.0f : distSource == 1 ? float(B[0]) / 100.0f : -1.0f;
        u.azimuth = azimSource == 0 ? B[3] : azimSource == 1 ? B[2] : 0;
        const uint32_t a = uint32_t(u.azimuth) & 0xFFFFu;
        const uint32_t q = a >> 14;
        const int32_t w = int32_t(a - 16384u * q);
        const uint32_t curves = U(int32_t(P[1]));
        auto shapeOf = [curves](uint32_t quadrant) {
            static constexpr uint32_t kShift[4] = {28, 16, 24, 20};
            return int32_t((curves >> kShift[quadrant]) & 0xFu);
        };
        const uint32_t qa = q, qb = (q + 1) & 3u;
        const uint32_t mmA = U(int32_t(P[2 + qa])), mmB = U(int32_t(P[2 + qb]));
        const float minA = float(mmA & 0x7FFFu), maxA = float((mmA >> 16) & 0x7FFFu);
        const float minB = float(mmB & 0x7FFFu), maxB = float((mmB >> 16) & 0x7FFFu);
        if (d > maxA && d > maxB) {
            u.dBRolloff = kSilence;
            u.q15Rolloff = 0;
            u.DopplerCents = 0;
            continue;
        }
        auto position = [d](float lo, float hi) {
            const float c = d < lo ? lo : d > hi ? hi : d;
            return hi - lo > 0.0f ? Trunc(32767.0f * (c - lo) / (hi - lo)) : 0;  // an empty range is position 0
        };
        u.q15Rolloff = HovMixShape::GetAzimShapeOutput(shapeOf(qa), shapeOf(qb), position(minA, maxA), position(minB, maxB), w);
        u.dBRolloff = HovMixShape::GetdBFromQ15(u.q15Rolloff);
        const float c = float(curves & 0xFFFFu);
        if (c == 0.0f) continue;
        const bool one = distSource == 1;
        const float v = float(one ? B[13] : B[14]) / 100.0f;
        const uint32_t reset = one ? 0x80000000u : 0x40000000u;
        int32_t target;
        if (uint32_t(B[15]) & reset) {
            B[15] = int32_t(uint32_t(B[15]) & ~reset);
            target = 0;
        } else {
            float den = c + v;
            if (den <= 0.0f) den = c;
            target = HovMixShape::GetCentsFromPitchMult(c / den);
        }
        u.DopplerCents += Trunc(DOPPLER_SMOOTHING_FACTOR * float(target - u.DopplerCents));
    }
}

}  // namespace Kestrin
