// A diver works the logbook's rows with the keyboard alone: the arrows choose a row, which
// takes the focus, Right and Tab walk its buttons with a visible ring, Enter presses one,
// Left and Escape return to the row, Tab past the last button leaves the list; the same on
// a site row. The sort button turns the order of the rows, by key as well.
#include "journey.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using journeys::Journey;

namespace {

// Right until `wanted` holds the focus; the keys that held it on the way, in order.
QStringList walkTo(Journey &j, const QString &wanted, int key = Qt::Key_Right) {
    QStringList seen;
    for (int i = 0; i < 12 && j.focusedKey() != wanted; ++i) {
        j.key(key);
        seen << j.focusedKey();
    }
    return seen;
}

// The focused control shows the ring that a keyboard's focus draws.
bool ringShown(Journey &j, const QString &key) {
    QQuickItem *item = j.find(key);
    return item && item->hasActiveFocus() && item->property("visualFocus").toBool();
}

// Back to the list by keys: the search field's shortcut, then Down.
// Without a window manager nothing hands the activation back after a sheet's window.
bool reactivate(Journey &j) {
    if (j.window()->isActive()) return true;
    j.window()->requestActivate();
    return QTest::qWaitForWindowActive(j.window());
}

// The key of the list's chosen row.
QString chosenRow(Journey &j) {
    QQuickItem *list = j.find(QStringLiteral("logbook-list"));
    const auto *item = list ? list->property("currentItem").value<QQuickItem *>() : nullptr;
    const auto *row = item ? item->property("item").value<QQuickItem *>() : nullptr;
    return row ? row->objectName() : QString();
}

// In the list: a dive row the arrows chose holds the focus itself, other rows leave it to
// the list.
bool inList(Journey &j) {
    const QString focused = j.focusedKey();
    if (focused == QLatin1String("logbook-list")) return !chosenRow(j).startsWith(QStringLiteral("logbook-dive-"));
    return focused == chosenRow(j) && focused.startsWith(QStringLiteral("logbook-dive-"));
}

bool toList(Journey &j) {
    if (!reactivate(j)) return false;
    j.key(Qt::Key_F, Qt::ControlModifier);
    if (!j.waitFor([&] { return j.focusedKey() == QLatin1String("logbook-search"); }, 5'000)) return false;
    j.key(Qt::Key_Down);
    return inList(j);
}

double rowY(Journey &j, const QString &key) {
    QQuickItem *item = j.shown(key);
    return item ? item->mapToScene(QPointF()).y() : -1.0;
}

} // namespace

class LogbookKeysJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowButtonsByKeyboard() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("rows.by.keys@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString site = j.createSite(token, QStringLiteral("Blue Hole"));
        const QString older = j.createDive(token, 18, 44, {}, 3, site);
        const QString newer = j.createDive(token, 24, 51, {}, 1, site);
        QVERIFY(!older.isEmpty() && !newer.isEmpty());

        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());
        QVERIFY2(j.waitRow(newer), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("logbook-busy-bar")), j.why());
        QVERIFY2(j.waitSteady(QStringLiteral("logbook-dive-") + newer), j.why());

        // Ctrl+F reaches the search field, Down the list at its first row, the newest dive,
        // which takes the focus.
        const QString newerRow = QStringLiteral("logbook-dive-") + newer;
        j.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(j.focusedKey(), QStringLiteral("logbook-search"));
        j.key(Qt::Key_Down);
        QCOMPARE(j.focusedKey(), newerRow);
        QVERIFY(rowY(j, QStringLiteral("logbook-dive-") + newer) < rowY(j, QStringLiteral("logbook-dive-") + older));

        // Right reaches the row's first button, with its ring, then the others in turn.
        const QString profile = QStringLiteral("logbook-profile-") + newer;
        j.key(Qt::Key_Right);
        QCOMPARE(j.focusedKey(), profile);
        QVERIFY2(ringShown(j, profile), "the profile button shows the keyboard's ring");
        const QString edit = QStringLiteral("logbook-edit-") + newer;
        const QStringList walked = walkTo(j, edit);
        QVERIFY2(walked.contains(QStringLiteral("logbook-send-") + newer), qPrintable(walked.join(u' ')));
        QCOMPARE(j.focusedKey(), edit);
        QVERIFY(ringShown(j, edit));
        j.shoot(QStringLiteral("logbook-keys-edit"));
        // Disabled or plain parts of the row are stepped over.
        QVERIFY(!walked.contains(QStringLiteral("logbook-heart-") + newer));

