#pragma once

struct windowOrigin {
    int left = 0;
    int top = 0;
};

// Top-left corner that centres a window on a screen: floor((screen - window) / 2) on each
// axis, negative when the window is larger than the screen.
constexpr windowOrigin centredOrigin(int screenWidth, int screenHeight, int width, int height) {
    auto half = [](int span) { return span >= 0 ? span / 2 : -((-span + 1) / 2); };
    return {half(screenWidth - width), half(screenHeight - height)};
}
