#pragma once

#include "listeners.h"
#include <QUrl>
#include <optional>
#include <vector>

namespace platform {

// The one gatherer of the process's incoming links (deep links and join links): the link
// the application was started with and those that arrive while it runs, in one stream.
// The host registers the platform's own.
class AppLinksHub {
public:
    virtual ~AppLinksHub() = default;
    // The link the application was started with.
    virtual std::optional<QUrl> initialLink() = 0;

    // Takes in the launch link, once, ahead of every later link.
    void ensureStarted() {
        if (m_started) return;
        m_started = true;
        if (const auto launch = initialLink()) deliver(*launch);
    }

    // Adds a listener for the links that arrive while the application runs; links that
    // arrived while nobody listened go to the first listener, in order, before this returns.
    int listen(Listeners<QUrl>::Callback callback) {
        const int id = links.add(std::move(callback));
        auto early = std::move(m_early);
        m_early.clear();
        for (const auto &url : early)
            links.notify(url);
        return id;
    }
    void unlisten(int id) { links.remove(id); }

    // Hands an arriving link to the listeners, or keeps it until one listens.
    void deliver(const QUrl &url) {
        if (links.empty())
            m_early.push_back(url);
        else
            links.notify(url);
    }

private:
    Listeners<QUrl> links;
    std::vector<QUrl> m_early;
    bool m_started = false;
};

} // namespace platform
