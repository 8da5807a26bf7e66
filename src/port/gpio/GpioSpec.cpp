// SPDX-License-Identifier: MIT
#include "port/gpio/GpioSpec.h"

#include "port/PortError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace pupitre {
namespace {

constexpr std::string_view kActiveLow = ":active-low";

[[noreturn]] void refuse(PortCause cause, std::string_view text, std::string_view name = {})
{
    PortError error(PortKind::Gpio, cause, EINVAL, std::string(text));
    error.name = std::string(name);
    if (cause == PortCause::TooManyLines)
        error.limit = GpioSpec::kMaxLines;
    throw error;
}

std::optional<std::uint32_t> offsetOf(std::string_view token)
{
    if (token.empty() ||
        !std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint32_t offset = 0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), offset);
    if (error != std::errc{} || end != token.data() + token.size())
        return std::nullopt;
    return offset;
}

} // namespace

GpioSpec GpioSpec::parse(std::string_view text)
{
    GpioSpec spec;
    if (text.size() >= kActiveLow.size() &&
        text.substr(text.size() - kActiveLow.size()) == kActiveLow) {
        spec.activeLow = true;
        text.remove_suffix(kActiveLow.size());
    }

    // The lines follow the last colon: a chip's label may hold colons of its
    // own (ACPI labels such as INT34C5:00).
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        refuse(PortCause::MalformedChoice, text);
    spec.chip = std::string(text.substr(0, colon));

    std::string_view list = text.substr(colon + 1);
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view token = list.substr(0, comma);
        if (token.empty())
            refuse(PortCause::MissingLine, text.substr(colon + 1));
        if (spec.lines.size() == kMaxLines)
            refuse(PortCause::TooManyLines, text);
        GpioLineRef line{offsetOf(token), std::string(token)};
        if (!line.offset &&
            std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; }))
            refuse(PortCause::NumberTooLarge, text, token);
        const auto same = [&line](const GpioLineRef& other) {
            return line.offset ? line.offset == other.offset : line.name == other.name;
        };
        if (std::any_of(spec.lines.begin(), spec.lines.end(), same))
            refuse(PortCause::NamedTwice, text, token);
        spec.lines.push_back(std::move(line));
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
    }
    return spec;
}

std::optional<GpioLineValues> gpioLineValues(std::uint8_t byte, std::size_t lineCount)
{
    const std::uint64_t mask =
        lineCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lineCount) - 1;
    if ((byte & ~mask) != 0)
        return std::nullopt;
    return GpioLineValues{byte, mask};
}

std::vector<GpioLineValues> gpioStepCalls(std::uint64_t lit, const GpioLineValues& next)
{
    lit &= next.mask;
    const std::uint64_t dark = lit & ~next.bits;
    const std::uint64_t light = next.bits & ~lit;
    std::vector<GpioLineValues> calls;
    if (dark != 0)
        calls.push_back({0, dark});
    if (light != 0)
        calls.push_back({light, light});
    if (calls.empty())
        calls.push_back(next);
    return calls;
}

} // namespace pupitre
