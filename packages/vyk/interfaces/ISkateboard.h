#pragma once
// The board's component interface on the skater that owns it: its body, rebuilding it in place,
// and its part of the determinism log.

namespace Vyk {

class SyncLog;
namespace Physics {
class SkateboardBody;
}

class ISkateboard {
public:
    virtual ~ISkateboard() = default;
    virtual Physics::SkateboardBody* GetSkateboardBody() = 0;
    virtual void Reload() = 0;
    virtual void GetSyncLog(SyncLog& log) const = 0;
};

}  // namespace Vyk
