#pragma once

#include <QString>

// The validation token in what a signer pasted: a bare code, or a link that carries it as
// the path segment after "/v/" (query and fragment dropped, one trailing slash too).
// Empty when nothing usable is left.
QString extractValidationToken(const QString &text);
