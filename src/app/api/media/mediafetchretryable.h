#pragma once

#include <QString>
#include <QtGlobal>
#include <exception>
#include <string>

// A media fetch the service answered with a server error: worth one more try.
class MediaFetchRetryable : public std::exception {
public:
    explicit MediaFetchRetryable(qint64 statusCode)
        : statusCode(statusCode)
        , m_text("MediaFetchRetryable(" + std::to_string(statusCode) + ")") {}
    const char *what() const noexcept override { return m_text.c_str(); }
    QString toString() const { return QString::fromStdString(m_text); }

    qint64 statusCode;

private:
    std::string m_text;
};

// A wait for a task that did not end in time; the task itself runs on.
class TaskTimedOut : public std::exception {
public:
    const char *what() const noexcept override { return "timed out"; }
};
