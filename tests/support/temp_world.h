// A temporary folder tree for tests: drive folders, index sets, files. Removed at the end.
#pragma once

#include <map>
#include <string>

namespace support {

class TempWorld {
  public:
    TempWorld();
    ~TempWorld();
    TempWorld(const TempWorld&) = delete;
    TempWorld& operator=(const TempWorld&) = delete;

    const std::string& root() const { return root_; }
    // root/<relative>, with every folder on the way created.
    std::string make_dir(const std::string& relative) const;
    std::string path(const std::string& relative) const { return root_ + "/" + relative; }
    void write_file(const std::string& relative, const std::string& content) const;
    std::string read_file(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Every entry of root/<folder> by name: a regular file by its bytes, a link by its target,
    // anything else by its kind.
    std::map<std::string, std::string> snapshot(const std::string& folder) const;

  private:
    std::string root_;
};

}  // namespace support
