/*
 * Presents one taxon to QML as read-only properties that are computed on each read and share a
 * single change signal. The flow is construct, then start() once, which may replace the taxon and
 * ends the loading phase. The open and close calls come from the page.
 */
#pragma once

#include "api/records/session.h"
#include "api/records/taxonhit.h"
#include "root/screenstate.h"

#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class HttpPelarvindeApi;

// The species card: opens with the species the caller holds and reloads the full record.
class TaxonCardState : public ScreenState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showTaxonCardPage")
    Q_PROPERTY(bool loading READ loading NOTIFY taxonChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY taxonChanged)
    Q_PROPERTY(QString scientificName READ scientificName NOTIFY taxonChanged)
    Q_PROPERTY(QString kingdomLabel READ kingdomLabel NOTIFY taxonChanged)
    Q_PROPERTY(QString photo READ photo NOTIFY taxonChanged)
    Q_PROPERTY(QString photoHeading READ photoHeading NOTIFY taxonChanged)
    Q_PROPERTY(QString aboutTitle READ aboutTitle NOTIFY taxonChanged)
    Q_PROPERTY(QString aboutExtract READ aboutExtract NOTIFY taxonChanged)
    Q_PROPERTY(bool hasArticleLink READ hasArticleLink NOTIFY taxonChanged)
    Q_PROPERTY(bool hasRegisterLink READ hasRegisterLink NOTIFY taxonChanged)
    Q_PROPERTY(QString registerText READ registerText NOTIFY taxonChanged)
public:
    TaxonCardState(HttpPelarvindeApi *api, Session session, TaxonHit taxon, QObject *parent = nullptr);

    const TaxonHit &taxon() const { return m_taxon; }
    bool loading() const { return m_loading; }
    QString displayName() const;
    QString scientificName() const { return m_taxon.scientificName; }
    QString kingdomLabel() const { return m_taxon.kingdomLabel(); }
    QString photo() const { return m_taxon.thumbnailUrl.value_or(QString()); }
    QString photoHeading() const;
    QString aboutTitle() const { return m_taxon.aboutTitle.value_or(QString()); }
    QString aboutExtract() const { return m_taxon.aboutExtract.value_or(QString()); }
    // Only web addresses are opened; anything else gives no link.
    std::optional<QUrl> articleUrl() const;
    // The species' page in the marine species register, or nothing when the record carries no
    // Aphia id.
    std::optional<QUrl> registerUrl() const;
    // Asks the same function that openArticle() uses, so a link is offered exactly when opening it
    // would do something.
    bool hasArticleLink() const { return articleUrl().has_value(); }
    bool hasRegisterLink() const { return registerUrl().has_value(); }
    QString registerText() const;

    // Completes once loading has ended or the card has closed; without a token or an api it keeps
    // the given species and asks nothing.
    [[nodiscard]] QCoro::Task<> start();
    Q_INVOKABLE void openArticle();
    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openPhoto();
    Q_INVOKABLE void closePage() { close(); }

Q_SIGNALS:
    void taxonChanged();

private:
    // photoHeading is translated on each read, so the signal is enough to make bindings fetch it
    // again.
    void retranslate() override { Q_EMIT taxonChanged(); }

    HttpPelarvindeApi *m_api; // owned by the root state, which outlives the page
    Session m_session;
    // Filled by the constructor, so the getters have a species to show before start() has run.
    TaxonHit m_taxon;
    // True from construction, so the page's first frame already counts as loading.
    bool m_loading = true;
};

// Shows the species card over the current screen; completes when it closes.
[[nodiscard]] QCoro::Task<> showTaxonCardPage(HttpPelarvindeApi *api, Session session, TaxonHit taxon);
