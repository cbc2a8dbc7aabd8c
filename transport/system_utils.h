// Operating-system services the application asks the controller module for: the reboot offered
// after a configuration that did not complete, the single-instance lock, the taskbar (tray host)
// test, and a note to a running instance. They share no state with the rest of the module but
// the single-instance handle. Backends: platform/system.h.
#pragma once

#include <string>

#include "platform/system.h"

// Asks the system to reboot. The result says whether the request was accepted and, when it was
// not, why (no right, refused by the session manager, no system bus).
platform::RebootResult RebootSystem();

// True when this process now holds the single-instance lock `name`; false when another instance
// holds it, and also when the lock could not be created (LastSingleInstanceStatus tells which,
// LastSingleInstanceError why). Holding it already, a further call returns false.
bool AcquireSingleInstance(const char* name);
// Drops the lock taken by AcquireSingleInstance; nothing when none is held.
void ReleaseSingleInstance();
[[nodiscard]] platform::InstanceLockStatus LastSingleInstanceStatus();
[[nodiscard]] std::string LastSingleInstanceError();

// True when a system tray host exists to take the program's icon. Any thread.
bool IsTaskbarPresent();

// Sends the activation message (1034, both parameters 0) to the running instance `title`, when
// one listens for it.
void NotifyRunningInstance(const char* title);
