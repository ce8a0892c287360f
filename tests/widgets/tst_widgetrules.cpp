/*
 * Exercises rules that the widgets rely on by calling their functions and state objects directly
 * and comparing the results. The cases with many inputs are tables: a data slot fills rows, and
 * the slot of the same name turns each row into a call and a comparison. The picker cases instead
 * drive one state object through a sequence of setters, so there each step depends on the ones
 * before it. Expected texts that users read mostly come from the same copy table the code uses, so
 * rewording them does not break the checks.
 */
#include "api/records/buddyrecords.h"
#include "api/records/namedentity.h"
#include "fakeplatform.h"
#include "l10n/uicopy.h"
#include "testregistry.h"
#include "widgets/editing/hydrationedittracking.h"
#include "widgets/editing/normedittext.h"
#include "widgets/flags/flagimage.h"
#include "widgets/pickers/buddysharepicker.h"
#include "widgets/pickers/panelpickerstate.h"
#include "widgets/sheets/sheetlayout.h"
#include "root/keyedlistmodel.h"
#include "widgets/suggest/suggestsource.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QTest>

// Qt Test runs every private slot as a test, except that a slot ending in _data is called first to
// fill the table for its namesake. The namesake then runs once per row, and QFETCH finds a column
// by its variable name and type, so both must match the addColumn call. Objects built inside a
// test are therefore new for each row.
class WidgetRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A new list reaches the model as keyed changes: a row that stays is the same row (its
    // persistent index follows it), whatever moves, arrives or leaves around it.
    void keyedRowsKeepTheRowsThatStay_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("narrowed") << QStringList{"a", "b", "c", "d"} << QStringList{"b", "d"};
        QTest::newRow("widened") << QStringList{"b"} << QStringList{"a", "b", "c"};
        QTest::newRow("reversed") << QStringList{"a", "b", "c"} << QStringList{"c", "b", "a"};
        QTest::newRow("moved, new and gone") << QStringList{"a", "b", "c"} << QStringList{"c", "x", "a", "y"};
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{};
        // The new list may hold a key twice. The check does not say which of the two "b" rows the
        // old index follows, only that it still points at a row with that key.
        QTest::newRow("a key twice") << QStringList{"a", "b"} << QStringList{"b", "b", "a"};
    }
    void keyedRowsKeepTheRowsThatStay() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        KeyedListModel model("key", {"key", "name"});
        // The tester is attached before the first rows arrive, so it watches every insertion, move
        // and removal and reports a broken model contract as a test failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The suffix gives a surviving row a different name under the same key, so the test also
        // notices a row that was kept but not refreshed.
        const auto rowsOf = [](const QStringList &keys, const QString &suffix) {
            QList<QVariantMap> rows;
            for (const QString &key : keys)
                rows << QVariantMap{{QStringLiteral("key"), key}, {QStringLiteral("name"), key + suffix}};
            return rows;
        };
        model.setRows(rowsOf(before, QStringLiteral(" old")));
        // Persistent indexes are taken between the two setRows calls, one for each key. This works
        // with a plain hash because no "before" list repeats a key.
        QHash<QString, QPersistentModelIndex> kept;
        for (int row = 0; row < model.rowCount(); ++row)
            kept.insert(before.at(row), QPersistentModelIndex(model.index(row)));
        // Counting starts after the first fill, so only the second setRows is held to making no
        // reset. A reset would give views no way to tell which rows stayed.
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&resets] { ++resets; });
        model.setRows(rowsOf(after, QStringLiteral(" new")));
        QCOMPARE(resets, 0);
        QCOMPARE(model.count(), after.size());
        // Role numbers are looked up by name, so the test does not depend on how the model numbers
        // them.
        const int keyRole = model.roleNames().key("key");
        const int nameRole = model.roleNames().key("name");
        for (int row = 0; row < after.size(); ++row) {
            QCOMPARE(model.index(row).data(keyRole).toString(), after.at(row));
            QCOMPARE(model.index(row).data(nameRole).toString(), after.at(row) + QStringLiteral(" new"));
        }
        // In "moved, new and gone" the index of "a" must follow it from row 0 to row 2, that of
        // "c" from row 2 to row 0, and that of "b" must become invalid.
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
            if (!after.contains(it.key())) {
                QVERIFY(!it.value().isValid());
                continue;
            }
            QVERIFY(it.value().isValid());
            QCOMPARE(it.value().data(keyRole).toString(), it.key());
        }
    }

    // Below 1100 px the cap is a fixed 640, and from 1100 px on it is three quarters of the
    // window: 1100 gives 825 and 1600 gives 1200. The rows at 1099 and 1100 pin the side on which
    // the limit itself falls.
    void editorSheetWidthCaps_data() {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("cap");
        QTest::newRow("narrow window") << 500.0 << 0.0 << 640.0;
        QTest::newRow("1099 px") << 1099.0 << 0.0 << 640.0;
        QTest::newRow("1100 px") << 1100.0 << 0.0 << 825.0;
        QTest::newRow("1600 px") << 1600.0 << 0.0 << 1200.0;
        QTest::newRow("caller's cap wins") << 1600.0 << 640.0 << 640.0;
        // A cap from the caller is taken as it is, even when the window is narrower than it.
        QTest::newRow("caller's cap wider than the window") << 800.0 << 1000.0 << 1000.0;
    }
    void editorSheetWidthCaps() {
        QFETCH(double, window);
        QFETCH(double, given);
        QFETCH(double, cap);
        // The table holds plain doubles, so 0 in the "given" column stands for a caller that
        // passes no cap.
        const auto maxWidth = given > 0 ? std::optional<double>(given) : std::nullopt;
        QCOMPARE(sheetlayout::editorSheetMaxWidth(window, maxWidth), cap);
    }

    void keyboardSheetHeights() {
        // The keyboard leaves 50 px: the sheet is 120 px and still padded by the whole inset.
        auto squeezed = sheetlayout::keyboardSheetHeight(800, 750, 0.92, std::nullopt);
        QCOMPARE(squeezed.exact.value(), 120.0);
        QCOMPARE(squeezed.bottomPadding, 750.0);
        // Without a keyboard the factor applies.
        QCOMPARE(sheetlayout::keyboardSheetHeight(1000, 0, 0.92, std::nullopt).exact.value(), 920.0);
        // Both factors: heightFactor wins and the cap is ignored.
        auto both = sheetlayout::keyboardSheetHeight(1000, 0, 0.5, 0.8);
        QCOMPARE(both.exact.value(), 500.0);
        QVERIFY(!both.cap);
        // Only a cap: the content keeps its own height up to it.
        SheetLayout layout;
        // The arguments are the window height, the keyboard inset, the height factor, the cap
        // factor, the content's own height and, further down, the space held at the top. A factor
        // of 0 means there is none. With a cap of 0.72 of 1000, content of 300 stays at 300 and
        // content of 900 stops at 720.
        QCOMPARE(layout.sheetContentHeight(1000, 0, 0, 0.72, 300), 300.0);
        QCOMPARE(layout.sheetContentHeight(1000, 0, 0, 0.72, 900), 720.0);
        QCOMPARE(layout.sheetContentHeight(1000, 0, 0, 0, 900), 900.0);
        // The 120 px minimum holds here too, although the content needs only 10.
        QCOMPARE(layout.sheetContentHeight(800, 750, 0.92, 0, 10), 120.0);
        // A banner holding the top 180 px: every kind of sheet stays below it, and a sheet
        // that fits already keeps its height.
        QCOMPARE(layout.sheetContentHeight(700, 0, 0.92, 0, 10, 180), 520.0);
        QCOMPARE(layout.sheetContentHeight(700, 0, 0, 0.92, 900, 180), 520.0);
        QCOMPARE(layout.sheetContentHeight(700, 0, 0, 0, 900, 180), 520.0);
        // 720 is less than the 820 left below the banner, so the banner changes nothing.
        QCOMPARE(layout.sheetContentHeight(1000, 0, 0.72, 0, 10, 180), 720.0);
    }

    void overlayGlass() {
        // 719 is the last narrow width: 12 px stay free on each side, 8 above and 12 below, which
        // makes the 24 and the 20 taken off the size. A third argument of 20 moves the left edge
        // from 12 to 20.
        const QRectF compact = sheetlayout::overlayGlassRect(719, 900);
        QCOMPARE(compact, QRectF(12, 8, 719 - 24, 900 - 20));
        QCOMPARE(sheetlayout::overlayGlassRect(719, 900, 20).x(), 20.0);
        const QRectF wide = sheetlayout::overlayGlassRect(720, 900);
        // From 720 px on the glass takes 70 percent of the width and is centred, so 720 gives 504
        // with 108 px on each side.
        QCOMPARE(wide.width(), 504.0);
        QCOMPARE(wide.x(), (720 - 504) / 2.0);
        QCOMPARE(sheetlayout::overlaySheetWidth(300), 300.0);
        QCOMPARE(sheetlayout::overlaySheetWidth(1000), 700.0);
        // fromRgba reads the alpha from the top byte, so both fills have alpha 0xCC, which is 80
        // percent opaque.
        QCOMPARE(sheetlayout::overlayGlassFill(true), QColor::fromRgba(0xCC101E2C));
        QCOMPARE(sheetlayout::overlayGlassFill(false), QColor::fromRgba(0xCCF7FBFF));
    }

    void normalisedEditText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("canonical");
        QTest::newRow("decimal comma, whole") << "12,0"
                                              << "12";
        QTest::newRow("plus sign") << "+5"
                                   << "5";
        QTest::newRow("leading zeros") << "007"
                                       << "7";
        QTest::newRow("negative zero") << "-0"
                                       << "0";
        // Rounding to three decimals leaves zero, and the minus sign must go with the digits, or
        // this text would differ from a plain "0".
        QTest::newRow("negative zero fraction") << "-0,0001"
                                                << "0";
        QTest::newRow("half") << "1,5"
                              << "1.5";
        QTest::newRow("rounds to three") << "2.3456"
                                         << "2.346";
        QTest::newRow("trimmed and rounded") << "  3,14159 "
                                             << "3.142";
        QTest::newRow("half away from zero") << "-2.0005"
                                             << "-2.001";
        // Rounding carries through all the nines, and the zeros left after the point are dropped
        // together with the point.
        QTest::newRow("carry into the whole part") << "9.9996"
                                                   << "10";
        QTest::newRow("negative kept") << "-12.50"
                                       << "-12.5";
        // Text that is not read as a number comes back trimmed but otherwise unchanged.
        QTest::newRow("not a number") << " abc "
                                      << "abc";
        QTest::newRow("two points") << "1.2.3"
                                    << "1.2.3";
        // Exponents are left as text, although a general number parser would read this as 100000.
        QTest::newRow("exponent") << "1e5"
                                  << "1e5";
        // A number needs a digit before the separator. Without one the text is kept, including its
        // comma.
        QTest::newRow("no whole part") << ",5"
                                       << ",5";
        QTest::newRow("empty") << "   "
                               << "";
        QTest::newRow("serial number") << "12345678901234567"
                                       << "12345678901234567";
        // Leading zeros go even from a number too long for a double, with every remaining digit
        // intact.
        QTest::newRow("serial with zeros") << "0012345678901234568"
                                           << "12345678901234568";
    }
    void normalisedEditText() {
        QFETCH(QString, text);
        QFETCH(QString, canonical);
        QCOMPARE(normEditText(text), canonical);
    }
    // Doubles hold every whole number only up to 2^53, about 9.007e15. Above that,
    // 12345678901234567 rounds to 12345678901234568, so a detour through double would make an edit
    // of the last digit look like no change.
    void serialNumbersDifferingLateStayApart() {
        // Read as doubles, these two would be the same number.
        QVERIFY(normEditText(QStringLiteral("12345678901234567")) !=
                normEditText(QStringLiteral("12345678901234568")));
        // The opposite must hold as well: two spellings of one number give the same text.
        QCOMPARE(normEditText(QStringLiteral("12,0")), normEditText(QStringLiteral("12")));
    }

    void originLabels_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("label");
        QTest::newRow("country with subtitle") << "country"
                                               << "Netherlands"
                                               << "Netherlands";
        // With no subtitle a country falls back to the entry's id, which the test sets to "NL" for
        // every row.
        QTest::newRow("country without") << "country" << QString() << "NL";
        QTest::newRow("own") << "own" << QString() << UiCopy::t(QStringLiteral("own"));
        QTest::newRow("user") << "user" << QString() << UiCopy::t(QStringLiteral("own"));
        QTest::newRow("public") << "public" << QString() << UiCopy::t(QStringLiteral("siteOriginCatalog"));
        QTest::newRow("other") << "other" << QString() << UiCopy::t(QStringLiteral("buddy"));
        QTest::newRow("linked") << "linked" << QString() << UiCopy::t(QStringLiteral("buddyLinked"));
        QTest::newRow("padi") << "padi" << QString() << "PADI";
        QTest::newRow("agency") << "agency" << QString() << UiCopy::t(QStringLiteral("organization"));
        // A source without a label of its own is shown as it stands.
        QTest::newRow("unknown") << "moon" << QString() << "moon";
    }
    void originLabels() {
        QFETCH(QString, source);
        QFETCH(QString, subtitle);
        QFETCH(QString, label);
        NamedEntity entry;
        entry.id = QStringLiteral("NL");
        entry.source = source;
        // A null string in the table means that the entry has no subtitle, so the field is left
        // untouched instead of being set to an empty text.
        if (!subtitle.isNull()) entry.subtitle = subtitle;
        QCOMPARE(suggestSourceLabel(entry), label);
    }
    void subtitleNamingTheOrigin() {
        NamedEntity shared;
        shared.source = QStringLiteral("shared");
        shared.ownerName = QStringLiteral("Mira");
        const QString fromMira = UiCopy::t(QStringLiteral("siteOriginFromBuddy"),
                                           {{QStringLiteral("name"), QStringLiteral("Mira")}});
        // The origin is found as the localised phrase, with the owner's name filled in, inside a
        // longer subtitle. A place name alone does not count.
        shared.subtitle = QStringLiteral("Zeeland · ") + fromMira;
        QVERIFY(suggestSubtitleHasOrigin(shared));
        shared.subtitle = QStringLiteral("Zeeland");
        QVERIFY(!suggestSubtitleHasOrigin(shared));
        NamedEntity catalog;
        catalog.source = QStringLiteral("external");
        catalog.subtitle = QStringLiteral("Bonaire · ") + UiCopy::t(QStringLiteral("catalogOdm"));
        QVERIFY(suggestSubtitleHasOrigin(catalog));
        // The subtitle is unchanged and only the source differs: the catalogue phrase counts for
        // an "external" entry but not for a "trip" one.
        catalog.source = QStringLiteral("trip");
        QVERIFY(!suggestSubtitleHasOrigin(catalog));
    }

    void panelPickerOpening() {
        PanelPickerState picker;
        picker.setCollapseAt(4);
        auto rows = [](int n) {
            QList<PanelPickerRow> out;
            for (int i = 0; i < n; ++i)
                out.append(PanelPickerRow{QString::number(i), QStringLiteral("Site %1").arg(i), QString()});
            return out;
        };
        // Three rows are below the collapse limit of 4, so the list is simply shown, with neither
        // toggle nor search field.
        picker.setRows(rows(3));
        QVERIFY(!picker.collapsible());
        QVERIFY(picker.rowsShown());
        QVERIFY(!picker.searchShown());
        // Growing from 3 to 5 rows closes it behind the toggle.
        picker.setRows(rows(5));
        QVERIFY(picker.collapsible());
        QVERIFY(!picker.isOpen());
        QVERIFY(!picker.rowsShown());
        picker.toggle();
        QVERIFY(picker.rowsShown());
        QVERIFY(picker.searchShown());
        // The same length keeps the diver's toggle; another length overrides it.
        picker.setRows(rows(5));
        QVERIFY(picker.isOpen());
        // Six rows are a new length, so the picker returns to its starting state, which is closed
        // here, and the earlier toggle is lost.
        picker.setRows(rows(6));
        QVERIFY(!picker.isOpen());

        // With an open starting state the same return on a new length leaves the picker open,
        // although 8 and 9 rows are both over the limit of 6.
        PanelPickerState fixed;
        fixed.setInitiallyOpen(true);
        fixed.setCollapseAt(6);
        fixed.setRows(rows(8));
        QVERIFY(fixed.isOpen());
        fixed.setRows(rows(9));
        QVERIFY(fixed.isOpen());
        // Turning the search off hides the field even while the list is open.
        fixed.setShowSearch(false);
        QVERIFY(!fixed.searchShown());
    }
    void panelPickerSearch() {
        PanelPickerState picker;
        picker.setRows({{QStringLiteral("a"), QStringLiteral("Blue Hole"), QStringLiteral("Dahab")},
                        {QStringLiteral("b"), QStringLiteral("Canyon"), QString()},
                        {QStringLiteral("c"), QStringLiteral("Lighthouse"), QStringLiteral("dahab reef")}});
        // The search text is trimmed and compared without regard to case. Both hits come from the
        // third field of a row, since no title contains the word.
        picker.setSearch(QStringLiteral("  DAHAB "));
        QStringList ids;
        for (const auto &row : picker.filtered())
            ids << row.id;
        QCOMPARE(ids, QStringList({QStringLiteral("a"), QStringLiteral("c")}));
        picker.setSearch(QStringLiteral("zzz"));
        QVERIFY(picker.filtered().isEmpty());
        QVERIFY(picker.visibleRows().isEmpty());
    }

    void shareTargetsInTickOrder() {
        // Builds a link from the three fields that matter here: the id and status decide who is
        // offered, and the name is for display.
        auto link = [](const char *id, const char *status, const char *name) {
            BuddyLinkItem item;
            item.peerUserId = QString::fromLatin1(id);
            item.status = QString::fromLatin1(status);
            item.peerDisplayName = QString::fromLatin1(name);
            return item;
        };
        // Declared before the pickers because their callbacks hold a reference to it. Both pickers
        // append to this one list.
        QList<bool> reported;
        BuddySharePickerState picker({link("u1", "accepted", "Ann"), link("u2", "pending", "Bo"),
                                      link("", "accepted", "Nobody"), link("u3", "accepted", "Cas")},
                                     true, true, [&reported](bool ask) { reported.append(ask); });
        // Only accepted links with a user id are offered, which leaves u1 and u3: u2 is still
        // pending and "Nobody" has no id.
        QCOMPARE(picker.rows().size(), 2);
        QVERIFY(!picker.canSend());
        picker.setTicked(QStringLiteral("u1"), true);
        picker.setTicked(QStringLiteral("u3"), true);
        picker.setTicked(QStringLiteral("u1"), false);
        picker.setTicked(QStringLiteral("u1"), true);
        picker.setTicked(QStringLiteral("u2"), true); // not eligible
        // Ticking again puts a buddy at the end. The order goes u1, then u1 u3, then u3, then u3
        // u1, and the tick for u2 is ignored.
        QCOMPARE(picker.selected(), QStringList({QStringLiteral("u3"), QStringLiteral("u1")}));
        picker.setTicked(QStringLiteral("u3"), false);
        picker.setTicked(QStringLiteral("u1"), false);
        QVERIFY(!picker.canSend());
        picker.setAskAfterSave(false);
        picker.setAskAfterSave(true);
        // Each change of the choice is passed to the callback at once, in order.
        QCOMPARE(reported, QList<bool>({false, true}));

        BuddySharePickerState notAfterSave({link("u1", "pending", "Ann")}, false, true,
                                           [&reported](bool ask) { reported.append(ask); });
        QVERIFY(!notAfterSave.hasEligible());
        // Outside the after-save case the choice is not reported, so the shared list still has the
        // two entries from the first picker.
        notAfterSave.setAskAfterSave(false);
        QCOMPARE(reported.size(), 2);
    }

    void flagAddresses_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        const QString base = flagImageBase();
        // The code is trimmed and lowercased before it goes into the address.
        QTest::newRow("code with spaces") << " NL " << QString() << base + "/w40/nl.png";
        QTest::newRow("url wins") << "NL"
                                  << "https://example.org/f.png"
                                  << "https://example.org/f.png";
        // Only two-letter codes lead to a picture. Anything else gives an empty address, whose
        // text equals the null string expected here.
        QTest::newRow("three letters") << "NLD" << QString() << QString();
        QTest::newRow("empty") << "" << QString() << QString();
    }
    void flagAddresses() {
        QFETCH(QString, code);
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(countryFlagUrl(code, url).toString(), expected);
    }

private:
    // As a member it exists before the first test runs and lasts until the test object is
    // destroyed.
    testing::FakePlatform m_platform;
};

PELARVINDE_TEST(WidgetRulesTest)
#include "tst_widgetrules.moc"
