#pragma once
#include <optional>
#include <string>

// An error that is nothing but its text; the text is what gets logged.
struct errString {
    std::string text;
};

// Outcome of an operation that yields nothing on success.
using errorOr = std::optional<errString>;
