#include "examples/generate/ReaderConversation.h"

namespace sample {

namespace {

// Idle bus after the last step, in microseconds.
constexpr U64 kTailUs = 40;

}  // namespace

std::vector<ConversationStep> ReaderConversation() {
    // Single register accesses carry their data byte on MOSI (write) or MISO (read); the
    // host clocks 0x00 while it reads, and the chip answers 0x00 where it has nothing to say.
    return {
        // Software initialization, then a FIFO reset once the chip has restarted.
        {25, {{0x83}, {}}},
        {400, {{0x8F}, {}}},
        // Chip Status Control: RF output on, 5 V supply.
        {60, {{0x00, 0x21}, {}}},
        // ISO Control: ISO14443A at 106 kbps, with CRC in the response.
        {30, {{0x01, 0x08}, {}}},
        // Modulator: OOK 100 %, SYS_CLK 13.56 MHz.
        {30, {{0x09, 0x31}, {}}},
        // RX Special Setting: band-pass for the 848 kHz subcarrier, 5 dB less gain.
        {30, {{0x0A, 0x24}, {}}},
        // Interrupt mask: collision, parity, CRC and FIFO interrupts.
        {30, {{0x0D, 0x3E}, {}}},
        // Continuous write from 0x06: TX pulse length, RX no-response wait, RX wait time.
        {30, {{0x26, 0x20, 0x0E, 0x07}, {}}},
        // NFC target protocol: an RF field above the wake-up level, 106 kbps.
        {50, {{0x59, 0x00}, {0x00, 0x81}}},
        // RATS (E0 50): FIFO reset, transmission with CRC, then a continuous write of the
        // TX length (2 bytes) and the two bytes into the FIFO.
        {80, {{0x8F, 0x91, 0x3D, 0x00, 0x20, 0xE0, 0x50}, {}}},
        // The IRQ line rises after the frame is sent: End of TX.
        {350, {{0x4C, 0x00}, {0x00, 0x80}}},
        // The next IRQ, read while the clock pin was still driven high: the analyzer skips
        // the period, and the host reads again.
        {420, {{0x4C, 0x00}, {0x00, 0x40}, true}},
        {8, {{0x4C, 0x00}, {0x00, 0x40}}},
        // FIFO status: five bytes received.
        {15, {{0x5C, 0x00}, {0x00, 0x05}}},
        // Continuous FIFO read of the card's answer to RATS (ATS 05 78 80 70 02).
        {15, {{0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x05, 0x78, 0x80, 0x70, 0x02}}},
        {20, {{0x8F}, {}}},
        // Chip Status Control: RF output off.
        {40, {{0x00, 0x01}, {}}},
    };
}

std::shared_ptr<host::Capture> DrawReaderConversation() {
    const BusTiming timing;
    const U64 samples_per_us = timing.sample_rate / 1'000'000;
    SpiBusDrawer bus(timing);
    for (const ConversationStep& step : ReaderConversation()) {
        bus.Idle(step.idle_before_us * samples_per_us);
        bus.Packet(step.transfer);
    }
    return bus.Finish(kTailUs * samples_per_us);
}

}  // namespace sample
