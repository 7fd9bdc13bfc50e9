#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/vi/VIHost.h"

namespace platform::vi {

namespace {

uint8_t Clamp8(double v) { return uint8_t(std::clamp(std::lround(v), 0l, 255l)); }

double GammaOf(uint32_t index) {
    if (index <= 18) return (index + 1) / 10.0;
    if (index == 19) return 2.0;
    if (index == 20) return 2.5;
    return 3.0;
}

}  // namespace

void YCbCrPairToRgb(const uint8_t p[4], uint8_t rgb[6]) {
    double cb = p[1] - 128.0, cr = p[3] - 128.0;
    for (int i = 0; i < 2; ++i) {
        double y = 1.164383 * (p[i * 2] - 16.0);
        rgb[i * 3 + 0] = Clamp8(y + 1.596027 * cr);
        rgb[i * 3 + 1] = Clamp8(y - 0.391762 * cb - 0.812968 * cr);
        rgb[i * 3 + 2] = Clamp8(y + 2.017232 * cb);
    }
}

bool WriteFramePng(const std::string& path, const uint8_t* frame, uint32_t width, uint32_t height, uint32_t stride,
                   uint32_t gamma) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    uint8_t table[256];
    double g = GammaOf(gamma);
    for (int i = 0; i < 256; ++i) table[i] = g == 1.0 ? uint8_t(i) : Clamp8(255.0 * std::pow(i / 255.0, 1.0 / g));
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(size_t(width) * 3 + 6);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* line = frame + size_t(y) * stride;
        for (uint32_t x = 0; x < width; x += 2) YCbCrPairToRgb(line + x * 2, row.data() + x * 3);
        for (size_t i = 0; i < size_t(width) * 3; ++i) row[i] = table[row[i]];
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace platform::vi
