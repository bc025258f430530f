// Memory kept aside for the report of its own lack. When an allocation finds no memory, even
// the exception that tells it needs a little: the block set aside here is given back first, so
// that the failure is thrown as std::bad_alloc, caught by the program's main and reported,
// never ending the process with an abort.
#pragma once

// Sets the block aside and makes every allocation that finds no memory give it back and throw
// std::bad_alloc. False when not even the block can be had.
bool reserve_memory_for_its_lack();
