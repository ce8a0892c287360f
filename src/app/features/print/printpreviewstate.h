#pragma once

#include "features/print/printpreviewinput.h"
#include "root/screenstate.h"

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The preview of a finished PDF: its page count, a sketch of the cover and of the first
// dive in the design's colours, and the two ways out: open it in the desktop's viewer (from
// a private temporary folder) or save it where the diver picks.
class PrintPreviewState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showPrintPreviewPage")
    Q_PROPERTY(QString pageLine READ pageLine NOTIFY textsChanged)
    Q_PROPERTY(bool night READ night CONSTANT)
    Q_PROPERTY(bool inkSaver READ inkSaver CONSTANT)
    Q_PROPERTY(QColor paperColor READ paperColor CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor mutedColor READ mutedColor CONSTANT)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(QColor borderColor READ borderColor CONSTANT)
    Q_PROPERTY(QUrl coverImage READ coverImage CONSTANT)
    Q_PROPERTY(QString designName READ designName CONSTANT)
    Q_PROPERTY(QString coverTitle READ coverTitle CONSTANT)
    Q_PROPERTY(QString diverName READ diverName CONSTANT)
    Q_PROPERTY(QString countsLine READ countsLine NOTIFY textsChanged)
    Q_PROPERTY(bool hasDive READ hasDive CONSTANT)
    Q_PROPERTY(QString diveNumber READ diveNumber CONSTANT)
    Q_PROPERTY(QString diveSite READ diveSite CONSTANT)
    Q_PROPERTY(QString diveWhen READ diveWhen NOTIFY textsChanged)
    Q_PROPERTY(QString diveFigures READ diveFigures CONSTANT)
    Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
public:
    explicit PrintPreviewState(PrintPreviewInput input, QObject *parent = nullptr);

    int pageCount() const { return m_pages; }
    QString pageLine() const;
    bool night() const;
    bool inkSaver() const;
    QColor paperColor() const;
    QColor inkColor() const;
    QColor mutedColor() const;
    QColor accentColor() const;
    QColor borderColor() const;
    QUrl coverImage() const;
    QString designName() const { return night() ? QStringLiteral("NIGHT LEDGER") : QStringLiteral("REEF FOLIO"); }
    QString coverTitle() const;
    QString diverName() const { return m_input.snapshot.displayName; }
    QString countsLine() const;
    bool hasDive() const { return !m_input.snapshot.dives.isEmpty(); }
    QString diveNumber() const;
    QString diveSite() const;
    QString diveWhen() const;
    QString diveFigures() const;
    bool writing() const { return m_writing; }

    // Writes the PDF into the private temporary folder and opens it with the desktop's
    // viewer; completes with the path written, empty when the write failed.
    [[nodiscard]] QCoro::Task<QString> openInViewer();
    // Asks where and writes the PDF there; completes with the path, empty when cancelled.
    [[nodiscard]] QCoro::Task<QString> saveAs();

    Q_INVOKABLE void print();
    Q_INVOKABLE void download();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void textsChanged();
    void writingChanged();

private:
    void retranslate() override { emit textsChanged(); }
    void setWriting(bool on);

    PrintPreviewInput m_input;
    int m_pages = 1;
    bool m_writing = false;
};

// The folder the PDF is written to for the viewer: made once per run, readable by the
// user alone.
QString printTempFolder();
// Writes the bytes to the path, replacing a file there, flushed; false when it cannot.
bool writePrintPdf(const QString &path, const QByteArray &bytes);

// Pushes the preview page and completes once it is closed.
[[nodiscard]] QCoro::Task<> showPrintPreviewPage(PrintPreviewInput input);
