// The archive file as libzip reads it: positioned reads from the descriptor through a
// read-ahead window of 64 KiB, the file's size and time taken once. libzip's own file
// source asks the system for the file's status and seeks again for every entry it opens,
// which a session of thousands of small chunks paid in every chunk.
#pragma once

struct zip_source;
struct zip_error;

namespace capture {

// A libzip source reading the regular file `fd`, which it then owns (closed when libzip
// frees the source); null with `error` set when the file's status cannot be read (the
// descriptor is closed then too).
zip_source* MakeZipFileSource(int fd, zip_error* error);

}  // namespace capture
