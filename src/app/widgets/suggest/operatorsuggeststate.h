#pragma once

#include "api/records/directoryrecords.h"
#include "api/records/namedentity.h"
#include "widgets/suggest/suggestopening.h"

#include <QList>
#include <QVariantList>

// How the diver wants a directory school taken into the logbook.
enum class OperatorAdoptChoice { full, nameOnly };
QString operatorAdoptChoiceText(OperatorAdoptChoice choice);

// The dive school field with the directory: the diver's own schools, directory schools
// near the site and directory schools found by name, in three sections, and Enter that
// keeps the typed text.
class OperatorSuggestState : public SuggestOpening {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString createLabel READ createLabel WRITE setCreateLabel NOTIFY rowsUpdated)
public:
    static constexpr int searchOnlyCap = 5;

    explicit OperatorSuggestState(QObject *parent = nullptr);

    void setLists(QList<NamedEntity> own, QList<DirectoryHit> nearby, QList<DirectoryHit> searchResults);
    QString createLabel() const { return m_createLabel; }
    void setCreateLabel(const QString &label);

    QList<NamedEntity> filteredOwn() const;
    QList<DirectoryHit> filteredNearby() const;
    QList<DirectoryHit> searchOnly() const;

    // Each row: kind ("section", "own", "directory", "create"), key, name, subtitle,
    // trailing, suggested; sections carry their title in name.
    QVariantList rows() const;
    bool listShown() const override;
    int choosableCount() const override;

    // Enter in the text field: the list closes and the typed text stays.
    Q_INVOKABLE void commitTyped();
    // Enter with a highlighted row chooses it; without one it commits the text.
    bool activateHighlighted() override;
    Q_INVOKABLE void chooseKey(const QString &key);

Q_SIGNALS:
    // The rows changed (the base class's rowsChanged, for this class's properties).
    void rowsUpdated();
    void query(const QString &text);
    void pickedOwn(const NamedEntity &entry);
    void pickedDirectory(const DirectoryHit &hit);
    void createRequested();
    void stopLookups();

protected:
    void onEdited(const QString &text) override { emit query(text); }
    void onClosedForGood() override { emit stopLookups(); }
    void chooseRow(int index) override;
    QList<QVariantMap> rowMaps() const override;

private:
    bool matches(const QString &name, const QString &second) const;
    QString trimmedText() const { return text().trimmed(); }

    QList<NamedEntity> m_own;
    QList<DirectoryHit> m_nearby;
    QList<DirectoryHit> m_searchResults;
    QString m_createLabel;
};
