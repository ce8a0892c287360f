#pragma once

#include <QByteArray>
#include <QString>

// A multipart/form-data body of text fields and files, in the order they are added.
// Names, file names and types are written so that none can end its line or quotes early.
class MultipartForm {
public:
    MultipartForm();
    void addField(const QString &name, const QString &value);
    void addFile(const QString &name, const QByteArray &bytes, const QString &fileName,
                 const QString &contentType);
    QByteArray contentType() const; // with the boundary
    QByteArray body() const;        // closed

private:
    void openPart(const QString &name, const QString *fileName);
    QByteArray m_boundary;
    QByteArray m_body;
};

// A header value or quoted parameter that cannot end its line or its quotes early.
QByteArray headerSafe(const QString &text, bool quoted);

// Whether the text is one media type ("type/subtype", parameters allowed).
bool isMediaType(const QString &text);
