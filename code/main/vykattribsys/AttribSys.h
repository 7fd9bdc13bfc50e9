#pragma once
// The game's owner of the attribute database: loads the vault at boot, installs the database's
// edit hooks and keeps the monitor that tells game objects of changed attribute values.

#include <cstdint>
#include <map>
#include <vector>

#include "AttribSys/runtime/Vault.h"
#include "dizov/SingletonHolder.h"

namespace Attrib {
class Collection;
}

namespace Vyk {

class IAttributeChangedNotifiable {
public:
    virtual ~IAttributeChangedNotifiable() = default;
    virtual void OnAttributeChangedNotify(uint64_t key) = 0;
};

namespace Internal {

// Gives loaded vault data back to the allocator it came from.
class GarbageCollector final : public Attrib::IGarbageCollector {
public:
    void ReleaseData(uint8_t kind, uint64_t id, void* data, uint32_t size) override;
};

}  // namespace Internal

class AttribSys {
public:
    class Monitor {
    public:
        void AddNotification(IAttributeChangedNotifiable* listener);
        void RemoveNotification(IAttributeChangedNotifiable* listener);  // its first occurrence
        void AddKeyNotification(uint64_t key, IAttributeChangedNotifiable* listener);
        void RemoveKeyNotification(uint64_t key, IAttributeChangedNotifiable* listener);
        // Every-change listeners, then those of the field key, the collection's key and its class's
        // key (0 without a collection). Listeners may come and go during delivery: one removed is
        // not called afterwards, and none is called twice for one step.
        void NotifyAll(Attrib::Collection* collection, uint64_t fieldKey);

    private:
        struct KeyListener {
            IAttributeChangedNotifiable* mListener;
            uint64_t mSerial;  // registration order
        };
        void NotifyKey(uint64_t key, uint64_t argument);

        std::multimap<uint64_t, KeyListener> mKeyToNofiableMap;
        std::vector<std::pair<IAttributeChangedNotifiable*, uint64_t>> mNotifiableCollection;
        uint64_t mNextSerial = 1;
    };

    AttribSys() = default;

    // The vault and its dependency files (beside it), or null when the vault cannot be loaded.
    Attrib::Vault* LoadAttributeSystemVault(const char* path);
    void InitAttributeSystemSupport();
    void Update() {}  // the per-step hook: nothing to do
    Monitor& GetMonitor() { return mMonitor; }

private:
    Monitor mMonitor;
};

void AttribSystemEditNotifier(Attrib::Collection* collection, uint64_t fieldKey);
void AttribSystemMessageSender(const char* text);

inline constexpr const char kAttribVaultPath[] = "data\\db/skater.vlt";

}  // namespace Vyk

namespace dizov {
template <> const char* SingletonHolder<Vyk::AttribSys>::sName;
template <> const char* SingletonHolder<Vyk::Internal::GarbageCollector>::sName;
}  // namespace dizov
