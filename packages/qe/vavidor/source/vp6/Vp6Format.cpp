#include "vp6/Vp6Format.h"

namespace vp6::format {

namespace {
constexpr int64_t kC1 = 64277, kC2 = 60547, kC3 = 54491, kC4 = 46341, kC5 = 36410, kC6 = 25080, kC7 = 12785;

int32_t Mul(int64_t c, int32_t x) { return int32_t((c * x) >> 16); }

// One 8-point pass over in[0], in[step], ... into out likewise.
void Pass(const int32_t* in, int32_t* out, int step) {
    const int32_t x0 = in[0], x1 = in[step], x2 = in[2 * step], x3 = in[3 * step];
    const int32_t x4 = in[4 * step], x5 = in[5 * step], x6 = in[6 * step], x7 = in[7 * step];
    int32_t t0 = Mul(kC4, x0 + x4);
    int32_t t1 = Mul(kC4, x0 - x4);
    int32_t t2 = Mul(kC6, x2) - Mul(kC2, x6);
    int32_t t3 = Mul(kC2, x2) + Mul(kC6, x6);
    int32_t t4 = Mul(kC7, x1) - Mul(kC1, x7);
    int32_t t5 = Mul(kC3, x5) - Mul(kC5, x3);
    int32_t t6 = Mul(kC5, x5) + Mul(kC3, x3);
    int32_t t7 = Mul(kC1, x1) + Mul(kC7, x7);
    int32_t r = t4 + t5;
    t5 = Mul(kC4, t4 - t5);
    t4 = r;
    r = t7 + t6;
    t6 = Mul(kC4, t7 - t6);
    t7 = r;
    r = t0 + t3;
    t3 = t0 - t3;
    t0 = r;
    r = t1 + t2;
    t2 = t1 - t2;
    t1 = r;
    r = t6 + t5;
    t5 = t6 - t5;
    t6 = r;
    out[0] = t0 + t7;
    out[step] = t1 + t6;
    out[2 * step] = t2 + t5;
    out[3 * step] = t3 + t4;
    out[4 * step] = t3 - t4;
    out[5 * step] = t2 - t5;
    out[6 * step] = t1 - t6;
    out[7 * step] = t0 - t7;
}
}  // namespace

void InverseTransform(const int32_t in[64], int32_t out[64]) {
    int32_t rows[64];
    for (int r = 0; r < 8; ++r) Pass(in + 8 * r, rows + 8 * r, 1);
    for (int c = 0; c < 8; ++c) Pass(rows + c, out + c, 8);
    for (int i = 0; i < 64; ++i) out[i] = (out[i] + 8) >> 4;
}

}  // namespace vp6::format
