#pragma once

#include "data/divecomputers.h"

#include <QString>
#include <optional>

// The dive computer last used for an import, so the import sheet can preselect it.
struct LastComputerChoice {
    QString vendorId; // in the service's catalogue of vendors
    QString model;    // as listed for that vendor
    std::optional<ComputerLinkKind> linkKind;
    bool operator==(const LastComputerChoice &) const = default;
};

// "usb", "bluetooth", "infrared"; none for a dump, which is not a way to reach a computer.
std::optional<QString> encodeLinkKind(std::optional<ComputerLinkKind> kind);

// Kept in the platform's preferences; not tied to an account, so it outlives sign-out.
class PrefsLastComputerStore {
public:
    // None unless both the vendor and the model are stored and non-empty.
    std::optional<LastComputerChoice> read() const;
    void save(const LastComputerChoice &choice);
    void clear();
};
