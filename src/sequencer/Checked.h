// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

// Integer arithmetic and table look-ups that fail loudly instead of wrapping
// or reading past the end: a fault here is reported, never carried on with.
namespace pupitre::checked {

template <typename T> T add(T a, T b)
{
    T result{};
    if (__builtin_add_overflow(a, b, &result))
        throw std::overflow_error("Arithmetic overflow");
    return result;
}

template <typename T> T sub(T a, T b)
{
    T result{};
    if (__builtin_sub_overflow(a, b, &result))
        throw std::overflow_error("Arithmetic overflow");
    return result;
}

template <typename To, typename From> To narrow(From value)
{
    To result{};
    if (__builtin_add_overflow(value, From{0}, &result))
        throw std::overflow_error("Arithmetic overflow");
    return result;
}

// The place of `index` in a table of N entries; throws when it has none.
template <std::size_t N, typename Index> std::size_t place(Index index)
{
    bool outside = static_cast<std::make_unsigned_t<Index>>(index) >= N;
    if constexpr (std::is_signed_v<Index>)
        outside = outside || index < 0;
    if (outside)
        throw std::out_of_range("Table index " + std::to_string(index) + " out of range 0-" +
                                std::to_string(N - 1));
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
