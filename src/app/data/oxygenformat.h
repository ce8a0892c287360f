#pragma once

#include <QString>

// Oxygen contents are held as percentages (21) or fractions (0.21) and shown rounded to
// one decimal.

double roundO2Percent(double percent);
double o2PercentFromFraction(double fraction);
// In the number locale: 32, 32,5 or 32.5.
QString formatO2Percent(double percent);
// The nitrox name: 32 or 32.5, with "." in every locale.
QString eanPercentLabel(double fraction);
