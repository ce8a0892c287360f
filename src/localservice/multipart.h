#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace localservice {

struct FormPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

// The parts of a multipart/form-data body; none when the body or its content type is
// not such a form.
std::optional<QList<FormPart>> parseMultipart(const QByteArray &body, const QByteArray &contentType);
const FormPart *findPart(const QList<FormPart> &parts, const QString &name);

} // namespace localservice
