// A diver switches the interface language in the account sheet, goes back to the logbook,
// which reads in the new language at once, moves down its rows with the arrow keys and
// opens the dive under the highlight with Enter.
#include "journey.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using journeys::Journey;

// Drives one end-to-end run through a single Journey object: the service starts, an account and
// three dives are created over it, and then the launched interface is worked by presses and keys.
// Texts read in English before the switch are kept as baselines, and the later checks compare
// against them or against UiCopy's German wording. The dive ids returned at creation tie the setup
// to the end, where the highlighted row's key yields an id and that id the depth the editor must
// show. A failed check returns from the slot, so later steps can rely on the earlier ones.
class LanguageKeysJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void switchTheLanguageThenOpenADiveByKeyboard() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("keyboard@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        // Maps the dive's id to the leading digits of its depth. The three depths differ from
        // their first digit on, so the editor's text can tell which dive was opened.
        const QHash<QString, QString> depths{{j.createDive(token, 11.0, 31, {}, 3), QStringLiteral("11")},
                                             {j.createDive(token, 22.0, 42, {}, 2), QStringLiteral("22")},
                                             {j.createDive(token, 33.0, 53, {}, 1), QStringLiteral("33")}};
        // An empty id from any of the three calls would end up as a key here, so one lookup covers
        // them all.
        QVERIFY2(!depths.contains(QString()), j.why());
        QVERIFY2(j.launch(), j.why());
        QVERIFY2(j.signIn(email), j.why());
        QVERIFY2(j.openLogbook(), j.why());
        for (const QString &id : depths.keys())
            QVERIFY2(j.waitRow(id), j.why());
        const QString englishTitle = j.shownText(QStringLiteral("logbook-page"));
        QCOMPARE(j.text(QStringLiteral("logbook-summary")),
                 UiCopy::translate("en", "nDivesPlain", {{QStringLiteral("count"), QStringLiteral("3")}}));
        // The hash is const and stays unchanged, so keys().first() names the same dive here and
        // after the switch, whatever order the hash keeps.
        const QString englishWhen = j.text(QStringLiteral("logbook-dive-when-") + depths.keys().first());

        QVERIFY2(j.press(QStringLiteral("view-profile")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("language-de")), j.why());
        QVERIFY2(j.press(QStringLiteral("language-de")), j.why());
        QVERIFY2(
            j.waitFor([&] { return j.find(QStringLiteral("language-de"))->property("checked").toBool(); }),
            "the language chip did not take the choice");
        // The languages are heard as one choice among radio buttons, the chosen one checked.
        QAccessible::setActive(true);
        for (const char *code : {"system", "nl", "en", "de", "fr", "es"}) {
            QAccessibleInterface *chip =
                QAccessible::queryAccessibleInterface(j.find(QStringLiteral("language-") + QLatin1String(code)));
            // The chip pointer is tested first, so a missing interface fails with the language
            // code as its message instead of being dereferenced.
            QVERIFY2(chip && chip->role() == QAccessible::RadioButton && chip->state().checkable, code);
            QCOMPARE(bool(chip->state().checked), qstrcmp(code, "de") == 0);
        }
        QAccessible::setActive(false);
        j.shoot(QStringLiteral("language-account"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("account-sheet")), j.why());
        // Waiting for the title to differ from the English one marks the moment of the switch; the
        // comparisons below then read once, without waiting.
        QVERIFY2(j.waitFor([&] { return j.shownText(QStringLiteral("logbook-page")) != englishTitle; }),
                 "the logbook did not change its language");
        // The texts the logbook words itself follow at once.
        const CopyArgs three{{QStringLiteral("count"), QStringLiteral("3")}};
        QCOMPARE(j.text(QStringLiteral("logbook-summary")), UiCopy::translate("de", "nDivesPlain", three));
        QCOMPARE(j.find(QStringLiteral("logbook-search"))->property("placeholderText").toString(),
                 UiCopy::translate("de", "logbookSearchDives"));
        QCOMPARE(j.text(QStringLiteral("logbook-sort")), UiCopy::translate("de", "sortNewest"));
        QVERIFY2(j.text(QStringLiteral("logbook-dive-when-") + depths.keys().first()) != englishWhen,
                 qPrintable(englishWhen));

        // The search shortcut, then down into the list and along its rows.
        j.key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY2(j.waitFor([&] { return j.focusedKey() == QStringLiteral("logbook-search"); }),
                 qPrintable(j.focusedKey()));
        j.key(Qt::Key_Down);
        // Accepts the list or a row in it as the new focus, but not the search field, whose key
        // shares the prefix.
        QVERIFY2(j.waitFor([&] { return j.focusedKey().startsWith(QStringLiteral("logbook-")) &&
                                        j.focusedKey() != QStringLiteral("logbook-search"); }),
                 qPrintable(j.focusedKey()));
        // The row under the highlight: the list's delegates load the row of each kind.
        const auto currentKey = [&] {
            // currentItem is the delegate and its "item" property the loaded row. Without a loaded
            // row the delegate's own name is returned, and without a current item an empty string.
            const auto *item =
                j.find(QStringLiteral("logbook-list"))->property("currentItem").value<QQuickItem *>();
            const auto *row = item ? item->property("item").value<QQuickItem *>() : nullptr;
            return row ? row->objectName() : item ? item->objectName() : QString();
        };
        j.key(Qt::Key_Down);
        j.key(Qt::Key_Down);
        // The highlight may rest on a row that is not a dive. At most four more presses look for
        // one, so a list without dives ends in the failed check below rather than an endless loop.
        for (int step = 0; step < 4 && !currentKey().startsWith(QStringLiteral("logbook-dive-")); ++step)
            j.key(Qt::Key_Down);
        j.wait(200);
        const QString current = currentKey();
        QVERIFY2(current.startsWith(QStringLiteral("logbook-dive-")), qPrintable(current));
        // Cutting off the prefix leaves the id. A key such as "logbook-dive-when-7" would leave
        // "when-7", which the lookup in depths rejects.
        const QString id = current.mid(QStringLiteral("logbook-dive-").size());
        QVERIFY2(depths.contains(id), qPrintable(current));
        j.shoot(QStringLiteral("language-logbook"));
        j.key(Qt::Key_Return);
        QVERIFY2(j.waitShown(QStringLiteral("edit-dive-page")), j.why());
        // A prefix match leaves the decimals and unit open: "22" accepts both "22.0" and "22,0".
        // It needs the id check above, since value() gives an empty string for an unknown id and
        // every text starts with that.
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("dive-depth")).startsWith(depths.value(id)); }),
                 qPrintable(j.text(QStringLiteral("dive-depth"))));
        j.wait(500);
        j.shoot(QStringLiteral("language-editor"));
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("edit-dive-page")), j.why());
    }
};

PELARVINDE_TEST(LanguageKeysJourney)
#include "tst_languagekeys.moc"
