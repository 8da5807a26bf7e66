// SPDX-License-Identifier: MIT
#pragma once

#include "port/PortError.h"
#include "port/PortOutput.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <vector>

// A port that keeps what was written to it, and when.
class Recorder : public pupitre::PortOutput {
public:
    struct Write {
        std::uint16_t address;
        std::uint8_t value;
        qint64 atNs;
    };

    Recorder() { clock_.start(); }

    void Out32(std::uint16_t address, std::uint8_t value) override
    {
        if (onWrite)
            onWrite();
        if (failAfter >= 0 && static_cast<int>(writes.size()) >= failAfter)
            throw pupitre::PortError(pupitre::PortKind::Parallel, pupitre::PortCause::WriteFailed,
                                     EIO, "/dev/parport0");
        writes.push_back({address, value, clock_.nsecsElapsed()});
    }

    void stopWriting() noexcept override { ++stops; }

    std::vector<std::uint8_t> values() const
    {
        std::vector<std::uint8_t> v;
        for (const auto& w : writes)
            v.push_back(w.value);
        return v;
    }

    std::vector<Write> writes;
    int failAfter = -1;            // throw on every write once this many succeeded
    int stops = 0;                 // how often the window said nothing more is to be written
    std::function<void()> onWrite; // runs before a write is taken

private:
    QElapsedTimer clock_;
};
