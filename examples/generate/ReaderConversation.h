// The conversation of the bundled sample: a host processor bringing up the reader chip for
// ISO14443A, sending one frame with CRC and reading the card's answer out of the FIFO.
// Each step is one CS-active period; examples/README.md lists them with their meaning.
#pragma once

#include <memory>
#include <vector>

#include "examples/generate/SpiBusDrawer.h"
#include "host/model/Capture.h"
#include "host/types/AnalyzerTypes.h"

namespace sample {

struct ConversationStep {
    // Bus idle before CS falls, in microseconds.
    U64 idle_before_us;
    Transfer transfer;
};

// The steps in order.
std::vector<ConversationStep> ReaderConversation();

// The whole conversation drawn on the bus with the default timing.
std::shared_ptr<host::Capture> DrawReaderConversation();

}  // namespace sample
