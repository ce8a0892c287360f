#pragma once

#include "api/json/json.h"

#include <memory>

// A JSON value owned by a record. Record headers see only the forward declaration of
// Json, so a record that carries raw JSON (extras, stats, the draft's lists) holds it in
// this box: a deep copy on copy, compared by value.
class JsonBox {
public:
    JsonBox(); // JSON null
    JsonBox(const Json &value);
    JsonBox(Json &&value);
    JsonBox(const JsonBox &other);
    JsonBox(JsonBox &&other) noexcept;
    JsonBox &operator=(const JsonBox &other);
    JsonBox &operator=(JsonBox &&other) noexcept;
    ~JsonBox();

    static JsonBox emptyObject();

    const Json &get() const { return *m_value; }
    Json &get() { return *m_value; }
    const Json &operator*() const { return *m_value; }
    Json &operator*() { return *m_value; }
    const Json *operator->() const { return m_value.get(); }
    Json *operator->() { return m_value.get(); }

    friend bool operator==(const JsonBox &a, const JsonBox &b);

private:
    // Never null; a moved-from box holds JSON null again.
    std::unique_ptr<Json> m_value;
};
