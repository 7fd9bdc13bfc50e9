#include "motionkit/persistContainers.h"

namespace RuRode {

void propertyMap::persist(archive& ar) {
    ar.persist("intProperties", intProperties);
    ar.persist("stringProperties", stringProperties);
}

}  // namespace RuRode
