/*
 * Recognises and takes apart the names of network ports. The scheme chooses the kind, the rest is
 * split into host and port, and each part is checked before an address is returned. Parsing works
 * on the text alone: no name is resolved and no connection is tried, so an accepted address may
 * still be unreachable. The first problem found ends the parse with a reason fit to show the user.
 */
#include "link/NetworkAddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace {
const QString Rfc2217Scheme = QStringLiteral("rfc2217://");
const QString SocketScheme = QStringLiteral("socket://");

bool isHostName(const QString& host)
{
    // Letters, digits, hyphens and dots, as DNS names are written; IPv4 addresses are such too.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})"
                                                        "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    // 253 characters bound the whole name, and the pattern bounds each label between dots to 63
    // (one character, then up to 62). One dot at the end is accepted, an underscore is not.
    return host.size() <= 253 && name.match(host).hasMatch();
}
} // namespace

QString NetworkAddress::text() const
{
    // A colon can only come from an IPv6 host here, and the brackets keep its colons apart from
    // the one before the port.
    const QString shown = host.contains(u':') ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shown).arg(port);
}

bool LooksLikeNetworkAddress(const QString& name)
{
    return name.startsWith(Rfc2217Scheme, Qt::CaseInsensitive) ||
           name.startsWith(SocketScheme, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> ParseNetworkAddress(const QString& name, QString* problem)
{
    // Every refusal leaves through here, so `problem` is written only on failure and may be null.
    auto fail = [&](const QString& why) -> std::optional<NetworkAddress> {
        if (problem)
            *problem = QStringLiteral("%1 is not a network port: %2").arg(name, why);
        return std::nullopt;
    };
    NetworkAddress address;
    QString rest;
    if (name.startsWith(Rfc2217Scheme, Qt::CaseInsensitive)) {
        address.kind = NetworkAddress::Kind::Rfc2217;
        rest = name.mid(Rfc2217Scheme.size());
    } else if (name.startsWith(SocketScheme, Qt::CaseInsensitive)) {
        address.kind = NetworkAddress::Kind::Socket;
        rest = name.mid(SocketScheme.size());
    } else {
        return fail(QStringLiteral("it starts with neither rfc2217:// nor socket://"));
    }
    QString portText;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return fail(QStringLiteral("the IPv6 address has no closing ]"));
        // For "[::1]:4001" the bracket closes at index 4: the host is the 3 characters from index
        // 1, the colon is looked for at 5 and the port text starts at 6.
        address.host = rest.mid(1, close - 1);
        QHostAddress ip;
        if (!ip.setAddress(address.host) || ip.protocol() != QAbstractSocket::IPv6Protocol)
            return fail(QStringLiteral("%1 is not an IPv6 address").arg(address.host));
        if (rest.mid(close + 1, 1) != QStringLiteral(":"))
            return fail(QStringLiteral("it has no port (write HOST:PORT, such as [::1]:4001)"));
        portText = rest.mid(close + 2);
    } else {
        const qsizetype colon = rest.indexOf(u':');
        // Comes before the split at the first colon: "::1:4001" would otherwise be reported as
        // having no host.
        if (rest.count(u':') > 1)
            return fail(QStringLiteral("an IPv6 address is written in brackets, as [::1]:4001"));
        if (colon < 0)
            return fail(QStringLiteral("it has no port (write HOST:PORT, such as 10.1.2.3:4001)"));
        address.host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (!isHostName(address.host))
            return fail(address.host.isEmpty()
                            ? QStringLiteral("it has no host")
                            : QStringLiteral("%1 is not a host name or address (an IPv6 address is "
                                             "written in brackets)")
                                  .arg(address.host));
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok);
    // toUInt() accepts a leading plus, so that is refused separately. The range is checked before
    // the narrowing to 16 bits, where 65537 would turn into port 1.
    if (!ok || port < 1 || port > 65535 || portText.startsWith(u'+'))
        return fail(QStringLiteral("the port %1 is not a number from 1 to 65535").arg(portText));
    address.port = quint16(port);
    return address;
}
