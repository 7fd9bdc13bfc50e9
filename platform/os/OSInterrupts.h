#pragma once
// Interrupt control. Disabling interrupts takes one process-wide lock, so every section that the
// game protects this way is atomic against every other one and against interrupt handlers
// (alarms and the platform's callbacks), which run holding the same lock. A thread that blocks in
// a platform wait gives the lock up until it runs again, as a console thread's interrupt state
// goes with its context.

bool OSDisableInterrupts();           // returns whether interrupts were enabled
bool OSEnableInterrupts();            // returns whether interrupts were enabled
bool OSRestoreInterrupts(bool level); // sets the state `level`; returns the previous one
