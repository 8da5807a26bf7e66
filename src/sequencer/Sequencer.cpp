// SPDX-License-Identifier: MIT
#include "Sequencer.h"

#include "Checked.h"
#include "TickTimer.h"
#include "port/PortOutput.h"

#include <charconv>

namespace pupitre {

// Walks one lit lamp around a ring of three and puts the byte of each position on the port.
// startUp() has to come before the first tick(): it fills the colour texts that light() parses,
// and an empty text makes litColour() throw. From then on each tick steps through Mover(), which
// starts from the Pos left by the step before.
Sequencer::Sequencer(LampBoard& leds, TickTimer& timer, PortOutput& portOutput)
    : Leds(leds)
    , tmr(timer)
    , port(portOutput)
{
}

int Sequencer::faster(int periodMs)
{
    const int shorter = checked::sub(periodMs, kPeriodStepMs);
    return shorter <= 0 ? kMinPeriodMs : shorter;
}

int Sequencer::slower(int periodMs)
{
    return periodMs < kMaxPeriodMs ? checked::add(periodMs, kPeriodStepMs) : periodMs;
}

ColourNumber Sequencer::litColour(std::int16_t position) const
{
    const std::string& text = checked::at(Colores, position);
    ColourNumber colour = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), colour);
    // The whole text must be a number: "12x" parses as 12 but stops before its end, so it throws
    // too.
    if (error != std::errc{} || end != text.data() + text.size())
        throw checked::TypeMismatch(text);
    return colour;
}

void Sequencer::light(std::int16_t position)
{
    Leds.setLampFill(position, litColour(position));
}

void Sequencer::startUp()
{
    for (std::size_t i = 0; i < Colores.size(); ++i)
        Colores[i] = std::to_string(kLitColours[i]);
    for (std::int16_t i = 0; i <= 2; i = checked::add<std::int16_t>(i, 1))
        Leds.setLampFill(i, kOffColour);
    tmr.setInterval(kStartPeriodMs);
    Sentido = kForward;
    Pos = 0;
    light(Pos);
    port.Out32(kPortAddress, checked::at(Salidas, Pos));
    tmr.start();
}

void Sequencer::tick()
{
    Mover(checked::narrow<std::uint8_t>(Sentido));
}

void Sequencer::Mover(std::uint8_t Dire)
{
    Leds.setLampFill(Pos, kOffColour);
    // Backward adds 3 before taking 1 away, so the remainder is never negative: from 0, 0 + 3 - 1
    // = 2, where -1 % 3 would give -1.
    const std::int16_t ahead =
        Dire == 1 ? checked::add<std::int16_t>(Pos, 1)
                  : checked::sub<std::int16_t>(checked::add<std::int16_t>(Pos, kLampCount), 1);
    Pos = static_cast<std::int16_t>(ahead % kLampCount);
    light(Pos);
    port.Out32(kPortAddress, checked::at(Salidas, Pos));
}

} // namespace pupitre