        // Enter presses the focused button: the dive's editor opens; Escape closes it.
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitEditorLoaded(), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());
        // The focus comes back to the button that opened it; Escape returns to the list.
        QVERIFY(reactivate(j));
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == edit; }), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Escape);
        QCOMPARE(j.focusedKey(), newerRow);

        // Left walks back to the first button and on to the list; Escape returns at once.
        j.key(Qt::Key_Right);
        QCOMPARE(j.focusedKey(), profile);
        j.key(Qt::Key_Right);
        QVERIFY(j.focusedKey() != profile);
        j.key(Qt::Key_Left);
        QCOMPARE(j.focusedKey(), profile);
        j.key(Qt::Key_Left);
        QCOMPARE(j.focusedKey(), newerRow);
        j.key(Qt::Key_Tab);
        QCOMPARE(j.focusedKey(), profile);
        j.key(Qt::Key_Escape);
        QCOMPARE(j.focusedKey(), newerRow);

        // Down moves to the next row, whose buttons Tab then walks; past the last button
        // Tab leaves the list rather than wander into other rows.
        j.key(Qt::Key_Down);
        QCOMPARE(j.focusedKey(), QStringLiteral("logbook-dive-") + older);
        j.key(Qt::Key_Tab);
        QCOMPARE(j.focusedKey(), QStringLiteral("logbook-profile-") + older);
        const QStringList tabbed = walkTo(j, QStringLiteral("logbook-delete-") + older, Qt::Key_Tab);
        QCOMPARE(j.focusedKey(), QStringLiteral("logbook-delete-") + older);
        for (const QString &key : tabbed)
            QVERIFY2(!key.endsWith(newer), qPrintable(tabbed.join(u' ')));
        j.key(Qt::Key_Tab);
        const QString after = j.focusedKey();
        QVERIFY2(after != QStringLiteral("logbook-list") && !after.endsWith(older) && !after.endsWith(newer),
                 qPrintable(after));

        // Space on the delete button asks first; Escape keeps the dive.
        QVERIFY2(toList(j), qPrintable(j.focusedKey()));
        walkTo(j, QStringLiteral("logbook-delete-") + older);
        QCOMPARE(j.focusedKey(), QStringLiteral("logbook-delete-") + older);
        j.key(Qt::Key_Space);
        QVERIFY2(j.waitShown(QStringLiteral("logbook-delete-confirm")), j.why());
        j.shoot(QStringLiteral("logbook-keys-delete"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("logbook-delete-confirm")), j.why());
        QCOMPARE(j.dives(token).size(), 2);

        // The sort button by key turns the rows' order.
        QVERIFY2(j.press(QStringLiteral("logbook-sort")), j.why());
        QVERIFY2(j.waitFor([&] {
                     return rowY(j, QStringLiteral("logbook-dive-") + older) >= 0 &&
                            rowY(j, QStringLiteral("logbook-dive-") + older) <
                                rowY(j, QStringLiteral("logbook-dive-") + newer);
                 }),
                 "oldest first puts the older dive on top");
        QVERIFY2(j.press(QStringLiteral("logbook-sort")), j.why());

        // A site row: its buttons the same way; Enter on edit opens the site's editor.
        QVERIFY2(j.press(QStringLiteral("logbook-tab-sites")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-site-") + site), j.why());
        QVERIFY2(toList(j), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Right);
        QVERIFY2(j.focusedKey().startsWith(QStringLiteral("logbook-site-")) && j.focusedKey().endsWith(site),
                 qPrintable(j.focusedKey()));
        const QString siteEdit = QStringLiteral("logbook-site-edit-") + site;
        walkTo(j, siteEdit);
        QCOMPARE(j.focusedKey(), siteEdit);
        QVERIFY(ringShown(j, siteEdit));
        j.shoot(QStringLiteral("logbook-keys-site"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("site-editor-page")), j.why());
        QCOMPARE(j.text(QStringLiteral("site-editor-name")), QStringLiteral("Blue Hole"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("site-editor-page")), j.why());
    }
};

PELARVINDE_TEST(LogbookKeysJourney)
#include "tst_logbookkeys.moc"
