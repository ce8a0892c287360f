#pragma once

#include "api/records/namedentity.h"
#include "widgets/suggest/suggestopening.h"

#include <QList>
#include <QVariantList>

// The rules of the type-ahead field: which rows it offers for the owner's suggestions and
// the typed text, and what a choice reports. The owner searches; the field only shows.
class SuggestFieldState : public SuggestOpening {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString createLabel READ createLabel WRITE setCreateLabel NOTIFY rowsUpdated)
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY rowsUpdated)
    Q_PROPERTY(bool createOffered READ createOffered NOTIFY rowsUpdated)
    Q_PROPERTY(QString createText READ createText NOTIFY rowsUpdated)
public:
    explicit SuggestFieldState(QObject *parent = nullptr);

    void setSuggestions(QList<NamedEntity> suggestions);
    const QList<NamedEntity> &suggestions() const { return m_suggestions; }
    // For views that build their rows in QML: maps with id, name, source, subtitle, ownerName.
    Q_INVOKABLE void setSuggestionMaps(const QVariantList &maps);

    QString createLabel() const { return m_createLabel; }
    void setCreateLabel(const QString &label);
    QString selectedId() const { return m_selectedId; }
    void setSelectedId(const QString &id);

    bool createOffered() const;
    QString createText() const;
    // Each row: id, name, subtitle (empty for none), trailing (origin label or empty), selected.
    QVariantList rows() const;
    bool listShown() const override;
    int choosableCount() const override;

    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void create();

Q_SIGNALS:
    // The rows changed (the base class's rowsChanged, for this class's properties).
    void rowsUpdated();
    void changed(const QString &text);
    void picked(const NamedEntity &entry);
    void createRequested();

protected:
    void onEdited(const QString &text) override { emit changed(text); }
    // No owner acts on the focus leaving for good; the list just closes.
    void onClosedForGood() override {}
    void chooseRow(int index) override;
    QList<QVariantMap> rowMaps() const override;

private:
    QList<NamedEntity> m_suggestions;
    QString m_createLabel;
    QString m_selectedId;
};
