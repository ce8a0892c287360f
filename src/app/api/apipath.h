#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <initializer_list>
#include <optional>

// Query parameters in the order they are sent.
using QueryItems = QList<QPair<QString, QString>>;

// The path `pattern` with each "{}" filled, in order, by one value encoded as a single
// path segment ("/" and every other reserved character included). None when a value
// is empty, "." or "..": no request is ever made for such an id.
std::optional<QString> apiPath(const char *pattern, std::initializer_list<QString> segments);
// The same path, or an ApiException with the refusal (a text, or the copy key of one)
// when a value cannot be a segment.
QString pathOf(const char *pattern, const QString &id, const char *refusalKey);
QString pathOf(const char *pattern, std::initializer_list<QString> ids, const char *refusalKey);
QString pathOf(const char *pattern, const QString &id, const QString &refusal);
QString pathOf(const char *pattern, std::initializer_list<QString> ids, const QString &refusal);
// key=value pairs joined by "&"; letters, digits and "-._~" stay, a space becomes "+",
// everything else %XX of its UTF-8 bytes; a key with an empty value is sent alone.
QByteArray encodeQuery(const QueryItems &query);
