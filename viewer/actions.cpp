// The Extract and context-menu decision table.

#include "viewer/actions.h"

#include "content/index_records.h"
#include "resources/viewer/resource.h"

namespace {

SAction TreeAction(const SActionContext& c) {
  switch (c.treeRoot) {
    case ETreeRootKind::Files:
      if (c.hasItemIndex) return {ID_TREE_EXTRACT, IDR_MENU_TREE_FILES};
      return {};
    case ETreeRootKind::Registry:
      if (c.hasItemIndex) return {ID_TREE_EXPORT, IDR_MENU_TREE_REGISTRY};
      return {};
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
