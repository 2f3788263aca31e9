// The register texts of the transcript: what one data byte of a register access says, in
// the words of the reader-chip dictionary. Each function appends to an access's description.
#pragma once

#include <string>

#include "host/types/AnalyzerTypes.h"

namespace results {

// Register texts start at the description's 61st character.
inline constexpr std::size_t kDescriptionColumn = 60;

// Blanks until the description holds at least 60 characters.
void FillDescription(std::string& description);

// "[", text, "] " for each named field of `value` in register `reg`.
void AppendFieldTexts(std::string& description, U8 reg, U8 value);

// Register name, "=", hex, "; ", field texts, "; ".
void AppendWriteText(std::string& description, U8 reg, const char* hex, U8 value);

// Register name, "=", hex, " ", field texts, "; " (registers without a text of their own).
void AppendReadText(std::string& description, U8 reg, const char* hex, U8 value);

// "IRQStatus=" and one flag text per set bit.
void AppendIrqStatusText(std::string& description, U8 value);

// "NFCTargetProtocol=", the protocol flag texts, "[Speed=", speed name, "] ".
void AppendTargetProtocolText(std::string& description, U8 value);

}  // namespace results
