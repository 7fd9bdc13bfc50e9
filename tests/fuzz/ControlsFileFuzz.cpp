// Controls files: any text applied over the default map reports each bad line with its number
// and leaves every binding well formed.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/Controls.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::desktop;
    static const GestureTable gestures = [] {
        GestureTable t = FlickGestures();
        AddGestureShapes("Ollie pitch up\nFlipLeft roll left\nShuvLeft360 yaw left 2\n", &t);
        return t;
    }();
    Controls controls = DefaultControls(gestures);
    const size_t defaults = controls.bindings.size();
    std::vector<std::string> problems;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int applied = ApplyControls(text, "controls.txt", gestures, &controls, &problems);
    if (applied < 0 || controls.bindings.size() > defaults + size_t(applied)) std::abort();
    for (const std::string& p : problems)
        if (p.rfind("controls.txt:", 0) != 0) std::abort();
    for (const Binding& b : controls.bindings) {
        if (b.target.kind == TargetKind::Gesture &&
            (b.target.gesture < 0 || size_t(b.target.gesture) >= gestures.shapes.size()))
            std::abort();
        if (b.source.kind == SourceKind::PadAxis && b.target.kind != TargetKind::StickX &&
            b.target.kind != TargetKind::StickY && b.target.kind != TargetKind::Roll)
            std::abort();
        // Every source bound by the file is bound once.
        if (b.line > 0 && controls.Find(b.source).size() != 1) std::abort();
    }
    if (!controls.bindings.empty()) (void)GestureSamples(gestures.shapes[0]);
    return 0;
}
