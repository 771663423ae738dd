// The other end of a link, for the network fuzz targets: plain POSIX sockets
// on loopback, apart from the platform's socket layer, so that what the
// program receives is exactly the bytes the fuzzer chose.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzzing {

class RawPeer {
public:
    ~RawPeer();

    // A listening stream socket and a datagram socket on 127.0.0.1 at one
    // port the system picks; false when either cannot be made.
    bool Listen();
    int Port() const { return port; }

    // Waits up to `waitMs` for the program's connection; false without one.
    bool Accept(int waitMs);
    void CloseConnection();
    void SendStream(const std::uint8_t* data, std::size_t size);
    // Ends the stream from this side (the program sees its end).
    void EndStream();

    // Waits up to `waitMs` for a datagram; remembers where it came from.
    bool ReceiveDatagram(std::uint8_t* out, std::size_t capacity, std::size_t* size, int waitMs);
    // To where the last datagram came from; nothing before one came.
    void SendDatagram(const std::uint8_t* data, std::size_t size);
    // The same, from a fresh socket: another port of the server's host.
    void SendDatagramFromElsewhere(const std::uint8_t* data, std::size_t size);

    // Connects a stream to `port` on 127.0.0.1 as an installation would;
    // returns the descriptor or -1.
    static int Connect(int port);
    static void Send(int descriptor, const std::uint8_t* data, std::size_t size);
    static void Close(int descriptor);
    // A datagram from a fresh socket to `port` on 127.0.0.1.
    static void SendDatagramTo(int port, const std::uint8_t* data, std::size_t size);

private:
    int listener = -1;
    int datagrams = -1;
    int connection = -1;
    int port = 0;
    bool heardFrom = false;
    std::uint16_t replyPort = 0;
};

} // namespace fuzzing
