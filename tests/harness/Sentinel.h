#pragma once
// Sentinels for the checks that something did NOT happen: instead of sleeping and hoping the
// event came by then, wait for something that must come after it.

// Waits until a call queued now has run on the event loop: every event that was already queued
// (a signal, a posted call, a timer of zero) has been handled before it.
bool settleQueuedEvents(int timeoutMs = 10000);
