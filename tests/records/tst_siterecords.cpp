/*
 * Checks the records for a dive site's detail, its catalog entry, the user's own sites, the delete
 * preview and the short answers to a suggestion or a copy. Most tests build a small JSON object,
 * read it with fromJson and compare fields, derived answers such as canEdit and chips, or the
 * expected JsonReadError. UserSite and SiteCopiedFrom are also written back with toJson, where the
 * exact bytes matter. Tests that compare translated chips depend on the language bound in UiCopy,
 * which is shared by the whole process.
 */
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "api/records/siterecords.h"
#include "jsontext.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

namespace {

// Supplies the id and name and then merges extra over them, so a test can also replace the name
// with a wrong value.
SiteDetail site(const Json &extra) {
    Json s = {{"id", "s1"}, {"name", "Salt Pier"}};
    s.update(extra);
    return SiteDetail::fromJson(s);
}

SiteCatalog catalog(const Json &json) {
    return SiteCatalog::fromJson(json);
}
} // namespace

class SiteRecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Values of the wrong shape in conditions, about and catalog count as absent here and do not
    // refuse the site. An owner name of spaces alone is absent too. Without a word from the
    // service, the site is precise and the user's own.
    void detailDefaults() {
        const auto s = site({{"owner_name", "   "}, {"conditions", "sunny"}, {"about", 3}, {"catalog", {1}}});
        QVERIFY(s.precise);
        QCOMPARE(s.source, QStringLiteral("own"));
        QCOMPARE(s.ownDiveCount, 0);
        QVERIFY(!s.ownerName && !s.conditions && !s.about && !s.catalog && !s.country && !s.copiedFrom);
        QVERIFY(!s.canSuggestChange && !s.suggestChangePending);
        QVERIFY(s.gallery.isEmpty() && s.shares.isEmpty());
    }

    // A can_edit value from the service wins over the source in both directions. Only when it is
    // missing does the source decide: "own" may be edited, "catalog" may not.
    void editRight_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("own by default") << QByteArray("{}") << true;
        QTest::newRow("own, service says no") << QByteArray(R"({"can_edit": false})") << false;
        QTest::newRow("catalog") << QByteArray(R"({"source": "catalog"})") << false;
        QTest::newRow("shared, service says yes")
            << QByteArray(R"({"source": "shared", "can_edit": true})") << true;
    }
    void editRight() {
        QFETCH(QByteArray, extra);
        QFETCH(bool, canEdit);
        QCOMPARE(site(Json::parse(extra.toStdString())).canEdit(), canEdit);
    }

    void detailNestedRecords() {
        // One object carries every nested record, with good and bad entries side by side, so that
        // a bad entry can be seen not to disturb its neighbours.
        const auto s = site(j(R"({"gallery": [{"url": "a.jpg"}, "b.jpg", {"url": 5}, {}],
            "shares": [{"owner_id": "u", "display_name": "Ana", "last_started_at": "?", "last_duration_s": 60}],
            "copied_from": {"kind": "catalog", "owner_name": "  ", "name": " Pier ", "at": 5},
            "country": {"code": "BQ", "name": "Bonaire", "currencies": ["USD"], "timezones": [1]},
            "about": {"title": "Salt Pier", "extract": "A pier.", "source": "wiki"},
            "conditions": {"air_celsius": 30}})"));
        // Only an object with a text url yields a picture. The bare text, the numeric url and the
        // empty object are skipped.
        QCOMPARE(s.gallery, QStringList{"a.jpg"});
        QCOMPARE(s.shares[0].displayName, QStringLiteral("Ana"));
        QCOMPARE(s.shares[0].diveCount, 0);
        // A text that is no date leaves the field unset. A number in the same key is refused
        // instead, as the table of refusals shows.
        QVERIFY(!s.shares[0].lastStartedAt);
        QVERIFY(s.copiedFrom->isCatalog() && !s.copiedFrom->isBuddy());
        // In copied_from, a numeric "at" is merely ignored, unlike the date of a share. The blank
        // owner name becomes absent, while " Pier " is trimmed and kept.
        QVERIFY(!s.copiedFrom->ownerName && !s.copiedFrom->at);
        QCOMPARE(*s.copiedFrom->name, QStringLiteral("Pier"));
        // The number 1 in the list is turned into the text "1" and not skipped.
        QCOMPARE(s.country->timezones, QStringList{"1"});
        QCOMPARE(s.about->extract, QStringLiteral("A pier."));
        QCOMPARE(*s.conditions->airCelsius, 30.0);
    }

    // Every row is merged into a site that reads well by itself, so the exception comes from the
    // row's own value.
    void detailRefusals_data() {
        QTest::addColumn<QByteArray>("extra");
        QTest::newRow("numeric name") << QByteArray(R"({"name": 4})");
        QTest::newRow("dive count 2.0") << QByteArray(R"({"own_dive_count": 2.0})");
        QTest::newRow("precise as text") << QByteArray(R"({"precise": "yes"})");
        // The gallery skips bad entries but must itself be a list.
        QTest::newRow("gallery as object") << QByteArray(R"({"gallery": {}})");
        // Shares are stricter than gallery pictures: an entry that is no object refuses the whole
        // site.
        QTest::newRow("share that is no object") << QByteArray(R"({"shares": ["Ana"]})");
        QTest::newRow("share without owner") << QByteArray(R"({"shares": [{"display_name": "Ana"}]})");
        QTest::newRow("share date as number")
            << QByteArray(R"({"shares": [{"owner_id": "u", "display_name": "A", "last_started_at": 5}]})");
        QTest::newRow("country without name") << QByteArray(R"({"country": {"code": "BQ"}})");
        QTest::newRow("country source typed")
            << QByteArray(R"({"country": {"code": "BQ", "name": "B", "source": 1}})");
        QTest::newRow("about without extract") << QByteArray(R"({"about": {"title": "T"}})");
        // Whole-number fields look at how the number is written, so 2.0 is refused although it
        // equals 2.
        QTest::newRow("catalog scale 2.0") << QByteArray(R"({"catalog": {"danger": 2.0}})");
        QTest::newRow("catalog rating typed") << QByteArray(R"({"catalog": {"rating_10": "8"}})");
        // Compare this with conditions sent as the text "sunny", which is ignored. Once conditions
        // is an object, its fields are read strictly and an error inside it refuses the site.
        QTest::newRow("conditions chips as text") << QByteArray(R"({"conditions": {"chips": "calm"}})");
        QTest::newRow("copied from kind typed") << QByteArray(R"({"copied_from": {"kind": 1}})");
    }
    void detailRefusals() {
        QFETCH(QByteArray, extra);
        QVERIFY_THROWS_EXCEPTION(JsonReadError, site(Json::parse(extra.toStdString())));
    }

    void catalogChips() {
        const auto two = catalog(j(R"({"danger": 2, "typical_current": 3})"));
        // The order is fixed by chips() and not by the JSON: danger is sent first but comes out
        // after current. Missing scales give no chip, and the chip key can differ from the JSON
        // key, as typical_current becomes "current".
        QCOMPARE(two.chips(), (QList<QPair<QString, qint64>>{{"current", 3}, {"danger", 2}}));
        QVERIFY(catalog(Json::object()).chips().isEmpty());

        // All eleven scales have different values, so a scale that took another's value could be
        // told apart.
        const auto all = catalog(j(R"({"access_ease": 1, "access_time": 2, "experience": 3, "biology": 4,
            "typical_depth_class": 5, "typical_max_depth_class": 6, "typical_current": 7, "typical_visibility": 8,
            "danger": 9, "week_freq": 10, "weekend_freq": 99})"));
        QStringList order;
        for (const auto &[scale, value] : all.chips())
            order << scale;
        // Depth comes first and the frequencies last. typical_depth_class appears here as
        // avg_depth_class.
        QCOMPARE(order, (QStringList{"avg_depth_class", "max_depth_class", "visibility", "current",
                                     "experience", "danger", "biology", "access_ease", "access_time",
                                     "week_freq", "weekend_freq"}));
        // 99 comes through unchanged, so chips() does not limit a value to a range.
        QCOMPARE(all.chips().last().second, 99);
    }

    void odmFactChips() {
        // The chips are built in the language bound at the time of the call, so it must be bound
        // before odmFactChips runs. The expected texts use the same binding.
        UiCopy::bind(QStringLiteral("de"));
        const Json entry = j(R"({"source": "opendivemap", "environment": "lake", "entry": "jetty",
            "topologies": ["wall", "kelp_forest", "", 5, "artificial_reef"], "max_depth_m": 30.4,
            "sea_name": "  North Sea  "})");
        // The chips run from environment and entry through the topologies to depth and sea name.
        // The empty and numeric topologies vanish, 30.4 becomes 30, and the sea name loses its
        // outer spaces.
        QCOMPARE(catalog(entry).odmFactChips(),
                 (QStringList{UiCopy::t("lake"), "jetty", UiCopy::t("wall"), "Kelp",
                              UiCopy::t("artificialReef"), "Max. 30 m", "North Sea"}));
        // The binding outlives this test, so English is set again for the checks below and for
        // later tests.
        UiCopy::bind(QStringLiteral("en"));

        Json marlofeen = entry;
        marlofeen["source"] = "marlofeen";
        // Only entries whose source is "opendivemap" give these chips. The same facts under
        // another source, or with no source at all, give an empty list.
        QVERIFY(catalog(marlofeen).odmFactChips().isEmpty());
        QVERIFY(catalog(j(R"({"environment": "lake"})")).odmFactChips().isEmpty());

        // A half is rounded up, so 18.5 becomes 19, and a sea name of spaces gives no chip.
        const auto halves = catalog(j(R"({"source": "opendivemap", "max_depth_m": 18.5, "sea_name": "  "})"));
        QCOMPARE(halves.odmFactChips(), QStringList{"Max. 19 m"});
        // Topologies with an underscore must still reach the reader as words: open_water takes the
        // text under the key openWater, and blue_hole reads "Blue hole".
        QCOMPARE(catalog(j(R"({"source": "opendivemap", "topologies": ["reef", "blue_hole", "open_water"]})"))
                     .odmFactChips(),
                 (QStringList{UiCopy::t("reef"), "Blue hole", UiCopy::t("openWater")}));
    }

    void topologiesKeepNonEmptyTexts() {
        // Empty texts, numbers and null are dropped, and the order of the rest is kept. A bare
        // text in place of the list is refused.
        QCOMPARE(catalog(j(R"({"topologies": ["reef", "", 5, null, "wreck"]})")).topologies,
                 (QStringList{"reef", "wreck"}));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, catalog(j(R"({"topologies": "reef"})")));
    }

    void readyForCatalog_data() {
        QTest::addColumn<QByteArray>("site");
        QTest::addColumn<bool>("ready");
        // Spaces around the code do not count, so " NL " passes as two letters. The rows below
        // each spoil one condition of an otherwise complete site.
        const char *ready = R"({"id": "s", "name": "Pier", "country_code": " NL ", "region": "Zeeland",
                                "water_type": "salt", "latitude": 51.6, "longitude": 3.7})";
        QTest::newRow("complete, code with spaces") << QByteArray(ready) << true;
        QTest::newRow("three-letter code") << QByteArray(R"({"id": "s", "name": "Pier", "country_code": "NLD",
            "region": "Z", "water_type": "salt", "latitude": 1, "longitude": 2})")
                                           << false;
        // " N" is two characters long but only one after trimming, so this row fails if the length
        // is taken before the spaces are removed.
        QTest::newRow("one letter after a space")
            << QByteArray(R"({"id": "s", "name": "Pier", "country_code": " N",
            "region": "Z", "water_type": "salt", "latitude": 1, "longitude": 2})")
            << false;
        // Coordinates count only as a pair; the other fields here are complete.
        QTest::newRow("latitude only") << QByteArray(R"({"id": "s", "name": "Pier", "country_code": "NL",
            "region": "Z", "water_type": "salt", "latitude": 1})")
                                       << false;
        QTest::newRow("blank region") << QByteArray(R"({"id": "s", "name": "Pier", "country_code": "NL",
            "region": "  ", "water_type": "salt", "latitude": 1, "longitude": 2})")
                                      << false;
        QTest::newRow("blank name") << QByteArray(R"({"id": "s", "name": " ", "country_code": "NL",
            "region": "Z", "water_type": "salt", "latitude": 1, "longitude": 2})")
                                    << false;
    }
    void readyForCatalog() {
        QFETCH(QByteArray, site);
        QFETCH(bool, ready);
        QCOMPARE(UserSite::fromJson(Json::parse(site.toStdString())).isReadyForCatalog(), ready);
    }

    void userSiteWritesWhatItReads() {
        const auto bare = UserSite::fromJson(j(R"({"id": "s1", "name": "Pier"})"));
        // Absent optional fields are left out of the JSON and not written as null, but dive_count
        // is written even when it is 0. The key order is part of the comparison.
        QCOMPARE(json::dump(bare.toJson()), QByteArray(R"({"id":"s1","name":"Pier","dive_count":0})"));

        // The input mixes forms that change on writing, such as a whole-number latitude, a date
        // with an offset and a copied_from without a kind, with values that must stay as they are.
        const Json full = j(R"({"id": "s1", "name": "Pier", "country_code": "BQ", "region": "Bonaire",
            "water_type": "salt", "altitude_class": "sea", "latitude": 12, "longitude": -68.28, "dive_count": 3,
            "last_dived_at": "2024-05-01T10:30:00+02:00", "created_at": "2023-01-01T00:00:00.123456Z",
            "catalog_suggest_status": "pending", "photo_url": "p.jpg",
            "copied_from": {"site_id": "b9", "precise": false, "at": "2023-02-01T00:00:00Z"}})");
        const auto s = UserSite::fromJson(full);
        QVERIFY(s.catalogSuggestLocked());
        const Json written = s.toJson();
        // Latitude 12 is written as 12.0. last_dived_at moves to UTC with milliseconds, so 10:30
        // at +02:00 becomes 08:30Z, while created_at keeps its six decimals unchanged. The missing
        // kind is written as "buddy".
        QCOMPARE(
            json::dump(written),
            QByteArray(
                R"({"id":"s1","name":"Pier","country_code":"BQ","region":"Bonaire","water_type":"salt",)"
                R"("altitude_class":"sea","latitude":12.0,"longitude":-68.28,"dive_count":3,)"
                R"("last_dived_at":"2024-05-01T08:30:00.000Z","created_at":"2023-01-01T00:00:00.123456Z",)"
                R"("catalog_suggest_status":"pending","photo_url":"p.jpg",)"
                R"("copied_from":{"kind":"buddy","site_id":"b9","precise":false,"at":"2023-02-01T00:00:00.000Z"}})"));
        // The bytes differ from the input, yet reading them again gives an equal record, so the
        // rewriting loses nothing that the comparison sees.
        QCOMPARE(UserSite::fromJson(written), s);
    }

    void copiedFromWritesKindAndPrecision() {
        // Even an empty object writes both its kind and its precision, since the defaults are
        // spelled out on writing.
        QCOMPARE(json::dump(SiteCopiedFrom::fromJson(Json::object()).toJson()),
                 QByteArray(R"({"kind":"buddy","precise":true})"));
        // Both "pending" and "approved" lock the suggestion; "rejected" leaves it open for
        // another.
        const auto approved =
            UserSite::fromJson(j(R"({"id": "s", "name": "n", "catalog_suggest_status": "approved"})"));
        QVERIFY(approved.catalogSuggestLocked());
        QVERIFY(!UserSite::fromJson(j(R"({"id": "s", "name": "n", "catalog_suggest_status": "rejected"})"))
                     .catalogSuggestLocked());
        // created_at is kept as it was sent, but it must still be text.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 UserSite::fromJson(j(R"({"id": "s", "name": "n", "created_at": 5})")));
    }

    void deletePreview() {
        // The number 3 is no object and is skipped, so only d1 is counted as a dive.
        const auto p =
            SiteDeletePreview::fromJson(j(R"({"items": [3, {"id": "d1", "started_at": "2024-05-01T08:30:00Z",
            "number": 12, "log_level": 7}], "other_users_dive_count": 2, "other_users_count": 1})"));
        QCOMPARE(p.dives.size(), 1);
        QCOMPARE(p.dives[0].id, QStringLiteral("d1"));
        QCOMPARE(*p.dives[0].number, 12);
        // A log_level of the wrong type falls back to "basic" and does not refuse the dive.
        QCOMPARE(p.dives[0].logLevel, QStringLiteral("basic"));
        QVERIFY(p.dives[0].printable && !p.dives[0].pending);
        QCOMPARE(p.otherUsersDiveCount, 2);
        QVERIFY(!p.isEmpty());
        QVERIFY(SiteDeletePreview::fromJson(Json::object()).isEmpty());

        // A dive here needs an id and a readable start. "yesterday" refuses the whole preview,
        // whereas an unreadable date in a site share only leaves that field unset.
        for (const char *bad : {R"({"items": [{"id": "d", "started_at": "yesterday"}]})",
                                R"({"items": [{"started_at": "2024-05-01"}]})",
                                R"({"items": [{"id": "d", "started_at": "2024-05-01", "number": 1.0}]})",
                                R"({"other_users_count": 1.5})"})
            QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteDeletePreview::fromJson(j(bad)));
    }

    void smallAnswers() {
        const auto suggestion = SiteCatalogSuggestion::fromJson(j(R"({"id": "g1", "status": "pending"})"));
        QCOMPARE(*suggestion.status, QStringLiteral("pending"));
        QVERIFY(!suggestion.catalogSiteId);
        // The id is required, while a missing catalog site id above merely leaves its field unset.
        QVERIFY_THROWS_EXCEPTION(JsonReadError,
                                 SiteCatalogSuggestion::fromJson(j(R"({"status": "pending"})")));

        // The answer is flat: the fields of the new site stand beside moved_dives in one object,
        // and the reader splits them into site and movedDives.
        const auto copy = SiteCopyResult::fromJson(j(R"({"id": "s2", "name": "Pier", "latitude": 1.5,
            "water_type": "salt", "moved_dives": 3})"));
        QCOMPARE(copy.site.id, QStringLiteral("s2"));
        QCOMPARE(copy.site.source, QStringLiteral("own"));
        QCOMPARE(*copy.site.latitude, 1.5);
        QCOMPARE(*copy.site.waterType, QStringLiteral("salt"));
        QVERIFY(!copy.site.longitude && !copy.site.subtitle && !copy.site.lastPriceAmount);
        QCOMPARE(copy.movedDives, 3);
        // "own" is only the default for a missing source; a source that is sent is kept.
        QCOMPARE(SiteCopyResult::fromJson(j(R"({"id": "s", "name": "n", "source": "catalog"})")).site.source,
                 QStringLiteral("catalog"));
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SiteCopyResult::fromJson(j(R"({"id": "s"})")));
        QVERIFY_THROWS_EXCEPTION(
            JsonReadError, SiteCopyResult::fromJson(j(R"({"id": "s", "name": "n", "moved_dives": "3"})")));
    }
};

PELARVINDE_TEST(SiteRecordsTest)
#include "tst_siterecords.moc"
