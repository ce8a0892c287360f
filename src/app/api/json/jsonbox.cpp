/*
 * Keeps each Json on the heap behind a pointer that stays set, so copying and comparing work on
 * the values and can dereference without a check.
 */
#include "api/json/jsonbox.h"

#include "api/json/jsonfull.h"

JsonBox::JsonBox()
    : m_value(std::make_unique<Json>()) {}
JsonBox::JsonBox(const Json &value)
    : m_value(std::make_unique<Json>(value)) {}
JsonBox::JsonBox(Json &&value)
    : m_value(std::make_unique<Json>(std::move(value))) {}
JsonBox::JsonBox(const JsonBox &other)
    : m_value(std::make_unique<Json>(*other.m_value)) {}
JsonBox::JsonBox(JsonBox &&other) noexcept
    : m_value(std::make_unique<Json>()) {
    // The fresh JSON null goes to `other`, which can thus still be read, copied or compared.
    m_value.swap(other.m_value);
}

JsonBox &JsonBox::operator=(const JsonBox &other) {
    if (this != &other) *m_value = *other.m_value;
    return *this;
}

JsonBox &JsonBox::operator=(JsonBox &&other) noexcept {
    m_value.swap(other.m_value);
    return *this;
}

JsonBox::~JsonBox() = default;

JsonBox JsonBox::emptyObject() {
    return JsonBox(Json::object());
}

bool operator==(const JsonBox &a, const JsonBox &b) {
    return *a.m_value == *b.m_value;
}
