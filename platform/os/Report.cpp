#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/os/Host.h"
#include "platform/os/OSReport.h"

namespace {

std::mutex gReportLock;
platform::os::ReportSink gSink = nullptr;  // gReportLock
void* gSinkContext = nullptr;              // gReportLock

std::string Format(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return {};
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), fmt, args);
    big.resize(size_t(n));
    return big;
}

void Emit(const std::string& text) {
    std::lock_guard<std::mutex> lk(gReportLock);
    if (gSink) {
        gSink(text, gSinkContext);
    } else {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }
}

}  // namespace

namespace platform::os {

void SetReportSink(ReportSink sink, void* ctx) {
    std::lock_guard<std::mutex> lk(gReportLock);
    gSink = sink;
    gSinkContext = ctx;
}

}  // namespace platform::os

void OSVReport(const char* fmt, va_list args) { Emit(Format(fmt, args)); }

void OSReport(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    OSVReport(fmt, args);
    va_end(args);
}

void OSPanic(const char* file, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = Format(fmt, args);
    va_end(args);
    std::string text = "PANIC: " + std::string(file) + ":" + std::to_string(line) + ": " + message + "\n";
    Emit(text);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    std::abort();
}
