// What the program says when the queue's bound stopped an acquisition: how far it got, what
// holds it, and what to do.
//   demo: decoding fell behind the device: acquisition stopped after 1048576 samples
//   (0.0104858 s at 100 MHz), as more than 65536 samples (the queue's bound) would have
//   waited; the output and out.sr hold those samples; lower the rate, choose fewer channels
//   or raise --queue
#pragma once

#include <string>

#include "acquire/Acquire.h"

namespace app {

std::string AcquisitionShortfall(const std::string& device, const acquire::AcquisitionOutcome& outcome);

}  // namespace app
