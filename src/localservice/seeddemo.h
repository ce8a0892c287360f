#pragma once

#include <QString>

namespace localservice {

class Service;

struct DemoAccount {
    QString email;
    QString password;
    // The demo's linked buddy, who signs in with the same password.
    QString buddyEmail;
};

// Creates the demo account once, with about sixty dives over three years at a dozen
// sites, buddies, profiles and a few generated photos; later calls only read it back.
// A second account, linked to the first as its buddy, shares its password.
// Its password is made at random the first time and kept in the data folder.
DemoAccount seedDemo(Service &service);

} // namespace localservice
