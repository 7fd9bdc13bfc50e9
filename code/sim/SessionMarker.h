#pragma once
// The player's restart point and the two permissions around it. Deciding when to set, use or
// clear it, and the teleport itself, are its users' business.

#include <cstdint>

#include "command/Command.h"

namespace Vyk {

class ISessionMarker {
public:
    virtual ~ISessionMarker() = default;
    virtual void Update() = 0;
    virtual bool IsSetAllowed() const = 0;
    virtual bool IsUseAllowed() const = 0;
    virtual bool IsSessionMarkerValid() const = 0;
    virtual bool SetSessionMarker(const CommandMatrix& where, Skater::FootForward foot, bool unused) = 0;
    virtual bool GetSessionMarker(CommandMatrix& where, Skater::FootForward* foot) const = 0;
    virtual void ClearSessionMarker() = 0;
    virtual void EnableSetMarker(bool enable) = 0;
    virtual void EnableUseMarker(bool enable) = 0;
};

class SessionMarker : public ISessionMarker {
public:
    SessionMarker();
    ~SessionMarker() override;
    SessionMarker(const SessionMarker&) = delete;
    SessionMarker& operator=(const SessionMarker&) = delete;

    void Update() override {}
    bool IsSetAllowed() const override { return mCanSet; }
    bool IsUseAllowed() const override { return mCanUse; }
    bool IsSessionMarkerValid() const override { return mValid; }
    // Stores and validates; callers ask IsSetAllowed first.
    bool SetSessionMarker(const CommandMatrix& where, Skater::FootForward foot, bool unused) override;
    // False, writing nothing, while no marker is valid.
    bool GetSessionMarker(CommandMatrix& where, Skater::FootForward* foot) const override;
    void ClearSessionMarker() override { mValid = 0; }  // the old transform stays, unreported
    void EnableSetMarker(bool enable) override { mCanSet = enable; }
    void EnableUseMarker(bool enable) override { mCanUse = enable; }

    static int32_t GetLiveCount();  // markers that exist now

    uint8_t mValid = 0;
    uint8_t mCanSet = 1;
    uint8_t mCanUse = 1;
    uint8_t mInNoDozozZone = 0;
    CommandMatrix mSessionMarker = IdentityCommandMatrix();
    Skater::FootForward mFootForward = Skater::FOOTFORWARD_RIGHT;
};

}  // namespace Vyk
