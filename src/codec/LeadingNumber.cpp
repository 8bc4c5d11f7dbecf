/*
 * Reads a number from the start of a text and rounds doubles to int. Parsing never fails: it stops
 * at the first character that does not fit, and no digits give 0.
 */
#include "codec/LeadingNumber.h"

#include <cmath>

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    double value = 0;
    double scale = 0; // 0 until the decimal point is met
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            if (scale == 0) {
                value = value * 10 + (c.unicode() - u'0');
            } else {
                // For "12.5" the 5 adds 5 * 0.1 to 12. The nonzero scale also makes a second point
                // end the number.
                value += (c.unicode() - u'0') * scale;
                scale /= 10;
            }
        } else if (c == u'.' && scale == 0) {
            scale = 0.1;
        } else if (c == u' ') {
            continue; // blanks inside a number are skipped as well
        } else {
            break;
        }
    }
    return negative ? -value : value;
}

int RoundHalfEven(double value)
{
    // Clamped first, because casting an out-of-range double to int is undefined.
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(std::nearbyint(value)); // default rounding mode is to nearest even
}
