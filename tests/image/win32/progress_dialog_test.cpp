// Tests of the real progress dialogs (Windows, run under Wine on a virtual
// display): the templates from the resources, their texts read back through
// the Win32 calls (the Japanese ones in the system code page 932 as well as
// in UTF-16), the owner disabled while a dialog lives, the bar painted in
// grey up to the percent, Cancel through the dialog's own button, and the
// twelve templates in MOLVA32.DLL itself. The dialogs the tests show are
// saved as PNG files in the folder that MOLVA_DIALOG_SHOTS names: each
// template as it opens, READ_DIALOG_US at 37 % and ADJUST_JP at its third
// pass.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/progress.h"
#include "support/dialog_texts.h"
#include "support/png_file.h"

namespace molva::image {
namespace {

std::wstring Wide(const std::string& utf8) {
  std::wstring out(utf8.size() + 1, L'\0');
  out.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), static_cast<int>(out.size())) - 1);
  return out;
}

std::string CodePage932(const std::wstring& text) {
  std::string out(text.size() * 2 + 1, '\0');
  out.resize(WideCharToMultiByte(932, 0, text.c_str(), -1, out.data(), static_cast<int>(out.size()), nullptr,
                                 nullptr) -
             1);
  return out;
}

std::wstring TextW(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

std::string TextA(HWND window) {
  char buffer[256] = {};
  GetWindowTextA(window, buffer, 256);
  return buffer;
}

// The controls of a dialog in their order (the template's).
std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> controls;
  for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
    controls.push_back(c);
  return controls;
}

void PumpUntilIdle(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

// The window as it is on the screen, caption and frame included.
void SaveShot(HWND window, const char* name) {
  const char* folder = std::getenv("MOLVA_DIALOG_SHOTS");
  if (folder == nullptr || *folder == '\0') return;
  RECT r;
  ASSERT_TRUE(GetWindowRect(window, &r));
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  HDC screen = GetWindowDC(window);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY));
  GdiFlush();
  std::vector<uint8_t> rgb;
  const auto* bgra = static_cast<const uint8_t*>(bits);
  for (int i = 0; i < width * height; ++i) {
    rgb.insert(rgb.end(), {bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]});
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, screen);
  CreateDirectoryA(folder, nullptr);
  const std::string path = std::string(folder) + "/" + name + ".png";
  EXPECT_TRUE(test::WritePng(path, width, height, rgb)) << path;
}

const test::DialogTexts& Expected(DialogTemplate index) {
  static const std::vector<test::DialogTexts> all = test::ExpectedDialogTexts();
  for (const test::DialogTexts& t : all) {
    if (t.index == index) return t;
  }
  static const test::DialogTexts none{};
  return none;
}

// Every text of the dialog against the table: in UTF-16, and in the system
// code page when that is 932 (the code page the templates are written for).
void ExpectTexts(HWND dialog, DialogTemplate index) {
  const test::DialogTexts& expected = Expected(index);
  EXPECT_EQ(TextW(dialog), Wide(expected.caption));
  EXPECT_EQ(TextW(GetDlgItem(dialog, kControlCancel)), Wide(expected.cancel));
  EXPECT_EQ(TextA(GetDlgItem(dialog, kControlCheck)), "Check1");
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, kControlCheck)));
  std::vector<std::wstring> labels;
  std::vector<std::string> labels_932;
  for (HWND c : Controls(dialog)) {
    if (static_cast<uint16_t>(GetDlgCtrlID(c)) != 0xFFFF) continue;
    labels.push_back(TextW(c));
    labels_932.push_back(TextA(c));
  }
  std::vector<std::wstring> expected_labels;
  std::vector<std::string> expected_932;
  for (const std::string& label : expected.labels) {
    expected_labels.push_back(Wide(label));
    expected_932.push_back(CodePage932(Wide(label)));
  }
  EXPECT_EQ(labels, expected_labels);
  if (GetACP() == 932) {
    EXPECT_EQ(TextA(dialog), CodePage932(Wide(expected.caption)));
    EXPECT_EQ(labels_932, expected_932);
  } else {
    ADD_FAILURE() << "the system code page is " << GetACP() << ", not 932: the texts in it are not compared";
  }
}

class Win32Dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = CreateWindowExA(0, "STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr) << "no window without a display (run under xvfb-run)";
    record_.First.OwnerWindow = owner_;
  }
  void TearDown() override {
    ProgressClose(reinterpret_cast<platform::Window>(owner_));
    if (owner_ != nullptr) DestroyWindow(owner_);
  }

  HWND owner_ = nullptr;
  ProgressRecord record_{};
};

