#include "api/chatthread.h"

#include "api/json/answerlists.h"
#include "api/json/jsonfull.h"
#include "api/json/jsonread.h"
#include "data/jsonparse.h"

#include <QByteArrayView>
#include <QMultiHash>
#include <cstring>
#include <vector>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Past the text that opens at `at` (its quote); -1 when it never closes.
qsizetype pastText(const char *text, qsizetype at, qsizetype size) {
    for (++at; at < size; ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return -1;
}

// Past the value that starts at `at`, by its brackets and quotes alone; -1 when the text
// ends first or no value starts there.
qsizetype pastValue(const char *text, qsizetype at, qsizetype size) {
    const char first = text[at];
    if (first == '"') return pastText(text, at, size);
    if (first == '{' || first == '[') {
        int depth = 0;
        while (at < size) {
            const char c = text[at];
            if (c == '"') {
                at = pastText(text, at, size);
                if (at < 0) return -1;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            else if ((c == '}' || c == ']') && --depth == 0) return at + 1;
            ++at;
        }
        return -1;
    }
    const qsizetype begin = at;
    while (at < size && !isBlank(text[at]) && text[at] != ',' && text[at] != ']' && text[at] != '}' && text[at] != '{' &&
           text[at] != '[' && text[at] != '"')
        ++at;
    return at > begin ? at : -1;
}

} // namespace

namespace json {

std::optional<QList<std::pair<qsizetype, qsizetype>>> listElementSpans(const QByteArray &bytes) {
    const char *text = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) at = 3;
    const auto blanks = [&] {
        while (at < size && isBlank(text[at])) ++at;
    };
    blanks();
    if (at == size || text[at] != '[') return std::nullopt;
    ++at;
    blanks();
    QList<std::pair<qsizetype, qsizetype>> spans;
    if (at < size && text[at] == ']') {
        ++at;
    } else {
        for (;;) {
            if (at == size) return std::nullopt;
            const qsizetype end = pastValue(text, at, size);
            if (end < 0) return std::nullopt;
            spans.append({at, end - at});
            at = end;
            blanks();
            if (at == size) return std::nullopt;
            if (text[at] == ']') {
                ++at;
                break;
            }
            if (text[at] != ',') return std::nullopt;
            ++at;
            blanks();
        }
    }
    blanks();
    if (at != size) return std::nullopt;
    return spans;
}

} // namespace json

QList<ChatMessage> ChatThreadReader::read(const QByteArray &answer) {
    const auto spans = json::listElementSpans(answer);
    if (!spans) {
        // Not plainly a list: read whole, which also gives its failure.
        m_answer.clear();
        m_elements.clear();
        m_parsed = 0;
        QList<ChatMessage> all = json::recordsOf<ChatMessage>(json::parse(answer));
        m_parsed = all.size();
        return all;
    }
    // An element is compared with the last read's at the same place, counted from where
    // the one before it was found; failing that, with every earlier element of the same
    // bytes.
    const auto sameAsBefore = [&](qsizetype at, qsizetype begin, qsizetype length) {
        if (at < 0 || at >= m_elements.size()) return false;
        const Element &old = m_elements.at(at);
        return old.length == length && std::memcmp(m_answer.constData() + old.begin, answer.constData() + begin,
                                                   std::size_t(length)) == 0;
    };
    const auto hashOf = [](const QByteArray &text, qsizetype begin, qsizetype length) {
        return qHash(QByteArrayView(text.constData() + begin, length));
    };
    std::optional<QMultiHash<size_t, qsizetype>> earlier; // made at the first miss
    QList<Element> elements;
    elements.reserve(spans->size());
    // First every new element's text, so that a text that is not JSON fails before any
    // record does, as in a whole read.
    std::vector<std::pair<qsizetype, Json>> fresh;
    qsizetype shift = 0, reused = 0;
    for (qsizetype i = 0; i < spans->size(); ++i) {
        const auto [begin, length] = spans->at(i);
        Element element{begin, length, std::nullopt};
        qsizetype matched = sameAsBefore(i + shift, begin, length) ? i + shift : -1;
        // Once every earlier element was found again, a miss is a new message.
        if (matched < 0 && reused < m_elements.size()) {
            if (!earlier) {
                earlier.emplace();
                earlier->reserve(m_elements.size());
                for (qsizetype at = 0; at < m_elements.size(); ++at)
                    earlier->insert(hashOf(m_answer, m_elements.at(at).begin, m_elements.at(at).length), at);
            }
            const auto [first, last] = earlier->equal_range(hashOf(answer, begin, length));
            for (auto it = first; it != last && matched < 0; ++it)
                if (sameAsBefore(*it, begin, length)) matched = *it;
        }
        if (matched >= 0) {
            shift = matched - i;
            ++reused;
            element.message = m_elements.at(matched).message;
        } else {
            Json tree;
            // The list itself is one level of the answer's depth.
            if (!parseJsonText(std::string_view(answer.constData() + begin, std::size_t(length)), tree,
                               kJsonMaxDepth - 1))
                throw JsonReadError("the answer is not JSON");
            fresh.emplace_back(i, std::move(tree));
        }
        elements.append(std::move(element));
    }
    for (auto &[i, tree] : fresh)
        if (tree.is_object()) elements[i].message = ChatMessage::fromJson(tree);
    QList<ChatMessage> messages;
    messages.reserve(elements.size());
    for (const Element &element : std::as_const(elements))
        if (element.message) messages.append(*element.message);
    m_answer = answer;
    m_elements = std::move(elements);
    m_parsed = qsizetype(fresh.size());
    return messages;
}

ChatThreadReader &ChatThreadReaders::of(const QString &linkId) {
    constexpr qsizetype kept = 4;
    if (!m_readers.contains(linkId) && m_readers.size() >= kept) m_readers.clear();
    return m_readers[linkId];
}
