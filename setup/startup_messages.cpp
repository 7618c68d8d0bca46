// Messages of a failed start of the phone-connectivity library.

#include "setup/startup_messages.h"

#include "platform/connapi/connapi_values.h"
#include "resources/setup/strings.h"

// Maps a failed start's result to a string id; two results share the not-found message, and the
// default also takes 0, so call it only after a failure.
uint32_t GetConnApiStartupMessageId(uint32_t result) {
  switch (result) {
    case kConnResultVersionNotSupported:
      return IDS_CONNAPI_VERSION;
    case kConnResultNotFound:
    case kConnResultNotLoaded:
      return IDS_CONNAPI_NOT_FOUND;
    case kConnResultFunctionMissing:
      return IDS_CONNAPI_FUNCTION_MISSING;
    default:
      return IDS_CONNAPI_INIT_FAILED;
  }
}
