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

// The HTTP status of a refused service request (ApiException); 0 for any other failure.
int failureStatus(const std::exception_ptr &error);
// The service's own code of a refused request ("group_frozen"); empty for any other failure.
QString failureCode(const std::exception_ptr &error);
