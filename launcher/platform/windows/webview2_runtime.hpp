#pragma once
// Where the browser environment comes from: WebView2Loader.dll beside the executable when it is
// there (it finds the runtime itself), otherwise the installed evergreen runtime, found through
// the registration EdgeUpdate keeps of it and loaded by the launcher.
#include "platform/windows/webview2_com.hpp"

#include <functional>

// Starts creating a browser environment for the data folder with the options; the handler is
// called when it is ready or has failed.
using environmentStarter = std::function<HRESULT(LPCWSTR userDataFolder, wv2::environmentOptions*,
                                                 wv2::environmentCompletedHandler*)>;

// Empty when neither the loader nor an installed runtime could be loaded. Looked up once.
const environmentStarter& webView2Starter();
