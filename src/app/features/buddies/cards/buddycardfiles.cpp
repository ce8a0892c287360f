#include "features/buddies/cards/buddycardfiles.h"

#include "l10n/uicopy.h"
#include "media/mediapick.h"
#include "platform/filedialogs.h"
#include "platform/platformservices.h"
#include "widgets/feedback/snackbars.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QColor>

#include <QFile>
#include <QPointer>
#include <QSaveFile>

QString buddyCardFileName(const BuddyCard &card) {
    QString base = card.name ? card.name->trimmed() : QString();
    if (base.isEmpty()) base = QStringLiteral("buddy");
    for (QChar &c : base) {
        if (QStringLiteral("\\/:*?\"<>|").contains(c)) c = QLatin1Char('_');
    }
    return base + QStringLiteral(".vcf");
}

bool writeBuddyCardFile(const QString &path, const BuddyCard &card) {
    const QByteArray bytes = encodeCardFile(encodeVCard(card));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        file.cancelWriting();
        return false;
    }
    return true;
}

QList<BuddyCard> readBuddyCardFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return parseVCards(decodeCardFile(file.readAll()));
}

QCoro::Task<bool> exportBuddyCard(BuddyCard card) {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    platform::FileDialogs::SaveOptions options;
    options.title = l10n::t("icardExport");
    options.suggestedName = buddyCardFileName(card);
    options.nameFilters = QStringList{QStringLiteral("vCard (*.vcf)")};
    const QString path = co_await platform::fileDialogs().saveFile(options);
    if (path.isEmpty()) co_return false;
    if (!writeBuddyCardFile(path, card)) {
        if (navigator) showSnackBar(l10n::t("icardExportFail"));
        co_return false;
    }
    co_return true;
}

namespace {

RouteSpec cardRoute(const QString &typeName, const QString &key, NavigatorRoute::Kind kind) {
    RouteSpec routeSpec;
    routeSpec.typeName = typeName;
    routeSpec.look.kind = kind;
    routeSpec.look.key = key;
    routeSpec.look.barrierColor = QColor::fromRgbF(0, 0, 0, 0.45f);
    routeSpec.look.maxWidth = 640;
    return routeSpec;
}

} // namespace

QCoro::Task<std::optional<BuddyCard>> importBuddyCard() {
    const QPointer<AppNavigator> navigator = AppNavigator::current();
    RouteSpec sourceSheet =
        cardRoute(QStringLiteral("BuddyCardSourceSheet"), QStringLiteral("buddy-icard-source"), NavigatorRoute::Sheet);
    sourceSheet.inKeyboardSheet = true;
    const QString source = plainRouteResult(co_await showRoute(std::move(sourceSheet))).toString();
    if (source != u"file" || !navigator) co_return std::nullopt;
    const QStringList extensions{QStringLiteral("vcf"), QStringLiteral("vcard")};
    const auto file = co_await pickPlatformFiles(extensions, true);
    if (!file) co_return std::nullopt;
    QList<BuddyCard> cards;
    if (file->bytes)
        cards = parseVCards(decodeCardFile(*file->bytes));
    else
        cards = readBuddyCardFile(file->path);
    if (cards.isEmpty()) {
        if (navigator) showSnackBar(l10n::t("icardNone"));
        co_return std::nullopt;
    }
    if (cards.size() == 1 || !navigator) co_return cards.first();
    QStringList names;
    for (const BuddyCard &card : cards)
        names << card.name.value_or(QString());
    RouteSpec pick = cardRoute(QStringLiteral("BuddyCardPickDialog"), QStringLiteral("buddy-icard-pick-route"),
                               NavigatorRoute::Dialog);
    pick.properties.insert(QStringLiteral("names"), names);
    const QVariant chosen = plainRouteResult(co_await showRoute(std::move(pick)));
    bool ok = false;
    const int index = chosen.toInt(&ok);
    if (!chosen.isValid() || !ok || index < 0 || index >= cards.size()) co_return std::nullopt;
    co_return cards.at(index);
}
