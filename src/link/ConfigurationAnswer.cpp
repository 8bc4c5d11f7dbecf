/*
 * Splits a configuration answer at a single colon, chosen by whether the text starts like a device
 * or like a port number.
 */
#include "link/ConfigurationAnswer.h"

#include "codec/LeadingNumber.h"
#include "link/NetworkAddress.h"

ConfigurationAnswer ParseConfigurationAnswer(const QString& answer)
{
    ConfigurationAnswer parsed;
    // A path or a network address: the settings follow the last colon.
    const bool device = answer.trimmed().startsWith(u'/') || LooksLikeNetworkAddress(answer.trimmed());
    const qsizetype colon = device ? answer.lastIndexOf(u':') : answer.indexOf(u':');
    // Without a colon, colon is -1, so mid(0) keeps the whole answer and kind stays NoColon.
    parsed.settings = answer.mid(colon + 1);
    if (colon < 0)
        return parsed;
    if (device) {
        parsed.kind = ConfigurationAnswer::Kind::Device;
        parsed.device = answer.left(colon).trimmed();
    } else {
        parsed.kind = ConfigurationAnswer::Kind::PortNumber;
        parsed.portNumber = RoundHalfEven(LeadingNumber(answer.left(colon)));
    }
    return parsed;
}
