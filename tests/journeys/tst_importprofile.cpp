// A diver imports the bundled example dump from the more sheet, finds its two dives in the
// logbook, and opens one's profile in the profile viewer, from its editor and from its row.
// A file that cannot be read, or holds no profile, says so where it was picked.
#include "journey.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QFile>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Puts the bytes in a file in the temporary directory and returns its path, or an empty string if
// the file cannot be opened. The QFile closes as the function returns, which flushes the bytes, so
// the client finds the whole content when it opens the path. The file lasts no longer than the
// directory object.
QString writtenFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(bytes);
    return path;
}

} // namespace

using journeys::Journey;

// Each slot starts its own service, account and client, so neither depends on what the other
// imported. Files are picked without a real dialog: the path is queued in the platform's file
// dialogs first, and only then is the button pressed that asks for one.
class ImportProfileJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importTheExampleDumpAndOpenTheProfileViewer() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("importer@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1400, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-empty")), j.why());

        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-import-open")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-import-open")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-import")), j.why());
        // The fixtures macro has to expand to a string literal, since it is joined to the file
        // name at compile time. The queue is filled before the press below, because the dialog
        // needs its answer by then.
        j.platform.fileDialogs.nextOpen
            << QStringList{QStringLiteral(PELARVINDE_FIXTURES "/two-dives.libdc.json")};
        QVERIFY2(j.press(QStringLiteral("more-import")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("import-pick"), 20'000), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("import-pick-all")), j.why());
        QVERIFY2(j.press(QStringLiteral("import-pick-all")), j.why());
        // The confirm button is enabled only when something is chosen, so this wait shows that
        // choosing all took effect before the button is pressed.
        QVERIFY2(j.waitFor([&] { return j.find(QStringLiteral("import-pick-confirm"))->isEnabled(); }),
                 "nothing is chosen to import");
        j.shoot(QStringLiteral("import-pick"));
        QVERIFY2(j.press(QStringLiteral("import-pick-confirm")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("snack-bar-text"), 30'000), j.why());
        // Compared with the copy table rather than a fixed sentence, so rewording the message does
        // not break the test while a wrong count does.
        QCOMPARE(
            j.text(QStringLiteral("snack-bar-text")),
            UiCopy::t(QStringLiteral("importCreated"), {{QStringLiteral("count"), QStringLiteral("2")}}));

        // The first dive and the first import are milestones, each celebrated in turn.
        QStringList shown = j.acknowledgeMilestones();
        // Asked of the service with the account's token, so the import is checked where it is
        // stored and the ids for the row checks come from there.
        const QList<DiveListItem> stored = j.dives(token);
        QCOMPARE(stored.size(), 2);
        for (const DiveListItem &dive : stored)
            QVERIFY2(j.waitRow(dive.id), j.why());
        // Both ids were found above; the count adds that no third row is shown, such as a
        // duplicate.
        QCOMPARE(j.shownKeys(QStringLiteral("logbook-dive-when-")).size(), 2);
        j.shoot(QStringLiteral("import-logbook"));

        // The profile viewer from the dive's editor.
        const QString id = stored.first().id;
        // Adds celebrations that came up only after the first call, so the check below sees the
        // full sequence whichever call met them. They must also be out of the way before the row
        // is clicked.
        shown << j.acknowledgeMilestones();
        // Order counts here: the dive milestone comes before the import one. The parentheses
        // around the list are needed because the macro would otherwise split its arguments at the
        // comma within the braces.
        QVERIFY2(shown == (QStringList{UiCopy::t(QStringLiteral("msDives1")), UiCopy::t(QStringLiteral("msImport1"))}),
                 qPrintable(shown.join(QStringLiteral(", "))));
        QVERIFY2(j.click(QStringLiteral("logbook-dive-") + id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-profile-open"), 20'000), j.why());
        QVERIFY2(j.press(QStringLiteral("dive-profile-open")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-profile-viewer")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("dive-profile-loading"), 20'000), j.why());
        QVERIFY2(j.accessible(QStringLiteral("import-profile")), j.why());
        // The search is limited to the viewer because the dive editor uses the same key for a
        // chart of its own. The null check covers polls before the chart exists, and the height
        // test rejects a chart that is there but squeezed to almost nothing.
        QVERIFY2(j.waitFor([&] {
            QQuickItem *chart =
                j.findIn(QStringLiteral("dive-profile-viewer"), QStringLiteral("dive-profile-chart"));
            return chart && chart->isVisible() && chart->height() > 100;
        }),
                 "the viewer shows no profile chart");
        j.shoot(QStringLiteral("import-viewer"));
        // The two Escapes go one layer at a time: the first closes only the viewer and must leave
        // the editor open, the second closes the editor.
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("dive-profile-viewer")), j.why());
        QVERIFY(j.isShown(QStringLiteral("edit-dive-page")));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());

        // The profile viewer straight from the logbook row's profile icon.
        QVERIFY2(j.waitRow(id), j.why());
        QVERIFY2(j.click(QStringLiteral("logbook-profile-") + id), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-profile-viewer")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("dive-profile-loading"), 20'000), j.why());
        QVERIFY(j.findIn(QStringLiteral("dive-profile-viewer"), QStringLiteral("dive-profile-chart")));
        // Tells this route from the earlier one: the viewer must open without the editor beneath
        // it.
        QVERIFY(!j.isShown(QStringLiteral("edit-dive-page")));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("dive-profile-viewer")), j.why());
    }

    void filesThatDoNotReadSaySoWhereTheyWerePicked() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("unreadable@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        // Removed with its files when the slot ends, so it is declared here, where it outlives
        // every pick below.
        QTemporaryDir dir;

        // An empty logbook file from the more sheet: said in the snack bar, nothing imported.
        QVERIFY2(j.openMore(Journey::By::Mouse), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-import-open")), j.why());
        QVERIFY2(j.press(QStringLiteral("more-import-open")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("more-import")), j.why());
        // An empty byte array gives a file of zero length that does exist, so the failure comes
        // from its content and not from a missing path.
        j.platform.fileDialogs.nextOpen
            << QStringList{writtenFile(dir, QStringLiteral("empty.xml"), QByteArray())};
        QVERIFY2(j.press(QStringLiteral("more-import")), j.why());
        // Polls the wording and not just the bar's presence, since the bar could be showing
        // another message when the first look is taken.
        QVERIFY2(j.waitFor([&] {
            return j.shownText(QStringLiteral("snack-bar-text")) == UiCopy::t("errImportRead");
        }),
                 qPrintable(j.shownText(QStringLiteral("snack-bar-text"))));
        QVERIFY(j.dives(token).isEmpty());

        // A profile file that holds none, in a new dive at the explorer level: said in the
        // editor's footer; a table profile after it shows, and the old words go.
        QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-level-explorer")), j.why());
        // The file button is waited for only after this level is chosen.
        QVERIFY2(j.press(QStringLiteral("dive-level-explorer")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-profile-file")), j.why());
        // Well-formed JSON with no profile in it, so what is refused is the missing profile and
        // not broken syntax.
        j.platform.fileDialogs.nextOpen
            << QStringList{writtenFile(dir, QStringLiteral("notes.json"), QByteArray("{\"hello\":1}"))};
        QVERIFY2(j.press(QStringLiteral("dive-profile-file")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-save-error")), j.why());
        QCOMPARE(j.text(QStringLiteral("dive-save-error")), UiCopy::t("errProfileFile"));
        j.shoot(QStringLiteral("import-no-profile"));
        // The same in a small window.
        j.window()->resize(QSize(900, 700));
        // The resize moves the layout, so the message has to settle before the picture is taken.
        QVERIFY2(j.waitSteady(QStringLiteral("dive-save-error")), j.why());
        j.shoot(QStringLiteral("import-no-profile-small"));
        // Two samples, 0 s at 0 m and 60 s at 12.5 m, the latter written with a decimal comma. The
        // units stand in the header cells only. The checks below ask for a chart, not for these
        // values.
        j.platform.fileDialogs.nextOpen << QStringList{writtenFile(
            dir, QStringLiteral("dive.htm"),
            QByteArray("<html><table><tr><th>Time [sec]</th><th>Depth [m]</th></tr>"
                       "<tr><td>0</td><td>0</td></tr><tr><td>60</td><td>12,5</td></tr></table></html>"))};
        QVERIFY2(j.press(QStringLiteral("dive-profile-file")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("dive-profile-chart")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("dive-save-error")), j.why());
    }
};

// The moc include after this line is needed because the class with Q_OBJECT is declared in a
// source file, not in a header.
PELARVINDE_TEST(ImportProfileJourney)
#include "tst_importprofile.moc"
