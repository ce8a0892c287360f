#pragma once

// The compiled copy table, generated at build time from the files in texts/.
namespace uicopytable {

struct Entry {
    const char *key;
    const char *text[5]; // nl, en, de, fr, es (UTF-8); nullptr where a language has none
};

extern const int count;
extern const Entry entries[];

} // namespace uicopytable
