#pragma once
// What the user chose in the wizard, as the workers that act on it get it:
// a copy taken on the user-interface thread before the worker starts, so
// that nothing the worker reads can change under it.

#include "setup/components_model.h"
#include "setup/products_table.h"

struct SWizardChoices {
  // The components with their check states; empty for a build without.
  CComponentsModel components;
  // The products the products page kept and which of them are ticked;
  // hasProducts is false when the build has no products table or the page
  // never ran.
  bool hasProducts = false;
  SOtherProducts products;
};
