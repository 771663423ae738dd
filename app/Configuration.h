// The optional configuration file "data\theStrings.ini": the peer's address
// and port, each on the line after its marker line.
#pragma once

#include <cstdio>

struct PeerConfiguration {
    char address[256];
    int port;
};

// The values when the file names neither: "test" and 1000.
PeerConfiguration DefaultPeerConfiguration();

// Reads the marker lines "[IP]" and "[Port]" into `configuration`; a value
// the file does not give keeps what `configuration` holds. Lines are cut at
// 255 characters; the rest of a longer line is read and dropped.
void ReadPeerConfiguration(std::FILE* file, PeerConfiguration& configuration);
