#pragma once
#include <QString>

#include <optional>

// A serial port on a device server, named as serial terminals name one:
// "rfc2217://HOST:PORT" for a server that speaks RFC 2217 (the line is set from here),
// "socket://HOST:PORT" for a raw TCP port (the line is the server's own). HOST is a host name,
// an IPv4 address or a bracketed IPv6 address.
struct NetworkAddress {
    enum class Kind { Rfc2217, Socket };
    Kind kind = Kind::Socket;
    QString host; // without brackets
    quint16 port = 0;
    QString text() const; // "10.1.2.3:4001", "[::1]:4001"
};

// Whether a port name is meant as a network address at all (it starts with a scheme).
bool LooksLikeNetworkAddress(const QString& name);
// The address, or nothing with the reason in `problem` ("rfc2217://host has no port").
std::optional<NetworkAddress> ParseNetworkAddress(const QString& name, QString* problem = nullptr);
