#pragma once

#include "api/records/chatrecords.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QList>
#include <optional>
#include <utility>

// Reads a chat thread's answer (a JSON list of messages) as listChatMessages does, but
// keeps what it read: a message whose bytes stand unchanged in the next answer is taken
// from the last read instead of parsed again, so a poll costs what it brings that is new
// plus a scan of the text. The result is always the one a whole read of the same text
// gives, failures included.
class ChatThreadReader {
public:
    QList<ChatMessage> read(const QByteArray &answer);

    // The messages of the last read that were parsed anew (for the tests of the reuse).
    qsizetype parsedLastTime() const { return m_parsed; }

private:
    struct Element {
        qsizetype begin = 0, length = 0;
        std::optional<ChatMessage> message; // none for an element that is not an object
    };
    QByteArray m_answer;
    QList<Element> m_elements;
    qsizetype m_parsed = 0;
};

// The readers of the threads read lately, by link; a few, since a poll reads one thread.
class ChatThreadReaders {
public:
    ChatThreadReader &of(const QString &linkId);

private:
    QHash<QString, ChatThreadReader> m_readers;
};

namespace json {

// The byte ranges (start, length) of the elements of a text that is one JSON list, found
// without reading the elements; none when the text is not shaped as a list (what the
// elements hold is not checked).
std::optional<QList<std::pair<qsizetype, qsizetype>>> listElementSpans(const QByteArray &text);

} // namespace json
