// The small DOS world that the DOS model's tests and the resolver's share, started in this
// process: drive C with C:\WP, C:\WORK\SUB (named "Work" on the host, reached without regard
// to case), C:\WORK\PROJECTS, C:\WORK\PROJECTSLONGER, C:\WORK\V1.OLD, C:\LETTERS and the files
// C:\FILE.TXT and C:\WORK\NOTES.TXT; drive D with D:\DATA\IN and D:\X; drive E set to a
// folder that is missing, and a folder outside every drive. C:\OLD, C:\NOSUCH and drive Q do
// not exist.
#pragma once

#include "tests/support/dos_world.h"

namespace support {

class SmallDosWorld : public DosWorld {
  public:
    SmallDosWorld();
    // C current at C:\WORK, D's directory D:\DATA.
    void reset();
};

}  // namespace support
