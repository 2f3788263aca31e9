// Option values between the command line's text and libsigrok's typed values, by the
// key's data type: 16M for a count or a rate, on/off for a switch, 1/8 for a period.
#pragma once

#include <string>
#include <vector>

#include "acquire/Sigrok.h"

namespace acquire {

// The key that `id` names ("samplerate"), or null.
const sr_key_info* FindKey(const std::string& id);

// The value for `key`; a refusal naming `owner` (the device or the driver) when the text
// is not a value of the key's type.
Variant ParseValue(const sr_key_info& key, const std::string& text, const std::string& owner);

// A value as the command line would give it: "200 kHz" for a rate, "on", "1/8".
std::string ValueText(uint32_t key, GVariant* value);

// The values a LIST answer offers, as texts (a rate list or range, strings, numbers).
std::vector<std::string> ChoiceTexts(uint32_t key, GVariant* list);

}  // namespace acquire
