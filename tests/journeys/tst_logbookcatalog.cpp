// A diver keeps a trip, two categories and two dive schools: from the logbook the trips
// tab is searched and a trip's dossier opened and closed, a category becomes a trip whose
// dossier opens at once, a school without dives is deleted and one with dives refused;
// all by keyboard, against the local service.
#include "journey.h"
#include "api/catalogwrites.h"
#include "api/httppelarvindeapi.h"
#include "api/records/divedraft.h"
#include "l10n/uicopy.h"
#include "taskwait.h"
#include "testregistry.h"

#include <QQuickItem>
#include <QTest>

using journeys::Journey;

namespace {

// The tab's rows once the page has finished loading, so that no reload rebuilds a row
// while the diver reaches for its buttons.
bool openCatalogTab(Journey &j, const QString &tabKey, const QString &rowKey) {
    if (!j.waitGone(QStringLiteral("logbook-busy-bar"))) return false;
    if (!j.press(tabKey)) return false;
    return j.waitShown(rowKey) && j.waitSteady(rowKey);
}

// Return on the list's first row, as a diver who tabbed into the list does.
bool enterFirstRow(Journey &j) {
    QQuickItem *list = j.shown(QStringLiteral("logbook-list"));
    if (!list) return false;
    list->forceActiveFocus(Qt::TabFocusReason);
    j.key(Qt::Key_Return);
    return true;
}

QString catalogDive(Journey &j, const QString &token, int daysAgo, std::optional<QString> category,
                    std::optional<QString> trip, std::optional<QString> school) {
    DiveDraft draft;
    draft.startedAt = Instant::fromMsecs(QDateTime::currentMSecsSinceEpoch() - qint64(daysAgo) * 24 * 3600 * 1000);
    draft.durationS = 45 * 60;
    draft.maxDepthM = 18;
    draft.categoryId = std::move(category);
    draft.tripId = std::move(trip);
    draft.operatorId = std::move(school);
    return testing::await(j.api().createDive(token, draft)).id;
}

} // namespace

class LogbookCatalogJourney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tripsCategoriesAndSchools() {
        Journey j;
        QVERIFY2(j.startService(), j.why());
        const QString email = QStringLiteral("catalogue.tabs@example.org");
        const QString token = j.createAccount(email);
        QVERIFY2(!token.isEmpty(), j.why());
        NewCatalogGroup trip;
        trip.kind = QStringLiteral("trip");
        trip.name = QStringLiteral("Egypt 2025");
        const QString egypt = testing::await(j.api().createCatalogGroup(token, trip)).id;
        NewCatalogGroup category;
        category.name = QStringLiteral("Wrecks");
        const QString wrecks = testing::await(j.api().createCatalogGroup(token, category)).id;
        category.name = QStringLiteral("Training");
        const QString training = testing::await(j.api().createCatalogGroup(token, category)).id;
        DiveSchool busy;
        busy.name = QStringLiteral("Blue Planet");
        busy.city = QStringLiteral("Dahab");
        busy.country = QStringLiteral("Egypt");
        busy.rating = 4;
        const QString blue = testing::await(j.api().createDiveSchool(token, busy)).id;
        DiveSchool idle;
        idle.name = QStringLiteral("Zeeland Duikcentrum");
        const QString zeeland = testing::await(j.api().createDiveSchool(token, idle)).id;
        QVERIFY(!catalogDive(j, token, 3, wrecks, egypt, blue).isEmpty());
        QVERIFY(!catalogDive(j, token, 2, wrecks, std::nullopt, std::nullopt).isEmpty());
        QVERIFY(!catalogDive(j, token, 1, training, std::nullopt, std::nullopt).isEmpty());

        QVERIFY2(j.launch(QSize(1600, 1000)), j.why());
        QVERIFY2(j.signIn(email), j.why());
        j.acknowledgeMilestones();
        QVERIFY2(j.openLogbook(), j.why());

