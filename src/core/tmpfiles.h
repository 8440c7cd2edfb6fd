// The eleven temporary files of the grab. The store writes and reads them;
// their removal is here, where the stop path reaches it. Their names are the
// kinds' tmpname (core/kinds.h).
#pragma once

namespace tilmak {

// Another run holds the folder (the folder lock, store/commit.h, finds it
// out): the files in it are that run's.
inline bool folderTaken = false;

// Called before they are removed: the store closes the ones it holds open.
inline void (*beforeTmpRemoval)() = nullptr;

// Deletes the eleven, unless the folder is taken.
void DeleteTmpFiles();

}  // namespace tilmak
