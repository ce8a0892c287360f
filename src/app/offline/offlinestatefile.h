#pragma once

#include "api/json/json.h"
#include "api/outboxop.h"

#include <QByteArray>
#include <optional>
#include <string>
#include <unordered_map>

class MemoryOfflineStore;

// "state.json": the whole store as one object with the members "dives", "sites",
// "buddies" and "outbox" in this order, indented by two spaces.

// Reads a state file into an empty store. Elements that cannot be read are skipped and
// the rest is kept; false when anything was skipped or the file is no state at all.
bool readStateFile(const QByteArray &text, MemoryOfflineStore &into);

// One operation as the state file holds it, and back. None when it cannot be sent as
// what it was (no text id or target, a payload or blob name of the wrong type); `clean`
// turns false for a field that had to be defaulted.
std::optional<OutboxOp> readStateOp(const Json &element, bool &clean);
Json stateOpJson(const OutboxOp &op);

// Writes the store's state. The text of each element is kept from one write to the
// next while the element is unchanged, so a write costs little more than the copy.
class StateFileWriter {
public:
    QByteArray text(const MemoryOfflineStore &store);

private:
    std::unordered_map<quint64, std::string> m_elements; // by element tag
    qsizetype m_lastSize = 0;
};
