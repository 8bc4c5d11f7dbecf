#pragma once
#include <QString>

// The leading decimal number of a text: blanks skipped, an optional sign, digits with at
// most one decimal point; reading stops at the first character that cannot continue the
// number; no number gives 0.
double LeadingNumber(const QString& text);

// Rounds half to even, as the number conversions of the original program do.
int RoundHalfEven(double value);
