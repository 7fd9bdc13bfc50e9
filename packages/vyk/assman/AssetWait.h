#pragma once
// One pass of the asset layer's polled waits: the application's exception callback (reset,
// power and disc checks) when an application exists, then a 1 ms sleep.

namespace assman {

void PollWaitPass();

}  // namespace assman
