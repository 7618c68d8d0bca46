#pragma once
// The records behind CSimFileSystem, shared by its two source files.

#include <memory>
#include <string>
#include <vector>

#include "platform/rapi/sim/sim_files.h"

struct CSimFileSystem::SNode {
  std::u16string name;      // the device name
  std::u16string hostName;  // the name in the parent's host folder
  bool isFolder = false;
  bool hasSeparatorNames = false;  // a child's name holds a backslash
  uint32_t attributes = 0;
  uint32_t oid = 0;
  SSimTimes times;
  SNode* parent = nullptr;
  std::vector<std::unique_ptr<SNode>> children;  // in the order they were made
  int openCount = 0;
};

struct CSimFileSystem::SOpenFile {
  SNode* node = nullptr;  // stays valid: an open file is neither deleted nor moved
  uint32_t access = 0;
  uint32_t share = 0;
  uint32_t owner = 0;
  uint64_t position = 0;
};
