#pragma once
// Whether the component and product tables a build carries, and the
// digests of their downloads, can be read.
// A table the build carries but that cannot be decoded is damage of the
// build itself: setting it aside would show an empty components or
// products page and install none of what the build offers, so start-up
// refuses such a build instead.

#include <cstdint>
#include <vector>

// The bytes of the build's tables (component_tables.h, products_table.h);
// nullptr for a table the build does not carry.
struct SBuildTableBytes {
  const std::vector<uint8_t>* components = nullptr;       // FILE 126
  const std::vector<uint8_t>* screenTypes = nullptr;      // FILE 127
  const std::vector<uint8_t>* space = nullptr;            // FILE 128
  const std::vector<uint8_t>* screenSizes = nullptr;      // FILE 132
  const std::vector<uint8_t>* products = nullptr;         // FILE 131
  const std::vector<uint8_t>* downloadDigests = nullptr;  // FILE 134
};

// True when every table given decodes, and, with screen types and
// components, the space table holds a value per component and screen
// type (it is read only when there is a screen type).
bool AreBuildTablesReadable(const SBuildTableBytes& tables);
