// Fault switches: every call that the system lets fail can be made to fail.
// A call site asks Active("area.Call") (optionally with a detail, such as a
// file or module name); tests arm and clear the switches. With nothing armed
// the check is one relaxed load.
#pragma once

#include <string>

namespace platform::faults {

// Arms a switch. `code` is what the failing call answers where it answers a
// code (an HRESULT, an errno); `after` lets that many calls pass first.
void Arm(const std::string& point, long code = 1, int after = 0);
void Clear(const std::string& point);
void ClearAll();

// True when the switch is armed and its pass count is used up; stores its code.
bool Active(const std::string& point, long* code = nullptr);

// Arms a switch for the lifetime of a scope (tests).
class Scoped {
public:
    explicit Scoped(const std::string& point, long code = 1, int after = 0) : point_(point) { Arm(point, code, after); }
    ~Scoped() { Clear(point_); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

private:
    std::string point_;
};

} // namespace platform::faults
