// The start-up check of the build's tables.

#include "setup/build_tables.h"

#include <string>

#include "setup/component_tables.h"
#include "setup/download_digests.h"
#include "setup/products_table.h"

bool AreBuildTablesReadable(const SBuildTableBytes& tables) {
  std::vector<SComponentRecord> components;
  if (tables.components &&
      !ParseComponentTable(tables.components->data(), tables.components->size(), components))
    return false;
  std::vector<std::u16string> names;
  if (tables.screenTypes &&
      !ParseScreenTypeNames(tables.screenTypes->data(), tables.screenTypes->size(), names))
    return false;
  std::vector<SScreenSize> sizes;
  if (tables.screenSizes && !ParseScreenSizes(tables.screenSizes->data(), tables.screenSizes->size(), sizes))
    return false;
  if (tables.space && !names.empty()) {
    std::vector<uint32_t> values;
    if (!ParseSpaceTable(tables.space->data(), tables.space->size(), values)) return false;
    // Compared by division, so that no product of the two can overflow.
    if (values.size() / names.size() < components.size()) return false;
  }
  std::vector<SOtherProduct> products;
  if (tables.products && !ParseOtherProducts(tables.products->data(), tables.products->size(), products))
    return false;
  // Without them every download would be refused as damaged.
  std::vector<SDownloadDigest> digests;
  return !tables.downloadDigests ||
         ParseDownloadDigests(tables.downloadDigests->data(), tables.downloadDigests->size(), digests);
}
