#pragma once

#include <QString>

namespace localservice {

class Service;

struct DemoAccount {
    QString email;
    QString password;
};

// Creates the demo account once, with about sixty dives over three years at a dozen
// sites, buddies, profiles and a few generated photos; later calls only read it back.
// Its password is made at random the first time and kept in the data folder.
DemoAccount seedDemo(Service &service);

} // namespace localservice
