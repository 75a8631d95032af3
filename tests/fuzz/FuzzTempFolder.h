// Scratch folders of the fuzz targets: on a RAM disk when there is one, as
// the targets write and sync files on every run.
#pragma once

#include <string>

// Makes a fresh folder "<scratch>/quorvane-fuzz-<what>-XXXXXX" and returns its
// path; aborts when it cannot. The folder is removed at exit.
std::string MakeFuzzScratchFolder(const char* pWhat);

// Aborts with a message: a fuzz target found a fault.
[[noreturn]] void FuzzFault(const std::string& strWhat);
