// A diver logs a dive with the keyboard alone: the new dive from the logbook, a site from
// the suggestions, then a new site with its country, a buddy, the fields further down and
// the save; on the way a site suggestion is also chosen with the mouse. Enter in the site
// field takes the highlighted suggestion, and the site editor's country is chosen by Enter.
#include "journey.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using journeys::Journey;

namespace {

// Tabs on until the keyed control holds the focus; false after `limit` presses.
bool tabTo(Journey &j, const QString &key, int limit = 120) {
    for (int i = 0; i < limit && j.focusedKey() != key; ++i)
        j.key(Qt::Key_Tab);
    return j.focusedKey() == key;
}

// The scrolling pane that holds the item, if any.
QQuickItem *paneOf(QQuickItem *item) {
    for (QQuickItem *at = item ? item->parentItem() : nullptr; at; at = at->parentItem())
        if (at->inherits("QQuickFlickable")) return at;
    return nullptr;
}

// The focused control lies wholly within the visible part of its pane.
bool focusInView(Journey &j) {
    QQuickItem *item = j.window()->activeFocusItem();
    QQuickItem *pane = paneOf(item);
    if (!pane) return true;
    const QRectF view = pane->mapRectToScene(QRectF(0, 0, pane->width(), pane->height()));
    const QRectF field = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return field.top() >= view.top() - 0.5 && field.bottom() <= view.bottom() + 0.5;
}

// Where the item starts in its pane's content: below the pane's height it lies below the
// fold of an unscrolled form.
qreal contentTop(QQuickItem *item, QQuickItem *pane) {
    return item->mapToItem(pane->childItems().value(0), QPointF(0, 0)).y();
}

} // namespace

class KeyboardEditingJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void enterTakesTheHighlightedSuggestion();
    void logADiveByKeyboard() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("keys@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        const QString siteId = j.createSite(token, QStringLiteral("Den Osse"));
        const QString buddyId = j.createBuddy(token, QStringLiteral("Mira Jansen"));
        QVERIFY2(!siteId.isEmpty() && !buddyId.isEmpty(), j.why());
        QVERIFY2(j.launch(QSize(1200, 760)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());

        // A new dive from the rail, by keyboard.
        QVERIFY2(tabTo(j, QStringLiteral("nav-new-dive")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("new-dive-page")), j.why());
        QVERIFY2(j.waitEditorLoaded(), j.why());

        // The site's suggestion, once with the mouse...
        const QString hit = QStringLiteral("dive-site-hit-") + siteId;
        QVERIFY2(tabTo(j, QStringLiteral("dive-site")), qPrintable(j.focusedKey()));
        j.typeText(QStringLiteral("Den"));
        QVERIFY2(j.waitShown(hit), qPrintable(j.shownText(QStringLiteral("dive-place-view"))));
        QVERIFY2(j.click(hit), j.why());
        QVERIFY2(j.waitGone(hit), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-site")) == QStringLiteral("Den Osse"); }),
                 qPrintable(j.text(QStringLiteral("dive-site"))));
        QVERIFY(!j.isShown(QStringLiteral("extra-site-fields")));

        // ...and once with the keyboard: Tab into the suggestions, Enter; the focus comes
        // back to the field.
        QVERIFY2(tabTo(j, QStringLiteral("dive-site")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_A, Qt::ControlModifier);
        j.typeText(QStringLiteral("Den"));
        QVERIFY2(j.waitShown(hit), qPrintable(j.shownText(QStringLiteral("dive-place-view"))));
        QVERIFY2(tabTo(j, hit, 3), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(hit), j.why());
        QCOMPARE(j.text(QStringLiteral("dive-site")), QStringLiteral("Den Osse"));
        QCOMPARE(j.focusedKey(), QStringLiteral("dive-site"));

        // A new site instead, through "+ New dive site", then its country from the
        // suggestions; the focus stays where the diver was.
        j.key(Qt::Key_A, Qt::ControlModifier);
        j.typeText(QStringLiteral("Coral Garden"));
        QVERIFY2(j.waitShown(QStringLiteral("dive-site-create")), j.why());
        QVERIFY2(tabTo(j, QStringLiteral("dive-site-create"), 3), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("extra-site-fields")), j.why());
        QCOMPARE(j.focusedKey(), QStringLiteral("dive-site"));
        QVERIFY2(tabTo(j, QStringLiteral("dive-site-country"), 6), qPrintable(j.focusedKey()));
        QVERIFY2(focusInView(j), "the country field is out of view");
        j.typeText(QStringLiteral("Netherl"));
        QVERIFY2(j.waitFor([&] { return !j.shownKeys(QStringLiteral("dive-site-country-")).isEmpty(); }),
                 qPrintable(j.shownText(QStringLiteral("dive-place-view"))));
        j.key(Qt::Key_Tab);
        QVERIFY2(j.focusedKey().startsWith(QStringLiteral("dive-site-country-")), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-site-country")) == QStringLiteral("Netherlands"); }),
                 qPrintable(j.text(QStringLiteral("dive-site-country"))));
        QCOMPARE(j.focusedKey(), QStringLiteral("dive-site-country"));
        QVERIFY(j.shownKeys(QStringLiteral("dive-site-country-")).isEmpty());

        // The depth and time, then the buddy from the suggestions.
        QVERIFY2(tabTo(j, QStringLiteral("dive-depth")), qPrintable(j.focusedKey()));
        QVERIFY2(focusInView(j), "the depth field is out of view");
        j.typeText(QStringLiteral("18"));
        QVERIFY2(tabTo(j, QStringLiteral("dive-duration"), 6), qPrintable(j.focusedKey()));
        j.typeText(QStringLiteral("44"));
        QVERIFY2(tabTo(j, QStringLiteral("dive-buddy")), qPrintable(j.focusedKey()));
        QVERIFY2(focusInView(j), "the buddy field is out of view");
        j.typeText(QStringLiteral("Mir"));
        const QString buddyHit = QStringLiteral("dive-buddy-hit-") + buddyId;
        QVERIFY2(j.waitShown(buddyHit), qPrintable(j.shownText(QStringLiteral("dive-buddy-view"))));
        QVERIFY2(tabTo(j, buddyHit, 3), qPrintable(j.focusedKey()));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitGone(buddyHit), j.why());
        QCOMPARE(j.text(QStringLiteral("dive-buddy")), QStringLiteral("Mira Jansen"));
        QCOMPARE(j.focusedKey(), QStringLiteral("dive-buddy"));

        // On below the fold to the save button: every field the Tab reaches is in view.
        QStringList passed;
        QStringList belowTheFold;
        for (int i = 0; i < 150 && j.focusedKey() != QLatin1String("dive-save"); ++i) {
            j.key(Qt::Key_Tab);
            const QString at = j.focusedKey();
            passed << at;
            QQuickItem *focused = j.window()->activeFocusItem();
            if (QQuickItem *pane = paneOf(focused); pane && contentTop(focused, pane) > pane->height())
                belowTheFold << at;
            QVERIFY2(j.waitFor([&] { return focusInView(j); }, 2'000), qPrintable(at + " is out of view"));
        }
        QVERIFY2(belowTheFold.size() >= 3, qPrintable(passed.join(QLatin1Char(' '))));
        QCOMPARE(j.focusedKey(), QStringLiteral("dive-save"));
        j.shoot(QStringLiteral("keyboard-editor"));

        // Saved by keyboard; the questions after the save are answered by keyboard too.
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitFor(
                     [&] {
                         for (const char *answer : {"after-save-sign-skip", "adopt-invite-skip", "buddy-share-cancel"})
                             if (j.isShown(QString::fromLatin1(answer))) j.press(QString::fromLatin1(answer));
                         return !j.isShown(QStringLiteral("new-dive-page"));
                     },
                     30'000),
                 qPrintable(j.focusedKey()));

        const QList<DiveListItem> stored = j.dives(token);
        QCOMPARE(stored.size(), 1);
        const QString id = stored.first().id;
        QVERIFY2(j.waitRow(id), j.why());
        const QString row = j.shownText(QStringLiteral("logbook-dive-") + id);
        QVERIFY2(row.contains(QStringLiteral("Coral Garden")), qPrintable(row));
        QVERIFY2(j.text(QStringLiteral("logbook-dive-when-") + id).contains(QStringLiteral("18.0 m · 44 min")),
                 qPrintable(j.text(QStringLiteral("logbook-dive-when-") + id)));
        j.shoot(QStringLiteral("keyboard-logbook"));
    }
};

void KeyboardEditingJourney::enterTakesTheHighlightedSuggestion() {
    Journey j;
    QVERIFY2(j.startService(), j.why());
    const QString email = QStringLiteral("enter@example.org");
    const QString token = j.createAccount(email);
    QVERIFY2(!token.isEmpty(), j.why());
    const QString siteId = j.createSite(token, QStringLiteral("Den Osse"));
    QVERIFY2(!siteId.isEmpty(), j.why());
    QVERIFY2(j.launch(), j.why());
    QVERIFY2(j.signIn(email), j.why());
    QVERIFY2(j.openLogbook(), j.why());
    QVERIFY2(j.click(QStringLiteral("nav-new-dive")), j.why());
    QVERIFY2(j.waitEditorLoaded(), j.why());
    const QString hit = QStringLiteral("dive-site-hit-") + siteId;

    // A name that is the start of a site's: Enter takes the suggestion under the field,
    // which shows that it will.
    QVERIFY2(j.type(QStringLiteral("dive-site"), QStringLiteral("Den Os")), j.why());
    QVERIFY2(j.waitShown(hit), qPrintable(j.shownText(QStringLiteral("dive-place-view"))));
    QCOMPARE(j.find(hit)->property("variant").toString(), QStringLiteral("tonal"));
    j.shoot(QStringLiteral("site-suggestion-highlighted"));
    j.key(Qt::Key_Return);
    QVERIFY2(j.waitGone(hit), j.why());
    QCOMPARE(j.text(QStringLiteral("dive-site")), QStringLiteral("Den Osse"));
    QVERIFY(!j.isShown(QStringLiteral("extra-site-fields")));
    QCOMPARE(j.focusedKey(), QStringLiteral("dive-site"));

    // Down then Enter the same; Down once more reaches the new site's row.
    j.key(Qt::Key_A, Qt::ControlModifier);
    j.typeText(QStringLiteral("Den Os"));
    QVERIFY2(j.waitShown(hit), j.why());
    j.key(Qt::Key_Down);
    j.key(Qt::Key_Return);
    QVERIFY2(j.waitGone(hit), j.why());
    QCOMPARE(j.text(QStringLiteral("dive-site")), QStringLiteral("Den Osse"));
    QVERIFY(!j.isShown(QStringLiteral("extra-site-fields")));
    j.key(Qt::Key_A, Qt::ControlModifier);
    j.typeText(QStringLiteral("Den Os"));
    QVERIFY2(j.waitShown(hit), j.why());
    j.key(Qt::Key_Down);
    j.key(Qt::Key_Down);
    QCOMPARE(j.find(QStringLiteral("dive-site-create"))->property("variant").toString(), QStringLiteral("tonal"));
    j.key(Qt::Key_Return);
    QVERIFY2(j.waitShown(QStringLiteral("extra-site-fields")), j.why());
    QCOMPARE(j.text(QStringLiteral("dive-site-name")), QStringLiteral("Den Os"));

    // The own site's editor: Tab into the country suggestions and Enter chooses one, the
    // keyboard back in the country field; Enter in the field takes the first.
    j.key(Qt::Key_A, Qt::ControlModifier);
    j.typeText(QStringLiteral("Den Osse"));
    QVERIFY2(j.waitShown(hit), j.why());
    j.key(Qt::Key_Return);
    QVERIFY2(j.waitShown(QStringLiteral("dive-site-info")), j.why());
    QVERIFY2(j.click(QStringLiteral("dive-site-info")), j.why());
    QVERIFY2(j.waitShown(QStringLiteral("edit-site-page")), j.why());
    QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("site-editor-name")) == QStringLiteral("Den Osse"); }),
             qPrintable(j.text(QStringLiteral("site-editor-name"))));
    QVERIFY2(j.retype(QStringLiteral("site-editor-country"), QStringLiteral("Netherl")), j.why());
    QVERIFY2(j.waitShown(QStringLiteral("site-editor-country-NL")), j.why());
    j.key(Qt::Key_Tab);
    QCOMPARE(j.focusedKey(), QStringLiteral("site-editor-country-NL"));
    j.key(Qt::Key_Return);
    QVERIFY2(j.waitGone(QStringLiteral("site-editor-country-NL")), j.why());
    QCOMPARE(j.text(QStringLiteral("site-editor-country")), QStringLiteral("Netherlands"));
    QCOMPARE(j.focusedKey(), QStringLiteral("site-editor-country"));
    j.key(Qt::Key_A, Qt::ControlModifier);
    j.typeText(QStringLiteral("Belg"));
    QVERIFY2(j.waitShown(QStringLiteral("site-editor-country-BE")), j.why());
    j.key(Qt::Key_Return);
    QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("site-editor-country")) == QStringLiteral("Belgium"); }),
             qPrintable(j.text(QStringLiteral("site-editor-country"))));
    QCOMPARE(j.focusedKey(), QStringLiteral("site-editor-country"));
    j.shoot(QStringLiteral("site-editor-country-chosen"));
}

PELARVINDE_TEST(KeyboardEditingJourney)
#include "tst_keyboardediting.moc"
