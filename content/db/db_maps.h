#pragma once
// The foundation hash maps are insert-only; the volume readers empty theirs
// by building them afresh.

#include <new>

#include "foundation/map.h"

// Destroys map and constructs an empty one of the same kind in its place
// with 2^initial_bits slots for its first table.
template <class M>
void ResetDbMap(M& map, int initial_bits = 5) {
  map.~M();
  ::new (static_cast<void*>(&map)) M(initial_bits);
}
