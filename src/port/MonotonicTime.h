// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

// Times on CLOCK_MONOTONIC as the kernel's timers take them (timespec), for
// the step clock and the bounded claim alike: the clock never jumps when the
// wall clock is set.
namespace pupitre::monotonic {

inline constexpr std::int64_t kNsPerS = 1'000'000'000;

inline timespec now() noexcept
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// t + span, for a span of 0 or more.
inline timespec plus(timespec t, std::chrono::nanoseconds span) noexcept
{
    const std::int64_t ns = std::int64_t(t.tv_nsec) + span.count() % kNsPerS;
    t.tv_sec += static_cast<time_t>(span.count() / kNsPerS + ns / kNsPerS);
    t.tv_nsec = static_cast<long>(ns % kNsPerS);
    return t;
}

// A span as an interval for itimerspec.
inline timespec interval(std::chrono::nanoseconds span) noexcept
{
    return plus(timespec{}, span);
}

// b - a in nanoseconds.
inline std::int64_t nsBetween(const timespec& a, const timespec& b) noexcept
{
    return (std::int64_t(b.tv_sec) - std::int64_t(a.tv_sec)) * kNsPerS +
           (std::int64_t(b.tv_nsec) - std::int64_t(a.tv_nsec));
}

inline bool reached(const timespec& deadline) noexcept
{
    return nsBetween(deadline, now()) >= 0;
}

} // namespace pupitre::monotonic