TEST_F(Win32Dialog, ReadDialogUsAt37Percent) {
  Progress progress(kProgressEnglish, &record_, DialogTemplate::kReadUs, DialogTemplate::kReadJp);
  ASSERT_TRUE(progress.Open());
  ASSERT_FALSE(progress.DialogFailed());
  const HWND dialog = reinterpret_cast<HWND>(ProgressDialog());
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner_);
  EXPECT_FALSE(IsWindowEnabled(owner_));
  EXPECT_TRUE(IsWindowVisible(dialog));
  ExpectTexts(dialog, DialogTemplate::kReadUs);
  EXPECT_EQ(TextA(GetDlgItem(dialog, kControlPercent)), "0%");

  PumpUntilIdle(dialog);  // painted as it first shows
  if (ProgressLastPercent() == 37) ProgressSetPercent(0, 1);
  ASSERT_TRUE(progress.Step(37, 100));
  EXPECT_EQ(TextA(GetDlgItem(dialog, kControlPercent)), "37%");
  // Grey inside the frame up to 1 + (width − 2) × 37 / 100, not beyond.
  HWND bar = GetDlgItem(dialog, kControlBar);
  RECT client;
  ASSERT_TRUE(GetClientRect(bar, &client));
  const int end = 1 + (client.right - 2) * 37 / 100;
  HDC dc = GetDC(bar);
  EXPECT_EQ(GetPixel(dc, 2, client.bottom / 2), RGB(128, 128, 128));
  EXPECT_EQ(GetPixel(dc, end - 1, client.bottom / 2), RGB(128, 128, 128));
  EXPECT_NE(GetPixel(dc, end + 2, client.bottom / 2), RGB(128, 128, 128));
  SaveShot(dialog, "READ_DIALOG_US-37-percent");

  // 250 of 200: a full bar and 100%; the same percent again draws nothing
  // (a pixel marked white inside the bar stays white).
  ProgressSetPercent(250, 200);
  EXPECT_EQ(TextA(GetDlgItem(dialog, kControlPercent)), "100%");
  const int last = client.right - 2;
  EXPECT_EQ(GetPixel(dc, last, client.bottom / 2), RGB(128, 128, 128));
  EXPECT_NE(GetPixel(dc, last + 1, client.bottom / 2), RGB(128, 128, 128));  // the frame
  SetPixel(dc, last, client.bottom / 2, RGB(255, 255, 255));
  ProgressSetPercent(250, 200);
  EXPECT_EQ(GetPixel(dc, last, client.bottom / 2), RGB(255, 255, 255));
  ReleaseDC(bar, dc);

  // The Cancel button, clicked.
  ASSERT_TRUE(PostMessageA(GetDlgItem(dialog, kControlCancel), BM_CLICK, 0, 0));
  bool cancelled = false;
  for (int i = 0; i < 100 && !cancelled; ++i) cancelled = !progress.Step(38, 100);
  EXPECT_TRUE(cancelled);
  progress.Close();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(Win32Dialog, AdjustJpShowsThePass) {
  Progress progress(kProgressJapanese, &record_, DialogTemplate::kAdjustUs, DialogTemplate::kAdjustJp);
  ASSERT_TRUE(progress.Open());
  ASSERT_FALSE(progress.DialogFailed());
  const HWND dialog = reinterpret_cast<HWND>(ProgressDialog());
  EXPECT_FALSE(IsWindowEnabled(owner_));
  ExpectTexts(dialog, DialogTemplate::kAdjustJp);
  PumpUntilIdle(dialog);
  ASSERT_TRUE(progress.Pass(3));
  ProgressSetPercent(37, 100);  // no bar in this dialog: nothing to draw
  EXPECT_EQ(TextA(GetDlgItem(dialog, kControlPass)), "3");
  PumpUntilIdle(dialog);
  SaveShot(dialog, "ADJUST_JP-pass-3");
  progress.Close();
  EXPECT_TRUE(IsWindowEnabled(owner_));
}

TEST_F(Win32Dialog, EveryTemplateOpensWithItsTexts) {
  for (const test::DialogTexts& t : test::ExpectedDialogTexts()) {
    SCOPED_TRACE(DialogTemplateName(t.index));
    ASSERT_EQ(ProgressOpen(reinterpret_cast<platform::Window>(owner_), t.index), XIF_OK);
    ExpectTexts(reinterpret_cast<HWND>(ProgressDialog()), t.index);
    PumpUntilIdle(reinterpret_cast<HWND>(ProgressDialog()));
    SaveShot(reinterpret_cast<HWND>(ProgressDialog()), DialogTemplateName(t.index));
    ProgressClose(reinterpret_cast<platform::Window>(owner_));
  }
}

TEST(Win32Resources, TheDllHoldsTheTwelveTemplates) {
  HMODULE dll = LoadLibraryA("MOLVA32.DLL");
  ASSERT_NE(dll, nullptr);
  for (uint16_t i = 0; i < kDialogTemplateCount; ++i) {
    const char* name = DialogTemplateName(static_cast<DialogTemplate>(i));
    EXPECT_NE(FindResourceA(dll, name, MAKEINTRESOURCEA(5)), nullptr) << name;  // RT_DIALOG
  }
  FreeLibrary(dll);
}

}  // namespace
}  // namespace molva::image
