#pragma once

#include <QString>

// A short message at the tray icon, with the information icon; tests put a fake in its place.
class Balloon
{
public:
    virtual ~Balloon() = default;
    virtual void show(const QString& title, const QString& text) = 0;
};
