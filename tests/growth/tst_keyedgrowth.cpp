// Every keyed list model applies a new list in time that grows with the rows, whatever
// went, came, moved or changed: each model, each kind of change, at n and at 10·n rows.
#include "fakeplatform.h"
#include "features/logbook/logbookrowmodel.h"
#include "growthcheck.h"
#include "root/recordlistmodel.h"
#include "testregistry.h"
#include "widgets/globe/globepointmodel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

namespace {

struct Listed {
    // The id stays the same across versions and the name does not, so the defaulted comparison
    // finds two versions of one row unequal.
    QString id;
    QString name;
    bool operator==(const Listed &) const = default;
};

// Keys and a version of each row's values: a row whose version changed shows something else.
struct Keys {
    QList<int> keys;
    int version = 0;
};

// The values index changeNames, and changes() counts up to newOnTop. A new kind of change goes
// before newOnTop, with its name at the same place in the array, or it is left out or wrongly
// labelled.
enum class Change { everyOtherGoes, everyOtherComes, allChange, fewMoveFar, runsGoAtTheTop, turnsRound, newOnTop };

// Gives the list before and the list after one change. Keys are unique within each list, which the
// lookup by key in the trial checks for the list after. The moves to the top need at least 19
// rows, since the last insert is at index 18.
std::pair<Keys, Keys> scene(Change change, int n) {
    QList<int> all, even;
    for (int i = 0; i < n; ++i) {
        all << i;
        if (i % 2 == 0) even << i;
    }
    switch (change) {
    case Change::everyOtherGoes:
        return {{all}, {even}};
    case Change::everyOtherComes:
        return {{even}, {all}};
    case Change::allChange:
        // The same keys in the same order, but at version 1: no row comes, goes or moves, and each
        // one shows something else.
        return {{all}, {all, 1}};
    case Change::fewMoveFar: {
        // The last few rows move to the top, one by one between the first rows.
        QList<int> moved = all;
        // Each turn takes the row that is last by then. With 2000 rows, 1999 goes to index 0, 1998
        // to index 2 and 1997 to index 4, so the list begins 1999, 0, 1998, 1, 1997, 2. Ten
        // separate long moves result, not one block.
        for (int k = 0; k < 10; ++k) {
            const int last = moved.takeLast();
            moved.insert(2 * k, last);
        }
        return {{all}, {moved}};
    }
    case Change::runsGoAtTheTop: {
        QList<int> thinned;
        // Of the first 40 rows the even ones go: 0, 2, up to 38. That makes 20 single removals
        // with kept rows between them, close to the top, while all the rows from 40 on stay; 2000
        // rows become 1980.
        for (int i = 0; i < n; ++i)
            if (i >= 40 || i % 2) thinned << i;
        return {{all}, {thinned}};
    }
    case Change::turnsRound: {
        // Same keys and same length, with only the order reversed, so nearly every pair of
        // neighbours has changed places.
        QList<int> turned(all.rbegin(), all.rend());
        return {{all}, {turned}};
    }
    case Change::newOnTop: {
        QList<int> more = all;
        // Keys from n upwards are not in the old list, which ends at n - 1. Each is put before the
        // last, so with 2000 rows the new list starts at 2009, runs down to 2000 and goes on with
        // 0.
        for (int k = 0; k < 10; ++k)
            more.prepend(n + k);
        return {{all}, {more}};
    }
    }
    // Each named change has returned by now; this covers a number cast to Change that names none
    // of them.
    return {};
}

// Keys share their first 24 characters and differ only in the twelve padded digits, so telling two
// apart means reading to near the end.
QString keyOf(int key) {
    return QStringLiteral("0190a1b2-c3d4-7e5f-8a9b-%1").arg(key, 12, 10, QLatin1Char('0'));
}

// One model under test: how it is made, how one row of a key and version reads, how a list
// reaches it and what names a row.
template <typename Model, typename Row> struct Subject {
    std::function<std::unique_ptr<Model>()> make;
    std::function<Row(int key, int version)> row;
    // The list comes by value, so an apply can move it into the model while the trial keeps its
    // own copy for another run.
    std::function<void(Model &, QList<Row>)> apply;
    std::function<QString(const Row &)> key;

    // Builds both lists of rows beforehand, so the steps contain only the applying. The first step
    // puts the old rows in the model, the second brings in the new ones, and both hold the same
    // model.
    growth::Trial trial(Change change, int n) const {
        const auto [from, to] = scene(change, n);
        // This closure uses the subject itself, so it may be called only inside this method; it is
        // not handed to the trial.
        const auto rowsOf = [this](const Keys &k) {
            QList<Row> rows;
            rows.reserve(k.keys.size());
            for (const int key : k.keys)
                rows << row(key, k.version);
            return rows;
        };
        // The steps are copyable closures and a unique pointer cannot be captured in them by copy,
        // so the model passes into shared ownership.
        auto model = std::shared_ptr<Model>(make());
        const QList<Row> before = rowsOf(from), after = rowsOf(to);
        // Copies of the functions go into the steps, so that a trial does not point back to the
        // subject it came from.
        const auto apply = this->apply;
        const auto key = this->key;
        return {[model, before, apply] { apply(*model, before); },
                [model, after, apply] {
                    apply(*model, after);
                    QCOMPARE(model->rowCount(), int(after.size()));
                },
                // The least any keyed apply does: the new rows copied and known by their keys.
                [after, key] {
                    QList<Row> copy = after;
                    // Copying a QList only shares its data. Without this call no row would be
                    // copied and the yardstick would leave out that part of the work.
                    copy.detach();
                    QHash<QString, qsizetype> at;
                    at.reserve(copy.size());
                    for (qsizetype i = 0; i < copy.size(); ++i)
                        at.insert(key(copy[i]), i);
                    // Equal keys would fall together into one entry, so equal sizes also show that
                    // no two rows have the same key.
                    QVERIFY(at.size() == copy.size());
                }};
    }
};

QString mapKey(const QVariantMap &row) {
    return row.value(QStringLiteral("key")).toString();
}

const char *const changeNames[] = {"every other row goes", "every other row comes", "every row changes",
                                   "a few rows move far",  "rows go at the top",    "the order turns round",
                                   "new rows on top"};

} // namespace

