/*
 * Thin wrappers over the platform layer for rebooting, finding a tray host and messaging a running
 * instance, plus a process-wide single-instance lock. The lock handle and the status and error
 * text of the last attempt are shared state, and each function that touches them holds the same
 * mutex.
 */
#include "transport/system_utils.h"

#include <mutex>

namespace {

// The single-instance handle and the outcome of the last attempt to take it.
std::mutex g_instanceLock;
platform::InstanceLock g_instance;
platform::InstanceLockStatus g_lastStatus = platform::InstanceLockStatus::Acquired;
std::string g_lastError;

}  // namespace

platform::RebootResult RebootSystem()
{
    return platform::RequestReboot();
}

bool AcquireSingleInstance(const char* name)
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    // The attempt is made on a local handle, so a failure leaves g_instance untouched while its
    // status and error text are still recorded. Only a successful attempt is moved into
    // g_instance, which outlives this call.
    platform::InstanceLock attempt;
    g_lastStatus = attempt.Acquire(name != nullptr ? name : "");
    g_lastError = attempt.Error();
    if (g_lastStatus != platform::InstanceLockStatus::Acquired)
        return false;
    if (g_instance.Held()) {
        // Cannot happen (a second handle of ours conflicts with the first), kept for safety.
        g_lastStatus = platform::InstanceLockStatus::HeldByOther;
        return false;
    }
    g_instance = std::move(attempt);
    return true;
}

void ReleaseSingleInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    g_instance.Release();
}

platform::InstanceLockStatus LastSingleInstanceStatus()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    return g_lastStatus;
}

std::string LastSingleInstanceError()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    return g_lastError;
}

bool IsTaskbarPresent()
{
    return platform::IsTrayHostPresent();
}

void NotifyRunningInstance(const char* title)
{
    if (title == nullptr)
        return;
    (void)platform::NotifyInstance(title, platform::kActivateInstanceMessage, 0, 0);
}
