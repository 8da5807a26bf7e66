// SPDX-License-Identifier: MIT
#include "port/ftdi/FtdiSpec.h"

#include <charconv>

namespace pupitre {
namespace {

// A number as libftdi reads one: an id's or index's as strtoul does (decimal,
// 0x-hexadecimal or 0-octal), a bus's or device's as sscanf's %u, decimal
// even with leading zeros (001/012, as lsusb prints them).
std::optional<unsigned> number(std::string_view text, unsigned most, bool decimal = false)
{
    int base = 10;
    // Requiring more than two characters sends a bare "0x" to the octal branch, where the leftover
    // "x" is refused. "0x1F" gives 31, and "010" gives 8, or 10 when `decimal` is set.
    if (!decimal && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (!decimal && text.size() > 1 && text[0] == '0') {
        // A lone "0" has to stay out of this branch, since stripping its only digit would leave
        // nothing to read.
        base = 8;
        text.remove_prefix(1);
    }
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops without an error at the first character it can't use, so the end has to be
    // compared too: "12a" stops after 12, and is refused. "08" fails because 8 is no octal digit.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value > most)
        return std::nullopt;
    return value;
}

// The fields of `text` between colons, at most `most` of them (the last one
// keeps any colons of its own).
std::vector<std::string_view> fields(std::string_view text, std::size_t most)
{
    std::vector<std::string_view> out;
    // Stopping one short of `most` leaves the remainder whole: with 3, "1:2:a:b" gives "1", "2"
    // and "a:b", so a serial number may hold colons.
    while (out.size() + 1 < most) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            break;
        out.push_back(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    }
    out.push_back(text);
    return out;
}

} // namespace

std::optional<FtdiSpec> FtdiSpec::parse(std::string_view text, SpecProblem& problem)
{
    FtdiSpec spec;
    if (text.empty())
        return spec;
    // Captures `text` by reference, so the problem quotes it as it stands at the moment of the
    // call: with its leading colon before that is stripped, without it afterwards.
    const auto bad = [&] {
        problem = {SpecProblem::What::BadDevice, std::string(text)};
        return std::nullopt;
    };
    if (text.front() != ':' || text.size() == 1)
        return bad();
    text.remove_prefix(1);
    spec.written = std::string(text);

    // Only a colon in second place marks a lettered form. A serial number that itself has one
    // there, such as "A:12", is therefore not taken as bare and has to be given through the s:
    // form.
    if (text.size() < 2 || text[1] != ':') {
        spec.by = By::Serial;
        spec.serial = std::string(text);
        return spec;
    }
    const char form = text[0];
    const std::string_view rest = text.substr(2);
    if (form == 'd') {
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return bad();
        const auto bus = number(rest.substr(0, slash), 255, true);
        const auto device = number(rest.substr(slash + 1), 255, true);
        if (!bus || !device)
            return bad();
        spec.by = By::BusDevice;
        spec.bus = *bus;
        spec.device = *device;
        return spec;
    }
    if (form != 'i' && form != 's')
        return bad();
    const auto parts = fields(rest, 3);
    // The s form needs all three fields and a serial number that isn't empty; the i form may stop
    // after the product.
    if (parts.size() < 2 || (form == 's' && (parts.size() != 3 || parts[2].empty())))
        return bad();
    const auto vendor = number(parts[0], 0xffff);
    const auto product = number(parts[1], 0xffff);
    if (!vendor || !product)
        return bad();
    spec.vendor = *vendor;
    spec.product = *product;
    if (form == 's') {
        spec.by = By::VendorProductSerial;
        spec.serial = std::string(parts[2]);
        return spec;
    }
    spec.by = By::VendorProduct;
    // Without a third field the index stays 0. A trailing colon, as in "i:1:2:", does make a third
    // field, an empty one, which number() refuses.
    if (parts.size() == 3) {
        const auto index = number(parts[2], 255);
        if (!index)
            return bad();
        spec.index = *index;
    }
    return spec;
}

} // namespace pupitre
