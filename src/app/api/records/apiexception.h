#pragma once

#include <QString>
#include <exception>
#include <optional>

// The failure of a service operation: the service refused the request or the operation
// refused the answer. Its text form names only the type, never the message, so it is
// never mistaken for a transport failure.
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt,
                          std::optional<QString> code = std::nullopt)
        : message(std::move(message))
        , statusCode(statusCode)
        , code(std::move(code)) {}
    const char *what() const noexcept override { return "ApiException"; }

    QString message;
    std::optional<int> statusCode;
    std::optional<QString> code; // "offline", "storage_quota_exceeded", or the service's code
};

// Sign-in needs the two-factor code.
class MfaRequiredException : public std::exception {
public:
    const char *what() const noexcept override { return "MFA required"; }
};

// Sign-in waits until the e-mail address is verified.
class EmailVerificationRequiredException : public std::exception {
public:
    const char *what() const noexcept override { return "Email verification required"; }
};
