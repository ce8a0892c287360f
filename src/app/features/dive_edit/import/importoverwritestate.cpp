/*
 * Turns the fields on which an import and the form disagree into the rows of a dialog, and returns
 * the groups that may be overwritten. showImportOverwriteDialog puts the differences into a state
 * object, shows the dialog route with it and waits for the answer. The state derives its groups
 * and rows from the differences on each call and keeps only the ticked groups as changing data.
 * The list in importFieldGroups gives both the shown and the ticked groups their order.
 */
#include "features/dive_edit/import/importoverwritestate.h"

#include "l10n/uicopy.h"
#include "widgets/navigator/appnavigator.h"
#include "widgets/navigator/routeresult.h"

#include <QRegularExpression>
#include <QVariantMap>

const QStringList &importFieldGroups() {
    static const QStringList groups{QStringLiteral("time"),  QStringLiteral("temp"),
                                    QStringLiteral("site"),  QStringLiteral("computer"),
                                    QStringLiteral("tanks"), QStringLiteral("notes")};
    return groups;
}

QString importGroupCopyKey(const QString &group) {
    if (group == QLatin1String("time")) return QString::fromLatin1(l10n::copyKey("importGroupTime"));
    if (group == QLatin1String("temp")) return QString::fromLatin1(l10n::copyKey("importGroupTemp"));
    if (group == QLatin1String("site")) return QString::fromLatin1(l10n::copyKey("importGroupSite"));
    if (group == QLatin1String("computer")) return QString::fromLatin1(l10n::copyKey("importGroupComputer"));
    if (group == QLatin1String("tanks")) return QString::fromLatin1(l10n::copyKey("importGroupTanks"));
    return QString::fromLatin1(l10n::copyKey("importGroupNotes"));
}

// White space is collapsed before measuring, so line breaks in notes neither split the row nor use
// up its length. A text of 61 characters ends up as 57 plus the ellipsis, 58 in all.
QString importDiffValue(const QString &value) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString text = value;
    text.replace(space, QStringLiteral(" "));
    text = text.trimmed();
    if (text.size() > 60) text = text.left(57) + QStringLiteral("…");
    return text;
}

QString importDiffRowText(const ImportFieldDiff &diff) {
    return UiCopy::t(diff.labelKey) + QStringLiteral(": ") + importDiffValue(diff.current) +
           QStringLiteral(" → ") + importDiffValue(diff.imported);
}

ImportOverwriteDialogState::ImportOverwriteDialogState(QList<ImportFieldDiff> diffs, QObject *parent)
    : QObject(parent)
    , m_diffs(std::move(diffs)) {}

// Walking the fixed list sets the order whatever the order of the differences, and the break keeps
// a group with several of them from appearing twice. A difference with an unknown group gets no
// section.
QStringList ImportOverwriteDialogState::groups() const {
    QStringList out;
    for (const QString &group : importFieldGroups())
        for (const ImportFieldDiff &diff : m_diffs)
            if (diff.group == group) {
                out << group;
                break;
            }
    return out;
}

QVariantList ImportOverwriteDialogState::groupRows() const {
    QVariantList out;
    for (const QString &group : groups()) {
        QStringList rows;
        for (const ImportFieldDiff &diff : m_diffs)
            if (diff.group == group) rows << importDiffRowText(diff);
        out << QVariantMap{{QStringLiteral("group"), group},
                           {QStringLiteral("title"), UiCopy::t(importGroupCopyKey(group))},
                           {QStringLiteral("rows"), rows}};
    }
    return out;
}

// The set of ticked groups has no order of its own, so the fixed list supplies one.
QStringList ImportOverwriteDialogState::checkedList() const {
    QStringList out;
    for (const QString &group : importFieldGroups())
        if (m_checked.contains(group)) out << group;
    return out;
}

// Setting the state a group already has emits nothing, so a checkbox writing its own value back
// causes no further round of updates.
void ImportOverwriteDialogState::setChecked(const QString &group, bool on) {
    if (on == m_checked.contains(group)) return;
    if (on)
        m_checked.insert(group);
    else
        m_checked.remove(group);
    emit checkedChanged();
}

// The state is created without a parent and handed to the route as its owned state, so it is not
// deleted here.
QCoro::Task<std::optional<QSet<QString>>> showImportOverwriteDialog(QList<ImportFieldDiff> diffs) {
    auto *state = new ImportOverwriteDialogState(std::move(diffs));
    RouteSpec routeSpec;
    routeSpec.typeName = QStringLiteral("ImportOverwriteDialog");
    routeSpec.properties.insert(QStringLiteral("diff"), QVariant::fromValue(state));
    routeSpec.look.kind = NavigatorRoute::Dialog;
    routeSpec.look.key = QStringLiteral("import-diff-dialog");
    routeSpec.look.barrierColor = QColor::fromRgba(0x73000000);
    routeSpec.ownedState = state;
    const QVariant answer = plainRouteResult(co_await showRoute(std::move(routeSpec)));
    // This test must come before the conversion: an invalid answer would turn into an empty list,
    // and a dismissed dialog would then read as the choice to fill only empty fields.
    if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
    const QStringList chosen = answer.toStringList();
    co_return QSet<QString>(chosen.begin(), chosen.end());
}
