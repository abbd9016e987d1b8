#pragma once

#include <QString>

// One user-defaults key: the name it is stored under and the value it reads as while unset or stored with
// another type. A std::optional type has no such value: its readers decide what absence means.
template <typename T>
struct SettingKey
{
    QString name;
    T fallback{};
    // Kept for its settings page, but nothing acts on it yet.
    bool storedOnly = false;
};
