// Linked straight into the executable so that the browser switches are in the environment
// before main runs and before any child process could inherit it.
#include "window/browser_args.hpp"

namespace {
const bool browserArgsReady = (initBrowserArgs(), true);
}
