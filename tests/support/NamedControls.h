#pragma once
// A window's control found by the name the window gives it, as a user's script
// finds it: the windows keep their controls private. A missing one fails the test.
#include <QObject>
#include <QString>
#include <array>
#include <gtest/gtest.h>

template <class T>
T *namedControl(const QObject &window, const QString &name) {
    T *c = window.findChild<T *>(name);
    EXPECT_NE(c, nullptr) << "no control " << name.toStdString();
    return c;
}

// The controls prefix0 .. prefix(N-1).
template <class T, size_t N>
std::array<T *, N> namedControls(const QObject &window, const char *prefix) {
    std::array<T *, N> c{};
    for (size_t i = 0; i < N; ++i)
        c[i] = namedControl<T>(window, QString::fromLatin1(prefix) + QString::number(i));
    return c;
}
