// SPDX-License-Identifier: MIT
#include "port/gpio/GpioSpec.h"

#include <algorithm>
#include <charconv>

namespace pupitre {
namespace {

constexpr std::string_view kActiveLow = ":active-low";

QString shown(std::string_view text)
{
    constexpr std::size_t kMax = 60;
    const std::string_view cut = text.substr(0, kMax);
    return QString::fromUtf8(cut.data(), qsizetype(cut.size())) +
           (text.size() > kMax ? QStringLiteral("...") : QString());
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

std::optional<GpioSpec> GpioSpec::parse(std::string_view text, std::string& error)
{
    const QString example = QStringLiteral("gpio:gpiochip0:17,27,22");
    GpioSpec spec;
    if (text.size() >= kActiveLow.size() &&
        text.substr(text.size() - kActiveLow.size()) == kActiveLow) {
        spec.activeLow = true;
        text.remove_suffix(kActiveLow.size());
    }

    // The lines follow the last colon: a chip's label may hold colons of its
    // own (ACPI labels such as INT34C5:00).
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size()) {
        error = tr("--port=gpio: needs a chip and its lines, as in --port=%1")
                    .arg(example)
                    .toStdString();
        return std::nullopt;
    }
    spec.chip = std::string(text.substr(0, colon));

    std::string_view list = text.substr(colon + 1);
    for (;;) {
        const std::size_t comma = list.find(',');
        const std::string_view token = list.substr(0, comma);
        if (token.empty()) {
            error = tr("--port=gpio: a line is missing in '%1': give offsets or line names "
                       "separated by commas, as in --port=%2")
                        .arg(shown(text.substr(colon + 1)), example)
                        .toStdString();
            return std::nullopt;
        }
        if (spec.lines.size() == kMaxLines) {
            error = tr("--port=gpio: at most %1 lines, one for each bit of the byte")
                        .arg(kMaxLines)
                        .toStdString();
            return std::nullopt;
        }
        GpioLineRef line{offsetOf(token), std::string(token)};
        if (!line.offset &&
            std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            error = tr("--port=gpio: %1 is too large to be a line's offset")
                        .arg(shown(token))
                        .toStdString();
            return std::nullopt;
        }
        const auto same = [&line](const GpioLineRef& other) {
            return line.offset ? line.offset == other.offset : line.name == other.name;
        };
        if (std::any_of(spec.lines.begin(), spec.lines.end(), same)) {
            error = tr("--port=gpio: line %1 is named twice: give each lamp a line of its own")
                        .arg(shown(token))
                        .toStdString();
            return std::nullopt;
        }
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

} // namespace pupitre