        // The trips tab, searched: a query that fits no trip says so, the trip's name finds it.
        const QString tripRow = QStringLiteral("logbook-trip-") + egypt;
        QVERIFY2(openCatalogTab(j, QStringLiteral("logbook-tab-trips"), tripRow), j.why());
        j.shoot(QStringLiteral("logbook-trips"));
        QVERIFY2(j.type(QStringLiteral("logbook-search"), QStringLiteral("bonaire")), j.why());
        QVERIFY2(j.waitGone(tripRow), j.why());
        QCOMPARE(j.text(QStringLiteral("logbook-empty")),
                 l10n::t("logbookNoneTripsFor", {{QStringLiteral("query"), QStringLiteral("bonaire")}}));
        QVERIFY2(j.retype(QStringLiteral("logbook-search"), QStringLiteral("egypt")), j.why());
        QVERIFY2(j.waitShown(tripRow), j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("logbook-search")).isEmpty(); }), j.why());

        // The trip's dossier opens from its row and closes back to the tab.
        QVERIFY2(enterFirstRow(j), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("trip-dossier-name")) == QLatin1String("Egypt 2025"); }),
                 j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.waitShown(tripRow), j.why());

        // A category becomes a trip: asked first, then the new trip's dossier opens.
        QVERIFY2(openCatalogTab(j, QStringLiteral("logbook-tab-categories"), QStringLiteral("logbook-category-") + training),
                 j.why());
        j.shoot(QStringLiteral("logbook-categories"));
        QVERIFY2(j.press(QStringLiteral("logbook-category-convert-") + training), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-category-convert-confirm")), j.why());
        QCOMPARE(j.text(QStringLiteral("logbook-category-convert-body")),
                 l10n::t("tripConvertBody",
                         {{QStringLiteral("name"), QStringLiteral("Training")}, {QStringLiteral("count"), QStringLiteral("1")}}));
        j.shoot(QStringLiteral("logbook-category-convert"));
        QVERIFY2(j.press(QStringLiteral("logbook-category-convert-yes")), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("trip-dossier-page")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("trip-dossier-name")) == QLatin1String("Training"); }),
                 j.why());
        j.key(Qt::Key_Escape);
        QVERIFY2(j.waitGone(QStringLiteral("trip-dossier-page")), j.why());
        const QList<CatalogGroup> groups = testing::await(j.api().listCatalogGroups(token));
        const auto made = std::find_if(groups.begin(), groups.end(), [](const CatalogGroup &g) {
            return g.kind == QLatin1String("trip") && g.name == QLatin1String("Training");
        });
        QVERIFY(made != groups.end());
        QCOMPARE(made->diveCount, 1);

        // Deleting a category that holds dives says how many and keeps the dives.
        QVERIFY2(j.press(QStringLiteral("logbook-category-delete-") + wrecks), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-category-delete-confirm")), j.why());
        QCOMPARE(j.text(QStringLiteral("logbook-category-delete-body")),
                 l10n::t("deleteCatCascadeBody",
                         {{QStringLiteral("name"), QStringLiteral("Wrecks")}, {QStringLiteral("count"), QStringLiteral("2")}}));
        QVERIFY2(j.press(QStringLiteral("logbook-category-delete-yes")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("logbook-category-") + wrecks), j.why());
        QCOMPARE(j.dives(token).size(), 3);

        // The school without dives goes; the one with dives is refused and stays.
        QVERIFY2(openCatalogTab(j, QStringLiteral("logbook-tab-operators"), QStringLiteral("logbook-operator-") + blue),
                 j.why());
        QCOMPARE(j.text(QStringLiteral("logbook-operator-rating-") + blue), QStringLiteral("4/5"));
        j.shoot(QStringLiteral("logbook-schools"));
        QVERIFY2(j.click(QStringLiteral("logbook-operator-delete-") + zeeland), j.why());
        QVERIFY2(j.waitShown(QStringLiteral("logbook-operator-delete-confirm")), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-operator-delete-yes")), j.why());
        QVERIFY2(j.waitGone(QStringLiteral("logbook-operator-") + zeeland), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-operator-delete-") + blue), j.why());
        QVERIFY2(j.press(QStringLiteral("logbook-operator-delete-yes")), j.why());
        QVERIFY2(j.waitFor([&] { return j.text(QStringLiteral("snack-bar-text")) == l10n::t("errSchoolHasDives"); }),
                 j.why());
        QVERIFY(j.isShown(QStringLiteral("logbook-operator-") + blue));
        QCOMPARE(testing::await(j.api().listDiveSchools(token)).size(), 1);
    }
};

PELARVINDE_TEST(LogbookCatalogJourney)
#include "tst_logbookcatalog.moc"
