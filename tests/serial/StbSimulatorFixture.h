#pragma once

// A receiver simulator with the PC side's port and command object opened on it.

#include "FlashImageBuilder.h"
#include "SerialPort.h"
#include "StbCommand.h"
#include "StbSimulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace cf::test {

struct SimLink {
    std::unique_ptr<StbSimulator> sim;
    SerialPort port;
    std::unique_ptr<StbCommand> command;

    // Starts a simulator serving `flash` and opens its device at 115200 baud, 8E1.
    // `version` is the protocol version the command object starts with.
    ::testing::AssertionResult Start(std::vector<uint8_t> flash, StbSimOptions options,
                                     uint32_t version, PacketTiming packetTiming = {},
                                     HandshakeTiming handshake = {})
    {
        sim = std::make_unique<StbSimulator>(std::move(flash), std::move(options));
        if (!sim->Start()) return ::testing::AssertionFailure() << sim->Error();
        if (!port.Open(sim->SlavePath(), 115200, kParityEven, 1))
            return ::testing::AssertionFailure() << "cannot open " << sim->SlavePath();
        command = std::make_unique<StbCommand>(port, packetTiming, handshake);
        command->SetProtocolVersion(version);
        return ::testing::AssertionSuccess();
    }

    ~SimLink()
    {
        port.Close();
        if (sim) sim->Stop();
    }
};

// A cancel callback that asks to cancel once `seconds` have passed: keeps loops
// without a retry limit from running on when a test goes wrong.
inline CancelCallback CancelAfter(double seconds)
{
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(seconds));
    return [deadline] { return std::chrono::steady_clock::now() >= deadline ? 1 : 0; };
}

// A small standard image: boot, code, default and user database chunks.
inline std::vector<uint8_t> SmallImage(uint32_t seed = 7)
{
    return FlashImageBuilder::StandardImage(0x50000, seed);
}

}  // namespace cf::test
