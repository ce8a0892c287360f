/*
 * Exercises `RecordListModel`, which turns a list of records into rows whose roles come from
 * column functions. A column gives a text to show and, if it has one, a raw value to sort by. The
 * tests feed in records with `setRecords` and read the rows back by role name, while signal spies
 * and `QAbstractItemModelTester` watch what a view would be told. The table-driven test covers the
 * model built with a key function, which changes its rows step by step up to a limit and resets
 * beyond it.
 */
#include "data/numberformat.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "root/recordlistmodel.h"
#include "testregistry.h"

#include <QAbstractItemModelTester>

namespace {

// Tests fill this by position as id, depth, number, so the order of the fields matters.
struct Dive {
    QString id;
    double maxDepth = 0;
    qint64 number = 0;
};

// The empty third member means there is no sort value, so the sort role falls back to the text.
RecordListModel<Dive>::Column idColumn() {
    return {"diveId", [](const Dive &d) { return d.id; }, {}};
}

// The text is rounded and the sort value is not: 12.26 shows as "12.3 m" but sorts as 12.26.
RecordListModel<Dive>::Column depthColumn() {
    return {"depth", [](const Dive &d) { return formatDecimal(d.maxDepth, 1) + QStringLiteral(" m"); },
            [](const Dive &d) { return QVariant(d.maxDepth); }};
}

// The text is looked up when the row is read, so it follows the bound language, which is what the
// language test relies on.
RecordListModel<Dive>::Column numberColumn() {
    return {"title",
            [](const Dive &d) {
                return UiCopy::t(QStringLiteral("nDivesPlain"),
                                 {{QStringLiteral("count"), QString::number(d.number)}});
            },
            [](const Dive &d) { return QVariant(d.number); }};
}

// Gives -1 for an unknown name.
int roleOf(const QAbstractItemModel &model, const QByteArray &name) {
    return model.roleNames().key(name, -1);
}

QStringList column(const QAbstractItemModel &model, const QByteArray &role) {
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.data(model.index(row, 0), roleOf(model, role)).toString();
    return out;
}

} // namespace

class RecordListModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTextsBesideTheirSortValues() {
        testing::FakePlatform platform;
        RecordListModel<Dive> model({idColumn(), depthColumn()});
        // The tester checks the model's structure and its signals as they come, and fails the test
        // when they contradict each other.
        QAbstractItemModelTester tester(&model);
        QSignalSpy count(&model, &RecordListModelBase::countChanged);
        model.setRecords({{"d1", 9.5, 1}, {"d2", 12.26, 2}});
        QCOMPARE(model.count(), 2);
        QCOMPARE(count.count(), 1);
        // Two columns make four roles, as each name also has a twin ending in "Sort".
        QCOMPARE(model.roleNames().values().size(), 4);
        QCOMPARE(column(model, "diveId"), (QStringList{"d1", "d2"}));
        QCOMPARE(column(model, "depth"), (QStringList{"9.5 m", "12.3 m"}));
        QCOMPARE(model.data(model.index(1, 0), roleOf(model, "depthSort")), QVariant(12.26));
        // Without a sort value of its own a role sorts by its text.
        QCOMPARE(model.data(model.index(0, 0), roleOf(model, "diveIdSort")), QVariant(QStringLiteral("d1")));
        // Row 2 is one past the end, so `index` is invalid and `data` must answer with an invalid
        // value.
        QVERIFY(!model.data(model.index(2, 0), roleOf(model, "depth")).isValid());
        QCOMPARE(model.at(1).id, QStringLiteral("d2"));
    }

    void sortsByTheRawValueNotTheText() {
        RecordListModel<Dive> model({idColumn(), depthColumn()});
        // "c" and "d" share the depth 10 to show what happens to ties.
        model.setRecords({{"a", 9.5, 1}, {"b", 30, 2}, {"c", 10, 3}, {"d", 10, 4}});
        model.sortBy("depth");
        // As texts, "10.0 m" and "30.0 m" would come before "9.5 m".
        QCOMPARE(column(model, "diveId"), (QStringList{"a", "c", "d", "b"}));
        // Descending order is not the ascending list turned round: the equal rows "c" and "d" keep
        // their order in both directions.
        model.sortBy("depth", false);
        QCOMPARE(column(model, "diveId"), (QStringList{"b", "c", "d", "a"}));
        // An unknown role leaves the rows as they were sorted last.
        model.sortBy("noSuchRole");
        QCOMPARE(column(model, "diveId"), (QStringList{"b", "c", "d", "a"}));
    }

    // A new list is applied by its keys: the rows that went are removed, the new ones
    // inserted, the ones that stay moved into place and the changed ones told; only a new
    // list that takes more steps than a view gains from (runs that went or came, moves) resets.
    void appliesANewListByKeys_data() {
        QTest::addColumn<QStringList>("before"); // "id" or "id=depth"
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("inserted");
        QTest::addColumn<QList<int>>("changed"); // rows of `after` told to read again
        QTest::addColumn<int>("moved");
        const QStringList abcd{"a", "b", "c", "d"};
        QStringList many, turned, everyOther;
        // Twice the limit in rows, of which `everyOther` keeps the odd ones. The even ones then go
        // as single rows with a kept row between them, which makes exactly `stepsBeforeReset`
        // separate runs.
        for (int i = 0; i < 2 * KeyedListModel::stepsBeforeReset; ++i) {
            many << QStringLiteral("k%1").arg(i);
            turned.prepend(many.last());
            if (i % 2) everyOther << many.last();
        }
        QTest::newRow("the same") << abcd << abcd << false << 0 << 0 << QList<int>{} << 0;
        QTest::newRow("one changed") << abcd << QStringList{"a", "b=7", "c", "d"} << false << 0 << 0 << QList<int>{1} << 0;
        QTest::newRow("new on top") << abcd << QStringList{"z", "y", "a", "b", "c", "d"} << false << 0 << 2 << QList<int>{} << 0;
        QTest::newRow("gone in between") << abcd << QStringList{"a", "d"} << false << 2 << 0 << QList<int>{} << 0;
        // "b" and "d" go, "x" and "y" come, and "c" stays but its depth turns from 0 to 3, so row
        // 2 is told.
        QTest::newRow("in and out at once")
            << abcd << QStringList{"a", "x", "c=3", "y"} << false << 2 << 2 << QList<int>{2} << 0;
        QTest::newRow("from nothing") << QStringList{} << abcd << false << 0 << 4 << QList<int>{} << 0;
        QTest::newRow("to nothing") << abcd << QStringList{} << false << 4 << 0 << QList<int>{} << 0;
        QTest::newRow("another order") << abcd << QStringList{"b", "a", "c", "d"} << false << 0 << 0 << QList<int>{} << 1;
        QTest::newRow("the first to the end") << abcd << QStringList{"b", "c", "d", "a=2"} << false << 0 << 0 << QList<int>{3} << 1;
        // Without "c" the kept rows go from a, b, d to d, b, a. Only one of them can stay in
        // place, so two must move.
        QTest::newRow("moved, new, gone and changed")
            << abcd << QStringList{"d", "x", "b=5", "a"} << false << 1 << 1 << QList<int>{2} << 2;
        // The four old rows go as one run, so replacing a short list completely still needs no
        // reset.
        QTest::newRow("nothing stays") << abcd << QStringList{"w", "x"} << false << 4 << 2 << QList<int>{} << 0;
        // Turning the list round forces all rows but one to move, which is beyond the limit. After
        // a reset the other signals stay silent, hence the zeros.
        QTest::newRow("a long list turned round") << many << turned << true << 0 << 0 << QList<int>{} << 0;
        // Sits exactly on the limit and must not reset. The next row adds one insertion to the
        // same removals and tips it over.
        QTest::newRow("every other row gone")
            << many << everyOther << false << int(KeyedListModel::stepsBeforeReset) << 0 << QList<int>{} << 0;
        QTest::newRow("every other row gone and one new")
            << many << (everyOther + QStringList{"x"}) << true << 0 << 0 << QList<int>{} << 0;
        QTest::newRow("every other row back")
            << everyOther << many << false << 0 << int(KeyedListModel::stepsBeforeReset) << QList<int>{} << 0;
    }
    void appliesANewListByKeys() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(bool, reset);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(QList<int>, changed);
        QFETCH(int, moved);
        // Splits "c=3" into the id "c" and the depth 3. A bare "c" has no second section, and the
        // empty text converts to depth 0.
        const auto dives = [](const QStringList &names) {
            QList<Dive> out;
            for (const QString &name : names)
                out << Dive{name.section(QLatin1Char('='), 0, 0), name.section(QLatin1Char('='), 1).toDouble(), 0};
            return out;
        };
        // The first argument gives each record its key. The other models here are built without
        // one.
        RecordListModel<Dive> model([](const Dive &d) { return d.id; }, {idColumn(), depthColumn()});
        // The starting list goes in before the spies exist, so its own signals are not counted.
        model.setRecords(dives(before));
        QAbstractItemModelTester tester(&model);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        model.setRecords(dives(after));
        // The rows read as a model given the new list afresh.
        RecordListModel<Dive> fresh({idColumn(), depthColumn()});
        // `fresh` has no key function and serves as the yardstick: however the steps were chosen,
        // the rows must end up the same.
        fresh.setRecords(dives(after));
        QCOMPARE(column(model, "diveId"), column(fresh, "diveId"));
        QCOMPARE(column(model, "depth"), column(fresh, "depth"));
        QCOMPARE(resets.size(), reset ? 1 : 0);
        // Counts rows, not signals. In all three signals arguments 1 and 2 are the first and last
        // row, both included, so a removal of rows 1 to 2 counts 2 - 1 + 1 = 2.
        const auto rows = [](const QSignalSpy &spy) {
            int n = 0;
            for (const QList<QVariant> &args : spy)
                n += args.at(2).toInt() - args.at(1).toInt() + 1;
            return n;
        };
        QCOMPARE(rows(removals), removed);
        QCOMPARE(rows(insertions), inserted);
        // Spreads the reported ranges into single rows. The expected numbers are positions in the
        // new list, so changes have to be reported with the rows already in their final places.
        QList<int> told;
        for (const QList<QVariant> &args : changes)
            for (int r = args.at(0).toModelIndex().row(); r <= args.at(1).toModelIndex().row(); ++r)
                told << r;
        QCOMPARE(told, changed);
        QCOMPARE(rows(moves), moved);
    }

    void aLanguageChangeRefreshesEveryRow() {
        testing::FakePlatform platform;
        RecordListModel<Dive> model({idColumn(), numberColumn()});
        model.setRecords({{"a", 0, 3}, {"b", 0, 4}});
        QCOMPARE(column(model, "title"), (QStringList{"3 dives", "4 dives"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        UiCopy::bind(QStringLiteral("nl"));
        // One signal spanning rows 0 to 1 is expected, not one for each row.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 0);
        QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
        QCOMPARE(column(model, "title"),
                 (QStringList{UiCopy::translate("nl", "nDivesPlain", {{"count", "3"}}),
                              UiCopy::translate("nl", "nDivesPlain", {{"count", "4"}})}));
    }
};

PELARVINDE_TEST(RecordListModelTest)
#include "tst_recordlistmodel.moc"
