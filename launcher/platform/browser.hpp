#pragma once
#include <string>

// Opens `url` in the user's default browser. Starts the platform's opener and returns at
// once: the child is not waited for, a failure to start it is ignored, and it never
// lingers as a zombie.
void openBrowser(const std::string& url);
