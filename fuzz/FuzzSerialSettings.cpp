#include "link/SerialSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The settings string as typed or stored: any UTF-8 text. What is accepted must be a line the
// port can run and must read back the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    SerialSettings settings;
    QString error;
    if (!ParseSerialSettings(text, &settings, &error)) {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (settings.baudRate <= 0 || settings.dataBits < QSerialPort::Data5 ||
        settings.dataBits > QSerialPort::Data8 || !(settings.charactersPerSecond() > 0))
        std::abort();
    return 0;
}
