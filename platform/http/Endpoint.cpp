#include <arpa/inet.h>

#include <cerrno>
#include <cstdlib>

#include "platform/http.h"

namespace platform::http {

namespace {

bool ParsePort(const std::string& text, int* port)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 1 || value > 65535)
        return false;
    *port = static_cast<int>(value);
    return true;
}

bool IsNumericAddress(const std::string& text, int family)
{
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(family, text.c_str(), buffer) == 1;
}

} // namespace

bool ParseEndpoint(const std::string& text, Endpoint* endpoint, std::string* error)
{
    std::string address;
    std::string port = text;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find("]:");
        if (close == std::string::npos) {
            *error = "an IPv6 address is written [ADDRESS]:PORT";
            return false;
        }
        address = text.substr(1, close - 1);
        port = text.substr(close + 2);
        if (!IsNumericAddress(address, AF_INET6)) {
            *error = "\"" + address + "\" is not a numeric IPv6 address";
            return false;
        }
    } else if (const auto colon = text.rfind(':'); colon != std::string::npos) {
        address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (!IsNumericAddress(address, AF_INET)) {
            *error = "\"" + address + "\" is not a numeric IPv4 address (an IPv6 one goes in brackets)";
            return false;
        }
    }
    int number = 0;
    if (!ParsePort(port, &number)) {
        *error = "\"" + port + "\" is not a port from 1 to 65535";
        return false;
    }
    *endpoint = Endpoint{address, number};
    return true;
}

} // namespace platform::http
