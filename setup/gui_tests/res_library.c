/* A library that only carries the resources of one build profile, for the
   tests to point the wizard module at. */
int qor_setup_resource_library = 1;
