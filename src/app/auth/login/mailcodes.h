#pragma once

#include <QString>

// The code of a mail as the service checks it: a six-digit code however it was spaced or
// punctuated, any longer token with only its white space removed.
QString normalizeEmailCode(const QString &text);

// The two lines under an input for a mailed code, in the bound language.
QString mailCodeHelperText();
