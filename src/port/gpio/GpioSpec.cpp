// SPDX-License-Identifier: MIT
#include "port/gpio/GpioSpec.h"

#include "port/PortError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace pupitre {
namespace {

constexpr std::string_view kActiveLow = "active-low";

// `text` becomes the error's subject and `name` the part of it at fault. The limit is filled in
// only where the number of lines is the problem.
[[noreturn]] void refuse(PortCause cause, std::string_view text, std::string_view name = {})
{
    PortError error(PortKind::Gpio, cause, EINVAL, std::string(text));
    error.name = std::string(name);
    if (cause == PortCause::TooManyLines)
        error.limit = GpioSpec::kMaxLines;
    throw error;
}

bool allDigits(std::string_view token)
{
    // all_of is true of an empty range, so emptiness is tested apart.
    return !token.empty() &&
           std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// "activelow", "Active-Low", "active_low": the suffix misspelt, which would
// otherwise be read as the lines, and the lines as part of the chip's name.
bool looksLikeActiveLow(std::string_view word)
{
    std::string letters;
    for (const char c : word) {
        if (c == '-' || c == '_' || isSpace(c))
            continue;
        letters += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return letters == "activelow";
}

std::optional<std::uint32_t> offsetOf(std::string_view token)
{
    if (!allDigits(token))
        return std::nullopt;
    std::uint32_t offset = 0;
    // Read as decimal, so "007" is 7. Digits beyond 32 bits, such as 4294967296, give nothing
    // here, and parse() tells them from a name with allDigits().
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), offset);
    if (error != std::errc{} || end != token.data() + token.size())
        return std::nullopt;
    return offset;
}

} // namespace

GpioSpec GpioSpec::parse(std::string_view text)
{
    GpioSpec spec;
    // Kept because the loop below shortens `text`, while a suffix error should quote all that was
    // given.
    const std::string_view whole = text;

    // The suffixes, from the end; a quoted name never ends the text.
    for (;;) {
        const std::size_t colon = text.rfind(':');
        // back() needs a text that isn't empty, which the colon found just before guarantees; the
        // order of the two tests matters.
        if (colon == std::string_view::npos || text.back() == '"')
            break;
        const std::string_view word = text.substr(colon + 1);
        if (!looksLikeActiveLow(word))
            break;
        if (word != kActiveLow)
            refuse(PortCause::UnknownSuffix, whole, text.substr(colon));
        // Reached on a second pass: "chip:1:active-low:active-low" loses one suffix, then meets
        // the other.
        if (spec.activeLow)
            refuse(PortCause::SuffixTwice, whole, text.substr(colon));
        spec.activeLow = true;
        text.remove_suffix(word.size() + 1);
    }

    // The lines follow the last colon before any quoted name: a chip's label
    // may hold colons of its own (ACPI labels such as INT34C5:00), and a
    // quoted name may hold colons and commas.
    const std::size_t colon = text.substr(0, text.find('"')).rfind(':');
    // Refuses a missing colon, an empty chip and an empty list of lines. "INT34C5:00:4,5" passes,
    // with chip "INT34C5:00" and lines "4,5".
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
        refuse(PortCause::MalformedChoice, text);
    spec.chip = std::string(text.substr(0, colon));

    const std::string_view list = text.substr(colon + 1);
    std::size_t at = 0;
    for (;;) {
        GpioLineRef line;
        std::size_t next = 0; // where the token after this one begins, or npos
        if (at < list.size() && list[at] == '"') {
            const std::size_t close = list.find('"', at + 1);
            if (close == std::string_view::npos)
                refuse(PortCause::BadQuote, list, list.substr(at));
            // Only a comma or the end may follow a closing quote.
            if (close + 1 < list.size() && list[close + 1] != ',')
                refuse(PortCause::BadQuote, list, list.substr(at, close + 1 - at));
            // A quoted name gets no offset, even when it is all digits: "2" in quotes is the line
            // of that name, a bare 2 the line at offset 2.
            line.name = std::string(list.substr(at + 1, close - at - 1));
            if (line.name.empty())
                refuse(PortCause::MissingLine, list);
            // Steps over the closing quote and the comma: in `"a",5` the quote closes at 2 and the
            // next token begins at 4.
            next = close + 1 < list.size() ? close + 2 : std::string_view::npos;
        } else {
            const std::size_t comma = list.find(',', at);
            // With no comma left, the count is far larger than the list, and substr cuts it to
            // what remains.
            const std::string_view token = list.substr(at, comma - at);
            if (token.empty())
                refuse(PortCause::MissingLine, list);
            if (isSpace(token.front()) || isSpace(token.back()))
                refuse(PortCause::SpaceAround, list, token);
            line.name = std::string(token);
            line.offset = offsetOf(token);
            if (!line.offset && allDigits(token))
                refuse(PortCause::NumberTooLarge, text, token);
            next = comma == std::string_view::npos ? comma : comma + 1;
        }
        // Tested before the line is added, so the list never grows past kMaxLines.
        if (spec.lines.size() == kMaxLines)
            refuse(PortCause::TooManyLines, text);
        // Offsets compare as numbers, so "1" and "01" are the same line. Names compare only with
        // names; a name and an offset that meet on one line show up only when GpioPort resolves
        // them against the chip.
        const auto same = [&line](const GpioLineRef& other) {
            return line.offset ? line.offset == other.offset
                               : !other.offset && line.name == other.name;
        };
        if (std::any_of(spec.lines.begin(), spec.lines.end(), same))
            refuse(PortCause::NamedTwice, text, line.name);
        spec.lines.push_back(std::move(line));
        if (next == std::string_view::npos)
            break;
        // A comma that ends the list leaves `next` at its size: "1,2," promises a third line and
        // gives none.
        if (next == list.size())
            refuse(PortCause::MissingLine, list);
        at = next;
    }
    return spec;
}

std::optional<GpioLineValues> gpioLineValues(std::uint8_t byte, std::size_t lineCount)
{
    // Shifting a 64-bit value by 64 is undefined, hence the separate case. Three lines give the
    // mask 0b111.
    const std::uint64_t mask =
        lineCount >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << lineCount) - 1;
    // A lit bit without a line refuses the whole byte: 0x09 on three lines has bit 3 left over.
    if ((byte & ~mask) != 0)
        return std::nullopt;
    return GpioLineValues{byte, mask};
}

// GpioPort::write() makes the calls in the order returned, so the dark one has to come first. From
// lit 0b01 to 0b10 on two lines, it clears 0b01, then sets 0b10.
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
    // With nothing to change, the same values are still sent once, so that a write always reaches
    // the kernel and can report a chip that has gone.
    if (calls.empty())
        calls.push_back(next);
    return calls;
}

} // namespace pupitre
