#pragma once

#include <QString>
#include <exception>

// The one text a screen or a banner shows for a failure, in the user's language: an
// ApiException's message; a dive computer's failure text, without its reader's leading
// "Exception: "; the server-unreachable text for a failure to reach the service; otherwise
// the text of `fallbackKey`. Never the failure's own text, which is English and technical
// (a file error, a parse error), and never an empty line.
QString describeFailure(const std::exception &error, const char *fallbackKey = "errorLoginFailed");
QString describeFailure(const std::exception_ptr &error, const char *fallbackKey = "errorLoginFailed");
