// A 128-bit unsigned integer for intermediate products that must not overflow.
#pragma once

__extension__ typedef unsigned __int128 U128;
