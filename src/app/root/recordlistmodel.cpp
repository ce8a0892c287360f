/*
 * Gives each column two neighbouring role numbers, the text first and the sort value after it, and
 * has the views read every row again when the bound language changes.
 */
#include "root/recordlistmodel.h"

#include "l10n/uicopy.h"

namespace {
// The first role of the model's own, after Qt's.
constexpr int firstRole = Qt::UserRole + 1;
} // namespace

RecordListModelBase::RecordListModelBase(QList<QByteArray> roles, QObject *parent)
    : KeyedListModel(parent)
    , m_roles(std::move(roles))
    , m_listener(UiCopy::boundLanguageChanged().add([this] { refreshTexts(); })) {}

RecordListModelBase::~RecordListModelBase() {
    UiCopy::boundLanguageChanged().remove(m_listener);
}

QHash<int, QByteArray> RecordListModelBase::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i) {
        names.insert(firstRole + 2 * i, m_roles[i]);
        names.insert(firstRole + 2 * i + 1, m_roles[i] + "Sort");
    }
    return names;
}

// Undoes the numbering of roleNames(): offset 5 is odd, so it asks for the sort value of column 5
// / 2 = 2. For a role out of range, sortValue is left untouched.
int RecordListModelBase::columnOf(int role, bool *sortValue) const {
    const int offset = role - firstRole;
    if (offset < 0 || offset >= 2 * m_roles.size()) return -1;
    if (sortValue) *sortValue = offset % 2 == 1;
    return offset / 2;
}

int RecordListModelBase::columnOf(const QByteArray &roleName) const {
    return int(m_roles.indexOf(roleName));
}

void RecordListModelBase::refreshTexts() {
    if (rowCount() > 0) Q_EMIT dataChanged(index(0), index(rowCount() - 1));
}
