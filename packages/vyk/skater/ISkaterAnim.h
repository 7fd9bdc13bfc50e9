#pragma once
// What a skater's animation tells others of the stance it shows. Found on the actor by the name
// "ISkaterAnim".

namespace Vyk::Skater {

class ISkaterAnim {
public:
    static constexpr const char* kInterfaceName = "ISkaterAnim";
    virtual ~ISkaterAnim() = default;
    virtual bool GetIsMirrored() const = 0;
    virtual bool GetIsRidingFakie() const = 0;
};

}  // namespace Vyk::Skater
