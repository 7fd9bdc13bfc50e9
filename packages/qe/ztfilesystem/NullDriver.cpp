#include "ztfilesystem/NullDriver.h"

namespace zt::core::filesys {

NullFileDriver NullFileDriverInst;

}  // namespace zt::core::filesys
