// The configuration reader on any bytes: the address stays a terminated
// string within its array, whatever the lines hold.
#include <cstdlib>
#include <cstring>

#include "app/Configuration.h"
#include "fuzz/FuzzRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = fuzzing::OpenBytes(data, size);
    if (!file)
        return 0;
    PeerConfiguration configuration = DefaultPeerConfiguration();
    ReadPeerConfiguration(file, configuration);
    std::fclose(file);
    if (std::memchr(configuration.address, '\0', sizeof configuration.address) == nullptr)
        std::abort();
    return 0;
}
