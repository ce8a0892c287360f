#pragma once

#include "api/records/session.h"
#include "root/screenstate.h"
#include "shell/sheets/importflow.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The entries of the more sheet.
enum class MoreChoice {
    newMedia,
    newOperator,
    newCategory,
    newTrip,
    inviteBuddy,
    buddies,
    enterCode,
    dashboard,
    horizon,
    spotlight,
    stats,
    personal,
    equipment,
    logbook,
    printLog,
    slideshow,
    importData,
    exportData,
    help,
};

// What the more sheet opens of screens built elsewhere, connected by the shell.
struct MoreSheetHooks {
    // By choice (all but logbook, importData and exportData, which are the sheet's own):
    // runs the screen and completes with whether the globe and the logbook should
    // reload. A choice without a hook is not shown.
    std::map<MoreChoice, std::function<QCoro::Task<bool>()>> screens;
    // The globe selection's reload; may be empty.
    std::function<void()> requestReload;
    // The import's pick sheet and dive-computer import.
    ImportHooks import;
};

// The more sheet's rows, from the session as it was when the sheet opened.
class MoreSheetState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showMoreSheet")
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)
    Q_PROPERTY(QString versionLabel READ versionLabel NOTIFY versionLabelChanged)
public:
    // `available` tells which choices run here (the sheet's own and those with a hook).
    MoreSheetState(const Session &session, std::function<bool(MoreChoice)> available,
                   QObject *parent = nullptr);

    // Each row: key, glyph, accent (a colour, "accent" for the theme's, or empty), title and subtitle copy
    // keys, inert (shown but without an action). The sheet closes with the row's key.
    QVariantList rows() const { return m_rows; }
    QStringList keys() const;
    // The choice of a row's key.
    static std::optional<MoreChoice> choiceOfKey(const QString &key);
    QString versionLabel() const;

    // The version line's text: the long form with a build number that is set and differs
    // from the version, the short one otherwise, nothing for a blank version.
    static QString appVersionLabel(const QString &version, const QString &build);

Q_SIGNALS:
    void versionLabelChanged();

private:
    void retranslate() override { emit versionLabelChanged(); }

    QVariantList m_rows;
};

// Opens the more sheet on the current navigator and runs the chosen entry; completes
// when it has ended, at once when the sheet is dismissed. The client must outlive it.
[[nodiscard]] QCoro::Task<> showMoreSheet(HttpPelarvindeApi *api, Session session, MoreSheetHooks hooks);
