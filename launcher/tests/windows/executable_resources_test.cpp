// What tormo.exe carries: a GUI-subsystem program with the manifest, the icon group and its
// eight PNG images as resources.
#include "windows/test_support.hpp"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Gives a copy of the resource's bytes, or an empty string when it is not found, so a missing
// resource shows up as a failed expectation in the caller.
std::string resource(HMODULE module, WORD type, WORD id) {
    HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    if (found == nullptr)
        return {};
    HGLOBAL loaded = LoadResource(module, found);
    // The length comes from SizeofResource because icon data contains zero bytes. LockResource
    // points into the loaded module, so the copy is what lets callers use the bytes after
    // FreeLibrary.
    return std::string(static_cast<const char*>(LockResource(loaded)),
                       SizeofResource(module, found));
}

TEST(tormoExe, carriesItsManifestAndIconsAndOpensNoConsole) {
    const auto exe = testChild().parent_path() / L"tormo.exe";
    // Mapped as data: the resources can be read without running the program's code or loading its
    // imports.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);

    // Resource type 24 is a manifest, and ID 1 is the one Windows applies when it starts a
    // program.
    const std::string manifest = resource(module, 24, 1);
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"),
              std::string::npos);
    EXPECT_NE(manifest.find("<dpiAware"), std::string::npos);
    // Assembly versions have four parts, hence the ".0" added to TORMO_VERSION: 1.2.3 would appear
    // as 1.2.3.0.
    EXPECT_NE(
        manifest.find(std::string(R"(name="uz.mirelo.tormo" version=")") + TORMO_VERSION + ".0\""),
        std::string::npos)
        << manifest;

    // The group names icon images 3 to 10: 16, 20, 24, 32, 40, 48, 64 and 256 (written as 0).
    const std::string group = resource(module, 14, 2);
    // A 6-byte header and eight 14-byte entries, 118 bytes in all. The exact size also keeps the
    // reads in the loop inside the string.
    ASSERT_EQ(group.size(), 6u + 8u * 14u);
    const int sizes[] = {16, 20, 24, 32, 40, 48, 64, 0};
    for (int i = 0; i < 8; ++i) {
        const auto* entry =
            reinterpret_cast<const unsigned char*>(group.data() + 6 + 14 * std::ptrdiff_t{i});
        EXPECT_EQ(entry[0], sizes[i]);
        // The last two bytes of an entry hold the image's resource ID, low byte first: 3 and 0
        // make ID 3.
        EXPECT_EQ(entry[12] | (entry[13] << 8), 3 + i);
        // A PNG begins with one non-text byte and then the letters "PNG", so the comparison starts
        // at index 1.
        EXPECT_EQ(resource(module, 3, static_cast<WORD>(3 + i)).substr(1, 3), "PNG");
    }
    FreeLibrary(module);

    // The optional header's subsystem: 2 is the Windows GUI.
    std::ifstream file(exe, std::ios::binary);
    std::string image((std::istreambuf_iterator<char>(file)), {});
    // The four bytes at 0x3c hold the offset of the PE header, which differs between executables.
    const auto header = *reinterpret_cast<const std::uint32_t*>(image.data() + 0x3c);
    // Skips the 4-byte signature and the 20-byte file header (24), then goes 68 bytes into the
    // optional header, where the subsystem lies in 32-bit and 64-bit images alike.
    EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(image.data() + header + 24 + 68), 2);
}

// What Explorer's properties and inventory tools read: the version resource.
TEST(tormoExe, carriesTheProductVersion) {
    const auto exe = testChild().parent_path() / L"tormo.exe";
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW hands out pointers into this buffer, so it has to outlive all the look-ups
    // below.
    std::string info(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "%u.%u.%u.%u", HIWORD(fixed->dwProductVersionMS),
                  LOWORD(fixed->dwProductVersionMS), HIWORD(fixed->dwProductVersionLS),
                  LOWORD(fixed->dwProductVersionLS));
    EXPECT_EQ(std::string(numbers), std::string(TORMO_VERSION) + ".0");
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The path segment 040904b0 is US English (0409) with the Unicode code page (04b0). These
    // texts carry TORMO_VERSION as it is, without the ".0" of the numeric version.
    for (const wchar_t* name : {L"ProductVersion", L"FileVersion"}) {
        wchar_t* text = nullptr;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        ASSERT_TRUE(
            VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&text), &length))
            << narrow(name);
        EXPECT_EQ(narrow(text), TORMO_VERSION);
    }
    wchar_t* product = nullptr;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\StringFileInfo\\040904b0\\ProductName",
                               reinterpret_cast<void**>(&product), &length));
    EXPECT_EQ(narrow(product), "Tormo");
}

} // namespace
