#include "api/directorydistance.h"

#include "data/numberformat.h"

#include <cmath>

QString formatDirectoryDistance(double metres) {
    if (metres < 1000) {
        // Adding zero turns a rounded -0 into 0.
        return QString::number(std::round(metres) + 0.0, 'f', 0) + QStringLiteral(" m");
    }
    const double km = metres / 1000;
    return formatDecimal(km, km < 10 ? 1 : 0) + QStringLiteral(" km");
}