class KeyedGrowthTest : public QObject {
    Q_OBJECT
    testing::FakePlatform platform;

    // This stands outside the slots, so Qt Test does not run it as a test; the data slots below
    // call it to get one table row per kind of change.
    void changes() {
        QTest::addColumn<int>("change");
        for (int c = 0; c <= int(Change::newOnTop); ++c)
            QTest::newRow(changeNames[c]) << c;
    }

private Q_SLOTS:
    void mapRows_data() { changes(); }
    void mapRows() {
        QFETCH(int, change);
        const Subject<KeyedListModel, QVariantMap> subject{
            [] { return std::make_unique<KeyedListModel>("key", QList<QByteArray>{"key", "name"}); },
            [](int key, int version) {
                // The key depends on the key number alone and the version goes only into the name,
                // so at version 1 the model meets a known row with another value.
                return QVariantMap{{QStringLiteral("key"), keyOf(key)},
                                   {QStringLiteral("name"), QStringLiteral("Site %1 %2").arg(key).arg(version)}};
            },
            [](KeyedListModel &m, QList<QVariantMap> rows) { m.setRows(std::move(rows)); }, mapKey};
        GROWTH_VERIFY(growth::measure(2000, [&](int n) { return subject.trial(Change(change), n); }),
                      QStringLiteral("rows as maps"));
    }

    void recordRows_data() { changes(); }
    void recordRows() {
        QFETCH(int, change);
        using Model = RecordListModel<Listed>;
        const Subject<Model, Listed> subject{
            [] {
                return std::make_unique<Model>([](const Listed &r) { return r.id; },
                                               QList<Model::Column>{{"name", [](const Listed &r) { return r.name; }, {}}});
            },
            [](int key, int version) { return Listed{keyOf(key), QStringLiteral("Site %1 %2").arg(key).arg(version)}; },
            [](Model &m, QList<Listed> rows) { m.setRecords(std::move(rows)); }, [](const Listed &r) { return r.id; }};
        GROWTH_VERIFY(growth::measure(2000, [&](int n) { return subject.trial(Change(change), n); }),
                      QStringLiteral("records"));
    }

