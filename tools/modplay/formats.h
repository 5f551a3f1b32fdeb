// Module formats of other trackers, recognised by their own signatures so
// that modplay can name what it refuses.
#pragma once
#include <cstddef>
#include <cstdint>

// The format of the file whose first `size` bytes are at `p`, when it
// carries the signature of a tracker format modplay does not play ("an XM
// module (FastTracker 2)", "a zip archive"); null when none matches. Reads only inside p[0, size).
// Call it for a file that has no ProTracker format id: the ProTracker
// checks come first, so a MOD is a MOD whatever its first bytes hold.
const char *other_format(const uint8_t *p, size_t size);
