#pragma once

#include <QByteArray>
#include <string>
#include <unordered_map>

class MemoryOfflineStore;

// "state.json": the whole store as one object with the members "dives", "sites",
// "buddies" and "outbox" in this order, indented by two spaces.

// Reads a state file into an empty store. Elements that cannot be read are skipped and
// the rest is kept; false when anything was skipped or the file is no state at all.
bool readStateFile(const QByteArray &text, MemoryOfflineStore &into);

// Writes the store's state. The text of each element is kept from one write to the
// next while the element is unchanged, so a write costs little more than the copy.
class StateFileWriter {
public:
    QByteArray text(const MemoryOfflineStore &store);

private:
    std::unordered_map<quint64, std::string> m_elements; // by element tag
    qsizetype m_lastSize = 0;
};
