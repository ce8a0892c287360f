#pragma once

// The JSON value of the whole program: every record, request body, dump and stored file.
// Objects keep their members in the order they were written (stored files and peers
// rely on it) and numbers keep 3 apart from 3.0. Only nlohmann's forward declaration
// here; sources that build or walk JSON also include <nlohmann/json.hpp> (above this
// layer, "api/json/jsonfull.h").
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <nlohmann/json_fwd.hpp>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

// Members in insertion order, looked up by a linear search (JSON objects are small).
// Unlike nlohmann's ordered_map the keys are not const, so a member moves instead of
// being copied whenever the vector grows or a member is erased: an object whose last
// key follows a large value ("items" and then "total") no longer copies that value.
namespace jsonmap {
// Whether a K can be looked up among keys of type Key (a text, a view, a literal).
template <class Key, class K, class = void> struct IsKey : std::false_type {};
template <class Key, class K>
struct IsKey<Key, K, std::void_t<decltype(std::declval<const Key &>() == std::declval<const K &>())>>
    : std::true_type {};
} // namespace jsonmap

template <class Key, class T, class... Unused> struct JsonObjectMap : std::vector<std::pair<Key, T>> {
    using key_type = Key;
    using mapped_type = T;
    using Container = std::vector<std::pair<Key, T>>;
    using value_type = typename Container::value_type;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using size_type = typename Container::size_type;
    using key_compare = std::equal_to<>;

    template <class K> using IfKey = std::enable_if_t<jsonmap::IsKey<Key, std::decay_t<K>>::value, int>;

    JsonObjectMap() noexcept = default;
    template <class It>
    JsonObjectMap(It first, It last)
        : Container(first, last) {}
    JsonObjectMap(std::initializer_list<value_type> init)
        : Container(init) {}

    template <class K, IfKey<K> = 0> iterator find(const K &key) {
        for (auto it = this->begin(); it != this->end(); ++it)
            if (it->first == key) return it;
        return this->end();
    }
    template <class K, IfKey<K> = 0> const_iterator find(const K &key) const {
        for (auto it = this->begin(); it != this->end(); ++it)
            if (it->first == key) return it;
        return this->end();
    }
    template <class K, IfKey<K> = 0> size_type count(const K &key) const {
        return find(key) == this->end() ? 0 : 1;
    }

    template <class K, class V, IfKey<K> = 0> std::pair<iterator, bool> emplace(K &&key, V &&value) {
        if (const auto it = find(key); it != this->end()) return {it, false};
        Container::emplace_back(std::forward<K>(key), std::forward<V>(value));
        return {std::prev(this->end()), true};
    }

    template <class K, IfKey<K> = 0> T &operator[](K &&key) {
        if (const auto it = find(key); it != this->end()) return it->second;
        Container::emplace_back(std::forward<K>(key), T());
        return this->back().second;
    }
    template <class K, IfKey<K> = 0> const T &operator[](const K &key) const { return at(key); }

    template <class K, IfKey<K> = 0> T &at(const K &key) {
        if (const auto it = find(key); it != this->end()) return it->second;
        throw std::out_of_range("key not found");
    }
    template <class K, IfKey<K> = 0> const T &at(const K &key) const {
        if (const auto it = find(key); it != this->end()) return it->second;
        throw std::out_of_range("key not found");
    }

    iterator erase(iterator pos) { return Container::erase(pos); }
    iterator erase(const_iterator pos) { return Container::erase(pos); }
    iterator erase(iterator first, iterator last) { return Container::erase(first, last); }
    iterator erase(const_iterator first, const_iterator last) { return Container::erase(first, last); }
    template <class K, IfKey<K> = 0> size_type erase(const K &key) {
        const auto it = find(key);
        if (it == this->end()) return 0;
        Container::erase(it);
        return 1;
    }

    std::pair<iterator, bool> insert(value_type &&value) {
        if (const auto it = find(value.first); it != this->end()) return {it, false};
        Container::push_back(std::move(value));
        return {std::prev(this->end()), true};
    }
    std::pair<iterator, bool> insert(const value_type &value) {
        if (const auto it = find(value.first); it != this->end()) return {it, false};
        Container::push_back(value);
        return {std::prev(this->end()), true};
    }
    template <class It> void insert(It first, It last) {
        for (; first != last; ++first)
            insert(value_type(*first));
    }
};

using Json = nlohmann::basic_json<JsonObjectMap>;
