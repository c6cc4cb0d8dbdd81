// The process that shows a message box. SDL shows a box from a child it
// forks and waits for that child however often a signal interrupts it, so a
// shutdown signal must end the child for the box's caller to go on.
#pragma once

// While a box is up: a fork made meanwhile is the box's process, and records
// itself where the signal handler finds it.
void BeginBoxProcessWatch();
void EndBoxProcessWatch();
// From a signal handler (only async-signal-safe calls): ends the box's
// process, if one is up, and any box's process forked after it.
void EndBoxProcess();
