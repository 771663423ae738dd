/*
 * Answers load, lookup and free calls from a table of named modules held in memory. Registration
 * creates a record or refreshes its exports, loading finds it by name and raises its count, and
 * lookups and frees succeed only while that count is above zero. A handle is the record's own
 * address, and records stay in the table after the last free, so a module can be loaded again
 * under the same handle.
 */
#include <strings.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "platform/kernel.h"

struct ModuleRecord {
    std::string name;
    std::vector<platform::ModuleExport> exports;
    int loadCount = 0;
};

namespace {

// Each record has its own allocation, so handles stay valid when the vector grows.
std::vector<std::unique_ptr<ModuleRecord>>& Modules()
{
    static std::vector<std::unique_ptr<ModuleRecord>> modules;
    return modules;
}

ModuleRecord* FindModule(const char* name)
{
    for (auto& module : Modules())
        if (strcasecmp(module->name.c_str(), name) == 0)
            return module.get();
    return nullptr;
}

// Compares addresses without reading through the handle, so a foreign pointer is refused instead
// of dereferenced.
bool IsLoaded(HMODULE module)
{
    for (auto& record : Modules())
        if (record.get() == module)
            return record->loadCount > 0;
    return false;
}

} // namespace

namespace platform {

void RegisterModule(const char* name, const ModuleExport* exports, int exportCount)
{
    ModuleRecord* module = FindModule(name);
    if (!module) {
        Modules().push_back(std::make_unique<ModuleRecord>());
        module = Modules().back().get();
        module->name = name;
    }
    // Registering a name again replaces its exports but keeps the load count and handle. Only the
    // name pointers are copied, so their strings must outlive the table.
    module->exports.assign(exports, exports + exportCount);
}

} // namespace platform

HMODULE LoadLibraryA(const char* fileName)
{
    if (!fileName || platform::faults::Active(std::string("kernel.LoadLibraryA:") + fileName))
        return nullptr;
    ModuleRecord* module = FindModule(fileName);
    if (module)
        ++module->loadCount;
    return module;
}

FARPROC GetProcAddress(HMODULE module, const char* procName)
{
    if (!module || !procName || !IsLoaded(module))
        return nullptr;
    if (platform::faults::Active(std::string("kernel.GetProcAddress:") + procName))
        return nullptr;
    for (const auto& entry : module->exports)
        if (std::strcmp(entry.name, procName) == 0)
            return entry.address;
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    if (!module || !IsLoaded(module))
        return FALSE;
    --module->loadCount;
    return TRUE;
}
