/*
 * Checks that texts reach QML through `Copy` and C++ through `GeneratedTexts`, and that both
 * follow the language bound with `UiCopy::bind`. One test builds a QML object in English, binds
 * German and reads the same object again, so it passes only if the bindings are evaluated anew.
 * The other walks the meta-object of `GeneratedTexts`. The bound language outlives a single call,
 * so each test binds the one it needs.
 */
#include "fakeplatform.h"
#include "l10n/applocalizations.h"
#include "l10n/uicopy.h"
#include "root/generatedtexts.h"
#include "rootview.h"
#include "testregistry.h"

#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <memory>

namespace {

// `inOrder` and `otherOrder` differ only in argument order. With `total` first, "Step {n} of
// {total}" becomes "Step {n} of {n}", and `n` then fills both places. With `n` first, the "{n}"
// that `total` brings in stays as it is.
const char *const view = R"(
import QtQml
import Pelarvinde
QtObject {
    property string plain: Copy.t("accept")
    property string filled: Copy.t("siteBuddyReadOnly", {name: "Ana"})
    property string inOrder: Copy.t("coachTourProgress", {total: "{n}", n: "3"})
    property string otherOrder: Copy.t("coachTourProgress", {n: "3", total: "{n}"})
    property string missing: Copy.t("noSuchKey")
    property string login: Copy.gen.loginPassword
    property string pending: Copy.offlinePendingSync(2)
    property string language: Copy.language
}
)";

} // namespace

class CopyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void viewsTakeTheirTextsFromCopyAndFollowTheLanguage() {
        testing::FakePlatform platform;
        UiCopy::bind(QStringLiteral("en"));
        QQmlEngine engine;
        prepareEngine(engine);
        QQmlComponent component(&engine);
        component.setData(view, QUrl());
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        const auto text = [&](const char *name) { return object->property(name).toString(); };
        QCOMPARE(text("plain"), UiCopy::translate(QStringLiteral("en"), QStringLiteral("accept")));
        QCOMPARE(text("filled"), QStringLiteral("This site belongs to Ana. Only Ana can edit it."));
        // The arguments fill in the order they were written.
        QCOMPARE(text("inOrder"), QStringLiteral("Step 3 of 3"));
        QCOMPARE(text("otherOrder"), QStringLiteral("Step 3 of {n}"));
        QCOMPARE(text("missing"), QStringLiteral("noSuchKey"));
        QCOMPARE(text("login"), QStringLiteral("Password"));
        QCOMPARE(text("pending"), QStringLiteral("2 dives waiting to send"));

        // The region is dropped, so de_CH binds as de. The object is not created again.
        UiCopy::bind(QStringLiteral("de_CH"));
        QCOMPARE(text("language"), QStringLiteral("de"));
        QCOMPARE(text("plain"), UiCopy::translate(QStringLiteral("de"), QStringLiteral("accept")));
        QCOMPARE(text("login"), QStringLiteral("Passwort"));
        QCOMPARE(text("pending"), QStringLiteral("2 Tauchgänge warten aufs Senden"));
        QCOMPARE(text("inOrder"), QStringLiteral("Schritt 3 von 3"));
    }

    void everyGeneratedTextIsAProperty() {
        GeneratedTexts texts;
        const QMetaObject *meta = texts.metaObject();
        QStringList names;
        // Starting at `propertyOffset` leaves out `objectName`, inherited from QObject.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            names << QString::fromLatin1(meta->property(i).name());
        // Adding or removing a generated text changes this count.
        QCOMPARE(names.size(), 41);
        UiCopy::bind(QStringLiteral("fr"));
        const AppLocalizations &french = AppLocalizations::load(QStringLiteral("fr"));
        QCOMPARE(texts.property("loginPasskey").toString(), french.loginPasskey());
        QCOMPARE(texts.property("navBuddy").toString(), french.navBuddy());
        QCOMPARE(texts.offlineSendFailedDetail(QStringLiteral("x")),
                 french.offlineSendFailedDetail(QStringLiteral("x")));
        // Puts English back, since the binding does not end with `texts`.
        UiCopy::bind(QStringLiteral("en"));
    }
};

PELARVINDE_TEST(CopyTest)
#include "tst_copy.moc"
