#include "code/util/ExceptionManager.h"

namespace Vyk::ExceptionManager {

void NGCSpecialChecks() {}

}  // namespace Vyk::ExceptionManager
