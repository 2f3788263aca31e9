// `quobe-spi devices` as text for a reader, or as one JSON object:
//   {"drivers":[{"name":"demo","description":"Demo driver and pattern generator",
//     "scan_options":["logic_channels","analog_channels","limit_frames"]}],
//    "devices":[{"driver":"demo","vendor":"","model":"Demo device","version":"",
//     "connection":"","channels":[{"name":"D0","type":"logic","enabled":true}],
//     "samplerates":null,"samplerate_range":{"min":1,"max":1000000000,"step":1},
//     "options":[{"group":null,"key":"samplerate","name":"Sample rate",
//       "access":"get/set/list","value":"200 kHz","choices":[]}],"unavailable":null}]}
#pragma once

#include <string>

#include "acquire/Acquire.h"

namespace app {

std::string DeviceListText(const acquire::DeviceList& list);
std::string DeviceListJson(const acquire::DeviceList& list);

}  // namespace app
