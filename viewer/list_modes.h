#pragma once
// What the list shows (its columns) and the PIM categories of the tree.

enum EListMode : int {
  LIST_MODE_NONE = 0,
  LIST_MODE_FILES = 1,
  LIST_MODE_REGISTRY = 2,
  LIST_MODE_SMS = 3,
  LIST_MODE_SPEED_DIAL = 4,
  LIST_MODE_CONTACTS = 5,
  LIST_MODE_TASKS = 6,
  LIST_MODE_CALL_LOG = 7,
  LIST_MODE_APPOINTMENTS = 8,
};

enum EPimCategory : int {
  PIM_CATEGORY_SPEED_DIAL = 1,
  PIM_CATEGORY_CONTACTS = 2,
  PIM_CATEGORY_TASKS = 3,
  PIM_CATEGORY_CALL_LOG = 4,
  PIM_CATEGORY_APPOINTMENTS = 5,
};
