#pragma once
// The console's exception checks (reset, power, disc errors) that long waits run on every pass.
// Nothing to check yet: the application's exception handling does not exist here.

namespace Vyk::ExceptionManager {

void NGCSpecialChecks();

}  // namespace Vyk::ExceptionManager
