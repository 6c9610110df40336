// A temporary DOS world for tests in this process: drive folders set through the
// QUORVEL_DRIVE_x variables and the DOS layer started from a host folder. The process's
// environment and folder are put back afterwards.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_world.h"

namespace support {

class DosWorld {
  public:
    DosWorld();
    ~DosWorld();

    TempWorld& files() { return world_; }
    // Makes root/<folder> the folder of drive `letter`.
    void set_drive(char letter, const std::string& folder);
    // Starts the DOS layer with the host folder root/<folder>.
    void start(const std::string& folder);

  private:
    TempWorld world_;
    std::string saved_folder_;
    std::vector<std::pair<std::string, std::string>> saved_variables_;
};

}  // namespace support
