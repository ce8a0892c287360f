#include "copykeyscan.h"
#include "l10n/uicopy.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

QStringList keysIn(const char *name) {
    QFile file(QStringLiteral(PELARVINDE_TEST_SOURCE_DIR "/l10n/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList keys;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#'))) keys << line.trimmed();
    return keys;
}

// The key list, and the keys added beyond it.
QStringList keyList() {
    return keysIn("copykeys.txt") + keysIn("copykeysadded.txt");
}

const QSet<QString> &englishAndDutchOnly() {
    static const QSet<QString> keys{QStringLiteral("helpOpenFailed"), QStringLiteral("slideshowBuddy")};
    return keys;
}

// Key/language pairs whose text is rightly the same as the English one in another language: names,
// codes and words every one of these languages writes the same way.
const QSet<QString> &sameAsEnglishAllowed() {
    static const QSet<QString> keys{
#include "copysameasenglish.inc"
    };
    return keys;
}

// Literals in lower camel case in the library that are not copy keys: names the code
// speaks among itself (queued write kinds, a property name).
const QSet<QString> &notCopyKeys() {
    static const QSet<QString> names{
        "createDive", "patchDive", "uploadMedia", "createBuddy", "attachImport", "pelarvindeUiLanguage",
        // A property name and two date-pattern skeletons.
        "pelarvindeThemeController", "yMMMd", "yMd",
        // The long date skeleton of the media export's limit line.
        "yMMMMd",
        // The story card's drawing scale, set on the card off screen.
        "renderScale",
        // Property and field names of the shared controls' views.
        "heightFactor", "maxHeightFactor", "bodyKey", "keyPrefix", "peerUserId", "ownerName", "nameOnly",
        "choosableIndex", "entryId", "rowId", "rowIndex", "iconName",
        // Row fields of the buddies screens' lists and a confirmation's kind.
        "itemId", "peerId", "chipState", "chipText", "linkTip", "canLink", "canRevoke", "canUnlink",
        "withdrawLoose",
        // Row fields and row kinds of the group screens' lists, and a draft's field.
        "canChat", "canDelete", "canManage", "canModerate", "canReact", "canRole", "canRsvp", "commentId",
        "countText", "eventId", "groupActive", "groupDiscover", "groupInvite", "groupSection", "isAdmin",
        "isPublic", "isSelf", "lastText", "lastWhen", "linkUrl", "postId", "roleEnabled", "roleLabel", "tabId",
        "userId", "groupId", "hasSite", "joinLabel", "placeText", "dialogKey", "cancelKey", "okKey",
        // Row fields of the group pictures, and a picture's fields in a sheet's draft.
        "coverMediaId", "hasCover", "showActions", "libraryMediaId", "photoBytes", "photoName", "photoContentType",
        // Row fields of the trip screens' lists.
        "canDelete", "canDetach", "commentId", "coverUrl", "detachId", "diveId", "errorLine", "photos", "userId",
        "pinKey", "pinSize", "pinX", "pinY", "pinCover", "pinKind", "pinLit", "pinMedia",
        // Row fields of the site page's clock strip, conditions card and season chart, and
        // an initial property of the page.
        "diveCount", "equatorY", "hasDive", "hasLevel", "hasTemp", "levelColour", "levelText", "loggedBar",
        "sharedShare", "siteBand", "siteX", "siteY", "stubMix", "userBand", "userX", "utcX",
        // Row fields of the globe's selection panel, search palette and timeline strip.
        "catalogKey", "countryCode", "depthText", "diveId", "durationText", "eventId", "heartCount",
        "heartEnabled", "heartFilled", "heartShown", "heartTip", "imageUrl", "numberText", "personName",
        "placeKey", "placeLine", "rowKey", "siteText", "subText", "usesAvatar", "viewerState",
        // The first-run deck's card ids and fields, and the species collection's site fields.
        "basicDive", "logPrivacy", "hasVideo", "imageAsset", "videoThumbUrl", "missingCount", "toggleText",
        // The media editor's preview kinds.
        "photoIcon", "videoIcon",
        // The equipment page's row and thumbnail field names.
        "setId", "isDefault", "isVideo",
        // The personal page's and its sheets' row field names.
        "certId", "shareId", "pickId", "mediaId", "contentType",
        // Row fields of the chat and inbox lists, a confirmation's initial properties and a
        // trip notice's moment.
        "acceptLabel", "avatarBytes", "avatarName", "canAnswer", "canOpen", "hasAvatar", "hasGlyphs", "isMedical",
        "medicalLines", "openLabel", "rejectLabel", "cancelKey", "confirmKey", "confirmLabel", "dialogKey", "momentId",
        // The passkey ceremonies' WebAuthn field names.
        "allowCredentials", "attestationObject", "authenticatorAttachment", "authenticatorData",
        "authenticatorSelection", "clientDataJSON", "clientExtensionResults", "displayName",
        "excludeCredentials", "pubKeyCredParams", "rawId", "requireResidentKey", "residentKey", "rpId",
        "userHandle", "userVerification",
        // The shell's icon names, navigation item fields and action names, and the window
        // channel's method.
        "addCircle", "addPerson", "addPin", "isCreate", "railLabel", "createHint", "newSite", "newBuddy",
        "closeRequested",
        // The roles of the globe's points.
        "pointKey", "pointX", "pointY", "pointShown", "pointZ", "pointKind", "pointLabel", "pointTooltip",
        "pointColour", "pointPhoto", "pointBadge", "pointSelected", "pointHorizon", "pointValue", "pointDotSize",
        "pointBorder", "pointBorderWidth", "pointPlain",
        // A placeholder of the import pick sheet's count.
        "inLog",
        // The dive editor's day placeholders and the step host property of its page.
        "dayIndex", "dayTotal", "stepHost",
        // Row fields and initial properties of the dive editor's place and people views
        // (and the day-position fields of the editor's preview).
        "agencyChoices", "avatarMediaId", "buddyCountryCode", "buddyId", "buttonKey", "cardOffered",
        "certChoices", "chipKey", "countryChoices", "dayIndex", "dayTotal", "inviteState", "newLabel",
        "personName", "photoEnabled", "photoPicked", "requestState", "sentText", "siteCountryCode", "siteId", "siteLat", "siteLon",
        "waitText",
        // Keys of the dive editor's edit snapshot.
        "categoryId", "tripId", "operatorId", "operatorCountryCode",
        // Initial properties of the profile viewer and table the editor opens.
        "viewerState", "tableState",
        // Initial properties of the signer's code entry and confirm sheets.
        "pasteState", "confirmState"};
    return names;
}

QSet<QString> placeholders(const QString &text) {
    static const QRegularExpression re(QStringLiteral(R"(\{[A-Za-z0-9_]+\})"));
    QSet<QString> out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.insert(it.next().captured());
    return out;
}

} // namespace

class CopyTableTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyInEveryLanguage() {
        const QStringList keys = keyList();
        QVERIFY(keys.size() > 2000);
        QStringList problems;
        for (const QString &key : keys) {
            const QStringList wanted = englishAndDutchOnly().contains(key)
                                           ? QStringList{QStringLiteral("nl"), QStringLiteral("en")}
                                           : UiCopy::languages();
            for (const QString &language : UiCopy::languages()) {
                const auto text = UiCopy::raw(language, key);
                if (wanted.contains(language) && (!text || text->trimmed().isEmpty()))
                    problems << key + QLatin1Char('/') + language + QStringLiteral(" missing");
                if (!wanted.contains(language) && text)
                    problems << key + QLatin1Char('/') + language +
                                    QStringLiteral(" should fall back to English");
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 40).join(QLatin1Char('\n'))));
    }

    void noKeyOutsideTheList() {
        const QStringList keys = keyList();
        const QSet<QString> listed(keys.begin(), keys.end());
        QStringList extra;
        for (const QString &key : UiCopy::keys())
            if (!listed.contains(key)) extra << key;
        QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QLatin1Char(' '))));
    }

    void samePlaceholdersInEveryLanguage() {
        QStringList problems;
        for (const QString &key : UiCopy::keys()) {
            const auto english = placeholders(UiCopy::raw(QStringLiteral("en"), key).value_or(QString()));
            for (const QString &language : UiCopy::languages()) {
                const auto text = UiCopy::raw(language, key);
                if (text && placeholders(*text) != english) problems << key + QLatin1Char('/') + language;
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char(' '))));
    }

    // A count with a word after it that changes with the count holds both forms,
    // "{count:photo|photos}", and each form chooses by a value the text is given.
    void countTextsHoldTheirFormForOne() {
        // Said only of more than one: a text of their own says one.
        static const QSet<QString> neverOne{QStringLiteral("exitAppFailedMany"), QStringLiteral("exitAppPendingMany"),
                                            QStringLiteral("nDivesPlain"), QStringLiteral("nSites"),
                                            QStringLiteral("nCountries")};
        static const QRegularExpression countedPlural(
            QStringLiteral(R"(\{(count|n|dives|sites|photos|total|failed|loaded|signatures)\} [a-z]+s\b)"));
        static const QRegularExpression forms(QStringLiteral(R"(\{([A-Za-z0-9_]+):[^{}|]*\|[^{}]*\})"));
        QStringList problems;
        for (const QString &key : UiCopy::keys()) {
            const QString english = UiCopy::raw(QStringLiteral("en"), key).value_or(QString());
            if (!neverOne.contains(key) && countedPlural.match(english).hasMatch()) problems << key + QStringLiteral(" has one form");
            for (const QString &language : UiCopy::languages()) {
                const QString text = UiCopy::raw(language, key).value_or(QString());
                const QSet<QString> given = placeholders(text);
                for (auto it = forms.globalMatch(text); it.hasNext();) {
                    const QString name = it.next().captured(1);
                    if (!given.contains(QLatin1Char('{') + name + QLatin1Char('}')))
                        problems << key + QLatin1Char('/') + language + QStringLiteral(" chooses by ") + name;
                }
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void translatedUnlessAllowed() {
        QStringList problems;
        for (const QString &key : UiCopy::keys()) {
            const QString english = UiCopy::raw(QStringLiteral("en"), key).value_or(QString());
            // Single short words (units, codes) may legitimately coincide.
            if (english.size() <= 3) continue;
            for (const QString &language :
                 {QStringLiteral("nl"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")}) {
                const QString entry = key + QLatin1Char('/') + language;
                if (UiCopy::raw(language, key) == english && !sameAsEnglishAllowed().contains(entry))
                    problems << entry;
            }
        }
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char(' '))));
    }

    void quotedTextsVerbatim() {
        // Texts given word for word where the keys are described, with their language.
        QFile file(QStringLiteral(PELARVINDE_TEST_SOURCE_DIR "/l10n/copyquoted.tsv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList problems;
        int rows = 0;
        for (const QString &line :
             QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList cells = line.split(QLatin1Char('\t'));
            QCOMPARE(cells.size(), 3);
            ++rows;
            if (UiCopy::raw(cells[1], cells[0]) != cells[2])
                problems << cells[0] + QLatin1Char('/') + cells[1];
        }
        QVERIFY(rows > 200);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char(' '))));
    }

    void everyKeyTheCodeUsesIsInTheTable() {
        const QStringList keys = UiCopy::keys();
        const QSet<QString> table(keys.begin(), keys.end());
        const auto used = copyscan::usedKeys(QStringLiteral(PELARVINDE_APP_SOURCE_DIR), notCopyKeys());
        QStringList missing;
        for (auto it = used.begin(); it != used.end(); ++it)
            if (!table.contains(it.key()))
                missing << it.key() + QStringLiteral(" (") + it.value().join(QStringLiteral(", ")) +
                               QLatin1Char(')');
        QVERIFY2(used.size() > 250, qPrintable(QString::number(used.size())));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }
};

PELARVINDE_TEST(CopyTableTest)
#include "tst_copytable.moc"
