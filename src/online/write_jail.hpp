#pragma once
// Confining a helper program's writes to one folder with Landlock, so that an
// unpacker following a link its own archive made still cannot write outside
// its private folder.
#include <filesystem>

namespace brevanta {

// Restricts the calling thread, and every program it starts from now on, to
// creating, writing, renaming and removing below `folder` (and writing to
// /dev/null); reading stays open. Sets no-new-privileges on the thread. False
// when the kernel has no Landlock (then nothing is restricted): best effort.
// Call it on a thread of its own that ends after starting the program.
bool confine_writes_below(const std::filesystem::path& folder);

// Whether this kernel can confine writes at all.
bool write_confinement_available();

}  // namespace brevanta
