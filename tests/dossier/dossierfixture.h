/*
 * Sets up what a dossier test needs: a started fake service, an API client pointed at its address,
 * and a session with a fixed token and user. A test first sets its routes, then builds page or
 * sheet states from services(), and later reads the fake's request log and `said`. Those states
 * hold pointers into the fixture, so it must outlive them.
 */
#pragma once

#include "api/httppelarvindeapi.h"
#include "api/json/jsonfull.h"
#include "api/records/session.h"
#include "fakeplatform.h"
#include "fakeservice.h"
#include "features/dossier/personalservices.h"
#include "offline/offlineengine.h"
#include "taskwait.h"

#include <QStringList>
#include <memory>

namespace testing {

// The dossier's screens against a fake service, signed in; what they would show in the
// snack bar is kept in `said`.
struct DossierFixture {
    DossierFixture() {
        fake.start();
        HttpPelarvindeApi::Options options;
        options.baseUrl = fake.baseUrl().toString();
        api = std::make_unique<HttpPelarvindeApi>(QStringLiteral("macos"), &outbox, options);
        session.accessToken = QStringLiteral("tok");
        session.userId = QStringLiteral("u1");
        fake.route("GET", "/media/{id}/url", FakeReply::json(404, "{}"));
        fake.route("GET", "/media/{id}/content", FakeReply::json(404, "{}"));
    }

    // A dossier of the given personal and medical answers, one certification with a front
    // and a back photo, and nothing else.
    void routeDossier(const QByteArray &personal = "{}", const QByteArray &medical = "{}",
                      const QByteArray &certs = "[]") {
        fake.route("GET", "/me/personal", FakeReply::json(200, personal));
        fake.route("GET", "/me/medical", FakeReply::json(200, medical));
        fake.route("GET", "/me/certifications", FakeReply::json(200, certs));
        fake.route("GET", "/me/emergency-contacts", FakeReply::json(200, "[]"));
        fake.route("GET", "/me/insurance", FakeReply::json(200, "[]"));
        fake.route("GET", "/me/personal/disclosures", FakeReply::json(200, "[]"));
        fake.route("GET", "/me/professional-credentials", FakeReply::json(200, "[]"));
    }

    // Sums the GETs over the seven list paths, so a load without professional credentials counts 6
    // and one with them 7.
    int dossierRequests() const {
        int n = 0;
        for (const char *path :
             {"/me/personal", "/me/medical", "/me/certifications", "/me/emergency-contacts", "/me/insurance",
              "/me/personal/disclosures", "/me/professional-credentials"})
            n += fake.count("GET", QString::fromLatin1(path));
        return n;
    }

    // The session is read anew at each call, so a test may change `session` after this. The toast
    // appends to `said` in order.
    PersonalServices services() {
        PersonalServices s;
        s.api = api.get();
        Session *signedIn = &session;
        s.session = [signedIn] { return *signedIn; };
        QStringList *out = &said;
        s.toast = [out](const QString &text) { *out << text; };
        return s;
    }

    static Json bodyOf(const FakeRequest &r) { return Json::parse(r.body.toStdString()); }

    FakePlatform platform;
    FakeService fake;
    // Declared before `api`, which is given its address, so it is destroyed after it.
    OfflineEngine outbox;
    std::unique_ptr<HttpPelarvindeApi> api;
    Session session;
    QStringList said;
};

} // namespace testing
