#pragma once
// Collects what OSReport prints while it lives.

#include <mutex>
#include <string>
#include <string_view>

#include "platform/os/Host.h"

namespace corvalo::test {

class Reports {
public:
    Reports() { platform::os::SetReportSink(&Reports::Sink, this); }
    ~Reports() { platform::os::SetReportSink(nullptr, nullptr); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;
    std::string Text() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mText;
    }

private:
    static void Sink(std::string_view text, void* ctx) {
        auto* self = static_cast<Reports*>(ctx);
        std::lock_guard<std::mutex> lock(self->mMutex);
        self->mText.append(text);
    }
    std::mutex mMutex;
    std::string mText;
};

}  // namespace corvalo::test
