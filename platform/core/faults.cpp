/*
 * Keeps a table of named points armed with a code, which Active looks up to tell its caller
 * whether the fault is on. A mutex guards the table, and an atomic copy of its size spares Active
 * the lock while nothing is armed.
 */
#include "platform/faults.h"

#include <atomic>
#include <map>
#include <mutex>

namespace platform::faults {
namespace {

struct Switch {
    long code;
    int passesLeft;
};

std::atomic<int> armedCount{0};
std::mutex switchesMutex;

std::map<std::string, Switch>& Switches()
{
    static std::map<std::string, Switch> switches;
    return switches;
}

} // namespace

void Arm(const std::string& point, long code, int after)
{
    std::lock_guard<std::mutex> lock(switchesMutex);
    Switches()[point] = Switch{code, after};
    armedCount.store(static_cast<int>(Switches().size()), std::memory_order_relaxed);
}

void Clear(const std::string& point)
{
    std::lock_guard<std::mutex> lock(switchesMutex);
    Switches().erase(point);
    armedCount.store(static_cast<int>(Switches().size()), std::memory_order_relaxed);
}

void ClearAll()
{
    std::lock_guard<std::mutex> lock(switchesMutex);
    Switches().clear();
    armedCount.store(0, std::memory_order_relaxed);
}

bool Active(const std::string& point, long* code)
{
    if (armedCount.load(std::memory_order_relaxed) == 0)
        return false;
    std::lock_guard<std::mutex> lock(switchesMutex);
    auto found = Switches().find(point);
    if (found == Switches().end())
        return false;
    // Armed with after = 2, the point lets two calls pass while the count falls to 0; the third
    // and later calls report the fault until it is cleared or armed anew.
    if (found->second.passesLeft > 0) {
        --found->second.passesLeft;
        return false;
    }
    if (code)
        *code = found->second.code;
    return true;
}

} // namespace platform::faults
