#pragma once

#include <QString>
#include <exception>

// Whether a failure means that the service cannot be reached now, so that a write
// waits instead of being refused: an ApiException with the code "offline" or a status
// of 408, 429 or 500 to 599, or any failure whose text reads like a network failure.
bool isConnectivityFailure(const std::exception &error);
bool isConnectivityFailure(const std::exception_ptr &error);
// Whether the text, in any case, names a network failure.
bool looksLikeNetworkFailure(const QString &text);