    void logbookRows_data() { changes(); }
    void logbookRows() {
        QFETCH(int, change);
        using Entry = LogbookRowModel::Entry;
        const Subject<LogbookRowModel, Entry> subject{
            [] {
                // The column function answers with the entry's key whatever role it is asked for,
                // which keeps the cost of reading a row small and constant.
                return std::make_unique<LogbookRowModel>(QList<QByteArray>{"title"},
                                                         [](const Entry &e, const QByteArray &) { return e.key; });
            },
            [](int key, int version) {
                // Here the version changes the kind of the row, from a dive to a header, while its
                // key stays the same. An update that looks at the keys alone would miss it.
                return Entry{version ? LogbookRowModel::headerRow : LogbookRowModel::diveRow, key,
                             QStringLiteral("logbook-dive-") + keyOf(key)};
            },
            [](LogbookRowModel &m, QList<Entry> rows) { m.setEntries(std::move(rows)); },
            [](const Entry &e) { return e.key; }};
        GROWTH_VERIFY(growth::measure(2000, [&](int n) { return subject.trial(Change(change), n); }),
                      QStringLiteral("logbook rows"));
    }

    void globePoints_data() { changes(); }
    void globePoints() {
        QFETCH(int, change);
        const Subject<GlobePointModel, GlobePoint> subject{
            [] { return std::make_unique<GlobePointModel>(); },
            [](int key, int version) {
                GlobePoint p;
                p.id = keyOf(key);
                // The remainders keep the points on the globe: latitude runs from -90 to 89 and
                // longitude from -180 to 179. Key 2000 lands at -70 and 20. Points may share a
                // place, since the id is what names them.
                p.latitude = key % 180 - 90;
                p.longitude = key % 360 - 180;
                p.label = QStringLiteral("Site %1").arg(key);
                // Only z carries the version, so a changed point keeps its id, its place and its
                // label.
                p.z = version;
                return p;
            },
            [](GlobePointModel &m, QList<GlobePoint> points) { m.setPoints(std::move(points)); },
            [](const GlobePoint &p) { return p.id; }};
        GROWTH_VERIFY(growth::measure(2000, [&](int n) { return subject.trial(Change(change), n); }),
                      QStringLiteral("globe points"));
    }

    // With a list view over it the steps a model tells cost the view too: the view's part
    // grows no faster than the model's.
    void rowsUnderAListView_data() { changes(); }
    void rowsUnderAListView() {
        QFETCH(int, change);
        // The window is declared first and so destroyed last, after the view, the component and
        // the engine.
        QQuickWindow window;
        window.resize(400, 600);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // Rows of 20 in a view of 600 mean about 30 are in sight, whatever the length of the list.
        // The delegate requires name, so the model must have that role.
        component.setData(R"(
import QtQuick
ListView {
    width: 400; height: 600
    delegate: Text { required property string name; text: name; height: 20 }
})",
                          QUrl());
        std::unique_ptr<QObject> made(component.create());
        auto *view = qobject_cast<QQuickItem *>(made.get());
        QVERIFY2(view, qPrintable(component.errorString()));
        // This sets the visual parent only; the view is still owned by made.
        view->setParentItem(window.contentItem());
        const Subject<KeyedListModel, QVariantMap> subject{
            [view] {
                auto model = std::make_unique<KeyedListModel>("key", QList<QByteArray>{"key", "name"});
                // The view gets a bare pointer to the model, which is still empty here, and the
                // trial takes over the ownership. Rows set from now on reach the view through the
                // model's signals.
                view->setProperty("model", QVariant::fromValue(static_cast<QObject *>(model.get())));
                return model;
            },
            [](int key, int version) {
                return QVariantMap{{QStringLiteral("key"), keyOf(key)},
                                   {QStringLiteral("name"), QStringLiteral("Site %1 %2").arg(key).arg(version)}};
            },
            [view](KeyedListModel &m, QList<QVariantMap> rows) {
                m.setRows(std::move(rows));
                // The view lays its rows out as it would for the next frame.
                QMetaObject::invokeMethod(view, "forceLayout");
            },
            mapKey};
        GROWTH_VERIFY(growth::measure(2000, [&](int n) { return subject.trial(Change(change), n); }),
                      QStringLiteral("rows under a list view"));
        // The model is taken off the view before the view and the engine are destroyed at the end
        // of the scope.
        view->setProperty("model", QVariant());
    }
};

PELARVINDE_TEST(KeyedGrowthTest)
#include "tst_keyedgrowth.moc"
