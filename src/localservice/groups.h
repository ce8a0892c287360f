#pragma once

#include <QString>
#include <optional>

namespace localservice {

class Service;

// The group a join code is minted for: visible to the minter, who must be one of its
// active administrators (404 otherwise); a frozen group takes no new code (403).
void requireGroupCodeMinter(Service &service, const QString &groupId, const QString &userId);
// Lets `userId` into the group by the code `hostId` minted: a newcomer, an invitee, one
// who asked or who left becomes an active member; a member stays as they are. A frozen
// group and a blocked account are refused (403). The group's name; none when the code no
// longer holds: the group is gone, or its minter is no longer an administrator of it.
std::optional<QString> joinGroupByCode(Service &service, const QString &groupId, const QString &hostId, const QString &userId);

} // namespace localservice
