// The Extract and context-menu decision table.

#include "viewer/actions.h"

#include "content/index_records.h"
#include "resources/viewer/resource.h"

namespace {

SAction TreeAction(const SActionContext& c) {
  switch (c.treeRoot) {
    // Without an item index the Extract button stays off, but the menus still
    // extract (by walking the volume streams) and export the registry.
    case ETreeRootKind::Files:
      return {c.hasItemIndex ? uint32_t(ID_TREE_EXTRACT) : 0u, IDR_MENU_TREE_FILES};
    case ETreeRootKind::Registry:
      return {c.hasItemIndex ? uint32_t(ID_TREE_EXPORT) : 0u, IDR_MENU_TREE_REGISTRY};
    case ETreeRootKind::Messages:
      // The Text Messages node itself is no folder.
      if (c.treeParam != 0) return {ID_EXPORT_SMS_CSV, IDR_MENU_SMS_FOLDER};
      return {};
    case ETreeRootKind::Pim:
      if (c.treeParam == PIM_CATEGORY_CONTACTS) return {ID_EXPORT_CONTACTS_CSV, IDR_MENU_CONTACTS};
      if (c.treeParam == PIM_CATEGORY_APPOINTMENTS) return {0, IDR_MENU_APPOINTMENTS};
      return {};
    case ETreeRootKind::None:
      return {};
  }
  return {};
}

SAction ListAction(const SActionContext& c) {
  if (!c.hasRow) return {};
  switch (c.listMode) {
    case LIST_MODE_FILES:
    case LIST_MODE_REGISTRY:
      switch (c.rowItemType) {
        case ITEM_FOLDER:
        case ITEM_FILE:
        case ITEM_VOLUME:
          return {ID_LIST_EXTRACT, IDR_MENU_LIST_FILES};
        case ITEM_REG_FOLDER:
          return {ID_LIST_EXPORT, IDR_MENU_LIST_REGISTRY};
        default:
          // Registry key and value rows have nothing to extract.
          return {};
      }
    case LIST_MODE_SMS:
      return {ID_EXPORT_SMS_EML, IDR_MENU_SMS};
    case LIST_MODE_CONTACTS:
      return {ID_EXPORT_CONTACT_VCARD, IDR_MENU_CONTACT};
    case LIST_MODE_APPOINTMENTS:
      return {0, IDR_MENU_APPOINTMENT};
    default:
      return {};
  }
}

}  // namespace

SAction GetFocusAction(const SActionContext& context) {
  switch (context.focus) {
    case EActionFocus::Tree:
      return TreeAction(context);
    case EActionFocus::List:
      return ListAction(context);
    case EActionFocus::Other:
      return {};
  }
  return {};
}
