// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

// Integer arithmetic and table look-ups that fail loudly instead of wrapping
// or reading past the end: a fault here is reported, never carried on with.
namespace pupitre::checked {

// A sum, difference or narrowing that does not fit its type.
class Overflow : public std::overflow_error {
public:
    Overflow()
        : std::overflow_error("arithmetic overflow")
    {
    }
};

// A table index outside 0 to size - 1.
class OutOfRange : public std::out_of_range {
public:
    OutOfRange(long long badIndex, std::size_t tableSize)
        : std::out_of_range("index " + std::to_string(badIndex) + " outside 0-" +
                            std::to_string(tableSize - 1))
        , index(badIndex)
        , size(tableSize)
    {
    }
    long long index;
    std::size_t size;
};

// A text that should hold a number and does not.
class TypeMismatch : public std::invalid_argument {
public:
    explicit TypeMismatch(std::string notANumber)
        : std::invalid_argument("not a number: \"" + notANumber + "\"")
        , text(std::move(notANumber))
    {
    }
    std::string text;
};

template <typename T> T add(T a, T b)
{
    T result{};
    if (__builtin_add_overflow(a, b, &result))
        throw Overflow();
    return result;
}

template <typename T> T sub(T a, T b)
{
    T result{};
    if (__builtin_sub_overflow(a, b, &result))
        throw Overflow();
    return result;
}

template <typename To, typename From> To narrow(From value)
{
    To result{};
    if (__builtin_add_overflow(value, From{0}, &result))
        throw Overflow();
    return result;
}

// The place of `index` in a table of N entries; throws when it has none.
template <std::size_t N, typename Index> std::size_t place(Index index)
{
    bool outside = static_cast<std::make_unsigned_t<Index>>(index) >= N;
    if constexpr (std::is_signed_v<Index>)
        outside = outside || index < 0;
    if (outside)
        throw OutOfRange(static_cast<long long>(index), N);
    return static_cast<std::size_t>(index);
}

template <typename T, std::size_t N, typename Index> T& at(std::array<T, N>& table, Index index)
{
    return table[place<N>(index)];
}

template <typename T, std::size_t N, typename Index>
const T& at(const std::array<T, N>& table, Index index)
{
    return table[place<N>(index)];
}

} // namespace pupitre::checked
